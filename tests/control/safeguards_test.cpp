// What keeps an operator from getting a check wrong unknowingly, on the session and its check
// run with a recording view: plausibility before Store, values that are not numbers, taking a
// measurement back and starting anew, the question before a series is thrown away, the result
// after Protocol, the time-outs of a silent tracker, a refused measurement, "Connecting..."
// and the picture after a reconnect.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <limits>

#include "check/report_file.h"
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
using std::chrono::milliseconds;
using TrackerApi::CommandCode;

constexpr int kPatienceMs = 5000;

// A fresh working directory for the report, the previous one restored afterwards.
class WorkingDirectory {
  public:
    WorkingDirectory() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    ~WorkingDirectory() { QDir::setCurrent(m_previous); }
    bool Valid() const { return m_dir.isValid(); }

  private:
    QTemporaryDir m_dir;
    QString m_previous;
};

using Safeguards = testsupport::SessionTest;
using testsupport::PacketOf;

TEST(EnableStates, ConnectingAndAStoredSeries) {
    control::SessionState connecting;
    connecting.connecting = true;
    const control::EnableStates whileConnecting = control::EnableStatesFor(connecting, false);
    EXPECT_FALSE(whileConnecting.connect);
    EXPECT_FALSE(whileConnecting.measure);

    // Taking back and starting anew need no tracker, only a stored series.
    for (const bool connected : {false, true}) {
        control::SessionState s;
        s.connected = connected;
        EXPECT_FALSE(control::EnableStatesFor(s, false, false).removeLast);
        EXPECT_FALSE(control::EnableStatesFor(s, false, false).newSeries);
        EXPECT_TRUE(control::EnableStatesFor(s, false, true).removeLast);
        EXPECT_TRUE(control::EnableStatesFor(s, true, true).newSeries);
    }
}

// Finite but impossible: no "Measurement Done!", no Store, and the box says what was wrong.
TEST_F(Safeguards, AnImpossibleMeasurementIsNeverOffered) {
    struct Impossible {
        double MeasurementResult::*value;
        double bad;
        const char* says;
    };
    const Impossible rows[] = {
        {&MeasurementResult::distance, 1e308, "the distance is 1e+308 mm"},
        {&MeasurementResult::distance, -2500.0, "the distance is -2500 mm"},
        {&MeasurementResult::distance, 5e-324, "the distance is 5e-324 mm"},
        {&MeasurementResult::distanceSigma, -0.002, "the distance deviation is -0.002 mm"},
        {&MeasurementResult::hz, 1e6, "the Hz is 1000000 gon"},
        {&MeasurementResult::hzSigma, -0.0003, "the Hz deviation is -0.0003 gon"},
        {&MeasurementResult::v, 450.0, "the V is 450 gon"},
        {&MeasurementResult::vSigma, -0.0004, "the V deviation is -0.0004 gon"},
    };
    Connect();
    for (const Impossible& row : rows) {
        SCOPED_TRACE(row.says);
        m_desktop.messages.clear();
        MeasurementResult m = kSixEntries[0];
        m.*row.value = row.bad;
        ASSERT_NO_FATAL_FAILURE(Arrives(m));
        EXPECT_EQ(m_host.view.status, QStringLiteral("Measurement not usable"));
        EXPECT_FALSE(Shown().store);
        EXPECT_TRUE(Shown().measure);
        ASSERT_EQ(m_desktop.messages.size(), 1);
        EXPECT_TRUE(m_desktop.messages.front().contains(QString::fromLatin1(row.says)))
            << m_desktop.messages.front().toStdString();
        m_host.session.Store();
        EXPECT_EQ(Stored(), 0u);
    }
    // All six values astronomical: the same.
    m_desktop.messages.clear();
    ASSERT_NO_FATAL_FAILURE(Arrives({1e308, 1e308, 1e308, 1e308, 1e308, 1e308}));
    EXPECT_EQ(m_host.view.status, QStringLiteral("Measurement not usable"));
    EXPECT_FALSE(Shown().store);
    m_host.session.Store();
    EXPECT_EQ(Stored(), 0u);
    ASSERT_NO_FATAL_FAILURE(Arrives(kSixEntries[0]));
    EXPECT_EQ(m_host.view.status, QStringLiteral("Measurement Done!"));
    EXPECT_TRUE(Shown().store);
}

