// The drift model (check/drift.h) of the checks a register or the lab keeps: one tracker's,
// for the history window, the certificate and morvane-eval, and every tracker's at a glance.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "check/drift.h"
#include "register/check_source.h"
#include "register/register.h"

namespace records {

// A stored check as a point of its tracker's history: its day (UTC), its deviation and the
// standard uncertainty of that deviation. nullopt for a check without a usable uncertainty.
std::optional<check::DriftPoint> DriftPointOf(const CheckSummary& check);

// The model of a tracker's checks (any order); checks without a point are left out.
check::DriftModel DriftOf(const std::vector<CheckSummary>& checks,
                          int longestIntervalMonths = check::kDefaultLongestIntervalMonths);

// One tracker at a glance.
struct TrackerOverview {
    QString serial;
    QString product;
    CheckSummary last;  // its newest check
    check::DriftModel model;
    bool overdue = false;
};

// Every tracker of the source, sorted by the date the next check is due (the most urgent
// first), then by serial.
Result<std::vector<TrackerOverview>> Overview(CheckSource& source, int longestIntervalMonths,
                                              check::DayNumber today);

// The overview as CSV: a header line, then one line per tracker; numbers unrounded in their
// shortest form, dates YYYY-MM-DD (empty where there is none), overdue "yes" or "no".
std::string OverviewCsv(const std::vector<TrackerOverview>& trackers);
inline constexpr const char* kOverviewHeader =
    "serial,product,last_check,decision,deviation,expanded_uncertainty,slope_mm_per_year,"
    "slope_uncertainty,crossing,crossing_low,crossing_high,next_due,overdue,reason";

}  // namespace records
