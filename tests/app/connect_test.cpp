// Connect against a loopback server: failure, the start-up commands, and losing the link.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/dialog_controls.h"
#include "app/quillet_dlg.h"
#include "link/packets.h"
#include "link/tracker_command.h"
#include "platform/desktop.h"
#include "tests/control/tracker_packets.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scripted_server.h"

namespace {

const QString kFailedBox =
    QStringLiteral("Connection failed. make sure server is running and IP address is correct");

// The bytes the encoder makes for the start-up commands, in the order Connect sends them.
class RecordingEncoder : public TrackerApi::CTrackerCommand {
  public:
    bool SendPacket(const void* packet, std::int32_t size) override {
        bytes.append(static_cast<const char*>(packet), size);
        return true;
    }
    QByteArray bytes;
};

QByteArray StartupCommands() {
    RecordingEncoder encoder;
    encoder.SetCoordinateSystemType(6);
    encoder.GetSystemSettings();
    encoder.GetReflectors();
    encoder.GetTrackerInfo();
    encoder.GetUnits();
    encoder.GetMeasurementMode();
    encoder.GetLongSystemParam(5002);
    return encoder.bytes;
}

struct ButtonState {
    int id;
    bool enabled;
};

class ConnectTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dlg.OnInitDialog());
        Controls(m_dlg).m_editIpAddress->setText(m_server.Address());
    }

    void ExpectButtons(const std::vector<ButtonState>& states) {
        for (const ButtonState& s : states) {
            SCOPED_TRACE(s.id);
            EXPECT_EQ(m_dlg.Control(s.id)->isEnabled(), s.enabled);
        }
    }

    // Clicks Connect and waits for the server to see the whole start-up sequence.
    void ConnectAndWait() {
        Controls(m_dlg).m_btnConnect->click();
        ASSERT_TRUE(m_server.WaitForClient(5000));
        ASSERT_TRUE(m_server.WaitForReceived(StartupCommands().size(), 5000));
    }

    bool IsNotConnected() {
        return !m_dlg.Session().Connected() && Controls(m_dlg).m_btnConnect->isEnabled();
    }

    const std::vector<ButtonState> m_connected{
        {1000, false}, {1025, true}, {1004, true},  {1024, true},
        {1063, true},  {1057, true}, {1028, false}, {1008, false},
    };
    const std::vector<ButtonState> m_notConnected{
        {1000, true},  {1025, false}, {1004, false}, {1024, false},
        {1063, false}, {1057, false}, {1028, false}, {1008, false},
    };

    platform::RecordingDesktop m_desktop;
    ScriptedServer m_server;
    CQuilletDlg m_dlg;
};

TEST_F(ConnectTest, RefusedConnectionKeepsTheDialogNotConnected) {
    Controls(m_dlg).m_editIpAddress->setText(
        QStringLiteral("127.0.0.1:%1").arg(UnusedLoopbackPort()));
    const QImage picture = Controls(m_dlg).m_picStatus->pixmap().toImage();
    Controls(m_dlg).m_btnConnect->click();

    EXPECT_EQ(Controls(m_dlg).m_txtStatus->text(), QStringLiteral("Connection failed"));
    ASSERT_EQ(m_desktop.messages.size(), 1);
    EXPECT_TRUE(m_desktop.messages[0].startsWith(kFailedBox))
        << m_desktop.messages[0].toStdString();
    ExpectButtons(m_notConnected);
    EXPECT_FALSE(m_dlg.Session().Connected());
    EXPECT_EQ(Controls(m_dlg).m_picStatus->pixmap().toImage(), picture);
}

TEST_F(ConnectTest, MalformedAddressFailsLikeARefusal) {
    Controls(m_dlg).m_editIpAddress->setText(QStringLiteral("127.0.0.1:notaport"));
    Controls(m_dlg).m_btnConnect->click();
    EXPECT_EQ(Controls(m_dlg).m_txtStatus->text(), QStringLiteral("Connection failed"));
    ASSERT_EQ(m_desktop.messages.size(), 1);
    EXPECT_TRUE(m_desktop.messages[0].startsWith(kFailedBox));
    EXPECT_TRUE(
        m_desktop.messages[0].endsWith(QStringLiteral("\nInvalid port \"notaport\": a "
                                                      "port is a number from 1 to 65535")))
        << m_desktop.messages[0].toStdString();
    ExpectButtons(m_notConnected);
    EXPECT_EQ(m_server.ClientsAccepted(), 0);
}