// Weather that is no finite number in its range shows as "-", as when none arrived, and the
// report writes what is shown; the measurement itself is usable.
TEST_F(Safeguards, ImpossibleWeatherShowsAndWritesADash) {
    WorkingDirectory dir;
    ASSERT_TRUE(dir.Valid());
    Connect();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Weather {
        double celsius, millibar, percent;
        const char* temperature;
        const char* pressure;
        const char* humidity;
    };
    const Weather rows[] = {
        {nan, inf, 1e308, "-", "-", "-"},
        {-inf, -1.0, -0.5, "-", "-", "-"},
        {500.0, 1e5, 100.5, "-", "-", "-"},
        {21.54, 1013.26, 45.0, "21.5\u00B0C", "1013.3mBar", "45.0%"},
    };
    for (const Weather& row : rows) {
        SCOPED_TRACE(row.temperature);
        const MeasurementResult& m = kSixEntries[0];
        ASSERT_TRUE(m_host.Deliver(trackerpackets::SingleMeasurement(
            {m.hz, m.hzSigma, m.v, m.vSigma, m.distance, m.distanceSigma, row.celsius, row.millibar,
             row.percent})));
        m_host.session.ShowStreamedValuesNow();
        EXPECT_EQ(m_host.view.status, QStringLiteral("Measurement Done!"));
        EXPECT_EQ(m_host.view.LabelText(control::Label::Temperature),
                  QString::fromUtf8(row.temperature));
        EXPECT_EQ(m_host.view.LabelText(control::Label::Pressure), QString::fromUtf8(row.pressure));
        EXPECT_EQ(m_host.view.LabelText(control::Label::Humidity), QString::fromUtf8(row.humidity));
    }
    // A series stored, then a measurement with impossible weather: the report's meteo lines
    // are what the window shows.
    m_host.view.stabilityControl = false;
    ASSERT_NO_FATAL_FAILURE(StoreExample(4));
    ASSERT_TRUE(m_host.Deliver(trackerpackets::SingleMeasurement(
        {12.3456, 0.0003, 100.0123, 0.0004, 2512.3456, 0.0021, nan, inf, 1e308})));
    m_host.session.ShowStreamedValuesNow();
    m_host.session.Protocol();
    QFile report(QString::fromLatin1(check::kReportFileName));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray bytes = report.readAll();
    EXPECT_TRUE(bytes.contains("\r\nTemperature:-\r\nHumidity:-\r\nPressure:-\r\n"))
        << bytes.toStdString();
}

// ---- Plausibility before Store.

TEST_F(Safeguards, StoreRefusesAForgottenRotateAndTheSameTargetTwice) {
    Connect();
    ASSERT_NO_FATAL_FAILURE(Store(kSixEntries[0]));
    // Rotate forgotten: the first target again.
    ASSERT_NO_FATAL_FAILURE(Store(kSixEntries[0]));
    EXPECT_EQ(Stored(), 1u);
    EXPECT_EQ(m_host.view.listLines.size(), 1);
    EXPECT_EQ(m_host.view.status, QStringLiteral("Measurement not stored"));
    ASSERT_EQ(m_desktop.messages.size(), 1);
    EXPECT_TRUE(m_desktop.messages.front().endsWith(
        QStringLiteral("Press Rotate +200g and measure the other target.")))
        << m_desktop.messages.front().toStdString();
    // The refused measurement cannot be stored by a second press; Measure goes on.
    EXPECT_FALSE(Shown().store);
    EXPECT_TRUE(Shown().measure);

    ASSERT_NO_FATAL_FAILURE(Store(kSixEntries[1]));
    ASSERT_EQ(Stored(), 2u);
    ASSERT_NO_FATAL_FAILURE(Store(kSixEntries[2]));
    // The outside stand: the same target twice, then pointing elsewhere.
    m_desktop.messages.clear();
    ASSERT_NO_FATAL_FAILURE(Store(kSixEntries[2]));
    MeasurementResult aside = kSixEntries[3];
    aside.hz += 100.0;
    ASSERT_NO_FATAL_FAILURE(Store(aside));
    EXPECT_EQ(Stored(), 3u);
    ASSERT_EQ(m_desktop.messages.size(), 2);
    EXPECT_TRUE(m_desktop.messages[0].contains(QStringLiteral("same target again")))
        << m_desktop.messages[0].toStdString();
    EXPECT_TRUE(m_desktop.messages[1].contains(QStringLiteral("same direction")))
        << m_desktop.messages[1].toStdString();
    ASSERT_NO_FATAL_FAILURE(Store(kSixEntries[3]));
    EXPECT_EQ(Stored(), 4u);
}

