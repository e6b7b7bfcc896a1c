// A measurement series as text, for evaluating a series away from the tracker:
//
//   # comment lines start with '#'; blank lines are skipped
//   distance,distance_sd,hz,hz_sd,v,v_sd
//   2512.3456,0.0021,12.3456,0.0003,100.0123,0.0004
//
// One line per measurement in storing order; numbers with a full stop, mm and gon. A UTF-8
// byte-order mark at the very start is skipped.
//
// The header may end with a seventh column, date: when each measurement was taken, as an
// ISO 8601 date and time (2026-12-20T09:30, with :SS, and Z or an offset such as +01:00, where
// known). The last measurement's date dates the check.
//
// A series file is small: a check takes at most kMaxSeriesEntries measurements, a line holds
// at most kMaxSeriesLineBytes bytes and the file kMaxSeriesFileBytes. Beyond these the file
// is refused as soon as the reading gets there, so that no input (a device that never ends,
// a file of millions of rows) is read on or held whole.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <string>

#include "check/measurement_series.h"

namespace check {

inline constexpr const char* kSeriesHeader = "distance,distance_sd,hz,hz_sd,v,v_sd";
inline constexpr const char* kSeriesDateField = "date";
inline constexpr std::size_t kMaxSeriesEntries = 6;
inline constexpr std::size_t kMaxSeriesLineBytes = 1024;
inline constexpr std::size_t kMaxSeriesFileBytes = 64 * 1024;

// A judgement of each entry as it is read: a text saying what is wrong refuses its line.
using SeriesEntryJudge = std::function<std::optional<std::string>(const MeasurementResult&)>;

// The series, or nullopt with an error naming the line (counted from 1) and the field. With
// a date column, lastDate receives the last measurement's date text.
std::optional<MeasurementSeries> ReadSeriesCsv(std::istream& in, std::string* error,
                                               const SeriesEntryJudge& judge = {},
                                               std::string* lastDate = nullptr);

// True for the date and time forms the date column takes: YYYY-MM-DDTHH:MM, optionally :SS,
// optionally Z or +HH:MM / -HH:MM.
bool IsSeriesDate(std::string_view text);

}  // namespace check
