// The evaluation of the additive-constant check.
//
// From the first inside stand (entries 0 and 1) and from the outside stand (entries 2 and 3)
// the horizontal distance between the two target positions is found by the law of cosines on
// the horizontal projections. From inside, the two measured distances add up; from outside
// they subtract, so the additive constant enters the two results differently: half their
// difference is the deviation k of the constant.
//
// The operations are done in exactly the order written here, without regrouping, so that
// every tool that evaluates a series gets the same digits. (The build is strict ISO C++, so
// the compiler does not contract a * b + c into a fused multiply-add.)
#pragma once

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "check/measurement_series.h"

namespace check {

inline constexpr double kPi = 3.141592653589793;
// The OK band of the deviation in mm; both bounds are outside the band.
inline constexpr double kTolerance = 0.005;
// The series needs the first inside stand and the outside stand.
inline constexpr std::size_t kEvaluatedEntries = 4;

inline constexpr std::string_view kResultOk = "----Check is OK----";
inline constexpr std::string_view kResultNotOk =
    "----Check is NOT OK,please use the tracker software to set new compensation----";

// An angle in gon as radians: multiplied by pi first, then divided by 200.
inline double GonToRadians(double gon) {
    return gon * kPi / 200.0;
}

// Every intermediate value of the evaluation (mm and gon).
struct Evaluation {
    std::array<double, 4> h{};       // horizontal projections of the distances
    std::array<double, 4> sigmaH{};  // and their standard deviations
    double gamma1 = 0, gamma2 = 0;   // Hz angle between the targets, inside and outside
    double sigmaGamma1 = 0, sigmaGamma2 = 0;
    double s1 = 0, s2 = 0;  // distance between the target positions, inside and outside
    double sigmaS1 = 0, sigmaS2 = 0;
    double k = 0;  // deviation of the additive constant
    double sigmaK = 0;
};

// Evaluates entries 0 to 3; later entries do not enter.
Evaluation Evaluate(const std::array<MeasurementResult, kEvaluatedEntries>& entries);
// nullopt when the series holds fewer than four entries.
std::optional<Evaluation> EvaluateSeries(const MeasurementSeries& series);

// Strictly inside the band; a k that is not a number is not OK.
inline bool IsCheckOk(double k) {
    return kTolerance > k && k > -kTolerance;
}
inline std::string_view ResultText(double k) {
    return IsCheckOk(k) ? kResultOk : kResultNotOk;
}
// A verdict needs a deviation and a standard deviation that are numbers: a series whose
// evaluation gives anything else (coinciding target positions, a projection of zero length)
// gets none.
inline bool IsJudgeable(const Evaluation& e) {
    return std::isfinite(e.k) && std::isfinite(e.sigmaK);
}
// The deviation in per cent of the tolerance.
inline double TolerancePercent(double k) {
    return k * 20000.0;
}

// With six entries exactly, ((D0 + D1) - D4) - D5; otherwise nullopt.
std::optional<double> StabilityValue(const MeasurementSeries& series);
// The stability value as "%0.4fmm", or "not included".
std::string StabilityText(const MeasurementSeries& series);

}  // namespace check