TEST_F(Safeguards, AMeasurementThatIsNotANumberIsNeverOffered) {
    struct Field {
        const char* name;
        double MeasurementResult::*value;
    };
    const Field fields[] = {
        {"distance", &MeasurementResult::distance},
        {"distance deviation", &MeasurementResult::distanceSigma},
        {"Hz", &MeasurementResult::hz},
        {"Hz deviation", &MeasurementResult::hzSigma},
        {"V", &MeasurementResult::v},
        {"V deviation", &MeasurementResult::vSigma},
    };
    Connect();
    for (const Field& field : fields) {
        for (const double bad :
             {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
            SCOPED_TRACE(testing::Message() << field.name << " " << bad);
            m_desktop.messages.clear();
            MeasurementResult m = kSixEntries[0];
            m.*field.value = bad;
            ASSERT_NO_FATAL_FAILURE(Arrives(m));
            EXPECT_EQ(m_host.view.status, QStringLiteral("Measurement not usable"));
            EXPECT_FALSE(Shown().store);
            EXPECT_TRUE(Shown().measure);
            ASSERT_EQ(m_desktop.messages.size(), 1);
            EXPECT_TRUE(m_desktop.messages.front().contains(QString::fromLatin1(field.name) +
                                                            QStringLiteral(" is ")))
                << m_desktop.messages.front().toStdString();
            // Even a Store that is not offered keeps it out of the series.
            m_host.session.Store();
            EXPECT_EQ(Stored(), 0u);
        }
    }
    // A good measurement afterwards is offered as always.
    ASSERT_NO_FATAL_FAILURE(Arrives(kSixEntries[0]));
    EXPECT_EQ(m_host.view.status, QStringLiteral("Measurement Done!"));
    EXPECT_TRUE(Shown().store);
}

// ---- Remove last, New series and the question before a series goes.

TEST_F(Safeguards, RemoveLastFollowsTheGuidance) {
    struct Case {
        const char* name;
        std::size_t stored;
        bool stability;
        const char* picture;  // afterwards: the stand of the next measurement
        const char* status;
        bool protocol;
        bool measure;
    };
    const Case cases[] = {
        {"the only one", 1, false, "first.bmp",
         "Measurement 1 removed; next: target A, first inside stand", false, true},
        {"back to the first stand", 2, false, "first.bmp",
         "Measurement 2 removed; next: target B, first inside stand", false, true},
        {"within the outside stand", 4, true, "second.bmp",
         "Measurement 4 removed; next: target B, outside stand", false, true},
        {"an ended series goes on", 4, false, "second.bmp",
         "Measurement 4 removed; next: target B, outside stand", false, true},
        {"the sixth", 6, true, "first.bmp",
         "Measurement 6 removed; next: target B, second inside stand", false, true},
        {"past the end: still ended", 5, false, "second.bmp", "Measurement 5 removed", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::RecordingDesktop desktop;
        ScriptedServer server;
        testsupport::SessionHost host;
        host.view.inputs[control::Input::Address] = server.Address();
        ASSERT_TRUE(host.session.Start());
        host.session.Connect();
        host.view.stabilityControl = c.stability;
        for (std::size_t i = 0; i < c.stored; ++i) {
            const MeasurementResult& m = kSixEntries[i % kSixEntries.size()];
            ASSERT_TRUE(host.Deliver(trackerpackets::SingleMeasurement(PacketOf(m))));
            host.session.Store();
        }
        ASSERT_EQ(host.session.Check().Series().Count(), c.stored);
        const QStringList before = host.view.listLines;
        host.session.RemoveLast();
        EXPECT_EQ(host.session.Check().Series().Count(), c.stored - 1);
        EXPECT_EQ(host.view.listLines, before.mid(0, before.size() - 1));
        EXPECT_EQ(host.view.Picture(), QString::fromLatin1(c.picture));
        EXPECT_EQ(host.view.status, QString::fromLatin1(c.status));
        EXPECT_EQ(host.view.states.protocol, c.protocol);
        EXPECT_EQ(host.view.states.measure, c.measure);
        EXPECT_EQ(host.view.states.removeLast, c.stored > 1);
    }
}

TEST_F(Safeguards, AMeasurementTakenBackIsStoredAgainAsItsStandWants) {
    Connect();
    ASSERT_NO_FATAL_FAILURE(StoreExample(2));
    m_host.session.RemoveLast();
    // The second target once more: the judgement is against the first, as before.
    ASSERT_NO_FATAL_FAILURE(Store(kSixEntries[1]));
    EXPECT_EQ(Stored(), 2u);
    EXPECT_EQ(m_host.view.listLines.back().left(4), QStringLiteral("2)  "));
    EXPECT_EQ(m_host.session.Check().Series().Entry(1).distance, kSixEntries[1].distance);
}

TEST_F(Safeguards, NewSeriesAsksAndStartsAtTheFirstStand) {
    Connect();
    m_host.view.stabilityControl = false;
    ASSERT_NO_FATAL_FAILURE(StoreExample(4));
    ASSERT_TRUE(Shown().protocol);

    m_desktop.answer = false;
    m_host.session.NewSeries();
    ASSERT_EQ(m_desktop.questions.size(), 1);
    EXPECT_TRUE(m_desktop.questions.front().startsWith(
        QStringLiteral("4 stored measurements have not gone into a protocol")))
        << m_desktop.questions.front().toStdString();
    EXPECT_EQ(Stored(), 4u) << "kept when the operator says no";

    m_desktop.answer = true;
    m_host.session.NewSeries();
    EXPECT_EQ(Stored(), 0u);
    EXPECT_TRUE(m_host.view.listLines.isEmpty());
    EXPECT_EQ(m_host.view.Picture(), QStringLiteral("first.bmp"));
    EXPECT_EQ(m_host.view.status, QStringLiteral("New series; next: target A, first inside stand"));
    EXPECT_FALSE(Shown().protocol);
    EXPECT_TRUE(Shown().measure);
    EXPECT_FALSE(Shown().removeLast);
    EXPECT_FALSE(Shown().newSeries);
    // The new series goes through the stands from the start.
    m_desktop.messages.clear();
    ASSERT_NO_FATAL_FAILURE(StoreExample(2));
    EXPECT_EQ(m_desktop.messages, QStringList{QStringLiteral("Change position!")});
}

TEST_F(Safeguards, CloseAsksOnlyForASeriesNotInAProtocol) {
    WorkingDirectory dir;
    ASSERT_TRUE(dir.Valid());
    Connect();
    EXPECT_TRUE(m_host.session.MayClose());
    EXPECT_TRUE(m_desktop.questions.isEmpty()) << "nothing stored, nothing asked";

    m_host.view.stabilityControl = false;
    ASSERT_NO_FATAL_FAILURE(StoreExample(4));
    m_desktop.answer = false;
    EXPECT_FALSE(m_host.session.MayClose());
    m_desktop.answer = true;
    EXPECT_TRUE(m_host.session.MayClose());
    EXPECT_EQ(m_desktop.questions.size(), 2);

    m_host.session.Protocol();
    ASSERT_TRUE(m_host.session.Check().Reported());
    m_desktop.answer = false;
    EXPECT_TRUE(m_host.session.MayClose()) << "in a protocol: nothing to lose";
    EXPECT_EQ(m_desktop.questions.size(), 2);
    // Changed after its protocol: asked again.
    m_host.session.RemoveLast();
    EXPECT_FALSE(m_host.session.MayClose());
    EXPECT_EQ(m_desktop.questions.size(), 3);
}

// ---- The result after Protocol.

TEST_F(Safeguards, ProtocolShowsTheResultOrWhyThereIsNone) {
    WorkingDirectory dir;
    ASSERT_TRUE(dir.Valid());
    const QString report = QDir::current().filePath(QString::fromLatin1(check::kReportFileName));
    struct Case {
        const char* name;
        std::vector<MeasurementResult> entries;
        check::Verdict verdict;
        const char* verdictText;
        const char* mentions;  // in the advice
    };
    std::vector<MeasurementResult> steepUp = kSixEntries;
    steepUp[0].v = steepUp[1].v = 0.0;  // both first sights straight up: no horizontal distance
    const Case cases[] = {
        {"ok", kSixEntries, check::Verdict::Ok, "\u2714 OK", "needs no change"},
        {"not ok", check_test::NotOkEntries(), check::Verdict::NotOk, "\u2718 NOT OK",
         "Set the new compensation"},
        {"cannot be judged", steepUp, check::Verdict::None, "No verdict",
         "The series cannot be judged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(report);
        platform::RecordingDesktop desktop;
        ScriptedServer server;
        testsupport::SessionHost host;
        host.view.inputs[control::Input::Address] = server.Address();
        host.view.inputs[control::Input::Compensation] = QStringLiteral("0.0150");
        host.view.stabilityControl = true;
        ASSERT_TRUE(host.session.Start());
        host.session.Connect();
        for (const MeasurementResult& m : c.entries) {
            ASSERT_TRUE(host.Deliver(trackerpackets::SingleMeasurement(PacketOf(m))));
            host.session.Store();
        }
        ASSERT_EQ(host.session.Check().Series().Count(), 6u);
        host.session.Protocol();
        const check::ResultSummary& shown = host.view.result;
        EXPECT_EQ(shown.verdict, c.verdict);
        EXPECT_EQ(shown.verdictText, c.verdictText);
        EXPECT_NE(shown.advice.find(c.mentions), std::string::npos) << shown.advice;
        if (c.verdict == check::Verdict::None) {
            EXPECT_FALSE(QFile::exists(report)) << "nothing written without a verdict";
            EXPECT_EQ(host.view.status, QStringLiteral("Protocol not created"));
            EXPECT_TRUE(shown.rows.empty());
            EXPECT_TRUE(desktop.opened.isEmpty());
        } else {
            EXPECT_TRUE(QFile::exists(report));
            EXPECT_EQ(host.view.status, QStringLiteral("Protocol created"));
            // Six entries: the stability value is among the figures, the report's path last.
            ASSERT_EQ(shown.rows.size(), 6u);
            EXPECT_EQ(shown.rows[4].label, "Stability control");
            EXPECT_EQ(shown.rows.back().value, report.toStdString());
        }
        // Any change to the series hides the result, which no longer belongs to it.
        host.session.RemoveLast();
        EXPECT_TRUE(host.view.result.verdictText.empty());
    }
}

// ---- Connecting and reconnecting.

TEST_F(Safeguards, ConnectingIsShownWhileAConnectIsPending) {
    m_host.session.Connect();
    ASSERT_TRUE(m_host.session.Connected());
    const QStringList statuses = m_host.view.statusHistory;
    ASSERT_GE(statuses.size(), 2);
    EXPECT_EQ(statuses.front(), QStringLiteral("Connecting..."));
    EXPECT_EQ(statuses.back(), QStringLiteral("Connection succesful"));

    // A connect that fails says so in place of "Connecting...".
    testsupport::SessionHost other;
    other.view.inputs[control::Input::Address] =
        QStringLiteral("127.0.0.1:%1").arg(UnusedLoopbackPort());
    ASSERT_TRUE(other.session.Start());
    other.session.Connect();
    EXPECT_EQ(other.view.statusHistory,
              (QStringList{QStringLiteral("Connecting..."), QStringLiteral("Connection failed")}));
    EXPECT_TRUE(other.view.states.connect);
}

TEST_F(Safeguards, PictureAfterAReconnectIsTheStandOfTheNextMeasurement) {
    struct Case {
        std::size_t stored;
        const char* picture;
    };
    const Case cases[] = {{0, "first.bmp"}, {1, "first.bmp"}, {2, "second.bmp"}, {3, "second.bmp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        platform::RecordingDesktop desktop;
        ScriptedServer server;
        testsupport::SessionHost host;
        host.view.inputs[control::Input::Address] = server.Address();
        ASSERT_TRUE(host.session.Start());
        host.session.Connect();
        for (std::size_t i = 0; i < c.stored; ++i) {
            const MeasurementResult& m = kSixEntries[i];
            ASSERT_TRUE(host.Deliver(trackerpackets::SingleMeasurement(PacketOf(m))));
            host.session.Store();
        }
        ASSERT_TRUE(server.WaitForClient(kPatienceMs));
        server.CloseClient();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !host.session.Connected(); }));
        // Whatever was shown meanwhile, the reconnect shows where to stand.
        host.view.ShowPicture(QStringLiteral("baseline.bmp"));
        host.session.Connect();
        ASSERT_TRUE(host.session.Connected());
        EXPECT_EQ(host.view.Picture(), QString::fromLatin1(c.picture));
    }
}

// ---- A tracker that does not answer, and one that refuses.

// Answers the commands in `answered` with the given status (from the server's thread).
void AnswerOnly(ScriptedServer& server,
                std::vector<std::pair<CommandCode, std::int32_t>> answered) {
    server.SetPacketHandler([&server, answered](const QByteArray& packet) {
        if (packet.size() < static_cast<qsizetype>(sizeof(TrackerApi::CommandHeader))) {
            return;
        }
        TrackerApi::CommandHeader header;
        std::memcpy(&header, packet.constData(), sizeof header);
        for (const auto& [code, status] : answered) {
            if (header.command == code) {
                server.Send(trackerpackets::Answer(code, status));
            }
        }
    });
}

TEST_F(Safeguards, ASilentServerClosesTheLinkAndKeepsTheSeries) {
    m_host.session.Timeouts().SetDurations(
        {milliseconds(150), milliseconds(150), milliseconds(150)});
    Connect();
    ASSERT_NO_FATAL_FAILURE(Store(kSixEntries[0]));
    // Nothing of the start-up sequence is ever answered.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !m_host.session.Connected(); }, kPatienceMs));
    EXPECT_EQ(m_host.view.status, QStringLiteral("The tracker does not answer"));
    ASSERT_EQ(m_desktop.messages.size(), 1) << m_desktop.messages.join(" | ").toStdString();
    EXPECT_TRUE(m_desktop.messages.front().startsWith(QStringLiteral(
        "The tracker does not answer. No answer to SetCoordinateSystemType within 0.15 s.")))
        << m_desktop.messages.front().toStdString();
    EXPECT_TRUE(Shown().connect);
    EXPECT_FALSE(Shown().measure);
    EXPECT_EQ(Stored(), 1u);
    EXPECT_TRUE(m_server.WaitForDisconnect(kPatienceMs));
    // One box for the whole silence, not one per command.
    testsupport::PumpEvents(300);
    EXPECT_EQ(m_desktop.messages.size(), 1);
}

TEST_F(Safeguards, AMeasurementThatNeverComesEndsWithoutMeasuringForEver) {
    // Settings and queries may take long here; only the measurement is short.
    m_host.session.Timeouts().SetDurations(
        {milliseconds(60000), milliseconds(60000), milliseconds(200)});
    AnswerOnly(m_server, {{CommandCode::StartMeasurement, 0}, {CommandCode::SetSystemSettings, 0}});
    Connect();
    ASSERT_TRUE(m_host.Deliver(trackerpackets::Answer(
        CommandCode::GetSystemSettings, 0, trackerpackets::Int32s({1, 1, 0, 1, 0, 1, 0, 0, 1}))));
    m_host.session.Measure();
    EXPECT_EQ(m_host.view.status, QStringLiteral("Measuring..."));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !m_host.session.Connected(); }, kPatienceMs));
    EXPECT_EQ(m_host.view.status, QStringLiteral("The tracker does not answer"));
    ASSERT_FALSE(m_desktop.messages.isEmpty());
    EXPECT_TRUE(m_desktop.messages.last().contains(
        QStringLiteral("StartMeasurement was accepted, but no measurement came within 0.2 s.")))
        << m_desktop.messages.last().toStdString();
    EXPECT_TRUE(Shown().connect);
}

