// The drift of a tracker's constant over its checks, and when the next check is due: one model
// for every place that shows it (the history window, the certificate, the overview of all
// trackers and morvane-eval).
//
// Each check i gives the corrected deviation k_i (mm) at t_i (years) with its standard
// uncertainty u_i. The model is a straight line k_i = a + b·(t_i − t̄) + ε_i with
// var ε_i = u_i² + τ², fitted by weighted least squares (w_i = 1/(u_i² + τ²)). τ is the set-up
// reproducibility beyond the stated uncertainties: 0 while χ²/(n − 2) ≤ 1, otherwise the value
// that makes χ²/(n − 2) = 1.
//
// The line crosses the limit it heads for (L = sign(b)·0.005 mm) at t* = t̄ + (L − a)/b; its
// 95 % interval is Fieller's: every t with |a + b(t − t̄) − L| ≤ q·√(u²(a) + (t − t̄)²u²(b)), q
// the Student t quantile 0.975 with n − 2 degrees of freedom. That set is a bounded interval
// exactly when b² > q²u²(b), which is also when the slope is significant.
//
// A date is given only when there are at least six checks, the slope is significant and the
// crossing lies no further past the last check than the history spans; otherwise the model
// says why not. The next check is due at the earlier of the interval's lower end and the last
// check plus the lab's longest interval.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace check {

// A civil date as a day number: days since 1970-01-01 (negative before).
using DayNumber = long;

DayNumber DayFromCivil(int year, int month, int day);
// "YYYY-MM-DD".
std::string IsoDate(DayNumber day);
// Reads "YYYY-MM-DD", optionally followed by a time ("T…" or " …", which is ignored); nullopt
// when it is not a real date.
std::optional<DayNumber> ParseIsoDate(const std::string& text);
// The same day of the month, months later; the month's last day where it is shorter.
DayNumber AddMonths(DayNumber day, int months);

// One check of the history.
struct DriftPoint {
    DayNumber day = 0;
    double correctedDeviation = 0;   // mm
    double standardUncertainty = 0;  // mm, > 0
};

// Why the model gives no date; None when it gives one.
enum class NoDateReason { None, TooFewChecks, SlopeNotSignificant, TooFarAhead };

inline constexpr int kMinChecksForDate = 6;
inline constexpr int kDefaultLongestIntervalMonths = 12;
inline constexpr double kDriftLimit = 0.005;  // mm, the tolerance of the deviation

struct DriftModel {
    int n = 0;
    double tau = 0;                          // mm
    std::optional<double> slope;             // mm a year; none with fewer than two dates
    std::optional<double> slopeUncertainty;  // mm a year, standard
    double meanTime = 0;                     // t̄, years since 1970-01-01
    double level = 0;                        // a: the line at t̄, mm
    double levelUncertainty = 0;             // u(a), mm
    double atLast = 0;                       // the line at the last check, mm
    double quantile = 0;                     // q; 0 with fewer than three checks
    DayNumber lastCheck = 0;
    DayNumber firstCheck = 0;
    std::optional<DayNumber> crossing;  // given with a date only
    std::optional<DayNumber> crossingLow;
    std::optional<DayNumber> crossingHigh;
    DayNumber nextDue = 0;
    NoDateReason reason = NoDateReason::TooFewChecks;

    // The line and its 95 % band (± q·standard uncertainty of the line) at day (a day number,
    // fractions for times of day); the band is empty (0) where there is no quantile.
    double LineAt(double day) const;
    double BandAt(double day) const;
    bool Overdue(DayNumber today) const { return today > nextDue; }
};

// The model of a history (any order; at least one check, every uncertainty > 0).
DriftModel FitDrift(std::vector<DriftPoint> history,
                    int longestIntervalMonths = kDefaultLongestIntervalMonths);

// The Student t quantile of probability p (0.5 ≤ p < 1) with dof ≥ 1 degrees of freedom.
double StudentQuantile(double p, int dof);

// "too few checks", "slope not significant", "too far ahead"; empty for None.
std::string ReasonKey(NoDateReason reason);
// The forecast, or the reason for none, in one sentence (for the window and the certificate).
std::string ForecastSentence(const DriftModel& model);

}  // namespace check
