#include "check/geometry.h"

#include <algorithm>

#include "check/number_format.h"

namespace check {
namespace {

// The derivative of a stand's target distance s by the projection ha, the other being hb.
double DistanceByProjection(double ha, double hb, double gamma, double s) {
    return (ha - std::cos(GonToRadians(gamma)) * hb) / s;
}

// An angle brought into (-200, 200] gon, so that an offset reads the short way round.
double Reduced(double gon) {
    const double r = std::remainder(gon, 400.0);
    return r == -200.0 ? 200.0 : r;
}

// Four decimals with a sign; a value that rounds to zero has none.
std::string Signed(double value) {
    const std::string text = FormatFixed(value, 4);
    if (text == "0.0000" || text == "-0.0000") {
        return "0.0000";
    }
    return value > 0 ? "+" + text : text;
}

}  // namespace

std::array<double, kEvaluatedEntries> ProjectionCoefficients(const Evaluation& e) {
    return {DistanceByProjection(e.h[0], e.h[1], e.gamma1, e.s1),
            DistanceByProjection(e.h[1], e.h[0], e.gamma1, e.s1),
            DistanceByProjection(e.h[2], e.h[3], e.gamma2, e.s2),
            DistanceByProjection(e.h[3], e.h[2], e.gamma2, e.s2)};
}

double OutsideStandShare(const MeasurementResult& first, const MeasurementResult& second) {
    const double ha = std::sin(GonToRadians(first.v)) * first.distance;
    const double hb = std::sin(GonToRadians(second.v)) * second.distance;
    const double gamma = first.hz - second.hz;
    const double s =
        std::sqrt((ha * ha + hb * hb) - ((2.0 * ha) * hb) * std::cos(GonToRadians(gamma)));
    return (DistanceByProjection(ha, hb, gamma, s) + DistanceByProjection(hb, ha, gamma, s)) / 2.0;
}

GeometryIndicators Indicators(const std::array<MeasurementResult, kEvaluatedEntries>& entries,
                              const Evaluation& e) {
    GeometryIndicators g;
    g.insideOffset = Reduced(e.gamma1 - 200.0);
    g.outsideOffset = Reduced(e.gamma2);
    std::array<double, kEvaluatedEntries> sinV{};
    for (std::size_t i = 0; i < kEvaluatedEntries; ++i) {
        g.zenith[i] = entries[i].v;
        sinV[i] = std::sin(GonToRadians(entries[i].v));
        if (std::abs(g.zenith[i] - 100.0) > std::abs(g.zenith[g.steepest] - 100.0)) {
            g.steepest = i;
        }
    }
    const auto [a0, a1, a2, a3] = ProjectionCoefficients(e);
    // k = (s2 - s1) / 2 moves by -scale * e when every distance grows by e.
    g.errorScale = ((a0 * sinV[0] + a1 * sinV[1]) - (a2 * sinV[2] + a3 * sinV[3])) / 2.0;
    g.insideCarried = (a0 + a1) / 2.0;
    g.outsideTaken = (a2 + a3) / 2.0;
    g.levelScale = g.insideCarried - g.outsideTaken;
    return g;
}

std::vector<std::string> IndicatorLines(const GeometryIndicators& g) {
    std::string zenith = "Zenith angles: ";
    std::string offsets;
    for (std::size_t i = 0; i < kEvaluatedEntries; ++i) {
        zenith += (i ? ", " : "") + FormatFixed(g.zenith[i], 4);
        offsets += (i ? ", " : "") + Signed(g.zenith[i] - 100.0);
    }
    return {
        "Inside stand: angle between the targets " + FormatFixed(200.0 + g.insideOffset, 4) +
            " gon (200 gon ideal: " + Signed(g.insideOffset) + ")",
        "Outside stand: angle between the targets " + FormatFixed(g.outsideOffset, 4) +
            " gon (0 gon ideal: " + Signed(g.outsideOffset) + ")",
        zenith + " gon (100 gon level: " + offsets + ")",
        "Error scale: the deviation shows " + FormatFixed(100.0 * g.errorScale, 1) +
            " % of an additive-constant error (" + FormatFixed(g.HiddenAtTolerance(), 4) +
            " mm of an error at the tolerance hidden)",
    };
}

std::optional<std::string> SteepSightWarning(const GeometryIndicators& g) {
    if (!g.SteepSight()) {
        return std::nullopt;
    }
    const std::string sight = "Warning: steep sight (measurement " +
                              std::to_string(g.steepest + 1) + " at zenith " +
                              FormatFixed(g.zenith[g.steepest], 4) + " gon): ";
    // What the sights alone make of an error; the whole scale where the stands are on the line.
    const double scale = 1.0 - g.HiddenBySights() / kTolerance;
    const std::string percent = FormatFixed(100.0 * scale, 1);
    const std::string amount = FormatFixed(std::abs(g.HiddenBySights()), 4);
    const std::string what =
        scale > 1.0
            ? "the deviation shows " + percent + " % of an additive-constant error, so an error " +
                  "at the tolerance reads " + amount + " mm too large."
            : "the deviation shows only " + percent + " % of an additive-constant error, so " +
                  amount + " mm of an error at the tolerance stays hidden.";
    return sight + what + " Set the stands up so that the sights are nearly level (zenith near " +
           "100 gon).";
}

std::optional<std::string> OffLineWarning(const GeometryIndicators& g) {
    if (!g.OffLine()) {
        return std::nullopt;
    }
    // The stand that loses more of the error is named; its own angle between the targets tells
    // how far off it stands.
    const bool outside = std::abs(g.outsideTaken) >= std::abs(1.0 - g.insideCarried) ||
                         !std::isfinite(g.insideCarried);
    const std::string stand =
        outside ? "Warning: outside stand off the line of the targets (" +
                      FormatFixed(g.outsideOffset, 4) + " gon between them, ideal 0): "
                : "Warning: inside stand off the line between the targets (" +
                      FormatFixed(200.0 + g.insideOffset, 4) + " gon between them, ideal 200): ";
    const std::string percent = FormatFixed(100.0 * g.levelScale, 1);
    const std::string amount = FormatFixed(std::abs(g.HiddenByStands()), 4);
    const std::string what =
        g.levelScale > 1.0
            ? "the stands make the deviation show " + percent +
                  " % of an additive-constant error, so an error at the tolerance reads " + amount +
                  " mm too large."
            : "the stands make the deviation show only " + percent +
                  " % of an additive-constant error, so " + amount +
                  " mm of an error at the tolerance stays hidden.";
    return stand + what +
           (outside ? " Set the outside stand on the line of the targets."
                    : " Set the inside stand on the line between the targets.");
}

std::vector<std::string> GeometryWarnings(const GeometryIndicators& g) {
    std::vector<std::string> warnings;
    for (const auto& warning : {OffLineWarning(g), SteepSightWarning(g)}) {
        if (warning) {
            warnings.push_back(*warning);
        }
    }
    return warnings;
}

std::vector<std::string> GeometryResultLines(const MeasurementSeries& series,
                                             const Evaluation& evaluation) {
    if (series.Count() < kEvaluatedEntries) {
        return {};
    }
    const GeometryIndicators g = Indicators(
        {series.Entry(0), series.Entry(1), series.Entry(2), series.Entry(3)}, evaluation);
    const auto [low, high] = std::minmax_element(g.zenith.begin(), g.zenith.end());
    const std::string percent = FormatFixed(100.0 * g.errorScale, 1);
    std::vector<std::string> lines;
    // The window has room for a few lines: the warnings go first, the figures on one line.
    if (g.OffLine()) {
        const bool outside = std::abs(g.outsideTaken) >= std::abs(1.0 - g.insideCarried);
        lines.push_back(std::string("Warning: ") + (outside ? "outside" : "inside") +
                        " stand off the line: the stands make the deviation show " +
                        std::string(g.levelScale > 1.0 ? "" : "only ") +
                        FormatFixed(100.0 * g.levelScale, 1) + " % of an additive-constant error.");
    }
    if (g.SteepSight()) {
        const double scale = 1.0 - g.HiddenBySights() / kTolerance;
        lines.push_back("Warning: steep sight: the deviation shows " +
                        std::string(scale > 1.0 ? "" : "only ") + FormatFixed(100.0 * scale, 1) +
                        " % of an additive-constant error (measurement " +
                        std::to_string(g.steepest + 1) + " at zenith " +
                        FormatFixed(g.zenith[g.steepest], 4) + " gon).");
    }
    lines.push_back("Angle between the targets: " + FormatFixed(200.0 + g.insideOffset, 4) +
                    " gon inside (ideal 200), " + FormatFixed(g.outsideOffset, 4) +
                    " gon outside (ideal 0)");
    // A warning has told the error scale already.
    std::string zenith = "Zenith angles " + FormatFixed(*low, 4) + " to " + FormatFixed(*high, 4) +
                         " gon (level: 100)";
    if (!g.SteepSight() && !g.OffLine()) {
        zenith += ": the deviation shows " + percent + " % of an additive-constant error";
    }
    lines.push_back(zenith);
    return lines;
}

}  // namespace check
