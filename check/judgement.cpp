#include "check/judgement.h"

#include <cctype>
#include <cmath>

#include "check/geometry.h"
#include "check/number_format.h"
#include "check/printed_figures.h"

namespace check {
namespace {

double Square(double x) {
    return x * x;
}

std::size_t Index(Contributor c) {
    return static_cast<std::size_t>(c);
}

// The normal distribution's probability below x standard deviations.
double NormalBelow(double x) {
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// The variances of the deviation k (not yet corrected) by source: its standard uncertainties
// squared.
std::array<double, kContributorCount> VariancesOf(const JudgementFigures& f,
                                                  const JudgementSettings& settings) {
    std::array<double, kContributorCount> variance{};
    variance[Index(Contributor::Distances)] = f.distancesVariance;
    variance[Index(Contributor::ZenithAngles)] = f.zenithAnglesVariance;
    variance[Index(Contributor::InsideAngles)] = f.insideAnglesVariance;
    variance[Index(Contributor::OutsideAngles)] = f.outsideAnglesVariance;
    if (settings.reflectorCentringMm) {
        variance[Index(Contributor::ReflectorCentring)] =
            f.sensitivitySquares * Square(*settings.reflectorCentringMm);
    }
    if (settings.targetStabilityMm) {
        variance[Index(Contributor::TargetStability)] = Square(*settings.targetStabilityMm / 2.0);
    }
    return variance;
}

std::string Mm(double value) {
    return PrintedValue(value).text + " mm";
}

}  // namespace

DecisionOutcome DecideOn(double corrected, double expanded, DecisionRule rule, double tolerance) {
    DecisionOutcome outcome;
    if (!(std::isfinite(corrected) && expanded < tolerance)) {
        return outcome;
    }
    outcome.guardBand = rule == DecisionRule::Guarded ? expanded : 0.0;
    const double size = std::abs(corrected);
    outcome.decision = size < tolerance - outcome.guardBand ? Decision::Ok : Decision::NotOk;
    outcome.closeCall = size >= tolerance - expanded && size < tolerance + expanded;
    return outcome;
}

bool JudgementFigures::AllFinite() const {
    for (const double figure : {deviation, errorScale, distancesVariance, zenithAnglesVariance,
                                insideAnglesVariance, outsideAnglesVariance, sensitivitySquares}) {
        if (!std::isfinite(figure)) {
            return false;
        }
    }
    return true;
}

JudgementFigures FiguresOf(const std::array<MeasurementResult, kEvaluatedEntries>& entries) {
    const Evaluation e = Evaluate(entries);
    JudgementFigures f;
    f.deviation = e.k;
    f.errorScale = Indicators(entries, e).errorScale;
    const std::array<double, kEvaluatedEntries> a = ProjectionCoefficients(e);
    // k = (s2 - s1) / 2: the inside stand's projections enter with minus, the outside's plus.
    const std::array<double, kEvaluatedEntries> c = {-a[0] / 2.0, -a[1] / 2.0, a[2] / 2.0,
                                                     a[3] / 2.0};
    for (std::size_t i = 0; i < kEvaluatedEntries; ++i) {
        const MeasurementResult& m = entries[i];
        const double sinV = std::sin(GonToRadians(m.v));
        const double cosV = std::cos(GonToRadians(m.v));
        f.distancesVariance += Square(c[i] * sinV * m.distanceSigma);
        f.zenithAnglesVariance += Square(c[i] * m.distance * cosV * GonToRadians(m.vSigma));
        f.sensitivitySquares += Square(c[i]);
    }
    // ds / dgamma = h_a h_b sin(gamma) / s per radian; k takes half of it.
    f.insideAnglesVariance =
        Square(e.h[0] * e.h[1] * std::sin(GonToRadians(e.gamma1)) / e.s1 / 2.0) *
        Square(GonToRadians(e.sigmaGamma1));
    f.outsideAnglesVariance =
        Square(e.h[2] * e.h[3] * std::sin(GonToRadians(e.gamma2)) / e.s2 / 2.0) *
        Square(GonToRadians(e.sigmaGamma2));
    return f;
}

Judgement Judge(const std::array<MeasurementResult, kEvaluatedEntries>& entries,
                double compensation, const JudgementSettings& settings) {
    return JudgeFigures(FiguresOf(entries), compensation, settings);
}

CorrectedDeviation CorrectedDeviationOf(const JudgementFigures& f,
                                        const JudgementSettings& settings) {
    double total = 0;
    for (const double v : VariancesOf(f, settings)) {
        total += v;
    }
    return {f.deviation / f.errorScale, std::sqrt(total) / std::abs(f.errorScale)};
}

Judgement JudgeFigures(const JudgementFigures& f, double compensation,
                       const JudgementSettings& settings) {
    Judgement j;
    j.rule = settings.rule;
    j.reportOk = IsCheckOk(f.deviation);
    j.deviation = f.deviation;
    j.errorScale = f.errorScale;
    const CorrectedDeviation corrected = CorrectedDeviationOf(f, settings);
    j.correctedDeviation = corrected.value;
    j.reflectorCentringIncluded = settings.reflectorCentringMm.has_value();
    j.targetStabilityIncluded = settings.targetStabilityMm.has_value();

    const std::array<double, kContributorCount> variance = VariancesOf(f, settings);
    const double scale = std::abs(f.errorScale);
    double tracker = 0;
    for (std::size_t i = 0; i < kContributorCount; ++i) {
        j.contributions[i] = std::sqrt(variance[i]) / scale;
        if (i < Index(Contributor::ReflectorCentring)) {
            tracker += variance[i];
        }
        if (j.contributions[i] > j.contributions[Index(j.largestContributor)]) {
            j.largestContributor = static_cast<Contributor>(i);
        }
    }
    j.trackerUncertainty = std::sqrt(tracker) / scale;
    j.standardUncertainty = corrected.standardUncertainty;
    j.expandedUncertainty = j.coverageFactor * j.standardUncertainty;

    // A scale that is not positive turns the error round or hides it wholly: nothing to correct.
    if (!(f.errorScale > 0)) {
        j.largestContributor = Contributor::ErrorScale;
    }
    const DecisionOutcome outcome =
        f.errorScale > 0 ? DecideOn(j.correctedDeviation, j.expandedUncertainty, settings.rule)
                         : DecisionOutcome{};
    if (outcome.decision == Decision::None) {
        j.decision = Decision::None;
        j.advice = std::string(ContributorRemedy(j.largestContributor));
        j.advice[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(j.advice[0])));
        j.advice += ", then measure the series again.";
        return j;
    }
    j.decision = outcome.decision;
    j.guardBand = outcome.guardBand;
    j.closeCall = outcome.closeCall;
    j.newCompensation = compensation + j.correctedDeviation;
    // With no uncertainty at all the decision is certain.
    const double u = j.standardUncertainty;
    const double outside = u > 0 ? NormalBelow((-kTolerance - j.correctedDeviation) / u) +
                                       NormalBelow((j.correctedDeviation - kTolerance) / u)
                                 : (std::abs(j.correctedDeviation) < kTolerance ? 0.0 : 1.0);
    j.risk = j.decision == Decision::Ok ? outside : 1.0 - outside;
    j.advice = j.decision == Decision::Ok ? "The compensation needs no change."
                                          : "Set the new compensation " + Mm(*j.newCompensation) +
                                                " with the tracker software.";
    return j;
}

std::optional<Judgement> JudgeSeries(const MeasurementSeries& series, double compensation,
                                     const JudgementSettings& settings) {
    if (series.Count() < kEvaluatedEntries) {
        return std::nullopt;
    }
    return Judge({series.Entry(0), series.Entry(1), series.Entry(2), series.Entry(3)}, compensation,
                 settings);
}

std::string_view DecisionName(Decision decision) {
    switch (decision) {
        case Decision::Ok:
            return "OK";
        case Decision::NotOk:
            return "NOT OK";
        case Decision::None:
            break;
    }
    return "No decision";
}

std::string_view RuleName(DecisionRule rule) {
    return rule == DecisionRule::Guarded ? "guarded" : "simple";
}

std::string RuleDescription(DecisionRule rule) {
    return rule == DecisionRule::Guarded
               ? "guarded acceptance (guard band w = U: OK when |corrected deviation| < " +
                     FormatFixed(kTolerance, 3) + " mm - U)"
               : "simple acceptance (OK when |corrected deviation| < " +
                     FormatFixed(kTolerance, 3) + " mm; U neither deducted nor added)";
}

std::string_view ContributorName(Contributor contributor) {
    switch (contributor) {
        case Contributor::Distances:
            return "the tracker's distances";
        case Contributor::ZenithAngles:
            return "the zenith angles of sights off level";
        case Contributor::InsideAngles:
            return "the Hz angles of an inside stand off the line";
        case Contributor::OutsideAngles:
            return "the Hz angles of an outside stand off the line";
        case Contributor::ReflectorCentring:
            return "the reflector centring in the nests";
        case Contributor::TargetStability:
            return "the target stability between the stands";
        case Contributor::ErrorScale:
            break;
    }
    return "the error scale, which is not positive";
}

std::string_view ContributorRemedy(Contributor contributor) {
    switch (contributor) {
        case Contributor::Distances:
            return "measure in still air with the tracker warmed up";
        case Contributor::ZenithAngles:
            return "level the sights (zenith near 100 gon)";
        case Contributor::InsideAngles:
            return "set the inside stand on the line between the targets";
        case Contributor::OutsideAngles:
            return "set the outside stand on the line of the targets";
        case Contributor::ReflectorCentring:
            return "use nests that centre the reflector better";
        case Contributor::TargetStability:
            return "fix the targets so that they cannot move between the stands";
        case Contributor::ErrorScale:
            break;
    }
    return "set the stands up as the diagram shows";
}

std::string NoDecisionReason(const Judgement& j) {
    if (j.decision != Decision::None) {
        return {};
    }
    return "The expanded uncertainty U = " + PrintedUncertainty(j.expandedUncertainty).text +
           " mm is not below the tolerance of " + FormatFixed(kTolerance, 3) +
           " mm, so the data carry no decision; most of U comes from " +
           std::string(ContributorName(j.largestContributor)) + ".";
}

std::string CloseCallRisk(const Judgement& j) {
    const int percent = static_cast<int>(std::lround(100.0 * j.risk));
    const std::string chance =
        percent < 1 ? "below 1 %" : "about " + std::to_string(percent) + " %";
    const std::string side = j.decision == Decision::Ok ? "outside" : "inside";
    return "the chance that the constant is " + side + " the tolerance is " + chance;
}

std::string CloseCallText(const Judgement& j) {
    if (!j.closeCall) {
        return {};
    }
    const PrintedInterval interval =
        IntervalOf(PrintedValue(j.correctedDeviation), PrintedUncertainty(j.expandedUncertainty));
    return "Close call: " + interval.low + " to " + interval.high + " mm reaches across a limit; " +
           CloseCallRisk(j) + ".";
}

std::string DifferenceFromReport(const Judgement& j) {
    if (!j.DiffersFromReport()) {
        return {};
    }
    const std::string report = "The text report says " + std::string(j.reportOk ? "OK" : "NOT OK");
    if (j.decision == Decision::None) {
        return report + " from its deviation alone.";
    }
    return report + " from its deviation " + FormatFixed(j.deviation, 4) +
           " mm alone; corrected by the error scale " + FormatFixed(j.errorScale, 3) +
           (j.rule == DecisionRule::Guarded ? " and judged with the guard band" : "") + " it is " +
           std::string(DecisionName(j.decision)) + ".";
}

}  // namespace check