TEST_F(Safeguards, ARefusedMeasurementGivesMeasureBackAndNeverTimesOut) {
    m_host.session.Timeouts().SetDurations(
        {milliseconds(60000), milliseconds(60000), milliseconds(200)});
    AnswerOnly(m_server, {{CommandCode::StartMeasurement, 5}, {CommandCode::SetSystemSettings, 0}});
    Connect();
    ASSERT_TRUE(m_host.Deliver(trackerpackets::Answer(
        CommandCode::GetSystemSettings, 0, trackerpackets::Int32s({1, 1, 0, 1, 0, 1, 0, 0, 1}))));
    m_host.session.Measure();
    ASSERT_FALSE(Shown().measure);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !m_desktop.messages.isEmpty(); }, kPatienceMs));
    const QString box = m_desktop.messages.front();
    EXPECT_TRUE(box.startsWith(QStringLiteral("OnCommandAnswer, command 49, status 5\n")))
        << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("(StartMeasurement)")));
    EXPECT_EQ(m_host.view.status, QStringLiteral("Measurement refused"));
    EXPECT_TRUE(Shown().measure);
    EXPECT_FALSE(Shown().store);
    // The refusal was the answer: nothing is left to time out.
    testsupport::PumpEvents(500);
    EXPECT_TRUE(m_host.session.Connected());
    EXPECT_EQ(m_desktop.messages.size(), 1);
}