TEST_F(ConnectTest, SendsTheSevenStartupCommandsBeforeTheSuccessBox) {
    const QByteArray expected = StartupCommands();
    QByteArray atBox;
    QString statusAtBox;
    m_desktop.onMessageBox = [&](const QString&) {
        m_server.WaitForReceived(expected.size(), 5000);
        atBox = m_server.Received();
        statusAtBox = Controls(m_dlg).m_txtStatus->text();
    };
    Controls(m_dlg).m_btnConnect->click();

    EXPECT_EQ(m_desktop.messages, QStringList{QStringLiteral("Connection succesful")});
    EXPECT_EQ(atBox.toHex().toStdString(), expected.toHex().toStdString());
    EXPECT_EQ(m_server.Packets().size(), 7u);
    EXPECT_NE(statusAtBox, QStringLiteral("Connection succesful"));
    EXPECT_EQ(Controls(m_dlg).m_txtStatus->text(), QStringLiteral("Connection succesful"));
    EXPECT_TRUE(m_dlg.Session().Connected());
    ExpectButtons(m_connected);
    const QImage first = platform::LoadBitmap(QStringLiteral("first.bmp")).toImage();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(Controls(m_dlg).m_picStatus->pixmap().toImage(), first);
}

TEST_F(ConnectTest, PeerCloseReturnsToNotConnectedAndTheNextConnectStartsAfresh) {
    ConnectAndWait();
    ASSERT_TRUE(m_dlg.Session().Connected());
    MeasurementSeries stored;
    stored.Append({1000.1, 0.01, 1.0, 0.001, 100.0, 0.001});
    m_dlg.Session().ResumeSeries(stored, false);
    // The reflector list of this connection, as the tracker sends it.
    m_server.Send(trackerpackets::ReflectorEntry(2, 7, u"CCR 1.5in") +
                  trackerpackets::ReflectorEntry(2, 9, u"TBR 0.5in"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return m_dlg.Session().ReflectorCount() == 2; }));
    ASSERT_EQ(Controls(m_dlg).m_comboReflector->count(), 2);
    m_desktop.messages.clear();

    m_server.CloseClient();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return IsNotConnected(); }, 5000));

    EXPECT_EQ(Controls(m_dlg).m_txtStatus->text(), QStringLiteral("Connection lost"));
    ASSERT_EQ(m_desktop.messages.size(), 1);
    EXPECT_TRUE(m_desktop.messages[0].startsWith(QStringLiteral("Connection lost")));
    ExpectButtons(m_notConnected);
    EXPECT_EQ(m_dlg.Session().Check().Series().Count(), 1u);
    EXPECT_EQ(Controls(m_dlg).m_comboReflector->count(), 0);
    EXPECT_EQ(m_dlg.Session().ReflectorCount(), 0);
    EXPECT_EQ(m_dlg.Session().ReflectorAnswerCounter(), -1);
    EXPECT_TRUE(Controls(m_dlg).m_comboReflector->isEnabled());
    EXPECT_TRUE(Controls(m_dlg).m_comboMode->isEnabled());
    EXPECT_EQ(Controls(m_dlg).m_btnApply->text(), QStringLiteral("Apply"));

    const QByteArray startup = StartupCommands();
    const int firstConnection = static_cast<int>(m_server.Received().size());
    Controls(m_dlg).m_btnConnect->click();
    ASSERT_TRUE(m_server.WaitForReceived(firstConnection + startup.size(), 5000));
    EXPECT_EQ(m_server.ClientsAccepted(), 2);
    EXPECT_EQ(m_server.Received().mid(firstConnection).toHex().toStdString(),
              startup.toHex().toStdString());
    EXPECT_EQ(Controls(m_dlg).m_txtStatus->text(), QStringLiteral("Connection succesful"));
    EXPECT_EQ(m_desktop.messages.last(), QStringLiteral("Connection succesful"));
    ExpectButtons(m_connected);
}

