// The judgement over a table of geometries. The expected figures are derived apart from the
// program: the error scale as the change of k when every distance grows by 1e-12 mm, u as the
// root sum of squares of k's central differences over the twelve inputs times their standard
// deviations (40-digit arithmetic), then divided by the scale; the risk from the normal
// distribution. In closed form: on the line and level, u = sd(D); at the steep layout the
// zenith terms are (1500 mm) rho sd(V) / 2 each, since D cos V is the targets' height; off the
// line, the outside stand's Hz term is its distance from the line (100 mm, 32 m) times
// rho sd(Hz) sqrt(2) / 2.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/judgement.h"
#include "check/judgement_settings.h"
#include "example_series.h"
#include "layouts.h"

namespace {

using check::Contributor;
using check::Decision;
using check::DecisionRule;

struct GeometryRow {
    const char* name;
    MeasurementSeries series;
    DecisionRule rule;
    double scale;
    double corrected;
    double u;  // standard uncertainty of the corrected deviation, mm
    Decision decision;
    bool reportOk;
    bool closeCall;
    double risk;  // of a wrong decision; 0 without a close call is not checked
    Contributor largest;
};

const DecisionRule kSimple = DecisionRule::Simple;

std::vector<GeometryRow> Rows() {
    using namespace check_test;
    const MeasurementSeries six = SeriesOf(kSixEntries, 4);
    return {
        {"level on the line, error 0.0005", kLevelOnTheLine.Series(0.0005), kSimple, 1.0, -0.0005,
         0.002, Decision::Ok, true, false, 0, Contributor::Distances},
        {"level on the line, error 0.010", kLevelOnTheLine.Series(0.010), kSimple, 1.0, -0.010,
         0.002, Decision::NotOk, false, false, 0, Contributor::Distances},
        {"the manual's steep example, error 0.006", kSteep.Series(0.006), kSimple, 0.5984369555,
         -0.006, 0.0159695626, Decision::None, true, false, 0, Contributor::ZenithAngles},
        {"off the line by 0.1 m, level, error 0.002", kOffLine.Series(0.002), kSimple, 0.9903729557,
         -0.002, 0.0020375957, Decision::Ok, true, true, 0.0707625889, Contributor::Distances},
        {"outside stand 32 m broadside", kBroadside.Series(0.0), kSimple, 0.9221599300, 0.0,
         0.1156400593, Decision::None, true, false, 0, Contributor::OutsideAngles},
        {"the six-entry example series", six, kSimple, 0.9999999624, -0.0010089802, 0.0024382402,
         Decision::Ok, true, true, 0.0576922166, Contributor::Distances},
        {"the six-entry example series, guarded", six, DecisionRule::Guarded, 0.9999999624,
         -0.0010089802, 0.0024382402, Decision::NotOk, true, true, 1 - 0.0576922166,
         Contributor::Distances},
    };
}

TEST(Judgement, TableOfGeometries) {
    const double compensation = 0.015;
    for (const GeometryRow& row : Rows()) {
        check::JudgementSettings settings;
        settings.rule = row.rule;
        const check::Judgement j = *check::JudgeSeries(row.series, compensation, settings);
        EXPECT_NEAR(j.errorScale, row.scale, 1e-9) << row.name;
        EXPECT_NEAR(j.correctedDeviation, row.corrected, 1e-9) << row.name;
        EXPECT_NEAR(j.deviation, row.corrected * row.scale, 1e-9) << row.name;
        EXPECT_NEAR(j.standardUncertainty, row.u, 1e-9) << row.name;
        // Without lab terms the tracker's uncertainty is all of it.
        EXPECT_EQ(j.trackerUncertainty, j.standardUncertainty) << row.name;
        EXPECT_EQ(j.expandedUncertainty, 2 * j.standardUncertainty) << row.name;
        EXPECT_EQ(j.decision, row.decision) << row.name;
        EXPECT_EQ(j.reportOk, row.reportOk) << row.name;
        EXPECT_EQ(j.closeCall, row.closeCall) << row.name;
        if (row.closeCall) {
            EXPECT_NEAR(j.risk, row.risk, 1e-6) << row.name;
            EXPECT_NE(check::CloseCallText(j).find("Close call"), std::string::npos);
        } else {
            EXPECT_EQ(check::CloseCallText(j), "") << row.name;
        }
        EXPECT_EQ(j.largestContributor, row.largest) << row.name;
        if (row.decision == Decision::None) {
            EXPECT_FALSE(j.newCompensation) << row.name;
            EXPECT_NE(j.advice.find(check::ContributorRemedy(row.largest).substr(1)),
                      std::string::npos)
                << row.name << ": " << j.advice;
        } else {
            ASSERT_TRUE(j.newCompensation) << row.name;
            EXPECT_NEAR(*j.newCompensation, compensation + row.corrected, 1e-9) << row.name;
        }
        EXPECT_EQ(j.DiffersFromReport(),
                  j.decision != (row.reportOk ? Decision::Ok : Decision::NotOk))
            << row.name;
        EXPECT_EQ(check::DifferenceFromReport(j).empty(), !j.DiffersFromReport()) << row.name;
    }
}

// The steep example's 0.006 mm error: the report passes it at -0.0036; the judgement corrects
// it to -0.0060 and, at a U of 0.032 mm, the data carry no decision; asked to level the sights.
TEST(Judgement, SteepExampleNeverReadsOk) {
    const check::Judgement j =
        *check::JudgeSeries(check_test::kSteep.Series(0.006), 0.015, check::JudgementSettings{});
    EXPECT_EQ(check::DecisionName(j.decision), "No decision");
    EXPECT_EQ(j.advice, "Level the sights (zenith near 100 gon), then measure the series again.");
    EXPECT_EQ(check::NoDecisionReason(j),
              "The expanded uncertainty U = 0.0320 mm is not below the tolerance of 0.005 mm, so "
              "the data carry no decision; most of U comes from the zenith angles of sights off "
              "level.");
    // With finer zenith angles the decision is possible, and it is not OK.
    const check::Judgement fine =
        *check::JudgeSeries(check_test::kSteep.Series(0.006, {0.0005, 0.0001, 0.00002}), 0.015, {});
    EXPECT_EQ(fine.decision, Decision::NotOk);
    EXPECT_NEAR(*fine.newCompensation, 0.009, 1e-9);
}

// The lab's terms: centring along each of the four sightings (on the line and level the four
// sensitivities are 1/2, so u = the setting), stability half the setting.
TEST(Judgement, LabTermsAddToTheTrackersUncertainty) {
    check::JudgementSettings settings;
    settings.reflectorCentringMm = 0.001;
    settings.targetStabilityMm = 0.002;
    const check::Judgement j =
        *check::JudgeSeries(check_test::kLevelOnTheLine.Series(0.0), 0.0, settings);
    EXPECT_NEAR(j.trackerUncertainty, 0.002, 1e-12);
    EXPECT_NEAR(j.Contribution(Contributor::ReflectorCentring), 0.001, 1e-12);
    EXPECT_NEAR(j.Contribution(Contributor::TargetStability), 0.001, 1e-12);
    EXPECT_NEAR(j.standardUncertainty, std::sqrt(0.002 * 0.002 + 2 * 0.001 * 0.001), 1e-12);
    EXPECT_TRUE(j.reflectorCentringIncluded && j.targetStabilityIncluded);
    // U = 0.0049 < 0.005: still a decision; a little more stability and there is none.
    EXPECT_EQ(j.decision, Decision::Ok);
    settings.targetStabilityMm = 0.0025;
    const check::Judgement none =
        *check::JudgeSeries(check_test::kLevelOnTheLine.Series(0.0), 0.0, settings);
    EXPECT_EQ(none.decision, Decision::None);
    EXPECT_EQ(none.largestContributor, Contributor::Distances);
}

// Every field of two judgements, the figures bit for bit.
void ExpectSameJudgement(const check::Judgement& a, const check::Judgement& b,
                         const std::string& name) {
    EXPECT_EQ(a.decision, b.decision) << name;
    EXPECT_EQ(a.rule, b.rule) << name;
    EXPECT_EQ(a.reportOk, b.reportOk) << name;
    EXPECT_EQ(a.deviation, b.deviation) << name;
    EXPECT_EQ(a.errorScale, b.errorScale) << name;
    EXPECT_EQ(a.correctedDeviation, b.correctedDeviation) << name;
    EXPECT_EQ(a.trackerUncertainty, b.trackerUncertainty) << name;
    EXPECT_EQ(a.standardUncertainty, b.standardUncertainty) << name;
    EXPECT_EQ(a.expandedUncertainty, b.expandedUncertainty) << name;
    EXPECT_EQ(a.guardBand, b.guardBand) << name;
    EXPECT_EQ(a.newCompensation, b.newCompensation) << name;
    EXPECT_EQ(a.contributions, b.contributions) << name;
    EXPECT_EQ(a.largestContributor, b.largestContributor) << name;
    EXPECT_EQ(a.reflectorCentringIncluded, b.reflectorCentringIncluded) << name;
    EXPECT_EQ(a.targetStabilityIncluded, b.targetStabilityIncluded) << name;
    EXPECT_EQ(a.closeCall, b.closeCall) << name;
    EXPECT_EQ(a.risk, b.risk) << name;
    EXPECT_EQ(a.advice, b.advice) << name;
}

std::array<MeasurementResult, check::kEvaluatedEntries> FirstFour(const MeasurementSeries& s) {
    return {s.Entry(0), s.Entry(1), s.Entry(2), s.Entry(3)};
}

// The figures a check keeps are worked out once, under no settings; judged under any rule
// and budget terms they give what the entries give.
TEST(JudgementFigures, JudgeAsTheEntriesUnderEveryRuleAndTerm) {
    using namespace check_test;
    const std::vector<std::pair<const char*, MeasurementSeries>> series = {
        {"the six-entry example series", SeriesOf(kSixEntries, 4)},
        {"the six-entry example series, not OK", SeriesOf(NotOkEntries(), 4)},
        {"level on the line", kLevelOnTheLine.Series(0.0045)},
        {"steep", kSteep.Series(0.006)},
        {"off the line", kOffLine.Series(0.002)},
        {"broadside", kBroadside.Series(0.0)},
    };
    for (const auto& [name, s] : series) {
        const check::JudgementFigures figures = check::FiguresOf(FirstFour(s));
        EXPECT_TRUE(figures.AllFinite()) << name;
        for (const DecisionRule rule : {DecisionRule::Simple, DecisionRule::Guarded}) {
            for (const std::optional<double> centring : {std::optional<double>(), {0.0012}}) {
                for (const std::optional<double> stability : {std::optional<double>(), {0.002}}) {
                    const check::JudgementSettings settings{rule, centring, stability};
                    const std::string row =
                        std::string(name) + ", " + std::string(check::RuleName(rule)) +
                        (centring ? ", centring" : "") + (stability ? ", stability" : "");
                    ExpectSameJudgement(check::JudgeFigures(figures, 0.015, settings),
                                        check::Judge(FirstFour(s), 0.015, settings), row);
                }
            }
        }
    }
}

// On the line and level only the distances count: k's four sensitivities are 1/2 each.
TEST(JudgementFigures, LevelOnTheLineInClosedForm) {
    const check::JudgementFigures f =
        check::FiguresOf(FirstFour(check_test::kLevelOnTheLine.Series(0.001)));
    EXPECT_NEAR(f.deviation, -0.001, 1e-12);
    EXPECT_NEAR(f.errorScale, 1.0, 1e-12);
    EXPECT_NEAR(f.sensitivitySquares, 1.0, 1e-12);
    EXPECT_NEAR(f.distancesVariance, 0.002 * 0.002, 1e-15);
    EXPECT_NEAR(f.zenithAnglesVariance, 0.0, 1e-15);
    EXPECT_NEAR(f.insideAnglesVariance, 0.0, 1e-15);
    EXPECT_NEAR(f.outsideAnglesVariance, 0.0, 1e-15);
    check::JudgementFigures broken = f;
    broken.errorScale = std::nan("");
    EXPECT_FALSE(broken.AllFinite());
}

}  // namespace

