// The tracker session and its check run without widgets: a recording view, a loopback
// stand-in for the tracker, the real decoder fed as the socket feeds it.
#include <gtest/gtest.h>

#include "control/answer_texts.h"
#include "control/enable_states.h"
#include "platform/desktop.h"
#include "tests/check/example_series.h"
#include "tests/control/tracker_packets.h"
#include "tests/support/qt_wait.h"
#include "tests/support/recording_view.h"
#include "tests/support/scripted_server.h"
#include "tests/support/session_test.h"

namespace {

using check_test::kSixEntries;
using control::EnableStates;
using control::SessionState;

// Fixture for the widget-free tests. Packets go in through the host's Deliver, the session updates
// its check and a recording view, and the tests read that view back. Store bundles the usual
// round, in which a measurement must arrive before it can be stored.
class Session : public testsupport::SessionTest {
  protected:
    // A measurement arrives, is offered for storing, and the operator stores it.
    void Store(const MeasurementResult& m) {
        ASSERT_NO_FATAL_FAILURE(Arrives(m));
        // Storing needs a waiting measurement. If the view does not offer Store here, the helper
        // stops before calling it.
        ASSERT_TRUE(m_host.view.states.store);
        m_host.session.Store();
    }
};

// ---- The one rule for the enable states.

TEST(EnableStates, FollowTheSessionAndTheSeries) {
    struct Case {
        const char* legend;
        SessionState state;
        bool seriesEnded;
        EnableStates expected;
    };
    // The states below are built as copies with single changes, so each row of the table shows the
    // effect of those changes alone.
    SessionState idle;  // not connected
    SessionState connected;
    connected.connected = connected.measureReady = connected.rotateReady = true;
    SessionState measuring = connected;
    measuring.measureReady = false;
    SessionState waiting = connected;
    waiting.measurementWaiting = true;
    SessionState turning = connected;
    turning.rotateReady = false;
    turning.reflectorChoosing = turning.modeChoosing = false;
    // The measurement still counts as waiting here, yet the row expects Store disabled: without a
    // connection the waiting flag has no effect.
    SessionState lostWhileWaiting = waiting;
    lostWhileWaiting.connected = false;

    // The expected flags are positional. The first is Connect; the third follows measureReady, the
    // fifth rotateReady, the seventh measurementWaiting, the eighth the end of the series, and the
    // last two the choice of reflector and mode. A new member in the middle of EnableStates would
    // shift every row. Protocol needs both an ended series and a connection, as the second row
    // shows.
    const Case cases[] = {
        {"not connected",
         idle,
         false,
         {true, false, false, false, false, false, false, false, true, true}},
        {"not connected, series ended",
         idle,
         true,
         {true, false, false, false, false, false, false, false, true, true}},
        {"connected",
         connected,
         false,
         {false, true, true, true, true, true, false, false, true, true}},
        {"measuring",
         measuring,
         false,
         {false, true, false, true, true, true, false, false, true, true}},
        {"measurement waiting",
         waiting,
         false,
         {false, true, true, true, true, true, true, false, true, true}},
        {"turning, reflector and mode fixed",
         turning,
         false,
         {false, true, true, true, false, true, false, false, false, false}},
        {"series ended",
         measuring,
         true,
         {false, true, false, true, true, true, false, true, true, true}},
        {"lost with a measurement waiting",
         lostWhileWaiting,
         false,
         {true, false, false, false, false, false, false, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(control::EnableStatesFor(c.state, c.seriesEnded), c.expected);
    }
}

TEST_F(Session, StartShowsTheWholeSetupAndOnlyConnect) {
    EXPECT_EQ(m_host.view.Picture(), QStringLiteral("baseline.bmp"));
    // This expectation is computed by the same rule the session uses, so the two lines after it
    // pin down literal values as well.
    EXPECT_EQ(Shown(), control::EnableStatesFor(SessionState{}, false));
    EXPECT_TRUE(Shown().connect);
    EXPECT_FALSE(Shown().measure);
}

// ---- Store's guidance through the stands.

TEST_F(Session, StoreGuidesThroughTheStands) {
    // Each row stores n measurements in a fresh session and describes what the operator sees
    // afterwards.
    struct StoreCase {
        const char* name;
        std::size_t n;             // measurements stored
        bool stability;            // the box as the fourth is stored
        bool clearBoxAfterFourth;  // and cleared afterwards
        int prompts;               // "Change position!" boxes in all
        const char* picture;       // the status picture afterwards
        bool protocolEnabled;
        bool measureEnabled;
    };
    // The first prompt follows the second measurement. At the fourth, the box decides: not ticked,
    // the series ends; ticked, a second prompt leads back to the first stand and the series ends
    // at six. Clearing the box after the fourth changes nothing any more. A fifth measurement
    // after an ended series is still stored, and Protocol stays enabled.
    const StoreCase rows[] = {
        {"first", 1, false, false, 0, "first.bmp", false, true},
        {"second", 2, false, false, 1, "second.bmp", false, true},
        {"third", 3, false, false, 1, "second.bmp", false, true},
        {"fourth, box not ticked", 4, false, false, 1, "second.bmp", true, false},
        {"fourth, box ticked", 4, true, false, 2, "first.bmp", false, true},
        {"sixth, box ticked", 6, true, false, 2, "first.bmp", true, false},
        {"sixth, box cleared after the fourth", 6, true, true, 2, "first.bmp", true, false},
        {"fifth after an ended series", 5, false, false, 1, "second.bmp", true, true},
    };
    for (const StoreCase& row : rows) {
        SCOPED_TRACE(row.name);
        // Desktop, server and session are new for each row, so no count or picture carries over.
        // The session host is declared last and therefore destroyed first, before the server it is
        // connected to.
        platform::RecordingDesktop desktop;
        ScriptedServer server;
        testsupport::SessionHost host;
        host.view.inputs[control::Input::Address] = server.Address();
        ASSERT_TRUE(host.session.Start());
        host.session.Connect();
        ASSERT_TRUE(host.session.Connected());
        // Removes the boxes of the connect, since the list is later compared as a whole.
        desktop.messages.clear();
        host.view.stabilityControl = row.stability;
        // The picture at the moment each box is shown: it is put up before the prompt.
        QStringList picturesAtPrompt;
        desktop.onMessageBox = [&](const QString&) { picturesAtPrompt << host.view.Picture(); };
        for (std::size_t i = 0; i < row.n; ++i) {
            const MeasurementResult& m = kSixEntries[i % kSixEntries.size()];
            // The packet goes straight to the session without a press of Measure. That is how the
            // last row can bring in a fifth measurement although the ended series has disabled the
            // button.
            ASSERT_TRUE(host.Deliver(trackerpackets::SingleMeasurement(
                {m.hz, m.hzSigma, m.v, m.vSigma, m.distance, m.distanceSigma, 20, 1013, 50})));
            host.session.Store();
            // Index 3 is the fourth measurement. The box is cleared after Store has returned, when
            // the decision to go on to six has already been made.
            if (i == 3 && row.clearBoxAfterFourth) {
                host.view.stabilityControl = false;
            }
        }
        EXPECT_EQ(host.session.Check().Series().Count(), row.n);
        EXPECT_EQ(host.view.listLines.size(), static_cast<qsizetype>(row.n));
        // Builds a list with the given number of copies, for 0 an empty one, so any other box
        // would fail the comparison too.
        EXPECT_EQ(desktop.messages, QStringList(row.prompts, QStringLiteral("Change position!")));
        EXPECT_EQ(host.view.Picture(), QString::fromLatin1(row.picture));
        // Without prompts the list of pictures is empty, and front() and back() must not be called
        // on it.
        if (row.prompts > 0) {
            EXPECT_EQ(picturesAtPrompt.front(), QStringLiteral("second.bmp"));
            EXPECT_EQ(picturesAtPrompt.back(), QString::fromLatin1(row.picture));
        }
        EXPECT_EQ(host.view.states.protocol, row.protocolEnabled);
        EXPECT_EQ(host.view.states.measure, row.measureEnabled);
        EXPECT_FALSE(host.view.states.store);
        EXPECT_EQ(host.view.status, QStringLiteral("Measurement stored"));
    }
}

TEST_F(Session, AMeasurementIsShownAndWaitsForStore) {
    Connect();
    const MeasurementResult& m = kSixEntries[0];
    // The label's text before the measurement, needed to tell the refresh apart from whatever was
    // shown earlier.
    const QString shownBefore = m_host.view.LabelText(control::Label::Result);
    ASSERT_TRUE(m_host.Deliver(trackerpackets::SingleMeasurement(
        {m.hz, m.hzSigma, m.v, m.vSigma, m.distance, m.distanceSigma, 21.5, 1013.25, 45.0})));
    EXPECT_EQ(m_host.view.status, QStringLiteral("Measurement Done!"));
    // The texts wait for the display refresh; the result is kept at once.
    EXPECT_EQ(m_host.view.LabelText(control::Label::Result), shownBefore);
    EXPECT_EQ(m_host.session.LastMeasurement().distance, m.distance);
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return m_host.view.LabelText(control::Label::Result) != shownBefore; }, 1000));
    EXPECT_EQ(m_host.view.LabelText(control::Label::Result),
              QStringLiteral("Hz=12.3456 +-0.0003g\nZ=100.0123 +-0.0004g\n"
                             "Distance=2512.3456 +-0.0021mm"));
    EXPECT_EQ(m_host.view.LabelText(control::Label::Temperature),
              QStringLiteral("21.5") + QChar(0xB0) + QLatin1Char('C'));
    EXPECT_TRUE(Shown().store);
    EXPECT_TRUE(Shown().measure);
    EXPECT_EQ(m_host.session.LastMeasurement().distance, m.distance);
    // Arrival alone adds nothing to the series; only Store does.
    EXPECT_EQ(m_host.session.Check().Series().Count(), 0u);
}

