// A whole check against the simulator, done as the tool's operator does it, recovers the
// additive-constant error the simulator was given: k = -error.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "check/evaluation.h"
#include "sim/options.h"
#include "sim_harness.h"

namespace simtest {
namespace {

void RotateAndFind(Harness& h) {
    h.Command().PositionRelativeHV(200.0, 0.0);
    h.Command().FindReflector(0.0001);
    h.RunFor(0);
}

void MoveBy(Harness& h, const char* line) {
    std::string reply;
    ASSERT_TRUE(sim::ApplyControlLine(line, &h.Session().Model(), &reply)) << reply;
}

// Six entries: inside (target 1, turn, target 2), outside (far, near), inside again. With
// auto-advance the third measurement at a stand moves the tracker on; without it the stands
// are changed by control lines, as someone at the simulator's console would.
MeasurementSeries RunCheck(sim::SessionConfig config, bool manual) {
    config.model.autoAdvance = !manual;
    Harness h(config);
    h.Command().SetUnits({{1, sim::kUnitMillimetre, 1, 0, 0}});
    MeasurementSeries series;
    series.Append(Measure(h));
    RotateAndFind(h);
    series.Append(Measure(h));
    if (manual) {
        MoveBy(h, "stand outside");
    }
    series.Append(Measure(h));
    series.Append(Measure(h));
    if (manual) {
        MoveBy(h, "stand inside");
    }
    series.Append(Measure(h));
    RotateAndFind(h);
    series.Append(Measure(h));
    return series;
}

struct CheckCase {
    const char* name;
    double additiveError;
    double sigmaDistance, sigmaHz, sigmaV;
    std::uint64_t seed;
    double baseline;
    bool manual;
};

class WholeCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(WholeCheck, RecoversTheAdditiveErrorWithinItsDeviation) {
    const CheckCase& c = GetParam();
    sim::SessionConfig config = QuietConfig();
    config.model.additiveErrorMm = c.additiveError;
    config.model.sigmaDistanceMm = c.sigmaDistance;
    config.model.sigmaHzGon = c.sigmaHz;
    config.model.sigmaVGon = c.sigmaV;
    config.model.seed = c.seed;
    config.model.baselineMm = c.baseline;
    const MeasurementSeries series = RunCheck(config, c.manual);
    ASSERT_EQ(series.Count(), 6u);

    // The outside stand sees the far target first: its distance exceeds the near one's by
    // about the baseline.
    EXPECT_NEAR(series[MeasurementSeries::Distance][2] - series[MeasurementSeries::Distance][3],
                c.baseline, 0.01 * c.baseline);

    const std::optional<check::Evaluation> e = check::EvaluateSeries(series);
    ASSERT_TRUE(e.has_value());
    EXPECT_NEAR(e->s2, c.baseline, 0.001 * c.baseline);
    // Noise-free, what is left is second order: the error enters the horizontal projection as
    // e * sin(V), and the stands lie a little off the line; both stay below 1e-4 of e.
    EXPECT_NEAR(e->k, -c.additiveError, 3.0 * e->sigmaK + 1e-4 * std::abs(c.additiveError) + 1e-9);
    if (c.sigmaDistance > 0) {
        EXPECT_GT(e->sigmaK, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sim, WholeCheck,
    testing::Values(CheckCase{"NoErrorNoNoise", 0.0, 0, 0, 0, 1, 5000, false},
                    CheckCase{"PositiveErrorNoNoise", 0.012, 0, 0, 0, 1, 5000, false},
                    CheckCase{"NegativeErrorNoNoise", -0.05, 0, 0, 0, 1, 5000, false},
                    CheckCase{"LargeErrorShortBaseline", 0.7, 0, 0, 0, 1, 800, false},
                    CheckCase{"ErrorWithNoise", 0.012, 0.002, 0.0003, 0.0004, 7, 5000, false},
                    CheckCase{"ErrorWithNoiseOtherSeed", -0.008, 0.002, 0.0003, 0.0004, 99, 12000,
                              false},
                    CheckCase{"StandsMovedByHand", 0.02, 0.002, 0.0003, 0.0004, 3, 5000, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Over many checks the deviations the packets report are the ones the noise really has: the
// spread of k matches the sigma the evaluation derives from them, and k centres on -error.
TEST(SimCheckStatistics, TheReportedDeviationsMatchTheSpreadOfTheResult) {
    constexpr int kChecks = 200;
    constexpr double kError = 0.015;
    std::vector<double> ks;
    double sigmaK = 0;
    for (int seed = 1; seed <= kChecks; ++seed) {
        sim::SessionConfig config = QuietConfig();
        config.model.additiveErrorMm = kError;
        config.model.sigmaDistanceMm = 0.002;
        config.model.sigmaHzGon = 0.0003;
        config.model.sigmaVGon = 0.0004;
        config.model.seed = static_cast<std::uint64_t>(seed);
        const std::optional<check::Evaluation> e = check::EvaluateSeries(RunCheck(config, false));
        ASSERT_TRUE(e.has_value());
        ks.push_back(e->k);
        sigmaK = e->sigmaK;
    }
    const double mean = std::accumulate(ks.begin(), ks.end(), 0.0) / kChecks;
    double squares = 0;
    for (double k : ks) {
        squares += (k - mean) * (k - mean);
    }
    const double spread = std::sqrt(squares / (kChecks - 1));
    EXPECT_NEAR(mean, -kError, 4.0 * sigmaK / std::sqrt(double(kChecks)));
    EXPECT_GT(spread, 0.8 * sigmaK);
    EXPECT_LT(spread, 1.2 * sigmaK);
}

TEST(SimCheckStatistics, TheSameSeedGivesTheSameSeries) {
    sim::SessionConfig config = QuietConfig();
    config.model.sigmaDistanceMm = 0.002;
    config.model.seed = 11;
    const MeasurementSeries a = RunCheck(config, false);
    const MeasurementSeries b = RunCheck(config, false);
    config.model.seed = 12;
    const MeasurementSeries c = RunCheck(config, false);
    EXPECT_EQ(a[MeasurementSeries::Distance], b[MeasurementSeries::Distance]);
    EXPECT_NE(a[MeasurementSeries::Distance], c[MeasurementSeries::Distance]);
}

}  // namespace
}  // namespace simtest
