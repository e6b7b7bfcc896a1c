// The tool's own judgement of a check: what the data can carry, decided under a stated rule.
//
// The text report is the legacy record and keeps its digits (check/evaluation.h, its standard
// deviation included). Everything the tool vouches for on its own (the window's result, the
// certificate, the history, the lab, morvane-eval --json) comes from Judge() instead:
//
// - The corrected deviation: the report's deviation k divided by the error scale
//   (check/geometry.h), the part of an additive-constant error that k shows. A 0.006 mm error
//   seen through steep sights with a scale of 0.598 reads k = -0.0036 mm; corrected, -0.0060.
// - Its standard uncertainty by the law of propagation over all twelve inputs (D, Hz and V of
//   the four evaluated measurements, the tracker's standard deviations taken as independent).
//   A horizontal projection h = D sin V has
//     u(h)^2 = u(D)^2 sin^2 V + (D cos V rho u(V))^2,
//   with the distance in the zenith term (the report's formula leaves it out). Then, with k's
//   sensitivity c_i to projection i (a_i / 2 of the law of cosines, signed by stand),
//     u(k)^2 = sum c_i^2 u(h_i)^2 + sum over the stands (h_a h_b sin gamma / (2 s))^2 rho^2
//     u(gamma)^2
//   and u(corrected) = u(k) / |scale|.
// - Budget terms that are not the tracker's, each a lab's setting in mm and not included unless
//   set: reflector centring (the reflector's centre in its nest, along the sight, seated afresh
//   for each of the four sightings: u(k)^2 += u^2 sum c_i^2) and target stability (how much the
//   distance between the targets may change from one stand to the next: u(k) = u / 2).
// - U = 2 u. No decision whenever U >= the tolerance (or a figure is not a number), whatever
//   the rule: the result then names its largest contributor and what to do about it.
//   Otherwise, with T the tolerance and w the guard band,
//     simple acceptance (the default): OK when |corrected| < T, w = 0;
//     guarded acceptance: OK when |corrected| < T - w, with w = U;
//   NOT OK otherwise. Both limits count as outside, as in the report.
// - A close call: the interval corrected +- U reaches across a limit (T - U <= |corrected| <
//   T + U). The risk it carries is the chance, for a normal distribution of standard deviation
//   u about the corrected deviation, that the decision is wrong: for OK that the constant lies
//   outside the tolerance (up to 50 % at the limit under simple acceptance), for NOT OK that it
//   lies inside.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "check/evaluation.h"
#include "check/measurement_series.h"

namespace check {

inline constexpr double kCoverageFactor = 2.0;  // U = 2 u, about 95 % for a normal distribution

enum class DecisionRule { Simple, Guarded };
enum class Decision { Ok, NotOk, None };

// What a lab sets for its checks. A budget term left unset is "not included".
struct JudgementSettings {
    DecisionRule rule = DecisionRule::Simple;
    std::optional<double> reflectorCentringMm;  // standard uncertainty per seating, mm
    std::optional<double> targetStabilityMm;    // of the target distance between stands, mm
};

// The sources of the uncertainty, each with its own remedy.
enum class Contributor {
    Distances,          // the tracker's distance standard deviations
    ZenithAngles,       // the tracker's V standard deviations, through D cos V
    InsideAngles,       // Hz standard deviations at the inside stand, through sin gamma
    OutsideAngles,      // Hz standard deviations at the outside stand, through sin gamma
    ReflectorCentring,  // a lab's setting
    TargetStability,    // a lab's setting
    ErrorScale,         // a scale that is not positive: no correction possible
};
inline constexpr std::size_t kContributorCount = 7;

struct Judgement {
    Decision decision = Decision::None;
    DecisionRule rule = DecisionRule::Simple;
    bool reportOk = false;  // the text report's verdict, from the uncorrected deviation

    double deviation = 0;            // k, the report's deviation, mm
    double errorScale = 1;           // the part of an additive-constant error that k shows
    double correctedDeviation = 0;   // k / errorScale, mm
    double trackerUncertainty = 0;   // u of the corrected deviation from the tracker alone, mm
    double standardUncertainty = 0;  // u, all terms, mm
    double coverageFactor = kCoverageFactor;
    double expandedUncertainty = 0;  // U = coverageFactor * u, mm
    double guardBand = 0;            // w: U under guarded acceptance, 0 under simple
    // The current compensation plus the corrected deviation; nullopt with no decision.
    std::optional<double> newCompensation;