// ---- The streamed position.

// The position packet i of a burst, and the text it shows.
QByteArray Position(int i) {
    // Each packet differs a little from its neighbour, so the text shown reveals which one of a
    // burst it came from.
    return trackerpackets::ReflectorPos(10 + i * 0.0001, 100 - i * 0.0001, 2500 + i * 0.001);
}
// Uses the same arithmetic as Position, so both start from identical values; change the two
// together.
QString PositionText(int i) {
    return ReflectorPositionText(10 + i * 0.0001, 100 - i * 0.0001, 2500 + i * 0.001);
}

TEST_F(Session, APositionBurstShowsItsLastPacketAtTheNextRefreshAndNothingBefore) {
    const auto shown = [&] { return m_host.view.labels[control::Label::Position]; };
    const auto sets = [&] { return m_host.view.labelSets[control::Label::Position]; };
    // Half-open ranges: packets 0 to 299, then 300 alone, then 301 to 699. A single packet must
    // behave like a long burst, and the numbering runs on so that each burst ends in a new text.
    for (const auto& [from, to] : {std::pair{0, 300}, std::pair{300, 301}, std::pair{301, 700}}) {
        SCOPED_TRACE(to);
        const int setsBefore = sets();
        const QString before = shown();
        // A tracker's packets, faster than any refresh: the event loop does not run meanwhile.
        for (int i = from; i < to; ++i) {
            ASSERT_TRUE(m_host.Deliver(Position(i)));
        }
        EXPECT_EQ(shown(), before) << "shown before the refresh";
        // Waits for the count of label updates and not for the text, so that the next check can
        // show that a whole burst caused exactly one update.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return sets() > setsBefore; }, 1000));
        EXPECT_EQ(shown(), PositionText(to - 1));
        EXPECT_EQ(sets(), setsBefore + 1) << "one text per refresh";
    }
    // Nothing new arrived: nothing is shown again.
    testsupport::PumpEvents(3 * 1000 / control::LiveDisplay::kRefreshHz);
    // One update for each of the three bursts and none for the idle time.
    EXPECT_EQ(sets(), 3);
}

