#include "check/plausibility.h"

#include <cmath>

#include "check/geometry.h"
#include "check/number_format.h"
#include "check/value_ranges.h"

namespace check {
namespace {

enum class Stand { FirstInside, Outside, SecondInside, None };

Stand StandOfEntry(std::size_t index) {
    switch (index / 2) {
        case 0:
            return Stand::FirstInside;
        case 1:
            return Stand::Outside;
        case 2:
            return Stand::SecondInside;
        default:
            return Stand::None;
    }
}

const char* StandName(Stand stand) {
    switch (stand) {
        case Stand::FirstInside:
            return "first inside stand";
        case Stand::Outside:
            return "outside stand";
        case Stand::SecondInside:
            return "second inside stand";
        case Stand::None:
            break;
    }
    return "series";
}

struct NamedValue {
    const char* name;
    double value;
};

// A refusal when m repeats a sighting of the two entries before it (the stand before
// `stand`): the tracker was not moved.
std::optional<PlausibilityRefusal> SightingOfTheStandBefore(const MeasurementSeries& series,
                                                            const MeasurementResult& m,
                                                            Stand stand) {
    const std::size_t index = series.Count();
    for (std::size_t earlier = index - 2; earlier < index; ++earlier) {
        const MeasurementResult before = series.Entry(earlier);
        if (std::fabs(m.distance - before.distance) <= kUnmovedDistanceMm &&
            AngleBetweenGon(before.hz, m.hz) <= kUnmovedDirectionGon) {
            return PlausibilityRefusal{
                Implausible::StandNotMoved,
                "This sighting repeats measurement " + std::to_string(earlier + 1) + " of the " +
                    StandName(StandOfEntry(earlier)) + ": the tracker has not been moved.",
                std::string("Set the tracker up at the ") + StandName(stand) +
                    " as the picture shows, then measure again."};
        }
    }
    return std::nullopt;
}

}  // namespace

double AngleBetweenGon(double hzA, double hzB) {
    const double turn = std::fmod(std::fabs(hzA - hzB), 400.0);
    return turn > 200.0 ? 400.0 - turn : turn;
}

std::optional<PlausibilityRefusal> NonFiniteValue(const MeasurementResult& m) {
    const NamedValue values[] = {
        {"distance", m.distance},
        {"distance deviation", m.distanceSigma},
        {"Hz", m.hz},
        {"Hz deviation", m.hzSigma},
        {"V", m.v},
        {"V deviation", m.vSigma},
    };
    for (const NamedValue& v : values) {
        if (!std::isfinite(v.value)) {
            return PlausibilityRefusal{Implausible::NotFinite,
                                       std::string("The tracker sent a measurement whose ") +
                                           v.name + " is " + FormatFixed(v.value, 4) +
                                           ", not a number that can be stored.",
                                       "Measure again; if this persists, initialize the tracker."};
        }
    }
    return std::nullopt;
}

std::optional<PlausibilityRefusal> OutOfRangeValue(const MeasurementResult& m) {
    if (const std::optional<std::string> finding = OutOfRange(m)) {
        return PlausibilityRefusal{Implausible::OutOfRange,
                                   "The tracker sent a measurement in which " + *finding + ".",
                                   "Measure again; if this persists, initialize the tracker."};
    }
    return std::nullopt;
}

std::optional<PlausibilityRefusal> UnusableValue(const MeasurementResult& m) {
    if (auto refusal = NonFiniteValue(m)) {
        return refusal;
    }
    return OutOfRangeValue(m);
}

namespace {

enum class OutsideShare { Judged, NotJudged };

std::optional<PlausibilityRefusal> JudgeEntry(const MeasurementSeries& series,
                                              const MeasurementResult& m, OutsideShare share) {
    if (auto refusal = NonFiniteValue(m)) {
        return refusal;
    }
    const std::size_t index = series.Count();
    const Stand stand = StandOfEntry(index);
    if (stand == Stand::None || index == 0) {
        return std::nullopt;
    }
    if (index % 2 == 0) {
        // The first sighting of a new stand: judged only against the stand left behind.
        return SightingOfTheStandBefore(series, m, stand);
    }
    const MeasurementResult first = series.Entry(index - 1);
    const double angle = AngleBetweenGon(first.hz, m.hz);
    const std::string standName = StandName(stand);
    if (stand == Stand::FirstInside || stand == Stand::SecondInside) {
        if (std::fabs(angle - 200.0) > kInsideHalfTurnToleranceGon) {
            return PlausibilityRefusal{
                Implausible::InsideSameTarget,
                "From the " + standName +
                    " the two targets lie on opposite sides, but this "
                    "sighting is only " +
                    FormatFixed(angle, 4) +
                    "g away from the first one, not about 200g: it is the first target again.",
                "Press Rotate +200g and measure the other target."};
        }
        return std::nullopt;
    }
    const double apart = std::fabs(m.distance - first.distance);
    if (apart < kSameTargetDistanceMm) {
        return PlausibilityRefusal{
            Implausible::OutsideSameTarget,
            "From the outside stand the two targets lie at different distances, but this "
            "distance differs from the first one by only " +
                FormatFixed(apart, 4) + "mm: it is the same target again.",
            "Aim at the other target and measure it."};
    }
    const double taken = OutsideStandShare(first, m);
    if (share == OutsideShare::Judged && !(std::fabs(taken) <= kOutsideShareLimit)) {
        return PlausibilityRefusal{
            Implausible::OutsideOffTheLine,
            "From the outside stand both targets lie in the same direction, on one line, but "
            "with this sighting " +
                FormatFixed(angle, 4) + "g away from the first one the stand takes " +
                FormatFixed(100.0 * taken, 1) + " % of an additive-constant error (at most " +
                FormatFixed(100.0 * kOutsideShareLimit, 0) + " %): it stands off that line.",
            "Aim at the other target, in line behind or before the first, and measure it; if "
            "the tracker does not stand in line with the two targets, press Remove last and "
            "set the outside stand on the line of the targets."};
    }
    return std::nullopt;
}

}  // namespace

std::optional<PlausibilityRefusal> JudgeNextEntry(const MeasurementSeries& series,
                                                  const MeasurementResult& m) {
    return JudgeEntry(series, m, OutsideShare::Judged);
}

std::optional<ImplausibleEntry> FirstImplausibleEntry(const MeasurementSeries& series) {
    constexpr std::size_t kReportedEntries = 6;
    MeasurementSeries judged;
    for (std::size_t i = 0; i < series.Count() && i < kReportedEntries; ++i) {
        const MeasurementResult entry = series.Entry(i);
        if (auto refusal = JudgeEntry(judged, entry, OutsideShare::NotJudged)) {
            return ImplausibleEntry{i, *std::move(refusal)};
        }
        judged.Append(entry);
    }
    return std::nullopt;
}

}  // namespace check