TEST_F(Safeguards, AHalfTurnWithoutAnswerOrRefusedGivesRotateBack) {
    // Refused: Rotate comes back at once, the link stays.
    m_host.session.Timeouts().SetDurations(
        {milliseconds(60000), milliseconds(200), milliseconds(60000)});
    AnswerOnly(m_server, {{CommandCode::PositionRelativeHV, 3}});
    Connect();
    m_host.session.Rotate();
    ASSERT_FALSE(Shown().rotate);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Shown().rotate; }, kPatienceMs));
    EXPECT_EQ(m_host.view.status, QStringLiteral("Rotation refused"));
    ASSERT_EQ(m_desktop.messages.size(), 1);
    EXPECT_TRUE(m_desktop.messages.front().contains(QStringLiteral("press Rotate +200g again")));
    EXPECT_TRUE(m_host.session.Connected());

    // Not answered at all: the time-out gives the link up, and Connect is offered.
    AnswerOnly(m_server, {});
    m_host.session.Rotate();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !m_host.session.Connected(); }, kPatienceMs));
    EXPECT_TRUE(m_desktop.messages.last().contains(
        QStringLiteral("No answer to PositionRelativeHV within 0.2 s.")))
        << m_desktop.messages.last().toStdString();
    EXPECT_TRUE(Shown().connect);
}