TEST_F(Session, MeasureEmptiesThePositionAndAPendingOneStaysAway) {
    Connect();
    // Supplies the system settings first, because Measure sends them back with one value changed.
    ASSERT_TRUE(m_host.Deliver(
        trackerpackets::Answer(TrackerApi::CommandCode::GetSystemSettings, 0,
                               trackerpackets::Int32s({1, 1, 0, 1, 0, 1, 0, 0, 1}))));
    ASSERT_TRUE(m_host.Deliver(Position(1)));
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return m_host.view.labels[control::Label::Position] == PositionText(1); }, 1000));
    // This position is still waiting for the refresh when Measure is called. Emptying the label
    // alone would not do: the refresh would bring the old position back, so the pending one has to
    // be dropped as well.
    ASSERT_TRUE(m_host.Deliver(Position(2)));
    m_host.session.Measure();
    EXPECT_EQ(m_host.view.labels[control::Label::Position], QString());
    testsupport::PumpEvents(3 * 1000 / control::LiveDisplay::kRefreshHz);
    EXPECT_EQ(m_host.view.labels[control::Label::Position], QString());
}

// A lost link keeps the series and brings back its end after a new Connect.
TEST_F(Session, ALostLinkKeepsTheSeriesAndItsEnd) {
    Connect();
    // With the box not ticked the series ends at the fourth measurement, which is the end that
    // must survive the lost link.
    m_host.view.stabilityControl = false;
    for (std::size_t i = 0; i < 4; ++i) {
        Store(kSixEntries[i]);
    }
    ASSERT_TRUE(Shown().protocol);
    // The client can count itself connected before the server has accepted it. Without this wait
    // there might be no connection for CloseClient to close.
    ASSERT_TRUE(m_server.WaitForClient(5000));
    m_server.CloseClient();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !m_host.session.Connected(); }));
    EXPECT_EQ(m_host.view.status, QStringLiteral("Connection lost"));
    EXPECT_EQ(Shown(), control::EnableStatesFor(SessionState{}, true, true));
    EXPECT_EQ(m_host.session.Check().Series().Count(), 4u);

    m_host.session.Connect();
    ASSERT_TRUE(m_host.session.Connected());
    // The end of the series is held by the check and not by the connection, so reconnecting
    // enables Protocol again and leaves Measure disabled.
    EXPECT_TRUE(Shown().protocol);
    EXPECT_FALSE(Shown().measure);
    // The series goes on at its own stand: no first-stand picture over it.
    EXPECT_EQ(m_host.view.Picture(), QStringLiteral("second.bmp"));
}

