// The evaluation: the intermediate values of the example series, the judgement at the
// tolerance bounds, and which entries enter for every length of series.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "check/evaluation.h"
#include "example_series.h"

namespace {

using check::Evaluation;
using check_test::kSixEntries;
using check_test::SeriesOf;

struct Intermediate {
    const char* name;
    std::function<double(const Evaluation&)> value;
    double expected;
    int decimals;  // the expected value is rounded to this many decimals
};

void ExpectIntermediates(const Evaluation& e, const std::vector<Intermediate>& rows) {
    for (const Intermediate& row : rows) {
        EXPECT_NEAR(row.value(e), row.expected, 0.5 * std::pow(10.0, -row.decimals)) << row.name;
    }
}

TEST(Evaluation, SixEntryExampleGivesItsIntermediateValues) {
    const Evaluation e = *check::EvaluateSeries(SeriesOf(kSixEntries, 6));
    const double c = 0.015;
    ExpectIntermediates(
        e, {
               {"h_0", [](auto& e) { return e.h[0]; }, 2512.3455531, 7},
               {"h_1", [](auto& e) { return e.h[1]; }, 3104.5689363, 7},
               {"h_2", [](auto& e) { return e.h[2]; }, 8118.2513788, 7},
               {"h_3", [](auto& e) { return e.h[3]; }, 2501.3389296, 7},
               {"gamma1", [](auto& e) { return e.gamma1; }, -199.9935, 4},
               {"gamma2", [](auto& e) { return e.gamma2; }, -0.0058, 4},
               {"sigma gamma1", [](auto& e) { return e.sigmaGamma1; }, 0.00042426, 8},
               {"sigma gamma2", [](auto& e) { return e.sigmaGamma2; }, 0.00044721, 8},
               {"s1", [](auto& e) { return e.s1; }, 5616.9144821, 7},
               {"s2", [](auto& e) { return e.s2; }, 5616.9124642, 7},
               {"sigma s1", [](auto& e) { return e.sigmaS1; }, 0.0031890, 7},
               {"sigma s2", [](auto& e) { return e.sigmaS2; }, 0.0036892, 7},
               {"k", [](auto& e) { return e.k; }, -0.0010090, 7},
               {"sigma k", [](auto& e) { return e.sigmaK; }, 0.0024382, 7},
               {"c + k", [c](auto& e) { return c + e.k; }, 0.0139910, 7},
               {"k * 20000", [](auto& e) { return check::TolerancePercent(e.k); }, -20.18, 2},
           });
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(e.sigmaH[i], kSixEntries[i].distanceSigma, 0.5e-8) << "sigma h_" << i;
    }
    EXPECT_TRUE(check::IsCheckOk(e.k));
}

TEST(Evaluation, LongerFourthDistanceGivesNotOk) {
    const Evaluation e = *check::EvaluateSeries(SeriesOf(check_test::NotOkEntries(), 6));
    ExpectIntermediates(
        e, {
               {"s2", [](auto& e) { return e.s2; }, 5616.9014642, 7},
               {"k", [](auto& e) { return e.k; }, -0.0065090, 7},
               {"c + k", [](auto& e) { return 0.015 + e.k; }, 0.0084910, 7},
               {"k * 20000", [](auto& e) { return check::TolerancePercent(e.k); }, -130.18, 2},
           });
    EXPECT_FALSE(check::IsCheckOk(e.k));
    EXPECT_EQ(check::ResultText(e.k), check::kResultNotOk);
}

// At a zenith angle of 0 or 200 gon the projection is a point and only the angle's deviation
// remains, in radians, with no factor of the distance; at 100 gon only the distance's.
TEST(Evaluation, ProjectionDeviationAtSteepAndLevelSights) {
    struct Sight {
        double v;
        double expectedSigmaH;
    };
    const double sigmaV = 0.01;
    const double sigmaD = 0.002;
    const Sight rows[] = {
        {0.0, sigmaV * check::kPi / 200.0}, {200.0, sigmaV * check::kPi / 200.0}, {100.0, sigmaD}};
    for (const Sight& row : rows) {
        const MeasurementResult m{1000.0, sigmaD, 0.0, 0.0001, row.v, sigmaV};
        const check::Evaluation e = check::Evaluate({m, m, m, m});
        EXPECT_NEAR(e.sigmaH[0], row.expectedSigmaH, 1e-15) << "V = " << row.v;
        EXPECT_NEAR(e.h[0], 1000.0 * std::sin(row.v * check::kPi / 200.0), 1e-9) << row.v;
    }
}

