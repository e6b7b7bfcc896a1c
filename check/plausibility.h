// Plausibility of a measurement before Store, from the geometry of the check.
//
// The stands of the series, by entry (counted from 0): 0 and 1 the first inside stand, 2 and
// 3 the outside stand, 4 and 5 the second inside stand. Later entries belong to no stand and
// are only checked to be finite. The first entry of a stand is taken as it comes; the second
// is judged against it:
//
// - Every value finite. A value that is not a number or infinite is never stored.
// - Inside stand (the tracker between the targets): the two sightings point to either side,
//   so their Hz differ by about a half turn. More than kInsideHalfTurnToleranceGon away from
//   200 gon is the first target measured again, mostly a forgotten Rotate +200g.
// - Outside stand (the tracker beyond one target, in line with both): the two sightings point
//   the same way, within kOutsideDirectionToleranceGon; and their distances differ by at
//   least kSameTargetDistanceMm, or the same target was measured twice.
// - The first sighting of the outside and of the second inside stand must come from a stand
//   that moved: one that repeats a sighting of the stand before (within kUnmovedDistanceMm
//   and kUnmovedDirectionGon) was taken where the tracker stood. Re-measured from an unmoved
//   tracker a target agrees to a fraction of a millimetre and a milligon; after a move the
//   direction zero is a new one, so a chance match needs both the distance to within a
//   millimetre and the direction to within a gon.
//
// The limits let through every set-up a technician would call "roughly in line" and still
// keep the geometry the evaluation relies on: at the inside limit (170 gon between the
// targets) the deviation found carries 97 % of the additive error, at the outside limit
// (10 gon) about 99 % for targets 2.5 m and 7.5 m away. Two targets of a check stand metres
// apart; the same target measured again differs by a fraction of a millimetre.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "check/measurement_series.h"

namespace check {

inline constexpr double kInsideHalfTurnToleranceGon = 30.0;
inline constexpr double kOutsideDirectionToleranceGon = 10.0;
inline constexpr double kSameTargetDistanceMm = 100.0;
inline constexpr double kUnmovedDistanceMm = 1.0;
inline constexpr double kUnmovedDirectionGon = 1.0;

enum class Implausible {
    NotFinite,              // a value is not a number or infinite
    OutOfRange,             // a finite value no tracker sends (check/value_ranges.h)
    InsideSameTarget,       // inside stand: Hz not about a half turn from the first sighting
    OutsideOtherDirection,  // outside stand: the two sightings point different ways
    OutsideSameTarget,      // outside stand: the same distance twice
    StandNotMoved,          // a new stand's first sighting repeats one of the stand before
};

struct PlausibilityRefusal {
    Implausible rule;
    std::string finding;  // what is wrong, in one sentence
    std::string advice;   // what the operator should do
    std::string Message() const { return finding + " " + advice; }
};

// The first value of the measurement that is not finite, as a refusal; nullopt when all are.
std::optional<PlausibilityRefusal> NonFiniteValue(const MeasurementResult& m);

// The first value of the measurement outside its range (check/value_ranges.h), as a refusal;
// nullopt when all fit.
std::optional<PlausibilityRefusal> OutOfRangeValue(const MeasurementResult& m);

// A measurement that can be no entry of any series: a value not finite, or outside its range.
std::optional<PlausibilityRefusal> UnusableValue(const MeasurementResult& m);

// Whether m may be stored as the next entry of the series; nullopt when it may.
std::optional<PlausibilityRefusal> JudgeNextEntry(const MeasurementSeries& series,
                                                  const MeasurementResult& m);

// The first entry of the series that its stand refuses, judged as if stored one by one; only
// the entries the report shows (0 to 5) are looked at. nullopt when all fit.
struct ImplausibleEntry {
    std::size_t index;
    PlausibilityRefusal refusal;
};
std::optional<ImplausibleEntry> FirstImplausibleEntry(const MeasurementSeries& series);

// The smaller angle between two directions, in gon: 0 to 200 whatever turns lie between.
double AngleBetweenGon(double hzA, double hzB);

}  // namespace check
