// A measurement series as text, for evaluating a series away from the tracker:
//
//   # comment lines start with '#'; blank lines are skipped
//   distance,distance_sd,hz,hz_sd,v,v_sd
//   2512.3456,0.0021,12.3456,0.0003,100.0123,0.0004
//
// One line per measurement in storing order; numbers with a full stop, mm and gon. A UTF-8
// byte-order mark at the very start is skipped.
#pragma once

#include <istream>
#include <optional>
#include <string>

#include "check/measurement_series.h"

namespace check {

inline constexpr const char* kSeriesHeader = "distance,distance_sd,hz,hz_sd,v,v_sd";

// The series, or nullopt with an error naming the line (counted from 1) and the field.
std::optional<MeasurementSeries> ReadSeriesCsv(std::istream& in, std::string* error);

}  // namespace check
