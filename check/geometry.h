// How well the stands of a check met the geometry the evaluation assumes.
//
// The evaluation works on horizontal projections h = sin(V) * D. An error e of the additive
// constant lengthens every slant distance D by e, but each projection only by e * sin(V): a
// sight far from level carries less of the error into the projection. From the inside stand
// the two projections add up to the target distance, from the outside stand they subtract,
// so the deviation reads, to first order,
//
//   k = -e * (a0 sin V0 + a1 sin V1 - a2 sin V2 - a3 sin V3) / 2
//
// with a_i the derivative of the stand's target distance by projection i (law of cosines;
// a0 = a1 = a2 = 1 and a3 = -1 when the inside stand sees the targets 200 gon apart and the
// outside stand 0 apart). The bracket over 2 is the error scale: 1 for level sights on the
// line, 0.598 for targets 1.5 m above the tracker, 2 m from the inside stand, and an outside
// stand 1 m beyond the near target (a true 0.006 mm error then reads -0.0036 mm).
#pragma once

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "check/evaluation.h"
#include "check/measurement_series.h"

namespace check {

// A scale so far from 1 that an error at the tolerance is misread by more than this (mm) is
// warned about: a tenth of the tolerance.
inline constexpr double kHiddenErrorLimit = kTolerance / 10.0;

struct GeometryIndicators {
    double insideOffset = 0;   // angle between the targets from the inside stand minus 200 gon
    double outsideOffset = 0;  // angle between the targets from the outside stand (ideal 0 gon)
    std::array<double, kEvaluatedEntries> zenith{};  // V of entries 0 to 3, gon
    double errorScale = 1;     // the part of an additive-constant error that the deviation shows
    std::size_t steepest = 0;  // entry whose zenith angle is farthest from 100 gon
    // The stands' horizontal geometry alone, as if every sight were level: the inside stand
    // carries (a0 + a1) / 2 of an error (1 on the line), the outside stand takes (a2 + a3) / 2
    // of it (0 on the line); levelScale is the first less the second.
    double insideCarried = 1;
    double outsideTaken = 0;
    double levelScale = 1;

    // How much of an error at the tolerance the deviation does not show (mm); negative when
    // it shows more than there is.
    double HiddenAtTolerance() const { return kTolerance * (1.0 - errorScale); }
    // The part of it that the zenith angles cause, and the part the stands' horizontal
    // geometry causes; they add up to the whole.
    double HiddenBySights() const { return kTolerance * (levelScale - errorScale); }
    double HiddenByStands() const { return kTolerance * (1.0 - levelScale); }
    // Each true also for a scale that is not a number.
    bool SteepSight() const { return !(std::abs(HiddenBySights()) <= kHiddenErrorLimit); }
    bool OffLine() const { return !(std::abs(HiddenByStands()) <= kHiddenErrorLimit); }
};

// The derivatives a_0 .. a_3 of the stands' target distances by the four horizontal
// projections (law of cosines): s1 by h0 and h1, s2 by h2 and h3. On the line they are 1, 1, 1
// and -1 (the outside stand sees the far target first).
std::array<double, kEvaluatedEntries> ProjectionCoefficients(const Evaluation& evaluation);

// The outside stand's share of an additive-constant error from its horizontal geometry alone,
// (a2 + a3) / 2 with the coefficients of its two sightings (far and near target in either
// order): 0 on the line of the targets, where the two sightings cancel, and growing as the
// stand leaves the line, for the error scale is the inside stand's part less this one. Level
// sights assumed; the zenith angles' part is the steep-sight warning's. Not a number when the
// two sightings see one point.
double OutsideStandShare(const MeasurementResult& first, const MeasurementResult& second);

GeometryIndicators Indicators(const std::array<MeasurementResult, kEvaluatedEntries>& entries,
                              const Evaluation& evaluation);

// The indicators as lines for the operator (the dialog's result and the certificate).
std::vector<std::string> IndicatorLines(const GeometryIndicators& indicators);
// "Warning: steep sight ..." when SteepSight(), otherwise nullopt.
std::optional<std::string> SteepSightWarning(const GeometryIndicators& indicators);
// "Warning: outside stand off the line ..." (or the inside stand) when OffLine(), otherwise
// nullopt.
std::optional<std::string> OffLineWarning(const GeometryIndicators& indicators);
// Every warning that applies, each naming its cause: the stands first, then the sights.
std::vector<std::string> GeometryWarnings(const GeometryIndicators& indicators);

// What the window's result shows of the geometry, in short: the warnings when there are any, then
// the angles between the targets and the zenith angles (with the error scale when there is no
// warning), a line each. Empty for fewer than four entries.
std::vector<std::string> GeometryResultLines(const MeasurementSeries& series,
                                             const Evaluation& evaluation);

}  // namespace check