// The evaluation reads entries 0 to 3 only, whatever the length of the series.
TEST(Evaluation, OnlyTheFirstFourEntriesEnter) {
    const Evaluation six = *check::EvaluateSeries(SeriesOf(kSixEntries, 6));
    std::vector<MeasurementResult> changedLater = kSixEntries;
    changedLater[4].distance += 5;
    changedLater.push_back({1, 2, 3, 4, 5, 6});
    for (std::size_t n : {4, 5, 6, 7}) {
        const Evaluation e = *check::EvaluateSeries(SeriesOf(changedLater, n));
        EXPECT_EQ(e.k, six.k) << "n = " << n;
        EXPECT_EQ(e.sigmaK, six.sigmaK) << "n = " << n;
    }
    EXPECT_FALSE(check::EvaluateSeries(SeriesOf(kSixEntries, 3)));
}

// The angle reaches the trigonometric functions as x * pi / 200, multiplied first. For these
// angles dividing first, or multiplying by pi / 200, rounds to another double, so the digits
// of a report would change with the order.
TEST(Evaluation, GonToRadiansMultipliesFirst) {
    for (double gon : {100.0123, 99.9871, 212.3391, -199.9935}) {
        const double multipliedFirst = gon * check::kPi / 200.0;
        ASSERT_TRUE(gon / 200.0 * check::kPi != multipliedFirst ||
                    gon * (check::kPi / 200.0) != multipliedFirst)
            << gon << " does not tell the orders apart";
        EXPECT_EQ(check::GonToRadians(gon), multipliedFirst) << gon;
    }
    EXPECT_EQ(check::kPi, std::acos(-1.0));
}

struct Judgement {
    double k;
    bool ok;
};

TEST(Evaluation, ToleranceBoundsAreOutsideTheBand) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Judgement rows[] = {
        {0.005, false},
        {-0.005, false},
        {0.00499, true},
        {-0.00499, true},
        {0.0, true},
        {0.0051, false},
        {-1.0, false},
        {nan, false},
        {-nan, false},
        {inf, false},
        {-inf, false},
        {std::nextafter(0.005, 0.0), true},
        {std::nextafter(-0.005, 0.0), true},
    };
    for (const Judgement& row : rows) {
        EXPECT_EQ(check::IsCheckOk(row.k), row.ok) << "k = " << row.k;
        EXPECT_EQ(check::ResultText(row.k), row.ok ? check::kResultOk : check::kResultNotOk)
            << "k = " << row.k;
    }
}

// Coinciding target positions make s1 zero: k stays finite, its deviation does not.
TEST(Evaluation, CoincidingTargetsLeaveKFiniteAndSigmaKNot) {
    std::vector<MeasurementResult> entries = kSixEntries;
    entries[1] = entries[0];
    const Evaluation e = *check::EvaluateSeries(SeriesOf(entries, 4));
    EXPECT_EQ(e.s1, 0.0);
    EXPECT_TRUE(std::isfinite(e.k));
    EXPECT_FALSE(std::isfinite(e.sigmaK));
}

struct StabilityCase {
    std::size_t n;
    const char* expected;
};

TEST(Evaluation, StabilityIsReportedForSixEntriesOnly) {
    const StabilityCase rows[] = {
        {4, "not included"}, {5, "not included"}, {6, "-0.0001mm"}, {7, "not included"}};
    for (const StabilityCase& row : rows) {
        EXPECT_EQ(check::StabilityText(SeriesOf(kSixEntries, row.n)), row.expected)
            << "n = " << row.n;
    }
}

}  // namespace