// ---- What the window shows and allows while the work goes on.

// The seven commands of the start-up, refused by status or by error packet.
const CommandCode kSetUpCommands[] = {
    CommandCode::SetCoordinateSystemType,
    CommandCode::GetSystemSettings,
    CommandCode::GetReflectors,
    CommandCode::GetTrackerInfo,
    CommandCode::GetUnits,
    CommandCode::GetMeasurementMode,
    CommandCode::GetLongSystemParam,
};

void RefuseSetUp(ScriptedServer& server, bool errorPackets) {
    server.SetPacketHandler([&server, errorPackets](const QByteArray& packet) {
        if (packet.size() < static_cast<qsizetype>(sizeof(TrackerApi::CommandHeader))) {
            return;
        }
        TrackerApi::CommandHeader header;
        std::memcpy(&header, packet.constData(), sizeof header);
        for (const CommandCode code : kSetUpCommands) {
            if (header.command == code) {
                server.Send(errorPackets ? trackerpackets::Error(code, 17)
                                         : trackerpackets::Answer(code, -7));
            }
        }
    });
}

TEST_F(Safeguards, ARefusedSetUpIsOneBoxAndTheLinkIsClosed) {
    struct Case {
        const char* legend;
        bool errorPackets;
        const char* firstLine;
    };
    const Case cases[] = {
        {"status -7", false, "OnCommandAnswer, command 26, status -7"},
        {"error packets", true, "OnErrorAnswer, command 26, error 17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        platform::RecordingDesktop desktop;
        ScriptedServer server;
        testsupport::SessionHost host;
        host.view.inputs[control::Input::Address] = server.Address();
        ASSERT_TRUE(host.session.Start());
        RefuseSetUp(server, c.errorPackets);
        host.session.Connect();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !host.session.Connected(); }, kPatienceMs))
            << desktop.messages.join(" | ").toStdString();
        testsupport::PumpEvents(300);
        // "Connection succesful", then one box for the whole set-up.
        ASSERT_EQ(desktop.messages.size(), 2) << desktop.messages.join(" | ").toStdString();
        const QString box = desktop.messages[1];
        EXPECT_TRUE(
            box.startsWith(QStringLiteral("The tracker refused its set-up: 7 of its 7 "
                                          "commands (SetCoordinateSystemType, ")))
            << box.toStdString();
        EXPECT_TRUE(box.contains(QString::fromLatin1(c.firstLine))) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("press Connect again"))) << box.toStdString();
        EXPECT_EQ(desktop.beeps.size(), 1u);
        EXPECT_EQ(host.view.status, QStringLiteral("Set-up refused by the tracker"));
        EXPECT_TRUE(host.view.states.connect);
        EXPECT_FALSE(host.view.states.measure);
        EXPECT_TRUE(server.WaitForDisconnect(kPatienceMs));
    }
}

TEST_F(Safeguards, AFindReflectorRefusedAtTheOutsideStandSaysWhatToDo) {
    AnswerOnly(m_server, {{CommandCode::PositionRelativeHV, 0}, {CommandCode::FindReflector, 3}});
    Connect();
    ASSERT_NO_FATAL_FAILURE(StoreExample(2));
    m_desktop.messages.clear();
    m_host.session.Rotate();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !m_desktop.messages.isEmpty(); }, kPatienceMs));
    const QString box = m_desktop.messages.front();
    EXPECT_TRUE(box.startsWith(QStringLiteral("OnCommandAnswer, command 63, status 3\n")))
        << box.toStdString();
    EXPECT_TRUE(
        box.contains(QStringLiteral("At the outside stand both targets lie in the same "
                                    "direction")))
        << box.toStdString();
    EXPECT_EQ(m_host.view.status, QStringLiteral("Reflector not found"));
    EXPECT_TRUE(Shown().rotate);
    EXPECT_TRUE(m_host.session.Connected());
}

