// Check layouts in three dimensions, measured as the tracker would: each sighting's distance,
// Hz and zenith angle from the stand to the target, the distance lengthened by an
// additive-constant error. Shared by the tests of the judgement and of Store.
#pragma once

#include <cmath>

#include "check/evaluation.h"
#include "check/measurement_series.h"

namespace check_test {

struct Point {
    double x, y, z;  // mm; z up
};

// The tracker's standard deviations for every sighting of a layout.
struct Spread {
    double distance = 0.002;  // mm
    double hz = 0.0003;       // gon
    double v = 0.0004;        // gon
};

inline MeasurementResult Sighting(const Point& stand, const Point& target, double error,
                                  const Spread& spread = {}) {
    const double dx = target.x - stand.x, dy = target.y - stand.y, dz = target.z - stand.z;
    const double horizontal = std::hypot(dx, dy);
    const double toGon = 200.0 / check::kPi;
    return {std::hypot(horizontal, dz) + error, spread.distance,
            std::atan2(dy, dx) * toGon,         spread.hz,
            std::atan2(horizontal, dz) * toGon, spread.v};
}

// Targets A and B, the inside and the outside stand: A then B from each.
struct Layout {
    Point a, b, inside, outside;

    MeasurementSeries Series(double error, const Spread& spread = {}) const {
        MeasurementSeries series;
        series.Append(Sighting(inside, a, error, spread));
        series.Append(Sighting(inside, b, error, spread));
        series.Append(Sighting(outside, a, error, spread));
        series.Append(Sighting(outside, b, error, spread));
        return series;
    }
};

// Targets 4 m apart at the trackers' height, the inside stand midway, the outside stand 2 m
// beyond B.
inline constexpr Layout kLevelOnTheLine{{0, 0, 0}, {4000, 0, 0}, {2000, 0, 0}, {6000, 0, 0}};
// The manual's steep example: targets 1.5 m above the trackers, 2 m from the inside stand, the
// outside stand 1 m beyond B.
inline constexpr Layout kSteep{{0, 0, 1500}, {4000, 0, 1500}, {2000, 0, 0}, {5000, 0, 0}};
// Level, targets 5 m apart, the outside stand 0.5 m behind B and 0.1 m off the line (11.4 gon
// between the targets): an ordinary set-up.
inline constexpr Layout kOffLine{{0, 0, 0}, {5000, 0, 0}, {2500, 0, 0}, {5500, 100, 0}};
// Level, targets 5 m apart, the outside stand 32 m broadside to them (9.98 gon between the
// targets, their distances 101 mm apart).
inline constexpr Layout kBroadside{{0, 0, 0}, {5000, 0, 0}, {2500, 0, 0}, {3150, 32000, 0}};

}  // namespace check_test
