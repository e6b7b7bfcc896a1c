// Faces as a tracker has them: ChangeFace turns the head into the other face, GetFace says
// which, a back-face reading is the raw one (Hz + 200 gon, 400 gon - V) with the angle
// system's errors of the other sign; and a whole two-face check through the protocol, evaluated
// by the tool's evaluation, recovers the beam offset, transit tilt and vertical index it was
// given.
#include <gtest/gtest.h>

#include <cmath>

#include "check/two_face.h"
#include "sim/options.h"
#include "sim_harness.h"

namespace simtest {
namespace {

namespace tf = check::two_face;

// ChangeFace's answer and GetFace's face (the int at +16).
int ChangeFaceAndAsk(Harness& h) {
    const std::size_t before = h.Packets().size();
    h.Command().ChangeFace();
    h.Command().GetFace();
    h.RunFor(0);
    const std::vector<Bytes> all = h.Packets();
    RecordingReceiver decoder;
    decoder.Feed(std::vector<Bytes>(all.begin() + before, all.end()));
    EXPECT_EQ(decoder.Of("OnChangeFaceAnswer").size(), 1u);
    const std::vector<Call> face = decoder.Of("OnGetFaceAnswer");
    EXPECT_EQ(face.size(), 1u);
    return face.empty() ? 0 : static_cast<int>(face[0].args.at(0));
}

sim::SessionConfig TwoFaceConfig() {
    sim::SessionConfig config = QuietConfig();
    config.model.twoFaceTargets = true;
    return config;
}

TEST(SimFaces, ChangeFaceTurnsTheHeadAndGetFaceSaysWhich) {
    Harness h(TwoFaceConfig());
    h.Command().SetUnits({{1, sim::kUnitMillimetre, 1, 0, 0}});
    const MeasurementResult front = Measure(h);
    EXPECT_EQ(ChangeFaceAndAsk(h), 2);
    const MeasurementResult back = Measure(h);
    // Without errors the raw back reading is the front's turned: Hz + 200, 400 - V.
    EXPECT_NEAR(back.hz, std::fmod(front.hz + 200.0, 400.0), 1e-9);
    EXPECT_NEAR(back.v, 400.0 - front.v, 1e-9);
    EXPECT_NEAR(back.distance, front.distance, 1e-9);
    EXPECT_EQ(ChangeFaceAndAsk(h), 1);
    // Back in the front face after a back-face measurement: the next target.
    EXPECT_NEAR(Measure(h).distance, 6000.0, 1e-6);
}

TEST(SimFaces, AStuckFaceStaysWhereItIs) {
    sim::SessionConfig config = TwoFaceConfig();
    config.model.stuckFace = true;
    Harness h(config);
    EXPECT_EQ(ChangeFaceAndAsk(h), 1);
}

struct ErrorCase {
    const char* name;
    double beam, tilt, index;  // gon
    double sigmaHz, sigmaV;    // gon
    std::uint64_t seed;
};

class WholeTwoFaceCheck : public testing::TestWithParam<ErrorCase> {};

// Three targets, each front, change, back, change: the split gives each error back within
// three of its stated standard uncertainties (exactly, without noise).
TEST_P(WholeTwoFaceCheck, RecoversTheAngleSystemsErrors) {
    const ErrorCase& c = GetParam();
    sim::SessionConfig config = TwoFaceConfig();
    config.model.beamOffsetGon = c.beam;
    config.model.transitTiltGon = c.tilt;
    config.model.verticalIndexGon = c.index;
    config.model.sigmaHzGon = c.sigmaHz;
    config.model.sigmaVGon = c.sigmaV;
    config.model.sigmaDistanceMm = c.sigmaHz > 0 ? 0.002 : 0.0;
    config.model.seed = c.seed;
    Harness h(config);
    h.Command().SetUnits({{1, sim::kUnitMillimetre, 1, 0, 0}});
    tf::Series series;
    for (const char* target : {"near", "mid", "far"}) {
        series.push_back({target, tf::Face::Front, Measure(h)});
        ASSERT_EQ(ChangeFaceAndAsk(h), 2);
        series.push_back({target, tf::Face::Back, Measure(h)});
        ASSERT_EQ(ChangeFaceAndAsk(h), 1);
    }
    // Noise-free readings still need a deviation to weigh them by.
    for (tf::Reading& r : series) {
        r.value.hzSigma = std::max(r.value.hzSigma, 1e-9);
        r.value.vSigma = std::max(r.value.vSigma, 1e-9);
    }
    std::string refusal;
    const std::optional<tf::Result> result = tf::Evaluate(series, {}, &refusal);
    ASSERT_TRUE(result) << refusal;
    ASSERT_TRUE(result->split) << result->noSplitReason;
    const tf::ErrorSplit& s = *result->split;
    EXPECT_NEAR(s.beamOffset.value, c.beam, 3 * s.beamOffset.uncertainty + 1e-9);
    EXPECT_NEAR(s.transitTilt.value, c.tilt, 3 * s.transitTilt.uncertainty + 1e-9);
    EXPECT_NEAR(s.verticalIndex.value, c.index, 3 * s.verticalIndex.uncertainty + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Sim, WholeTwoFaceCheck,
    testing::Values(ErrorCase{"NoErrorNoNoise", 0, 0, 0, 0, 0, 1},
                    ErrorCase{"AllThreeNoNoise", 0.0006, -0.0012, 0.0009, 0, 0, 1},
                    ErrorCase{"AllThreeWithNoise", 0.0006, -0.0012, 0.0009, 0.00005, 0.00005, 7},
                    ErrorCase{"BeamOffsetOtherSeed", 0.002, 0, 0, 0.00005, 0.00005, 42}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace simtest