TEST_F(ConnectTest, SeriesEndedBeforeTheLossCanStillBeReportedAfterReconnecting) {
    ConnectAndWait();
    // The state Store leaves at the end of a series.
    MeasurementSeries stored;
    for (int i = 0; i < 4; ++i) {
        stored.Append({1000.0 + i, 0.01, 1.0, 0.001, 100.0, 0.001});
    }
    m_dlg.Session().ResumeSeries(stored, false);
    ASSERT_TRUE(Controls(m_dlg).m_btnProtocol->isEnabled());
    ASSERT_FALSE(Controls(m_dlg).m_btnMeasure->isEnabled());

    m_server.CloseClient();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return IsNotConnected(); }, 5000));
    EXPECT_FALSE(Controls(m_dlg).m_btnProtocol->isEnabled());
    Controls(m_dlg).m_btnConnect->click();
    ASSERT_TRUE(m_dlg.Session().Connected());

    EXPECT_TRUE(Controls(m_dlg).m_btnProtocol->isEnabled());
    EXPECT_FALSE(Controls(m_dlg).m_btnMeasure->isEnabled());
    EXPECT_EQ(m_dlg.Session().Check().Series().Count(), 4u);
}

TEST_F(ConnectTest, LinkLostWhileTheSuccessBoxIsOpenIsNotCalledSuccessful) {
    bool closed = false;
    m_desktop.onMessageBox = [&](const QString& text) {
        if (text != QStringLiteral("Connection succesful") || closed) {
            return;
        }
        closed = true;
        m_server.WaitForClient(5000);
        m_server.CloseClient();
        testsupport::WaitUntil([&] { return IsNotConnected(); }, 5000);
    };
    Controls(m_dlg).m_btnConnect->click();

    ASSERT_TRUE(closed);
    EXPECT_EQ(Controls(m_dlg).m_txtStatus->text(), QStringLiteral("Connection lost"));
    ExpectButtons(m_notConnected);
    ASSERT_EQ(m_desktop.messages.size(), 2);
    EXPECT_TRUE(m_desktop.messages[1].startsWith(QStringLiteral("Connection lost")));
}

TEST_F(ConnectTest, AnswersKeepBeingHandledWhileAFailureBoxIsOpen) {
    ConnectAndWait();
    Controls(m_dlg).m_txtPosition->clear();
    m_desktop.messages.clear();
    QString positionWhileOpen;
    m_desktop.onMessageBox = [&](const QString& text) {
        if (!text.startsWith(QStringLiteral("OnErrorAnswer"))) {
            return;
        }
        // The operator has not closed the box yet; the tracker goes on sending.
        testsupport::WaitUntil([&] { return !Controls(m_dlg).m_txtPosition->text().isEmpty(); },
                               3000);
        positionWhileOpen = Controls(m_dlg).m_txtPosition->text();
    };
    const TrackerApi::ErrorPacket error{sizeof(TrackerApi::ErrorPacket),
                                        TrackerApi::DataType::Error,
                                        TrackerApi::CommandCode::StartMeasurement, 7};
    TrackerApi::ReflectorPosPacket position{};
    position.header = {sizeof position, TrackerApi::DataType::ReflectorPos};
    position.hz = 1.5;
    position.v = 100.0;
    position.distance = 2000.0;
    m_server.Send(QByteArray(reinterpret_cast<const char*>(&error), sizeof error));
    m_server.Send(QByteArray(reinterpret_cast<const char*>(&position), sizeof position));

    ASSERT_TRUE(testsupport::WaitUntil([&] { return !m_desktop.messages.isEmpty(); }, 5000));
    EXPECT_EQ(m_desktop.messages.last(), QStringLiteral("OnErrorAnswer, command 49, error 7\n"));
    EXPECT_EQ(positionWhileOpen, QStringLiteral("HZ=1.5000g, V=100.0000g, Distance=2000.0000mm"));
}

TEST_F(ConnectTest, EnterInTheAddressFieldConnects) {
    m_dlg.setResult(-7);
    m_dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dlg));
    Controls(m_dlg).m_editIpAddress->setFocus();
    QTest::keyClick(Controls(m_dlg).m_editIpAddress, Qt::Key_Return);
    EXPECT_TRUE(m_dlg.Session().Connected()) << m_desktop.messages.join(" | ").toStdString();
    ASSERT_TRUE(m_server.WaitForClient(5000));
    EXPECT_TRUE(m_dlg.isVisible());
    EXPECT_EQ(m_dlg.result(), -7);
    ExpectButtons(m_connected);
    // Connected, a second Enter there does nothing (Connect is off).
    QTest::keyClick(Controls(m_dlg).m_editIpAddress, Qt::Key_Return);
    EXPECT_TRUE(m_dlg.isVisible());
    EXPECT_EQ(m_server.ClientsAccepted(), 1);
}

}  // namespace
