// The drift model (check/drift.h) of the checks a register or the lab keeps: one tracker's,
// for the history window, the certificate and morvane-eval, and every tracker's at a glance.
//
// Each check counts with its judgement (check/judgement.h), made from the figures kept with it
// or else from the measurements it evaluated: its day (UTC), its corrected deviation and that
// deviation's standard uncertainty. A check with neither (one recorded by a register of
// version 1), or whose judgement has no finite figures, is left out of the model.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "check/drift.h"
#include "check/judgement.h"
#include "register/check_source.h"
#include "register/register.h"

namespace records {

struct JudgedCheck {
    CheckSummary summary;
    std::optional<check::Judgement> judgement;  // none where its measurements are not kept
};

// The checks (in their order) with their judgements: from the figures a check keeps, else
// from its entries where they are given.
std::vector<JudgedCheck> Judged(const std::vector<CheckSummary>& checks,
                                const std::vector<EvaluatedEntries>& entries,
                                const check::JudgementSettings& settings = {});
// The same, reading from the source the entries of the checks that keep no figures (of one
// tracker, of every tracker for nullopt) only when there are such checks.
Result<std::vector<JudgedCheck>> JudgeChecks(CheckSource& source,
                                             const std::vector<CheckSummary>& checks,
                                             const std::optional<QString>& trackerSerial,
                                             const check::JudgementSettings& settings = {});
// A tracker's checks from the source, newest first, each with its judgement.
Result<std::vector<JudgedCheck>> JudgedChecksOf(CheckSource& source, const QString& trackerSerial,
                                                const check::JudgementSettings& settings = {});

// A judged check as a point of its tracker's history.
std::optional<check::DriftPoint> DriftPointOf(const JudgedCheck& check);

// The model of a tracker's checks (any order).
check::DriftModel DriftOf(const std::vector<JudgedCheck>& checks,
                          int longestIntervalMonths = check::kDefaultLongestIntervalMonths);

// A tracker's trend as a certificate carries it: its last checks up to and including one of
// them (at most kTrendChecks, oldest first) and the model of all its checks up to that one.
inline constexpr std::size_t kTrendChecks = 12;
struct TrackerTrend {
    std::vector<check::DriftPoint> lastChecks;
    check::DriftModel model;
};
// The trend of check's tracker up to check; nullopt when the source cannot say.
std::optional<TrackerTrend> TrendUpTo(
    CheckSource& source, const CheckSummary& check,
    int longestIntervalMonths = check::kDefaultLongestIntervalMonths);

// One tracker at a glance: its additive-constant checks (the drift is made of them alone) and
// its newest two-face check.
struct TrackerOverview {
    QString serial;
    QString product;
    // Its newest additive-constant check; one with no creation time for a tracker that has
    // two-face checks only (then due now).
    JudgedCheck last;
    check::DriftModel model;
    bool overdue = false;
    std::optional<CheckSummary> lastTwoFace;
};

// Every tracker of the source that has checks of either kind, sorted by the date the next
// additive-constant check is due (the most urgent first), then by serial.
Result<std::vector<TrackerOverview>> Overview(CheckSource& source, int longestIntervalMonths,
                                              check::DayNumber today,
                                              const check::JudgementSettings& settings = {});

// The overview as CSV: a header line, then one line per tracker; numbers unrounded in their
// shortest form, dates YYYY-MM-DD (empty where there is none), overdue "yes" or "no"; the
// newest two-face check's date, decision, and the error and tolerance of the target that
// decides it (mm) last, empty for a tracker without one.
std::string OverviewCsv(const std::vector<TrackerOverview>& trackers);
inline constexpr const char* kOverviewHeader =
    "serial,product,last_check,decision,corrected_deviation,expanded_uncertainty,"
    "slope_mm_per_year,slope_uncertainty,crossing,crossing_low,crossing_high,next_due,overdue,"
    "reason,last_two_face_check,two_face_decision,two_face_largest_error,two_face_tolerance";

}  // namespace records
