// The tool's own recording (--record): a whole check by morvane-demo against the simulator,
// through a tap that records the same stream on the wire. The file must hold exactly what
// came over the wire, and replay into the dialog packet for packet.
#include <gtest/gtest.h>

#include <algorithm>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/desktop.h"
#include "platform/trace.h"
#include "recording/session_file.h"
#include "tests/replay/replay_harness.h"
#include "tests/replay/session_tap.h"
#include "tests/support/simulator_process.h"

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
    SimulatorProcess sim(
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

    // The simulator streams positions until the demo hangs up, so the wire may carry a few
    // packets the demo never read before it ended: the recording is the wire up to there.
    const Session wire = tap.Recorded();
    ASSERT_EQ(recorded.connections.size(), wire.connections.size());
    for (std::size_t c = 0; c < wire.connections.size(); ++c) {
        const auto& got = recorded.connections[c].packets;
        const auto& sent = wire.connections[c].packets;
        const bool last = c + 1 == wire.connections.size();
        ASSERT_LE(got.size(), sent.size()) << c;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), sent.begin())) << c;
        if (!last) {
            EXPECT_EQ(got.size(), sent.size()) << c;
            EXPECT_EQ(recorded.connections[c].closedByServer, wire.connections[c].closedByServer);
        }
    }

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