namespace {

// The lab's settings as written: empty is the default or "not included"; anything that is not
// one of the rules or a standard uncertainty from 0 to 1 mm with a full stop is refused.
TEST(JudgementSettings, ReadAsWrittenOrRefused) {
    const struct {
        const char *rule, *centring, *stability;
        bool read;
        DecisionRule expectedRule;
        std::optional<double> expectedCentring, expectedStability;
    } rows[] = {
        {"", "", "", true, DecisionRule::Simple, std::nullopt, std::nullopt},
        {"simple", " 0.0010 ", "", true, DecisionRule::Simple, 0.001, std::nullopt},
        {"guarded", "", "0.002", true, DecisionRule::Guarded, std::nullopt, 0.002},
        {" guarded ", "0", "1", true, DecisionRule::Guarded, 0.0, 1.0},
        {"Guarded", "", "", false, DecisionRule::Simple, std::nullopt, std::nullopt},
        {"strict", "", "", false, DecisionRule::Simple, std::nullopt, std::nullopt},
        {"", "0,001", "", false, DecisionRule::Simple, std::nullopt, std::nullopt},
        {"", "-0.001", "", false, DecisionRule::Simple, std::nullopt, std::nullopt},
        {"", "", "1.5", false, DecisionRule::Simple, std::nullopt, std::nullopt},
        {"", "", "nan", false, DecisionRule::Simple, std::nullopt, std::nullopt},
        {"", "0.001mm", "", false, DecisionRule::Simple, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        std::string reason;
        const std::optional<check::JudgementSettings> settings =
            check::ParseJudgementSettings(row.rule, row.centring, row.stability, &reason);
        ASSERT_EQ(settings.has_value(), row.read)
            << row.rule << "|" << row.centring << "|" << row.stability << ": " << reason;
        if (settings) {
            EXPECT_EQ(settings->rule, row.expectedRule);
            EXPECT_EQ(settings->reflectorCentringMm, row.expectedCentring);
            EXPECT_EQ(settings->targetStabilityMm, row.expectedStability);
        } else {
            EXPECT_FALSE(reason.empty());
        }
    }
}

}  // namespace
