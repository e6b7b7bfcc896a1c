// A tracker's history as text, and the drift model as JSON, for morvane-eval and lab systems.
//
//   # comment lines start with '#'; blank lines are skipped
//   date,corrected_deviation,standard_uncertainty
//   2025-01-14,-0.0012,0.0011
//
// One line per check in any order; ISO 8601 dates (a time after the date is read and not
// used), numbers with a full stop, mm. A UTF-8 byte-order mark at the very start is skipped.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "check/drift.h"
#include "check/json_text.h"

namespace check {

inline constexpr const char* kHistoryHeader = "date,corrected_deviation,standard_uncertainty";

// The checks, or nullopt with an error naming the line (counted from 1) and the field. At
// least one check; every uncertainty finite and above zero.
std::optional<std::vector<DriftPoint>> ReadHistoryCsv(std::istream& in, std::string* error);

// The model as one JSON object: n, tau, slope_mm_per_year, slope_uncertainty,
// intercept_at_last, crossing, crossing_low, crossing_high, next_due, overdue, reason. Numbers
// unrounded (shortest form that reads back the same), dates "YYYY-MM-DD", null where the model
// has none. today decides overdue.
std::string DriftJson(const DriftModel& model, DayNumber today);

}  // namespace check
