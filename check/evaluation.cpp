/*
 * Reduces the first four stored sightings to one deviation k and its standard deviation. Each
 * sighting becomes a horizontal projection, each pair of projections becomes a target distance,
 * and half the difference of the two distances is k, with the variances carried alongside. The
 * functions that take a series check its entry count before reading, and answer an unsuitable
 * count with nullopt.
 */
#include "check/evaluation.h"

#include <cmath>

#include "check/number_format.h"

namespace check {
namespace {

double Square(double x) {
    return x * x;
}

struct StandDistance {
    double s;
    double sigmaS;
};

// The distance between the two target positions seen from one stand, and its standard
// deviation by propagating the variances of both projections and of the angle between them.
StandDistance TargetDistance(double ha, double hb, double sigmaHa, double sigmaHb, double gamma,
                             double sigmaGamma) {
    const double cosGamma = std::cos(GonToRadians(gamma));
    // With projections 3000 and 2000, gamma 200 gives s = 5000 and gamma 0 gives s = 1000. Equal
    // projections at gamma 0 give s = 0, and the divisions below then yield NaN.
    const double s = std::sqrt((Square(ha) + Square(hb)) - ((2.0 * ha) * hb) * cosGamma);
    const double first = Square((ha - cosGamma * hb) / s) * Square(sigmaHa);
    const double second = Square((hb - cosGamma * ha) / s) * Square(sigmaHb);
    const double third =
        Square(((ha * hb) * std::sin(GonToRadians(gamma))) / s) * Square(GonToRadians(sigmaGamma));
    return {s, std::sqrt((first + second) + third)};
}

}  // namespace

Evaluation Evaluate(const std::array<MeasurementResult, kEvaluatedEntries>& entries) {
    Evaluation e;
    for (std::size_t i = 0; i < kEvaluatedEntries; ++i) {
        const MeasurementResult& m = entries[i];
        const double sinV = std::sin(GonToRadians(m.v));
        const double cosV = std::cos(GonToRadians(m.v));
        e.h[i] = sinV * m.distance;
        // The angle term carries no factor D squared: this is how the check has always been
        // evaluated, and the reports must stay comparable.
        e.sigmaH[i] = std::sqrt(Square(m.distanceSigma) * Square(sinV) +
                                Square(cosV) * Square(GonToRadians(m.vSigma)));
    }
    // The raw difference may be negative or exceed 200: readings 10 and 210 give -200, whose
    // cosine is the same as that of 200.
    e.gamma1 = entries[0].hz - entries[1].hz;
    e.gamma2 = entries[2].hz - entries[3].hz;
    e.sigmaGamma1 = std::sqrt(Square(entries[0].hzSigma) + Square(entries[1].hzSigma));
    e.sigmaGamma2 = std::sqrt(Square(entries[2].hzSigma) + Square(entries[3].hzSigma));

    const StandDistance inside =
        TargetDistance(e.h[0], e.h[1], e.sigmaH[0], e.sigmaH[1], e.gamma1, e.sigmaGamma1);
    const StandDistance outside =
        TargetDistance(e.h[2], e.h[3], e.sigmaH[2], e.sigmaH[3], e.gamma2, e.sigmaGamma2);
    e.s1 = inside.s;
    e.sigmaS1 = inside.sigmaS;
    e.s2 = outside.s;
    e.sigmaS2 = outside.sigmaS;

    // On a level line, distances all 0.006 too long raise s1 by 0.012 and leave s2 alone, so k =
    // -0.006.
    e.k = (e.s2 - e.s1) / 2.0;
    e.sigmaK = std::sqrt((Square(e.sigmaS1) + Square(e.sigmaS2)) / 4.0);
    return e;
}

std::optional<Evaluation> EvaluateSeries(const MeasurementSeries& series) {
    if (series.Count() < kEvaluatedEntries) {
        return std::nullopt;
    }
    return Evaluate({series.Entry(0), series.Entry(1), series.Entry(2), series.Entry(3)});
}

std::optional<double> StabilityValue(const MeasurementSeries& series) {
    if (series.Count() != 6) {
        return std::nullopt;
    }
    const auto& d = series[MeasurementSeries::Distance];
    // Compares the sums of the two inside pairs; entries 2 and 3, the outside pair, do not enter.
    return ((d[0] + d[1]) - d[4]) - d[5];
}

std::string StabilityText(const MeasurementSeries& series) {
    const std::optional<double> stability = StabilityValue(series);
    return stability ? FormatFixed(*stability, 4) + "mm" : "not included";
}

}  // namespace check