// A series stored earlier is taken over as if stored here: lines, picture, Protocol.
TEST_F(Session, AResumedSeriesShowsItsLinesStandAndEnd) {
    struct Case {
        std::size_t n;
        bool stability;
        const char* picture;  // nullptr: still the first one shown
        bool ended;
    };
    // An ended series brings no picture of its own here, so the one from Start stays: four
    // measurements without the box, or six with it. An unfinished series shows the stand it
    // continues at: second.bmp after two or three, first.bmp after four or five with the box
    // ticked.
    const Case cases[] = {
        {1, false, nullptr, false}, {2, false, "second.bmp", false}, {3, true, "second.bmp", false},
        {4, false, nullptr, true},  {4, true, "first.bmp", false},   {5, true, "first.bmp", false},
        {6, true, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << (c.stability ? " with" : " without"));
        testsupport::SessionHost host;
        host.view.inputs[control::Input::Address] = m_server.Address();
        ASSERT_TRUE(host.session.Start());
        // Remembers the pictures shown by Start; the last of them is the expected one in the rows
        // with nullptr.
        const QStringList before = host.view.pictures;
        host.session.ResumeSeries(check_test::SeriesOf(kSixEntries, c.n), c.stability);
        EXPECT_EQ(host.session.Check().Series().Count(), c.n);
        ASSERT_EQ(host.view.listLines.size(), static_cast<qsizetype>(c.n));
        EXPECT_TRUE(host.view.listLines.front().startsWith(QStringLiteral("1)  Hz:12.3456")));
        EXPECT_EQ(host.view.Picture(), c.picture ? QString::fromLatin1(c.picture) : before.back());
        // The check already knows that the series has ended, while the view must still keep
        // Protocol disabled. Both are tested because Connect is not called here.
        EXPECT_EQ(host.session.Check().SeriesEnded(), c.ended);
        // Not connected yet: Protocol waits for the connection.
        EXPECT_FALSE(host.view.states.protocol);
    }
}

}  // namespace
