// Single measurements and reflector positions: timing, values, units, the head's pointing.
#include <gtest/gtest.h>

#include <cmath>

#include "sim_harness.h"

namespace simtest {
namespace {

using TrackerApi::CommandCode;

// The measurement handler's arguments (see RecordingReceiver).
enum MeasurementArg { kSize, kHz, kV, kDistance, kHzSigma, kVSigma, kDistanceSigma, kT, kP, kH };

// Decodes whatever h.Packets() holds with a new decoder on each call and returns just the single
// measurements, in order of arrival. Nothing carries over between calls, so a test can call it
// before and after a step and compare. One rejected packet fails the calling test even when the
// measurements themselves decode.
std::vector<Call> Measurements(const Harness& h) {
    RecordingReceiver decoder;
    decoder.Feed(h.Packets());
    EXPECT_EQ(decoder.rejected, 0);
    return decoder.Of("OnSingleMeasurementAnswer");
}

// Walks through the whole stream and lets each match overwrite the one before, so a command sent
// twice yields the status of its newest answer. A command without an answer yields -999, which
// makes the caller's comparison fail instead of passing on a stale value.
std::int32_t LastStatus(const Harness& h, CommandCode code) {
    std::int32_t status = -999;
    for (const Bytes& p : h.Packets()) {
        // The word at offset 4 is the packet's type, with 0 for a command answer; offset 8 repeats
        // the command's code and offset 12 carries its status. Without the type check, a data
        // packet could match by chance.
        if (I32(p, 4) == 0 && I32(p, 8) == static_cast<int>(code)) {
            status = I32(p, 12);
        }
    }
    return status;
}

TEST(SimMeasurement, ArrivesAfterItsAnswerWhenTheMeasurementTimeIsUp) {
    sim::SessionConfig config = QuietConfig();
    config.measureTimeMs = 250;
    Harness h(config);
    h.Command().StartMeasurement();
    // One millisecond short of the 250 ms configured above, so the command's answer is the only
    // packet that may be out.
    h.RunFor(249);
    // Fatal on a mismatch, because the next check indexes packet 0.
    ASSERT_EQ(h.Packets().size(), 1u);
    EXPECT_EQ(I32(h.Packets()[0], 8), static_cast<int>(CommandCode::StartMeasurement));
    EXPECT_TRUE(Measurements(h).empty());
    h.RunFor(1);
    const std::vector<Call> m = Measurements(h);
    ASSERT_EQ(m.size(), 1u);
    // A lower bound, not equality: a measurement packet may carry more than the protocol's basic
    // structure.
    EXPECT_GE(m[0].args[kSize], sizeof(TrackerApi::SingleMeasurementPacket));
}

// A length unit's code with the millimetres in one such unit. Multiplying a reported distance by
// the factor brings it back to the millimetres the model works in.
struct UnitCase {
    std::int32_t lengthUnit;
    double mmPerUnit;
};

class MeasuredValues : public testing::TestWithParam<UnitCase> {};

TEST_P(MeasuredValues, AreTheGeometryWithTheAdditiveErrorInTheChosenUnit) {
    sim::SessionConfig config = QuietConfig();
    config.model.additiveErrorMm = 0.25;
    config.model.temperatureC = 21.5;
    config.model.pressureMbar = 990.0;
    config.model.humidityPercent = 61.0;
    Harness h(config);
    // The pure geometry to target 1, the one aimed at from the start. The additive error is not
    // part of it, so the distance check below adds the 0.25 mm itself.
    const sim::Polar truth = h.Session().Model().TrueObservation(1);
    // The second of the five values is the length unit. It has to be set before the measurement
    // starts for the result to come in that unit.
    h.Command().SetUnits({{1, GetParam().lengthUnit, 1, 0, 0}});
    h.Command().StartMeasurement();
    h.RunFor(config.measureTimeMs);
    const std::vector<Call> m = Measurements(h);
    ASSERT_EQ(m.size(), 1u);
    // With a true distance of 3000 mm the metre case would report 3.00025, and times 1000 that is
    // 3000.25 again. The angles below are compared without a factor, as the length unit must not
    // touch them.
    EXPECT_DOUBLE_EQ(m[0].args[kDistance] * GetParam().mmPerUnit, truth.distance + 0.25);
    EXPECT_DOUBLE_EQ(m[0].args[kHz], truth.hz);
    EXPECT_DOUBLE_EQ(m[0].args[kV], truth.v);
    EXPECT_EQ(m[0].args[kT], 21.5);
    EXPECT_EQ(m[0].args[kP], 990.0);
    EXPECT_EQ(m[0].args[kH], 61.0);
}

INSTANTIATE_TEST_SUITE_P(Sim, MeasuredValues,
                         testing::Values(UnitCase{sim::kUnitMetre, 1000.0},
                                         UnitCase{sim::kUnitInch, 25.4},
                                         UnitCase{sim::kUnitMillimetre, 1.0}));

TEST(SimMeasurement, ReportsTheConfiguredDeviationsAndModesTradeSpeedForPrecision) {
    sim::SessionConfig config = QuietConfig();
    config.model.sigmaDistanceMm = 0.002;
    config.model.sigmaHzGon = 0.0003;
    config.model.sigmaVGon = 0.0004;
    // Deviations come in the length unit too; in millimetres the reported one can be compared
    // directly with the 0.002 configured above.
    config.units.value[1] = sim::kUnitMillimetre;
    std::map<int, double> distanceSigma;
    for (int mode : {20, 21, 22, 23}) {
        // A new session for each mode, so that neither the mode nor the model's state passes from
        // one run to the next.
        Harness h(config);
        h.Command().SetMeasurementMode(mode);
        h.Command().StartMeasurement();
        h.RunFor(config.measureTimeMs);
        const std::vector<Call> m = Measurements(h);
        ASSERT_EQ(m.size(), 1u);
        distanceSigma[mode] = m[0].args[kDistanceSigma];
        // Mode 21 is the reference: it reports the configured deviations unscaled. The other modes
        // are only held to an order relative to it, not to exact factors.
        if (mode == 21) {
            EXPECT_EQ(m[0].args[kDistanceSigma], 0.002);
            EXPECT_EQ(m[0].args[kHzSigma], 0.0003);
            EXPECT_EQ(m[0].args[kVSigma], 0.0004);
        }
    }
    EXPECT_LT(distanceSigma[22], distanceSigma[21]);  // Precise
    EXPECT_LT(distanceSigma[21], distanceSigma[20]);  // Fast
    EXPECT_GT(distanceSigma[23], distanceSigma[21]);  // Outdoor
}

TEST(SimMeasurement, ASecondStartWhileMeasuringIsRefusedAsBusy) {
    Harness h;
    h.Command().StartMeasurement();
    // Far enough to be inside the first measurement, which is still running when the second start
    // arrives.
    h.RunFor(10);
    h.Command().StartMeasurement();
    // Lets the session handle what is due now without moving the clock, so the refusal is seen
    // while the first measurement is still pending.
    h.RunFor(0);
    EXPECT_EQ(LastStatus(h, CommandCode::StartMeasurement), sim::kStatusBusy);
    // Completes the first measurement. The refused start must neither cancel nor queue anything:
    // of three starts, two are accepted and two measurements arrive.
    h.RunFor(QuietConfig().measureTimeMs);
    h.Command().StartMeasurement();
    h.RunFor(QuietConfig().measureTimeMs);
    EXPECT_EQ(LastStatus(h, CommandCode::StartMeasurement), TrackerApi::kResultSuccess);
    EXPECT_EQ(Measurements(h).size(), 2u);
}

TEST(SimMeasurement, TurningByHalfATurnFromInsideFindsTheOtherTarget) {
    Harness h;
    // Taken before the turn as the expected result; the head starts on target 1.
    const sim::Polar second = h.Session().Model().TrueObservation(2);
    // Angles are in gon, 400 to a full turn, so 200 is half a turn. From inside, that points close
    // to the other target but not exactly at it, which is why the search must come before the
    // measurement.
    h.Command().PositionRelativeHV(200.0, 0.0);
    h.Command().FindReflector(0.0001);
    h.Command().StartMeasurement();
    h.RunFor(QuietConfig().measureTimeMs);
    EXPECT_EQ(LastStatus(h, CommandCode::FindReflector), TrackerApi::kResultSuccess);
    const std::vector<Call> m = Measurements(h);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_DOUBLE_EQ(m[0].args[kHz], second.hz);
    // The distance is reported in metres here and the model's is in millimetres, hence the factor.
    EXPECT_DOUBLE_EQ(m[0].args[kDistance] * 1000.0, second.distance);
}

TEST(SimMeasurement, FromOutsideHalfATurnLosesTheReflectorUntilTurnedBack) {
    Harness h;
    h.Session().Model().MoveTo(sim::CheckModel::kOutside);
    // From outside both targets lie in nearly the same direction, so half a turn points away from
    // both and the search finds nothing.
    h.Command().PositionRelativeHV(200.0, 0.0);
    h.Command().FindReflector(0.0001);
    h.RunFor(0);
    EXPECT_EQ(LastStatus(h, CommandCode::FindReflector), sim::kStatusNoReflector);
    h.Command().StartMeasurement();
    h.RunFor(0);
    // A start without a locked reflector is refused at once, with the same status as the failed
    // search, and leaves no measurement behind.
    EXPECT_EQ(LastStatus(h, CommandCode::StartMeasurement), sim::kStatusNoReflector);
    // The second 200 gon completes a full turn of 400, back to the first direction, where the
    // search can lock again.
    h.Command().PositionRelativeHV(200.0, 0.0);
    h.Command().FindReflector(0.0001);
    h.Command().StartMeasurement();
    h.RunFor(QuietConfig().measureTimeMs);
    EXPECT_EQ(LastStatus(h, CommandCode::FindReflector), TrackerApi::kResultSuccess);
    EXPECT_EQ(Measurements(h).size(), 1u);
}

TEST(SimPositions, FlowWhileIdleAtTheConfiguredRateWithTheLockedTarget) {
    sim::SessionConfig config = QuietConfig();
    config.positionRateHz = 10;
    config.model.additiveErrorMm = 0.5;
    Harness h(config);
    const sim::Polar truth = h.Session().Model().TrueObservation(1);
    // At 10 Hz a position is due every 100 ms: those at 0, 100 and so on up to 900 make ten.
    // Stopping at 995 keeps the one due at 1000 out of the count.
    h.RunFor(995);
    RecordingReceiver decoder;
    decoder.Feed(h.Packets());
    const std::vector<Call> positions = decoder.Of("OnReflectorPosAnswer");
    EXPECT_EQ(positions.size(), 10u);
    ASSERT_FALSE(positions.empty());
    // A position's arguments are the horizontal angle, the vertical angle and the distance, in
    // that order.
    EXPECT_DOUBLE_EQ(positions[0].args[0], truth.hz);
    EXPECT_DOUBLE_EQ(positions[0].args[1], truth.v);
    EXPECT_DOUBLE_EQ(positions[0].args[2] * 1000.0, truth.distance + 0.5);  // metres
    for (const Bytes& p : h.Packets()) {
        EXPECT_GE(p.size(), sizeof(TrackerApi::ReflectorPosPacket));
    }
}

// With the measurements' noise: the last digits move from packet to packet, as a real
// tracker's do, around the true position; steady positions are the true one in every packet.
TEST(SimPositions, WanderWithTheMeasurementNoiseUnlessSteady) {
    for (const bool steady : {false, true}) {
        SCOPED_TRACE(steady ? "steady" : "with noise");
        sim::SessionConfig config = QuietConfig();
        const sim::ModelConfig defaults;
        // The deviations are set here from the model's defaults, so the spread expected further
        // down is known.
        config.model.sigmaDistanceMm = defaults.sigmaDistanceMm;
        config.model.sigmaHzGon = defaults.sigmaHzGon;
        config.model.sigmaVGon = defaults.sigmaVGon;
        config.model.positionNoise = !steady;
        config.units.value[1] = sim::kUnitMillimetre;
        config.positionRateHz = 200;
        Harness h(config);
        const sim::Polar truth = h.Session().Model().TrueObservation(1);
        h.RunFor(995);
        RecordingReceiver decoder;
        decoder.Feed(h.Packets());
        const std::vector<Call> positions = decoder.Of("OnReflectorPosAnswer");
        // At 200 Hz one is due every 5 ms; from 0 to 995 inclusive that makes 200.
        ASSERT_EQ(positions.size(), 200u);
        int moved = 0;
        // The largest deviation of each value, divided by its own sigma, so that angles and
        // distance can share the same limits.
        double worst[3] = {};
        const double truths[3] = {truth.hz, truth.v, truth.distance};
        const double sigmas[3] = {defaults.sigmaHzGon, defaults.sigmaVGon,
                                  defaults.sigmaDistanceMm};
        for (std::size_t i = 0; i < positions.size(); ++i) {
            // Counts neighbouring packets that differ in some argument. The first has no
            // predecessor, so 200 positions give at most 199.
            moved += i > 0 && positions[i].args != positions[i - 1].args;
            for (int k = 0; k < 3; ++k) {
                worst[k] =
                    std::max(worst[k], std::fabs(positions[i].args[k] - truths[k]) / sigmas[k]);
            }
        }
        EXPECT_EQ(moved, steady ? 0 : 199);
        for (int k = 0; k < 3; ++k) {
            // Farthest from the truth, in standard deviations: some way out among 200 draws.
            if (steady) {
                EXPECT_EQ(worst[k], 0.0) << "value " << k;
            } else {
                // For normally distributed noise about 87 % of draws stay within 1.5 sigma, so 200
                // in a row practically never do, while 6 sigma is practically never reached. Both
                // limits leave ample room for another seed.
                EXPECT_GT(worst[k], 1.5) << "value " << k;
                EXPECT_LT(worst[k], 6.0) << "value " << k;
            }
        }
    }
}

// How many positions went out before a measurement depends on timing; the measurements of a
// seed must not.
TEST(SimPositions, LeaveTheMeasurementsOfASeedAsTheyAre) {
    std::vector<double> series[2];
    for (const double rate : {0.0, 500.0}) {
        // Built from the plain configuration so that the default noise stays on; without noise the
        // two series would agree whatever the positions did.
        sim::SessionConfig config;
        config.statusPeriodMs = 0;
        config.positionRateHz = rate;
        config.model.seed = 17;
        Harness h(config);
        for (int i = 0; i < 3; ++i) {
            // Idle time before each measurement, in which the 500 Hz run sends a position every 2
            // ms. If positions drew from the measurements' random sequence, the two series would
            // drift apart here.
            h.RunFor(123);
            h.Command().StartMeasurement();
            h.RunFor(config.measureTimeMs);
        }
        for (const Call& m : Measurements(h)) {
            // The comparison serves as the index: 0 for the run without positions, 1 for the run
            // with them.
            series[rate > 0].insert(series[rate > 0].end(),
                                    {m.args[kHz], m.args[kV], m.args[kDistance]});
        }
    }
    // Three measurements of three values each. Without this check, two empty series would count as
    // equal.
    EXPECT_EQ(series[0].size(), 9u);
    EXPECT_EQ(series[0], series[1]);
}

// Packets of a kind in the stream between two moments.
std::size_t PositionsBetween(const Harness& h, std::int64_t from, std::int64_t to) {
    std::size_t n = 0;
    for (const TimedWrite& w : h.Writes()) {
        // Both ends are exclusive, so callers widen the range by one to include an end: -1 to 101
        // covers 0 to 100. Eight bytes are the least that hold the type at offset 4.
        if (w.atMs > from && w.atMs < to && w.write.bytes.size() >= 8 &&
            I32(w.write.bytes, 4) == static_cast<int>(TrackerApi::DataType::ReflectorPos)) {
            ++n;
        }
    }
    return n;
}

TEST(SimPositions, PauseWhileMeasuringAndWhileTheSixthSettingIsZero) {
    sim::SessionConfig config = QuietConfig();
    config.positionRateHz = 50;
    config.measureTimeMs = 500;
    Harness h(config);
    h.RunFor(100);
    EXPECT_GT(PositionsBetween(h, -1, 101), 0u);

    h.Command().StartMeasurement();
    const std::int64_t start = h.Now();
    h.RunFor(500);
    // A position sent in the very millisecond of the start or the end is not counted, so the order
    // of events within that millisecond does not matter.
    EXPECT_EQ(PositionsBetween(h, start, start + 500), 0u);
    h.RunFor(100);
    EXPECT_GT(PositionsBetween(h, start + 500, h.Now() + 1), 0u);

    // Changes a copy of the current settings, so that the sixth is the only one to differ when all
    // are sent back.
    TrackerApi::SystemSettings off = h.Session().Settings();
    off.value[5] = 0;
    h.Command().SetSystemSettings(off);
    const std::int64_t cleared = h.Now();
    h.RunFor(200);
    EXPECT_EQ(PositionsBetween(h, cleared, h.Now() + 1), 0u);
}

TEST(SimPositions, NoneWhenTheReflectorIsLostOrTheRateIsZero) {
    sim::SessionConfig config = QuietConfig();
    config.positionRateHz = 50;
    Harness lost(config);
    // Takes the head 50 gon off the target, which breaks the lock; with no search after it, the
    // stream stays silent despite the 50 Hz rate.
    lost.Session().Model().Rotate(50.0, 0.0);
    lost.RunFor(500);
    EXPECT_TRUE(lost.Writes().empty());

    Harness off(QuietConfig());
    off.RunFor(5000);
    EXPECT_TRUE(off.Writes().empty());
}

}  // namespace
}  // namespace simtest
