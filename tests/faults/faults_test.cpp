// Faults the tracker side may produce, against the real dialog: a connection cut at every
// interesting byte of a packet, a server that goes silent, failed statuses and error packets
// for every command the tool sends, more reflectors than the table holds, values that are
// not numbers, and sizes that lie. Each case also checks what FaultTest watches: no stalled
// event loop, the stored series and the report written before the fault unchanged.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstring>
#include <limits>

#include "link/packets.h"
#include "tests/faults/fault_fixture.h"
#include "tests/support/scripted_server.h"
#include "tests/support/simulator_process.h"

namespace {

using namespace TrackerApi;

template <typename Record>
QByteArray BytesOf(const Record& record) {
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

QByteArray Answer(CommandCode code, const QByteArray& results = {}) {
    const AnswerHeader header{static_cast<std::int32_t>(sizeof(AnswerHeader) + results.size()),
                              DataType::Command, code, kResultSuccess};
    return BytesOf(header) + results;
}

QByteArray Int32(std::int32_t v) {
    return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
}

QByteArray TrackerInfo() {
    TrackerInfoAnswer info{};
    info.header = {sizeof info, DataType::Command, CommandCode::GetTrackerInfo, kResultSuccess};
    info.serialNumber = 987654;
    return BytesOf(info);
}

// ---- A connection cut inside a packet.

struct Cut {
    const char* name;
    int bytesOfLastPacket;  // of the 164-byte GetTrackerInfo answer; -1: one before its end
};

class ConnectionCut : public FaultTest, public ::testing::WithParamInterface<Cut> {};

TEST_P(ConnectionCut, DispatchesWhatWasCompleteAndTellsTheOperator) {
    ScriptedServer server;
    StartDialog(server.Address());
    ASSERT_TRUE(ConnectTool());
    ASSERT_TRUE(server.WaitForPackets(7, 5000));
    const QByteArray info = TrackerInfo();
    const int keep =
        GetParam().bytesOfLastPacket < 0 ? info.size() - 1 : GetParam().bytesOfLastPacket;
    ReflectorPosPacket position{};
    position.header = {sizeof position, DataType::ReflectorPos};
    position.hz = 1.5;
    position.v = 100;
    position.distance = 2000;
    // Three complete packets, each with a visible effect, then the cut one.
    server.Send(Answer(CommandCode::GetMeasurementMode, Int32(22)) + BytesOf(position) +
                Answer(CommandCode::Initialize) + info.left(keep));
    server.CloseClient();

    ASSERT_TRUE(WaitFor([&] { return !m_dlg->Session().Connected(); })) << Messages().toStdString();
    EXPECT_EQ(Dispatched(), 3) << Calls().toStdString();
    EXPECT_TRUE(Called(QStringLiteral("OnGetMeasurementModeAnswer(22)")));
    EXPECT_TRUE(Called(QStringLiteral("OnInitializeAnswer()")));
    EXPECT_FALSE(Calls().contains(QStringLiteral("OnGetTrackerInfoAnswer")))
        << "a cut packet was dispatched";
    EXPECT_EQ(Status(), QStringLiteral("Connection lost"));
    ASSERT_EQ(m_desktop.messages.size(), 2);  // "Connection succesful", then the loss
    EXPECT_TRUE(m_desktop.messages[1].startsWith(QStringLiteral("Connection lost\n")));
    EXPECT_EQ(m_desktop.messages[1].contains(QStringLiteral("middle of a packet")), keep > 0)
        << m_desktop.messages[1].toStdString();
    EXPECT_TRUE(Controls(*m_dlg).m_btnConnect->isEnabled());
    EXPECT_FALSE(Controls(*m_dlg).m_btnMeasure->isEnabled());
    ExpectSeriesReportAndLoopIntact();
}

INSTANTIATE_TEST_SUITE_P(EveryByte, ConnectionCut,
                         ::testing::Values(Cut{"at_a_packet_boundary", 0}, Cut{"three_bytes_in", 3},
                                           Cut{"after_the_size_field", 4}, Cut{"seven_bytes_in", 7},
                                           Cut{"after_the_header", 8}, Cut{"mid_body", 82},
                                           Cut{"one_byte_before_the_end", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The simulator closes; the tool reconnects with a fresh socket and a fresh list.

TEST_F(FaultTest, SimulatorClosingMidPacketThenReconnect) {
    // The connect sequence brings twelve packets (three reflectors): the tenth is cut.
    SimulatorProcess sim({"--close-after", "9", "--close-mid-packet", "--position-rate", "0",
                          "--status-period", "0"});
    ASSERT_NE(sim.Port(), 0) << sim.Error().toStdString();
    StartDialog(sim.Address());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(ConnectTool()) << Messages().toStdString();
        ASSERT_TRUE(WaitFor([&] { return !m_dlg->Session().Connected(); }, 10000));
        EXPECT_EQ(Status(), QStringLiteral("Connection lost"));
        EXPECT_TRUE(m_desktop.messages.last().contains(QStringLiteral("middle of a packet")))
            << Messages().toStdString();
        EXPECT_TRUE(Controls(*m_dlg).m_btnConnect->isEnabled());
    }
    EXPECT_EQ(Controls(*m_dlg).m_comboReflector->count(), 0)
        << "the list is rebuilt by the next Connect";
    ExpectSeriesReportAndLoopIntact();
}

// ---- A server that stops answering: the window stays alive; its loss is reported.

TEST_F(FaultTest, SilentServerKeepsTheWindowAliveUntilItsLossIsReported) {
    ScriptedServer server;  // answers nothing but the system settings
    StartDialog(server.Address());
    ASSERT_TRUE(ConnectTool());
    server.Send(Answer(CommandCode::GetSystemSettings, Int32(1) + Int32(2) + Int32(3) + Int32(4) +
                                                           Int32(5) + Int32(1) + Int32(7) +
                                                           Int32(8) + Int32(9)));
    ASSERT_TRUE(WaitFor([&] { return m_dlg->Session().SystemSettingsKnown(); }));
    m_dlg->OnBnClickedMeasure();
    EXPECT_EQ(Status(), QStringLiteral("Measuring..."));
    WaitFor([] { return false; }, 1500);
    EXPECT_TRUE(m_dlg->Session().Connected());
    EXPECT_FALSE(Controls(*m_dlg).m_btnMeasure->isEnabled());
    server.CloseClient();
    ASSERT_TRUE(WaitFor([&] { return !m_dlg->Session().Connected(); }));
    EXPECT_EQ(Status(), QStringLiteral("Connection lost"));
    EXPECT_TRUE(m_desktop.messages.last().startsWith(QStringLiteral("Connection lost")));
    ExpectSeriesReportAndLoopIntact();
}

// ---- Failed statuses and error packets for every command the tool sends.

enum class Action { Connect, Measure, Initialization, Apply, ChangeMode, Rotate, InclinationOn };

struct Failing {
    int code;
    Action action;
};

std::string Name(const ::testing::TestParamInfo<Failing>& info) {
    return "command_" + std::to_string(info.param.code);
}

class CommandFailure : public FaultTest, public ::testing::WithParamInterface<Failing> {
  protected:
    void Run(const QStringList& fault, const QString& expectedBox) {
        SimulatorProcess sim(
            QStringList{"--measure-time", "20", "--position-rate", "0", "--status-period", "0"} +
            fault);
        ASSERT_NE(sim.Port(), 0) << sim.Error().toStdString();
        StartDialog(sim.Address());
        ASSERT_TRUE(ConnectTool());
        const Action action = GetParam().action;
        if (action != Action::Connect) {
            ASSERT_TRUE(WaitFor([&] { return !Controls(*m_dlg).m_comboReflector->isEnabled(); }))
                << "the connect sequence did not complete";
            Click(action);
        }
        // The box holds the diagnostic line; a refused measurement or half turn adds one
        // sentence that names the command, every other failure shows the line alone.
        const int code = GetParam().code;
        const char* named = code == 49   ? "StartMeasurement"
                            : code == 57 ? "PositionRelativeHV"
                                         : nullptr;
        const auto isTheBox = [&](const QString& box) {
            if (!box.startsWith(expectedBox)) {
                return false;
            }
            const QString added = box.mid(expectedBox.size());
            return named == nullptr
                       ? added.isEmpty()
                       : added.contains(QLatin1String(named)) && !added.contains(QLatin1Char('\n'));
        };
        ASSERT_TRUE(WaitFor([&] {
            return std::any_of(m_desktop.messages.begin(), m_desktop.messages.end(), isTheBox);
        })) << Messages().toStdString();
        if (named != nullptr) {
            // The button of the refused operation is usable again.
            EXPECT_TRUE((code == 49 ? Controls(*m_dlg).m_btnMeasure : Controls(*m_dlg).m_btnRotate)
                            ->isEnabled());
        }
        EXPECT_TRUE(Toned(2000, 100));
        // The link still works: a command that does not fail is answered.
        const bool viaRotate = GetParam().code == 7;
        Click(viaRotate ? Action::Rotate : Action::Initialization);
        EXPECT_TRUE(WaitFor([&] {
            return Status() == (viaRotate ? QStringLiteral("Reflector found")
                                          : QStringLiteral("Initialization done"));
        })) << Status().toStdString();
        EXPECT_TRUE(m_dlg->Session().Connected());
        ExpectSeriesReportAndLoopIntact();
    }

    void Click(Action action) {
        switch (action) {
            case Action::Connect:
                break;
            case Action::Measure:
                m_dlg->OnBnClickedMeasure();
                break;
            case Action::Initialization:
                m_dlg->OnBnClickedInitialization();
                break;
            case Action::Apply:
                m_dlg->OnBnClickedApply();
                Controls(*m_dlg).m_comboReflector->setCurrentIndex(0);
                m_dlg->OnBnClickedApply();
                break;
            case Action::ChangeMode:
                m_dlg->OnBnClickedChangeMode();
                Controls(*m_dlg).m_comboMode->setCurrentIndex(2);
                m_dlg->OnBnClickedChangeMode();
                break;
            case Action::Rotate:
                m_dlg->OnBnClickedRotate();
                break;
            case Action::InclinationOn:
                m_dlg->OnBnClickedInclinationOn();
                break;
        }
    }
};

TEST_P(CommandFailure, StatusIsShownAndTheLinkGoesOn) {
    const int code = GetParam().code;
    Run({"--fail", QStringLiteral("%1=5").arg(code)},
        QStringLiteral("OnCommandAnswer, command %1, status 5\n").arg(code));
}

TEST_P(CommandFailure, ErrorPacketIsShownAndTheLinkGoesOn) {
    const int code = GetParam().code;
    Run({"--error-for", QStringLiteral("%1=17").arg(code)},
        QStringLiteral("OnErrorAnswer, command %1, error 17\n").arg(code));
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommandSent, CommandFailure,
    ::testing::Values(Failing{26, Action::Connect}, Failing{48, Action::Connect},
                      Failing{42, Action::Connect}, Failing{132, Action::Connect},
                      Failing{6, Action::Connect}, Failing{25, Action::Connect},
                      Failing{121, Action::Connect}, Failing{47, Action::Connect},
                      Failing{5, Action::Connect}, Failing{41, Action::Connect},
                      Failing{49, Action::Measure}, Failing{7, Action::Initialization},
                      Failing{40, Action::Apply}, Failing{24, Action::ChangeMode},
                      Failing{57, Action::Rotate}, Failing{63, Action::Rotate},
                      Failing{120, Action::InclinationOn}),
    Name);

// ---- More reflectors than the table holds.

class ManyReflectors : public FaultTest, public ::testing::WithParamInterface<int> {};

TEST_P(ManyReflectors, TableKeepsTheFirst24AndTheListCompletes) {
    SimulatorProcess sim(
        {"--reflectors", QString::number(GetParam()), "--long-names", "--position-rate", "0"});
    ASSERT_NE(sim.Port(), 0) << sim.Error().toStdString();
    StartDialog(sim.Address());
    ASSERT_TRUE(ConnectTool());
    // The GetReflector answer disables the combo box: the list was complete.
    ASSERT_TRUE(WaitFor([&] { return !Controls(*m_dlg).m_comboReflector->isEnabled(); }, 10000));
    EXPECT_EQ(Controls(*m_dlg).m_comboReflector->count(), 24);
    EXPECT_EQ(m_dlg->Session().ReflectorCount(), 24);
    for (int i = 0; i < Controls(*m_dlg).m_comboReflector->count(); ++i) {
        EXPECT_EQ(Controls(*m_dlg).m_comboReflector->itemText(i).size(), 32) << i;
    }
    EXPECT_EQ(Controls(*m_dlg).m_btnApply->text(), QStringLiteral("Change reflector"));
    EXPECT_TRUE(m_dlg->Session().Connected());
    ExpectSeriesReportAndLoopIntact();
}

INSTANTIATE_TEST_SUITE_P(Counts, ManyReflectors, ::testing::Values(25, 30, 1000));

// ---- Values that are not numbers.

// The values are shown as they came, but never offered for storing: the status line does not
// claim a measurement, Store stays off, and the box says why and what to do.
TEST_F(FaultTest, MeasurementOfNonNumbersIsShownNotStored) {
    ScriptedServer server;
    StartDialog(server.Address());
    ASSERT_TRUE(ConnectTool());
    SingleMeasurementPacket m{};
    m.header = {sizeof m, DataType::SingleMeasurement};
    m.hz = std::numeric_limits<double>::quiet_NaN();
    m.v = std::numeric_limits<double>::infinity();
    m.distance = -std::numeric_limits<double>::infinity();
    m.distanceSigma = std::numeric_limits<double>::quiet_NaN();
    m.temperature = std::numeric_limits<double>::infinity();
    m.pressure = std::numeric_limits<double>::quiet_NaN();
    m.humidity = -std::numeric_limits<double>::infinity();
    server.Send(BytesOf(m));
    ASSERT_TRUE(WaitFor([&] { return Status() == QStringLiteral("Measurement not usable"); }));
    EXPECT_TRUE(std::isnan(m_dlg->Session().LastMeasurement().hz));
    EXPECT_TRUE(std::isinf(m_dlg->Session().LastMeasurement().distance));
    ASSERT_TRUE(WaitFor([&] { return !Controls(*m_dlg).m_txtResult->text().isEmpty(); }));
    EXPECT_TRUE(Controls(*m_dlg).m_txtResult->text().startsWith(QStringLiteral("Hz=")));
    EXPECT_FALSE(Controls(*m_dlg).m_txtTemperature->text().isEmpty());
    EXPECT_FALSE(Controls(*m_dlg).m_btnStore->isEnabled());
    EXPECT_TRUE(Controls(*m_dlg).m_btnMeasure->isEnabled());
    ASSERT_FALSE(m_desktop.messages.isEmpty());
    EXPECT_TRUE(m_desktop.messages.last().contains(QStringLiteral("distance is -inf")))
        << m_desktop.messages.last().toStdString();
    EXPECT_TRUE(m_desktop.messages.last().contains(QStringLiteral("Measure again")));
    EXPECT_TRUE(m_dlg->Session().Connected());
    ExpectSeriesReportAndLoopIntact();
}

// ---- Sizes that lie.

struct Lie {
    const char* name;
    const char* key;  // a command code, or "measurement"
    int size;
    bool connectionLost;
};

class LyingSize : public FaultTest, public ::testing::WithParamInterface<Lie> {};

TEST_P(LyingSize, NeverCrashesAndTheOperatorHearsOrReadsOfIt) {
    const Lie lie = GetParam();
    SimulatorProcess sim({"--lying-size", QStringLiteral("%1=%2").arg(lie.key).arg(lie.size),
                          "--measure-time", "20", "--position-rate", "20"});
    ASSERT_NE(sim.Port(), 0) << sim.Error().toStdString();
    StartDialog(sim.Address());
    ASSERT_TRUE(ConnectTool());
    // A lie inside the connect sequence may end the link before the sequence completes.
    WaitFor(
        [&] {
            return !Controls(*m_dlg).m_comboReflector->isEnabled() || !m_dlg->Session().Connected();
        },
        3000);
    m_dlg->OnBnClickedMeasure();
    WaitFor([&] { return !m_dlg->Session().Connected(); }, 1500);
    EXPECT_TRUE(Toned(3000, 50)) << "the rejected packet's tone";
    EXPECT_EQ(!m_dlg->Session().Connected(), lie.connectionLost) << Messages().toStdString() << "\n"
                                                                 << Calls().toStdString();
    if (lie.connectionLost) {
        EXPECT_EQ(Status(), QStringLiteral("Connection lost"));
        EXPECT_TRUE(m_desktop.messages.last().contains(QStringLiteral("packet size")))
            << Messages().toStdString();
    }
    // Whatever came before the lie was dispatched: the connect sequence's first answers.
    EXPECT_GE(Dispatched(), 1);
    ExpectSeriesReportAndLoopIntact();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LyingSize,
    ::testing::Values(Lie{"measurement_shorter_than_its_fields", "measurement", 100, true},
                      Lie{"answer_longer_than_sent", "41", 28, true},
                      Lie{"below_the_header", "6", 3, true}, Lie{"negative", "25", -16, true},
                      Lie{"above_the_buffer", "25", 300000, false},
                      // Far beyond any packet: given up at once instead of skipping 2 GiB.
                      Lie{"far_above_any_packet", "25", 0x7fffffff, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// ---- A flood of error packets while each box runs its own event loop, as a modal box does.

TEST_F(FaultTest, FloodOfErrorsWhileBoxesAreOpenNeitherCrashesNorLosesOne) {
    ScriptedServer server;
    StartDialog(server.Address());
    ASSERT_TRUE(ConnectTool());
    int depth = 0;
    int deepest = 0;
    m_desktop.onMessageBox = [&](const QString&) {
        ++depth;
        deepest = std::max(deepest, depth);
        // Open for a moment, handling whatever arrives meanwhile.
        WaitFor([] { return false; }, 2);
        --depth;
    };
    constexpr int kErrors = 300;
    QByteArray flood;
    for (int i = 0; i < kErrors; ++i) {
        flood += BytesOf(
            ErrorPacket{sizeof(ErrorPacket), DataType::Error, CommandCode::StartMeasurement, i});
    }
    server.Send(flood);
    ASSERT_TRUE(WaitFor([&] { return m_desktop.messages.size() >= kErrors + 1; }, 30000))
        << m_desktop.messages.size() << " boxes";
    m_desktop.onMessageBox = nullptr;
    // Every error shown once, in the order sent, after "Connection succesful".
    ASSERT_EQ(m_desktop.messages.size(), kErrors + 1);
    for (int i = 0; i < kErrors; ++i) {
        ASSERT_EQ(m_desktop.messages[i + 1],
                  QStringLiteral("OnErrorAnswer, command 49, error %1\n").arg(i));
    }
    EXPECT_TRUE(m_dlg->Session().Connected());
    RecordProperty("deepest_nesting", deepest);
}
