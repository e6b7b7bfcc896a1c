// The two-face check of the tracker's angle system.
//
// A target is measured in the front face; the tracker changes face (the head turns 200 gon and
// the transit goes over) and measures it again in the back face. A back-face reading comes as
// the tracker gives it: Hz about the front's + 200 gon, V about 400 gon - the front's. Turned
// back (Hz - 200 gon, 400 gon - V) it must name the same point as the front face; what
// separates the two points is the two-face error.
//
// Points are in the tracker's frame: x towards Hz 0, y towards Hz 100 gon, z up along the
// standing axis. At each target the error splits along the front sight into a radial part
// (along the beam), a horizontal part (across the beam, towards growing Hz) and a vertical part
// (across the beam, upwards). The tracker's standard deviations act along exactly these three
// directions (the distance radially, Hz horizontally by D sin V, V vertically by D), so each
// part has its own standard uncertainty and the error's follows from them.
//
// The angle system's errors (angles in gon), as they act on a front-face reading and, with the
// other sign, on a back-face reading turned back:
//   beam offset c:     the beam's constant angular offset from the perpendicular to the
//                      transit axis; Hz off by c / sin V
//   transit tilt i:    the transit axis off the perpendicular to the standing axis; Hz off
//                      by i cot V
//   vertical index x:  the zenith angle's zero off; V off by x
// so that, front minus back turned back,
//   dHz = 2c / sin V + 2i cot V,   dV = 2x.
// With three or more targets at different zenith angles the first is split by weighted least
// squares into c and i, the second averaged into x.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/judgement.h"
#include "check/measurement_series.h"

namespace check::two_face {

inline constexpr std::string_view kKind = "two-face";

enum class Face { Front = 1, Back = 2 };

// One stored measurement of a two-face series, angles as the tracker gave them.
struct Reading {
    std::string target;
    Face face = Face::Front;
    MeasurementResult value;
};
using Series = std::vector<Reading>;

// The first check's rules and decisions (check/judgement.h), shared.
using Rule = DecisionRule;
using Decision = check::Decision;

// "OK", "NOT OK", "No decision"; "simple", "guarded".
std::string_view DecisionText(Decision decision);
std::string_view RuleText(Rule rule);

// The tolerance of the two-face error at distance D: A + B * D. The defaults are those of a
// typical tracker's stated two-face tolerance; a lab sets its tracker's own.
struct Settings {
    double toleranceAMm = 0.050;
    double toleranceBMmPerM = 0.015;
    Rule rule = Rule::Simple;
    double coverageFactor = 2.0;
};

struct Point {
    double x = 0, y = 0, z = 0;
};
// The point a reading names (mm; Hz and V in gon).
Point ToPoint(double distance, double hzGon, double vGon);
// A back-face reading turned back into the front face's angles: Hz - 200 gon (in [0, 400)),
// 400 gon - V; the distance and the standard deviations as they are.
MeasurementResult TurnedBack(const MeasurementResult& back);

struct TargetResult {
    std::string target;
    MeasurementResult front;
    MeasurementResult back;  // turned back
    Point frontPoint, backPoint;
    double twoFaceError = 0;                          // mm, the distance between the two points
    double horizontal = 0, vertical = 0, radial = 0;  // back point minus front point, mm
    double uHorizontal = 0, uVertical = 0, uRadial = 0;
    double standardUncertainty = 0;  // of twoFaceError, mm
    double expandedUncertainty = 0;
    double tolerance = 0;      // A + B * D, mm
    double dHz = 0, uDHz = 0;  // front minus back turned back, gon (Hz wrapped to +-200)
    double dV = 0, uDV = 0;
    double meanV = 0;  // zenith angle halfway between the faces', gon
    Decision decision = Decision::None;
};

struct Estimate {
    double value = 0;
    double uncertainty = 0;  // standard uncertainty
};

// The split of the two-face errors into the angle system's errors (gon).
struct ErrorSplit {
    Estimate beamOffset;
    Estimate transitTilt;
    Estimate verticalIndex;
    // "beam offset", "transit tilt", "vertical index": the error that moves the points most at
    // the measured targets, among those larger than twice their uncertainty; "none" otherwise.
    std::string dominant;
};

struct Result {
    std::vector<TargetResult> targets;  // in the order of their first reading
    Decision decision = Decision::None;
    Settings settings;
    std::optional<ErrorSplit> split;
    // Why there is no split, when there is none.
    std::string noSplitReason;
};

// The least spread of cos V over the targets for a split: about 3 gon about a level sight.
// Below it 1/sin V and cot V hardly differ from one target to the next.
inline constexpr double kMinCosVSpread = 0.05;

// Every target needs a front and a back reading; of several, the last of each face counts
// (a measurement taken again replaces the one before). nullopt, with the reason, for a series
// without targets, a target without both faces or a reading that is not finite.
std::optional<Result> Evaluate(const Series& series, const Settings& settings,
                               std::string* refusal);

// The decision for one error against its tolerance under the rule, by the first check's rules
// (check::DecideOn): No decision when U is the tolerance or more, whatever the rule; simple
// acceptance: OK below the tolerance; guarded acceptance (guard band U): OK below the
// tolerance less U.
Decision Decide(double error, double expandedUncertainty, double tolerance, Rule rule);

}  // namespace check::two_face
