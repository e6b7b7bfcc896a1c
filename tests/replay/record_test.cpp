// The tool's own recording (--record): a whole check by morvane-demo against the simulator,
// through a tap that records the same stream on the wire. The file must hold exactly what
// came over the wire up to the tool's last read, and replay into the dialog packet for packet.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/desktop.h"
#include "platform/trace.h"
#include "recording/session_file.h"
#include "tests/replay/replay_harness.h"
#include "tests/replay/session_tap.h"
#include "tests/replay/sim_process.h"

namespace {

using replay::Session;

std::size_t PacketCount(const Session& session) {
    std::size_t count = 0;
    for (const replay::Connection& connection : session.connections) {
        count += connection.packets.size();
    }
    return count;
}

TEST(Recording, AWholeCheckIsRecordedAsItCameOverTheWireAndReplays) {
    replay::SimProcess sim(
        QStringLiteral(MORVANE_SIM_PATH),
        {"--measure-time", "40", "--seed", "3", "--position-rate", "5", "--status-period", "0.5"});
    ASSERT_NE(sim.Port(), 0) << sim.Error().toStdString();
    replay::SessionTap tap(sim.Port());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("field.session"));

    QProcess demo;
    demo.start(QStringLiteral(MORVANE_DEMO_PATH),
               {"--address", tap.Address(), "--record", file, "--workdir", dir.path()});
    ASSERT_TRUE(demo.waitForFinished(90000));
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();

    Session recorded;
    QString error;
    ASSERT_TRUE(replay::ReadSession(file, &recorded, &error)) << error.toStdString();
    ASSERT_GE(recorded.comments.size(), 2);
    EXPECT_EQ(recorded.comments[0], QString::fromLatin1(replay::kSessionTitle));
    EXPECT_TRUE(recorded.comments[1].startsWith("recorded by morvane-demo --record on "));

    // The file holds what the tool read. The tap also saw the idle packets the simulator sent
    // while the demo was closing its connection, which the tool never read: those may be
    // missing at the end, nothing else.
    const Session wire = tap.Recorded();
    ASSERT_EQ(recorded.connections.size(), 1u);
    ASSERT_EQ(wire.connections.size(), 1u);
    const std::vector<QByteArray>& read = recorded.connections[0].packets;
    const std::vector<QByteArray>& sent = wire.connections[0].packets;
    ASSERT_LE(read.size(), sent.size());
    EXPECT_LE(sent.size() - read.size(), 2u);
    EXPECT_EQ(read, std::vector<QByteArray>(sent.begin(), sent.begin() + read.size()));
    EXPECT_FALSE(recorded.connections[0].closedByServer);

    // Played back into a fresh dialog, every packet reaches the decoder and none is refused;
    // the six measurements of the check are among them.
    platform::TraceCapture quiet;
    platform::RecordingDesktop desktop;
    replay::ReplayDialog dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    replay::DispatchLog log(dlg, desktop);
    for (const replay::Connection& connection : recorded.connections) {
        replay::FeedConnection(dlg, log, connection, {});
    }
    const QStringList lines = log.Lines();
    EXPECT_EQ(static_cast<std::size_t>(lines.filter(QRegularExpression("^packet ")).size()),
              PacketCount(recorded));
    EXPECT_TRUE(lines.filter(QStringLiteral("  rejected")).isEmpty());
    EXPECT_EQ(lines.filter(QRegularExpression("^  OnSingleMeasurementAnswer\\(")).size(), 6);
}

}  // namespace
