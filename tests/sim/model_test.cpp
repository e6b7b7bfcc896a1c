// The check model: stands, pointing, control lines.
#include <gtest/gtest.h>

#include <utility>

#include "sim/check_model.h"
#include "sim/options.h"

namespace {

using sim::CheckModel;

// With all three deviations at zero a measurement depends on the geometry alone. Whether the stand
// moves on by itself is left to each test, since it changes where the next measurement is taken.
sim::ModelConfig Noiseless(bool autoAdvance) {
    sim::ModelConfig c;
    c.sigmaDistanceMm = c.sigmaHzGon = c.sigmaVGon = 0;
    c.autoAdvance = autoAdvance;
    return c;
}

TEST(SimModel, AutoAdvanceFollowsTheStandsOfTheCheck) {
    CheckModel model(Noiseless(true));
    std::vector<std::pair<int, int>> seen;  // stand, target
    // A failed assertion leaves only this lambda, not the test; the missing entry then also shows
    // in the final comparison of the sequence.
    const auto measure = [&] {
        const auto m = model.Measure(1.0);
        ASSERT_TRUE(m.has_value());
        seen.emplace_back(m->stand, m->target);
    };
    // Swaps targets from an inside stand: half a turn, then a search, because the turn alone does
    // not lock.
    const auto turn = [&] {
        model.Rotate(200.0, 0.0);
        ASSERT_TRUE(model.FindReflector());
    };
    // Two measurements complete a stand. Stands 1 and 3 need a turn between them; at stand 2,
    // outside, the aim passes from target 1 to target 2 by itself. After stand 3 the round begins
    // again at stand 1, target 1.
    measure();
    turn();
    measure();
    measure();
    measure();
    measure();
    turn();
    measure();
    measure();
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{
                        {1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {1, 1}}));
}

TEST(SimModel, WithoutAutoAdvanceTheStandStays) {
    CheckModel model(Noiseless(false));
    for (int i = 0; i < 5; ++i) {
        const auto m = model.Measure(1.0);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->stand, CheckModel::kFirstInside);
    }
    // Without the advance the count goes on past two, as nothing resets it.
    EXPECT_EQ(model.MeasurementsAtStand(), 5);
}

TEST(SimModel, GeometryOfTheStands) {
    sim::ModelConfig config = Noiseless(false);
    config.baselineMm = 6000;
    CheckModel model(config);
    for (int stand : {1, 3}) {
        SCOPED_TRACE(stand);
        model.MoveTo(stand);
        const sim::Polar a = model.TrueObservation(1);
        const sim::Polar b = model.TrueObservation(2);
        // Inside: the targets lie on either side, nearly half a turn apart.
        EXPECT_NEAR(std::abs(sim::NormalizeGon(a.hz - b.hz) - 200.0), 0.0, 1.0);
        // From between the targets the two distances add up to the baseline; the millimetre of
        // tolerance allows for a tracker slightly off the line.
        EXPECT_NEAR(a.distance + b.distance, config.baselineMm, 1.0);
        EXPECT_NE(a.v, 100.0);
    }
    model.MoveTo(CheckModel::kOutside);
    const sim::Polar far = model.TrueObservation(1);
    const sim::Polar near = model.TrueObservation(2);
    EXPECT_LT(std::abs(far.hz - near.hz), 0.1);
    // From outside, target 1 is the farther one, and the baseline is the difference of the
    // distances instead of their sum.
    EXPECT_NEAR(far.distance - near.distance, config.baselineMm, 1.0);
}

TEST(SimModel, FindReflectorCatchesOnlyWithinTheSearchWindow) {
    const double window = CheckModel::kSearchWindowGon;
    // Half a window to either side must be caught; one and a half windows and 50 gon must not.
    // Each step gets its own model, so the offsets do not add up.
    for (double step : {0.5 * window, -0.5 * window, 1.5 * window, 50.0}) {
        SCOPED_TRACE(step);
        CheckModel model(Noiseless(false));
        model.Rotate(step, 0.0);
        // Even an offset inside the window loses the lock, and measuring stays impossible until a
        // search succeeds.
        EXPECT_FALSE(model.Locked());
        EXPECT_FALSE(model.Measure(1.0).has_value());
        EXPECT_EQ(model.FindReflector(), std::abs(step) < window);
        EXPECT_EQ(model.Locked(), std::abs(step) < window);
    }
}

TEST(SimModel, NormalizeGonKeepsAnglesInOneTurn) {
    // The result lies from 0 up to but not including 400: 400 becomes 0, -0.5 becomes 399.5, and
    // -800, two whole turns back, becomes 0.
    const std::pair<double, double> cases[] = {{0.0, 0.0},     {399.5, 399.5}, {400.0, 0.0},
                                               {401.25, 1.25}, {-0.5, 399.5},  {-800.0, 0.0}};
    for (const auto& [in, out] : cases) {
        EXPECT_DOUBLE_EQ(sim::NormalizeGon(in), out) << in;
    }
}

// A line, the stand it starts from, and the stand and target expected afterwards. For a line that
// is not understood these equal the starting state, so a refusal must change nothing.
struct ControlCase {
    const char* line;
    int startStand;
    bool understood;
    int stand;
    int target;
};

class ControlLine : public testing::TestWithParam<ControlCase> {};

TEST_P(ControlLine, MovesTheTrackerOrSaysWhy) {
    const ControlCase& c = GetParam();
    sim::ModelConfig config = Noiseless(false);
    config.startStand = c.startStand;
    CheckModel model(config);
    std::string reply;
    EXPECT_EQ(sim::ApplyControlLine(c.line, &model, &reply), c.understood);
    // A reply is due in both cases, as confirmation or as the reason for refusing.
    EXPECT_FALSE(reply.empty());
    EXPECT_EQ(model.Stand(), c.stand);
    EXPECT_EQ(model.AimedTarget(), c.target);
}

// "stand inside" depends on the current stand: from 2 it goes to 3, from 3 to 1. "where" is
// understood but moves nothing, while "stand" without a place is refused.
INSTANTIATE_TEST_SUITE_P(
    Sim, ControlLine,
    testing::Values(ControlCase{"stand outside", 1, true, 2, 1},
                    ControlCase{"stand inside", 2, true, 3, 1},
                    ControlCase{"stand inside", 3, true, 1, 1},
                    ControlCase{"stand 3", 1, true, 3, 1}, ControlCase{"stand 4", 1, false, 1, 1},
                    ControlCase{"stand", 2, false, 2, 1}, ControlCase{"target 2", 1, true, 1, 2},
                    ControlCase{"target 3", 1, false, 1, 1}, ControlCase{"where", 2, true, 2, 1},
                    ControlCase{"fly away", 1, false, 1, 1}));

}  // namespace