TEST_F(Safeguards, NothingChangesTheSeriesWhileAMeasurementIsOnItsWay) {
    Connect();
    ASSERT_TRUE(m_host.Deliver(trackerpackets::Answer(
        CommandCode::GetSystemSettings, 0, trackerpackets::Int32s({1, 1, 0, 1, 0, 1, 0, 0, 1}))));
    ASSERT_NO_FATAL_FAILURE(Store(kSixEntries[0]));
    // A measurement waits to be stored, and the operator measures again instead.
    ASSERT_NO_FATAL_FAILURE(Arrives(kSixEntries[1]));
    ASSERT_TRUE(Shown().store);
    m_host.session.Measure();
    EXPECT_FALSE(Shown().store);
    EXPECT_FALSE(Shown().removeLast);
    EXPECT_FALSE(Shown().newSeries);
    // Pressed all the same (a stale click): nothing happens to the series.
    m_host.session.RemoveLast();
    m_host.session.Store();
    m_desktop.answer = true;
    m_host.session.NewSeries();
    EXPECT_EQ(Stored(), 1u);
    EXPECT_EQ(m_host.view.listLines.size(), 1);
    // The measurement arrives: it is the second entry, as the operator expects.
    ASSERT_NO_FATAL_FAILURE(Arrives(kSixEntries[1]));
    EXPECT_TRUE(Shown().store);
    EXPECT_TRUE(Shown().removeLast);
    EXPECT_TRUE(Shown().newSeries);
    m_host.session.Store();
    EXPECT_EQ(Stored(), 2u);
}

TEST_F(Safeguards, AStandNotMovedIsCaughtAtItsFirstMeasurement) {
    Connect();
    ASSERT_NO_FATAL_FAILURE(StoreExample(2));
    // Measurement 3 taken where the tracker stood: the last target again, or the first one
    // after a half turn.
    for (const MeasurementResult& repeated : {kSixEntries[1], kSixEntries[0]}) {
        m_desktop.messages.clear();
        ASSERT_NO_FATAL_FAILURE(Store(repeated));
        EXPECT_EQ(Stored(), 2u);
        EXPECT_EQ(m_host.view.status, QStringLiteral("Measurement not stored"));
        ASSERT_EQ(m_desktop.messages.size(), 1);
        EXPECT_TRUE(
            m_desktop.messages.front().contains(QStringLiteral("the tracker has not been moved")))
            << m_desktop.messages.front().toStdString();
        EXPECT_TRUE(m_desktop.messages.front().contains(QStringLiteral("outside stand")));
    }
    ASSERT_NO_FATAL_FAILURE(Store(kSixEntries[2]));
    EXPECT_EQ(Stored(), 3u);
}

TEST_F(Safeguards, ALostLinkMarksThePositionAndDropsTheResult) {
    Connect();
    ASSERT_TRUE(m_host.Deliver(trackerpackets::ReflectorPos(1.5, 100.0, 2000.0)));
    ASSERT_NO_FATAL_FAILURE(Arrives(kSixEntries[0]));
    m_host.session.ShowStreamedValuesNow();
    ASSERT_FALSE(m_host.view.LabelText(control::Label::Position).isEmpty());
    ASSERT_FALSE(m_host.view.LabelText(control::Label::Result).isEmpty());
    ASSERT_TRUE(m_server.WaitForClient(kPatienceMs));
    const QString position = m_host.view.LabelText(control::Label::Position);
    ASSERT_FALSE(m_host.view.Stale(control::Label::Position));
    m_server.CloseClient();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !m_host.session.Connected(); }, kPatienceMs));
    // The last position stays, marked as no longer live; the measurement that was not stored
    // goes.
    EXPECT_EQ(m_host.view.LabelText(control::Label::Position), position);
    EXPECT_TRUE(m_host.view.Stale(control::Label::Position));
    EXPECT_EQ(m_host.view.LabelText(control::Label::Result), QString());
    // After a reconnect nothing of the old link comes back, and the mark goes with the first
    // new position.
    Connect();
    m_host.session.ShowStreamedValuesNow();
    EXPECT_TRUE(m_host.view.Stale(control::Label::Position));
    EXPECT_EQ(m_host.view.LabelText(control::Label::Result), QString());
    EXPECT_FALSE(Shown().store);
    ASSERT_TRUE(m_host.Deliver(trackerpackets::ReflectorPos(2.5, 100.0, 2000.0)));
    m_host.session.ShowStreamedValuesNow();
    EXPECT_FALSE(m_host.view.Stale(control::Label::Position));
    EXPECT_EQ(m_host.view.LabelText(control::Label::Position),
              QStringLiteral("HZ=2.5000g, V=100.0000g, Distance=2000.0000mm"));
}

