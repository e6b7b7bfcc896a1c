// The waits for the tracker's answers, on the real event loop with short durations.
#include "link/answer_timeouts.h"

#include <gtest/gtest.h>

#include "link/command_names.h"
#include "tests/support/qt_wait.h"

namespace {

using std::chrono::milliseconds;
using testsupport::PumpEvents;
using testsupport::WaitUntil;
using TrackerApi::CommandCode;

constexpr AnswerTimeouts::Durations kShort{milliseconds(30), milliseconds(60), milliseconds(90)};
// How long a test waits for an expiry that must come; far above every short duration.
constexpr int kPatienceMs = 5000;

class Timeouts : public ::testing::Test {
  protected:
    Timeouts() {
        m_timeouts.SetExpiredHandler([this](const AnswerTimeouts::Expired& e) {
            m_expired.push_back(e);
            if (m_onExpired) {
                m_onExpired(e);
            }
        });
    }
    // What expired, as command names, "(measurement)" marking a measurement that did not come.
    std::vector<std::string> Expired() const {
        std::vector<std::string> names;
        for (const auto& e : m_expired) {
            names.push_back(TrackerApi::CommandName(e.command) +
                            (e.measurementOnly ? " (measurement)" : ""));
        }
        return names;
    }

    AnswerTimeouts m_timeouts{kShort};
    std::vector<AnswerTimeouts::Expired> m_expired;
    std::function<void(const AnswerTimeouts::Expired&)> m_onExpired;
};

TEST(AnswerTimeoutDurations, HeadMotionAndMeasurementWaitLongerThanASetting) {
    const AnswerTimeouts timeouts(kShort);
    const struct {
        CommandCode command;
        milliseconds expected;
    } rows[] = {
        {CommandCode::GetUnits, kShort.answer},
        {CommandCode::SetSystemSettings, kShort.answer},
        {CommandCode::GetReflectors, kShort.answer},
        {CommandCode::SetLongSystemParam, kShort.answer},
        {CommandCode::Initialize, kShort.motion},
        {CommandCode::PositionRelativeHV, kShort.motion},
        {CommandCode::FindReflector, kShort.motion},
        {CommandCode::StartMeasurement, kShort.measurement},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(timeouts.DurationFor(row.command), row.expected)
            << TrackerApi::CommandName(row.command);
    }
    // The tool's own durations keep that order.
    const AnswerTimeouts real;
    EXPECT_LT(real.DurationFor(CommandCode::GetUnits), real.DurationFor(CommandCode::Initialize));
    EXPECT_LT(real.DurationFor(CommandCode::Initialize),
              real.DurationFor(CommandCode::StartMeasurement));
}

TEST_F(Timeouts, AnsweredCommandsNeverExpire) {
    m_timeouts.Sent(CommandCode::GetUnits);
    m_timeouts.Sent(CommandCode::PositionRelativeHV);
    m_timeouts.Answered(CommandCode::GetUnits, true);
    // An error packet for the command is its answer too.
    m_timeouts.Answered(CommandCode::PositionRelativeHV, false);
    EXPECT_FALSE(m_timeouts.Waiting());
    PumpEvents(3 * static_cast<int>(kShort.measurement.count()));
    EXPECT_TRUE(m_expired.empty());
}

TEST_F(Timeouts, UnansweredCommandExpiresOnceWithItsDuration) {
    m_timeouts.Sent(CommandCode::GetUnits);
    m_timeouts.Sent(CommandCode::FindReflector);
    m_timeouts.Answered(CommandCode::GetUnits, true);
    ASSERT_TRUE(WaitUntil([&] { return !m_expired.empty(); }, kPatienceMs));
    PumpEvents(2 * static_cast<int>(kShort.motion.count()));
    EXPECT_EQ(Expired(), std::vector<std::string>{"FindReflector"});
    EXPECT_EQ(m_expired.front().waited, kShort.motion);
    EXPECT_FALSE(m_timeouts.Waiting());
}

TEST_F(Timeouts, MeasurementWaitsFromItsStartUntilTheMeasurementArrives) {
    // Accepted, then measured: done.
    m_timeouts.Sent(CommandCode::StartMeasurement);
    m_timeouts.Answered(CommandCode::StartMeasurement, true);
    EXPECT_TRUE(m_timeouts.WaitingFor(CommandCode::StartMeasurement));
    m_timeouts.MeasurementArrived();
    EXPECT_FALSE(m_timeouts.Waiting());
    // Measured before the answer came: the late answer changes nothing.
    m_timeouts.Sent(CommandCode::StartMeasurement);
    m_timeouts.MeasurementArrived();
    m_timeouts.Answered(CommandCode::StartMeasurement, true);
    EXPECT_FALSE(m_timeouts.Waiting());
    // Refused: nothing more to wait for.
    m_timeouts.Sent(CommandCode::StartMeasurement);
    m_timeouts.Answered(CommandCode::StartMeasurement, false);
    EXPECT_FALSE(m_timeouts.Waiting());
    PumpEvents(2 * static_cast<int>(kShort.measurement.count()));
    EXPECT_TRUE(m_expired.empty());

    // Accepted, and then nothing: the measurement is what expires, after its own duration.
    m_timeouts.Sent(CommandCode::StartMeasurement);
    m_timeouts.Answered(CommandCode::StartMeasurement, true);
    ASSERT_TRUE(WaitUntil([&] { return !m_expired.empty(); }, kPatienceMs));
    EXPECT_EQ(Expired(), std::vector<std::string>{"StartMeasurement (measurement)"});
    EXPECT_EQ(m_expired.front().waited, kShort.measurement);
}

TEST_F(Timeouts, OldestFirstAndAClearStopsTheRest) {
    // A silent server after the connect sequence: many waits run out together.
    for (CommandCode c : {CommandCode::SetCoordinateSystemType, CommandCode::GetSystemSettings,
                          CommandCode::GetReflectors}) {
        m_timeouts.Sent(c);
    }
    m_timeouts.Sent(CommandCode::StartMeasurement);
    ASSERT_TRUE(WaitUntil([&] { return m_expired.size() == 4; }, kPatienceMs));
    EXPECT_EQ(Expired(), (std::vector<std::string>{"SetCoordinateSystemType", "GetSystemSettings",
                                                   "GetReflectors", "StartMeasurement"}));

    // The session gives the link up at the first expiry: the others are forgotten.
    m_expired.clear();
    m_onExpired = [&](const AnswerTimeouts::Expired&) { m_timeouts.Clear(); };
    m_timeouts.Sent(CommandCode::GetUnits);
    m_timeouts.Sent(CommandCode::GetMeasurementMode);
    m_timeouts.Sent(CommandCode::Initialize);
    ASSERT_TRUE(WaitUntil([&] { return !m_expired.empty(); }, kPatienceMs));
    PumpEvents(2 * static_cast<int>(kShort.motion.count()));
    EXPECT_EQ(Expired(), std::vector<std::string>{"GetUnits"});
    EXPECT_FALSE(m_timeouts.Waiting());
}

// The timer runs for the earliest deadline only: a shorter wait sent later must bring it
// forward, and an answer to the earliest leaves it to find nothing and run on for the rest.
// The measurement's wait is far beyond the patience: a timer left for it would let the head
// motion's expiry come only then.
TEST_F(Timeouts, EachWaitExpiresByItsOwnDeadlineWhateverTheOrderSent) {
    m_timeouts.SetDurations({kShort.answer, kShort.motion, milliseconds(60000)});
    m_timeouts.Sent(CommandCode::StartMeasurement);
    m_timeouts.Sent(CommandCode::Initialize);
    m_timeouts.Sent(CommandCode::GetUnits);
    m_timeouts.Answered(CommandCode::GetUnits, true);
    ASSERT_TRUE(WaitUntil([&] { return !m_expired.empty(); }, kPatienceMs));
    EXPECT_EQ(Expired(), std::vector<std::string>{"Initialize"});
    EXPECT_EQ(m_expired[0].waited, kShort.motion);
    EXPECT_TRUE(m_timeouts.WaitingFor(CommandCode::StartMeasurement));
}

// The handler may open a modal box: a wait that runs out while it is open is handed over
// after the box has closed, not inside it.
TEST_F(Timeouts, ExpiryDuringTheHandlerComesAfterIt) {
    int depth = 0;
    int deepest = 0;
    m_onExpired = [&](const AnswerTimeouts::Expired& e) {
        deepest = std::max(deepest, ++depth);
        if (e.command == CommandCode::GetUnits) {
            m_timeouts.Sent(CommandCode::GetTrackerInfo);
            PumpEvents(3 * static_cast<int>(kShort.answer.count()));
        }
        --depth;
    };
    m_timeouts.Sent(CommandCode::GetUnits);
    ASSERT_TRUE(WaitUntil([&] { return m_expired.size() == 2; }, kPatienceMs));
    EXPECT_EQ(Expired(), (std::vector<std::string>{"GetUnits", "GetTrackerInfo"}));
    EXPECT_EQ(deepest, 1);
}

TEST_F(Timeouts, SentPacketWaitsForTheCommandItCarries) {
    const TrackerApi::StartMeasurementCommand start;
    m_timeouts.SentPacket(&start, sizeof start);
    EXPECT_TRUE(m_timeouts.WaitingFor(CommandCode::StartMeasurement));
    // Too short to hold a command code, or not a command: nothing to wait for.
    m_timeouts.SentPacket(&start, 8);
    const TrackerApi::CommandHeader notACommand{12, TrackerApi::DataType::ReflectorPos,
                                                CommandCode::GetUnits};
    m_timeouts.SentPacket(&notACommand, sizeof notACommand);
    EXPECT_FALSE(m_timeouts.WaitingFor(CommandCode::GetUnits));
    m_timeouts.Answered(CommandCode::StartMeasurement, false);
    EXPECT_FALSE(m_timeouts.Waiting());
}

TEST(CommandNames, AsTheHandlerTableNamesThem) {
    EXPECT_EQ(TrackerApi::CommandName(CommandCode::StartMeasurement), "StartMeasurement");
    EXPECT_EQ(TrackerApi::CommandName(CommandCode::GetLongSystemParam), "GetLongSystemParam");
    EXPECT_EQ(TrackerApi::CommandName(CommandCode::PositionRelativeHV), "PositionRelativeHV");
    EXPECT_EQ(TrackerApi::CommandName(static_cast<CommandCode>(9999)), "command 9999");
}

}  // namespace
