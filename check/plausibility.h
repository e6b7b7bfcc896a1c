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
// - Outside stand (the tracker beyond one target, in line with both): the two distances differ
//   by at least kSameTargetDistanceMm, or the same target was measured twice; and the stand
//   takes at most kOutsideShareLimit of an additive-constant error (geometry.h's
//   OutsideStandShare). On the line the two sightings cancel and the stand takes nothing; the
//   farther it stands off the line, the more it takes from what the deviation shows, and the
//   more its Hz angles weigh in the uncertainty.
// - The first sighting of the outside and of the second inside stand must come from a stand
//   that moved: one that repeats a sighting of the stand before (within kUnmovedDistanceMm
//   and kUnmovedDirectionGon) was taken where the tracker stood. Re-measured from an unmoved
//   tracker a target agrees to a fraction of a millimetre and a milligon; after a move the
//   direction zero is a new one, so a chance match needs both the distance to within a
//   millimetre and the direction to within a gon.
//
// The limits let through every set-up a technician would call "roughly in line" and still
// keep the geometry the evaluation relies on. Inside: at the limit (170 gon between the
// targets) the deviation still carries at least 94.6 % of an error (97.2 % with the targets
// equally far). Outside: a stand 0.5 m behind the near target and 0.1 m off the line (11.4
// gon between targets 5 m apart) takes 1.0 %, one 32 m broadside to them 7.8 %; the limit, 5
// %, is about what the inside stand may lose at its own. Two targets of a check stand metres
// apart; the same target measured again differs by a fraction of a millimetre.
//
// Store judges every rule. A whole series (FirstImplausibleEntry, before a report) is refused
// only for what leaves nothing to evaluate: values that are not numbers, the same target
// twice. A stand off the line still gives a report, and the judgement (judgement.h) says what
// its data carry.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "check/measurement_series.h"

namespace check {

inline constexpr double kInsideHalfTurnToleranceGon = 30.0;
inline constexpr double kOutsideShareLimit = 0.05;
inline constexpr double kSameTargetDistanceMm = 100.0;
inline constexpr double kUnmovedDistanceMm = 1.0;
inline constexpr double kUnmovedDirectionGon = 1.0;

enum class Implausible {
    NotFinite,          // a value is not a number or infinite
    OutOfRange,         // a finite value no tracker sends (check/value_ranges.h)
    InsideSameTarget,   // inside stand: Hz not about a half turn from the first sighting
    OutsideOffTheLine,  // outside stand: it takes more than kOutsideShareLimit of an error
    OutsideSameTarget,  // outside stand: the same distance twice
    StandNotMoved,      // a new stand's first sighting repeats one of the stand before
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

// Whether Store may keep m as the next entry of the series; nullopt when it may.
std::optional<PlausibilityRefusal> JudgeNextEntry(const MeasurementSeries& series,
                                                  const MeasurementResult& m);

// The first entry of the series that leaves nothing to evaluate, judged as if stored one by
// one, by every rule but the outside stand's share; only the entries the report shows (0 to 5)
// are looked at. nullopt when all fit.
struct ImplausibleEntry {
    std::size_t index;
    PlausibilityRefusal refusal;
};
std::optional<ImplausibleEntry> FirstImplausibleEntry(const MeasurementSeries& series);

// The smaller angle between two directions, in gon: 0 to 200 whatever turns lie between.
double AngleBetweenGon(double hzA, double hzB);

}  // namespace check