    // Standard uncertainty of the corrected deviation by source (mm; 0 for a term not
    // included), and the largest of them.
    std::array<double, kContributorCount> contributions{};
    Contributor largestContributor = Contributor::Distances;
    bool reflectorCentringIncluded = false;
    bool targetStabilityIncluded = false;

    bool closeCall = false;
    double risk = 0;  // of a wrong decision, 0 to 1 (see above); 0 with no decision

    // What to do: the remedy for the largest contributor with no decision, otherwise what the
    // decision asks for.
    std::string advice;

    double Contribution(Contributor c) const { return contributions[static_cast<std::size_t>(c)]; }
    // Where the decision is not the report's verdict (always so with no decision).
    bool DiffersFromReport() const {
        return decision != (reportOk ? Decision::Ok : Decision::NotOk);
    }
};

// The decision on a corrected deviation with its expanded uncertainty U under a rule, as
// Judge() makes it: no decision when U >= the tolerance or either is not a number. Another
// kind of check decides its own values against its own tolerance by the same rules.
struct DecisionOutcome {
    Decision decision = Decision::None;
    double guardBand = 0;
    bool closeCall = false;
};
DecisionOutcome DecideOn(double correctedDeviation, double expandedUncertainty, DecisionRule rule,
                         double tolerance = kTolerance);

// What a check's judgement is made of that no lab setting changes. Each check recorded keeps
// them, so that many checks can be judged again, under any settings, without reading the
// measurements they evaluated. A change in how any of them is worked out takes a new version:
// figures of another version are not used.
inline constexpr int kJudgementFiguresVersion = 1;
struct JudgementFigures {
    double deviation = 0;   // k, the report's deviation, mm
    double errorScale = 1;  // the part of an additive-constant error that k shows
    // The variances of k (not yet corrected) from the tracker's own standard deviations, mm²:
    // the distances, the zenith angles, the Hz angles at the inside and at the outside stand.
    double distancesVariance = 0;
    double zenithAnglesVariance = 0;
    double insideAnglesVariance = 0;
    double outsideAnglesVariance = 0;
    // The sum of k's squared sensitivities to the four projections: the reflector centring's
    // variance per seating enters k with it.
    double sensitivitySquares = 0;

    // Whether every figure is a number (a degenerate geometry gives some that are not).
    bool AllFinite() const;
};
JudgementFigures FiguresOf(const std::array<MeasurementResult, kEvaluatedEntries>& entries);

// The corrected deviation of a check from its figures, with its standard uncertainty u, as
// JudgeFigures gives them: all a drift needs of each check, without the rest of the judgement.
struct CorrectedDeviation {
    double value = 0;                // k / errorScale, mm
    double standardUncertainty = 0;  // u, all terms, mm
};
CorrectedDeviation CorrectedDeviationOf(const JudgementFigures& figures,
                                        const JudgementSettings& settings = {});

// The judgement of a check from its figures with the current compensation in mm.
Judgement JudgeFigures(const JudgementFigures& figures, double compensation,
                       const JudgementSettings& settings = {});
// The judgement of entries 0 to 3 with the current compensation in mm: the same as that of
// their figures.
Judgement Judge(const std::array<MeasurementResult, kEvaluatedEntries>& entries,
                double compensation, const JudgementSettings& settings = {});
// nullopt when the series holds fewer than four entries.
std::optional<Judgement> JudgeSeries(const MeasurementSeries& series, double compensation,
                                     const JudgementSettings& settings = {});

// "OK", "NOT OK", "No decision".
std::string_view DecisionName(Decision decision);
// "simple", "guarded".
std::string_view RuleName(DecisionRule rule);
// The rule in words: "simple acceptance", "guarded acceptance (guard band w = U)".
std::string RuleDescription(DecisionRule rule);
// "the tracker's distances", "the zenith angles of sights off level", ...
std::string_view ContributorName(Contributor contributor);
// The remedy: "set the outside stand on the line of the targets", "level the sights", ...
std::string_view ContributorRemedy(Contributor contributor);

// One sentence on why no decision is possible (U against the tolerance, the largest
// contributor and its remedy); empty when there is a decision.
std::string NoDecisionReason(const Judgement& judgement);
// The close call in words with its risk; empty when there is none.
std::string CloseCallText(const Judgement& judgement);
// Its risk alone: "the chance that the constant is outside the tolerance is about 6 %".
std::string CloseCallRisk(const Judgement& judgement);
// One sentence where the decision differs from the text report's verdict; empty otherwise.
std::string DifferenceFromReport(const Judgement& judgement);

}  // namespace check