TEST_F(Safeguards, AMeasurementOnItsWayShowsItsTimeAndWhereItBegan) {
    AnswerOnly(m_server, {{CommandCode::StartMeasurement, 0}, {CommandCode::SetSystemSettings, 0}});
    Connect();
    ASSERT_TRUE(m_host.Deliver(trackerpackets::Answer(
        CommandCode::GetSystemSettings, 0, trackerpackets::Int32s({1, 1, 0, 1, 0, 1, 0, 0, 1}))));
    ASSERT_TRUE(m_host.Deliver(trackerpackets::ReflectorPos(1.5, 100.0, 2000.0)));
    m_host.session.ShowStreamedValuesNow();
    m_host.session.Measure();
    EXPECT_EQ(m_host.view.status, QStringLiteral("Measuring..."));
    EXPECT_EQ(m_host.view.LabelText(control::Label::Result), QString());
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return !m_host.view.LabelText(control::Label::Result).isEmpty(); }, kPatienceMs));
    EXPECT_EQ(m_host.view.LabelText(control::Label::Result),
              QStringLiteral("Measuring: 1 s of at most 60 s\nPosition when it began:\n"
                             "HZ=1.5000g, V=100.0000g, Distance=2000.0000mm"));
    EXPECT_EQ(m_host.view.status, QStringLiteral("Measuring..."));
    // The measurement comes: its result replaces the time, which no longer runs.
    ASSERT_NO_FATAL_FAILURE(Arrives(kSixEntries[0]));
    m_host.session.ShowStreamedValuesNow();
    const QString result = m_host.view.LabelText(control::Label::Result);
    EXPECT_TRUE(result.startsWith(QStringLiteral("Hz="))) << result.toStdString();
    testsupport::PumpEvents(1200);
    EXPECT_EQ(m_host.view.LabelText(control::Label::Result), result);
}

TEST_F(Safeguards, AReflectorListCutOrContradictoryIsTold) {
    struct Case {
        const char* legend;
        std::vector<std::int32_t> totals;  // one answer each
        const char* told;                  // nullptr: nothing
        int listed;
    };
    const Case cases[] = {
        {"three", {3, 3, 3}, nullptr, 3},
        {"thirty", std::vector<std::int32_t>(30, 30),
         "The tracker knows 30 reflectors; the list shows the first 24.", 24},
        {"totals that differ", {3, 5, 5}, "contradicts itself: its answers give 3 and then 5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        platform::RecordingDesktop desktop;
        ScriptedServer server;
        testsupport::SessionHost host;
        host.view.inputs[control::Input::Address] = server.Address();
        ASSERT_TRUE(host.session.Start());
        host.session.Connect();
        ASSERT_TRUE(host.session.Connected());
        desktop.messages.clear();
        for (std::size_t i = 0; i < c.totals.size(); ++i) {
            ASSERT_TRUE(host.Deliver(trackerpackets::ReflectorEntry(
                c.totals[i], static_cast<std::int32_t>(i + 1), u"R")));
        }
        EXPECT_EQ(host.view.reflectorItems.size(), c.listed);
        if (c.told == nullptr) {
            EXPECT_TRUE(desktop.messages.isEmpty()) << desktop.messages.join(" | ").toStdString();
        } else {
            ASSERT_EQ(desktop.messages.size(), 1) << desktop.messages.join(" | ").toStdString();
            EXPECT_TRUE(desktop.messages.front().contains(QString::fromLatin1(c.told)))
                << desktop.messages.front().toStdString();
        }
    }
}

TEST_F(Safeguards, SystemSettingsRefusedAtConnectAreAskedForAgainByMeasure) {
    // Every start-up command answered, GetSystemSettings refused.
    std::vector<std::pair<CommandCode, std::int32_t>> answers;
    for (const CommandCode code : kSetUpCommands) {
        answers.emplace_back(code, code == CommandCode::GetSystemSettings ? 5 : 0);
    }
    AnswerOnly(m_server, answers);
    Connect();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !m_desktop.messages.isEmpty(); }, kPatienceMs));
    // The refusal of one start-up command is its own box, and the link goes on.
    EXPECT_EQ(m_desktop.messages.front(),
              QStringLiteral("OnCommandAnswer, command 48, status 5\n"));
    EXPECT_TRUE(m_host.session.Connected());
    const std::size_t before = m_server.Packets().size();
    m_desktop.messages.clear();
    m_host.session.Measure();
    ASSERT_EQ(m_desktop.messages.size(), 1);
    EXPECT_TRUE(m_desktop.messages.front().contains(QStringLiteral("asked for again")))
        << m_desktop.messages.front().toStdString();
    ASSERT_TRUE(m_server.WaitForPackets(before + 1, kPatienceMs));
    EXPECT_EQ(trackerpackets::CodeOf(m_server.Packets().back()), CommandCode::GetSystemSettings);
    EXPECT_TRUE(Shown().measure);
    // Its answer comes this time: Measure measures.
    ASSERT_TRUE(m_host.Deliver(trackerpackets::Answer(
        CommandCode::GetSystemSettings, 0, trackerpackets::Int32s({1, 1, 0, 1, 0, 1, 0, 0, 1}))));
    m_host.session.Measure();
    EXPECT_EQ(m_host.view.status, QStringLiteral("Measuring..."));
}

}  // namespace
