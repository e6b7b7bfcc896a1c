// Recorded sessions replayed into the real dialog.
//
// Golden logs: each session in sessions/ is sent by a loopback server to the dialog, which
// connects as the operator would (and again after each close); the dispatch log, followed by
// the commands the tool sent on each connection, must equal the .log file beside the
// session. A golden log is regenerated only with a stated reason (a deliberate change of the
// tool's reactions), by running this test with MORVANE_UPDATE_GOLDEN=1 and reviewing the diff.
//
// Segmentation: the dispatch log must not depend on how the stream was cut. Each session is
// fed through the stream framer whole, one byte at a time, at every two-piece split and in a
// thousand random cuttings (fixed seed).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "link/stream_framer.h"
#include "platform/trace.h"
#include "recording/session_file.h"
#include "tests/replay/replay_harness.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scripted_server.h"

namespace {

using replay::Connection;
using replay::Session;

QStringList SessionFiles() {
    const QDir dir(QStringLiteral(MORVANE_SESSIONS_DIR));
    QStringList files;
    for (const QString& name :
         dir.entryList({QStringLiteral("*.session")}, QDir::Files, QDir::Name)) {
        files << dir.filePath(name);
    }
    return files;
}

Session Load(const QString& path) {
    Session session;
    QString error;
    EXPECT_TRUE(replay::ReadSession(path, &session, &error)) << error.toStdString();
    return session;
}

// Packets the framer cuts from a connection's stream (the count the dialog must receive) and
// whether the stream breaks.
struct Framing : FramerSink {
    int packets = 0;
    bool broken = false;
    void OnPacket(const std::uint8_t*, std::int32_t) override { ++packets; }
    void OnOversizedPacket(std::int32_t) override {}
    void OnBrokenStream(std::int32_t) override { broken = true; }
};

Framing FramingOf(const Connection& connection) {
    Framing framing;
    StreamFramer framer;
    const QByteArray stream = connection.Stream();
    framer.Feed({reinterpret_cast<const std::uint8_t*>(stream.constData()),
                 static_cast<std::size_t>(stream.size())},
                framing);
    return framing;
}

// The loopback replay of one session: what the golden log holds.
QStringList ReplayOverLoopback(const Session& session) {
    platform::TraceCapture quiet;
    platform::RecordingDesktop desktop;
    ScriptedServer server;
    replay::ReplayDialog dlg(server.Address());
    EXPECT_TRUE(dlg.OnInitDialog());
    replay::DispatchLog log(dlg, desktop);
    int dispatched = 0;
    auto previous = dlg.m_logging.onPacket;
    dlg.m_logging.onPacket = [&](const std::uint8_t* data, std::int32_t size) {
        ++dispatched;
        previous(data, size);
    };
    std::size_t mark = 0;
    for (std::size_t c = 0; c < session.connections.size(); ++c) {
        const Connection& connection = session.connections[c];
        const Framing framing = FramingOf(connection);
        log.Note(QStringLiteral("connection %1: Connect clicked").arg(c + 1));
        dispatched = 0;
        dlg.OnBnClickedConnect();
        EXPECT_TRUE(dlg.Session().Connected()) << "connection " << c + 1;
        server.Send(connection.Stream());
        EXPECT_TRUE(testsupport::WaitUntil([&] {
            return dispatched == framing.packets && (!framing.broken || !dlg.Session().Connected());
        })) << "connection "
            << c + 1 << ": " << dispatched << " of " << framing.packets << " packets dispatched";
        // Everything the tool sent in reaction must be in before the server hangs up, or the
        // log would depend on which of the two the tool noticed first.
        const bool marked = dlg.Session().Connected();
        if (marked) {
            dlg.Session()
                .Command()
                .GetTrackerInfo();  // the marker: sent once per connection otherwise
            EXPECT_TRUE(testsupport::WaitUntil([&] {
                const std::vector<QByteArray> packets = server.Packets();
                return packets.size() > mark &&
                       replay::DescribeCommand(packets.back()).startsWith("command 132 ") &&
                       packets.size() - mark > 7;
            }));
        }
        if (connection.closedByServer && dlg.Session().Connected()) {
            server.CloseClient();
            EXPECT_TRUE(testsupport::WaitUntil([&] { return !dlg.Session().Connected(); }));
        }
        EXPECT_TRUE(server.WaitForDisconnect(dlg.Session().Connected() ? 0 : 5000) ||
                    dlg.Session().Connected());
        log.Flush();
        const std::vector<QByteArray> packets = server.Packets();
        for (std::size_t i = mark; i < packets.size() - (marked ? 1 : 0); ++i) {
            log.Note(QStringLiteral("sent ") + replay::DescribeCommand(packets[i]));
        }
        mark = packets.size();
    }
    log.Flush();
    return log.Lines();
}

QStringList ReplayInProcess(const Session& session,
                            const std::vector<std::vector<qsizetype>>& cutsPerConnection) {
    platform::TraceCapture quiet;
    platform::RecordingDesktop desktop;
    replay::ReplayDialog dlg;
    dlg.OnInitDialog();
    replay::DispatchLog log(dlg, desktop);
    for (std::size_t c = 0; c < session.connections.size(); ++c) {
        replay::FeedConnection(dlg, log, session.connections[c], cutsPerConnection[c]);
    }
    return log.Lines();
}

QString FirstDifference(const QStringList& expected, const QStringList& actual) {
    for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        const QString e = expected.value(i, QStringLiteral("<end>"));
        const QString a = actual.value(i, QStringLiteral("<end>"));
        if (e != a) {
            return QStringLiteral("line %1:\n  expected: %2\n  actual:   %3").arg(i + 1).arg(e, a);
        }
    }
    return {};
}

TEST(RecordedSessions, ExistAndParse) {
    const QStringList files = SessionFiles();
    ASSERT_FALSE(files.isEmpty()) << "no sessions in " << MORVANE_SESSIONS_DIR;
    for (const QString& file : files) {
        const Session session = Load(file);
        EXPECT_FALSE(session.comments.isEmpty()) << file.toStdString() << ": no provenance";
        EXPECT_FALSE(session.connections.empty()) << file.toStdString();
        // Writing it back gives the same text: the file is in the recorder's own form.
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(replay::FormatSession(session), in.readAll()) << file.toStdString();
    }
}

TEST(RecordedSessions, MatchTheirGoldenLogs) {
    const bool update = qEnvironmentVariable("MORVANE_UPDATE_GOLDEN") == QStringLiteral("1");
    for (const QString& file : SessionFiles()) {
        SCOPED_TRACE(file.toStdString());
        const QStringList actual = ReplayOverLoopback(Load(file));
        const QString goldenPath = QFileInfo(file).path() + QLatin1Char('/') +
                                   QFileInfo(file).completeBaseName() + QStringLiteral(".log");
        QFile golden(goldenPath);
        if (update) {
            ASSERT_TRUE(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
            golden.write((actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            continue;
        }
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << goldenPath.toStdString();
        QStringList expected = QString::fromUtf8(golden.readAll()).split(QLatin1Char('\n'));
        expected.removeLast();  // after the final line feed
        EXPECT_EQ(expected, actual) << FirstDifference(expected, actual).toStdString();
    }
}

// The decoder's view of a replay: every packet the framer cut (with a fingerprint of all its
// bytes), every handler call with its arguments, and the framer's other events. Far cheaper
// than a dialog, so it can be taken for every cutting.
std::vector<std::string> DecoderLog(const Session& session,
                                    const std::vector<std::vector<qsizetype>>& cutsPerConnection) {
    struct Sink : FramerSink {
        replay::LoggingReceive<TrackerApi::CTrackerReceive> decoder;
        std::vector<std::string> lines;
        void OnPacket(const std::uint8_t* packet, std::int32_t size) override {
            std::uint32_t hash = 2166136261u;
            for (std::int32_t i = 0; i < size; ++i) {
                hash = (hash ^ packet[i]) * 16777619u;
            }
            lines.push_back("packet " + std::to_string(size) + " " + std::to_string(hash));
            lines.push_back(decoder.ReceivePacket(packet, size) ? "accepted" : "rejected");
        }
        void OnOversizedPacket(std::int32_t size) override {
            lines.push_back("oversized " + std::to_string(size));
        }
        void OnBrokenStream(std::int32_t size) override {
            lines.push_back("broken " + std::to_string(size));
        }
    } sink;
    sink.decoder.onCall = [&](const std::string& line) { sink.lines.push_back(line); };
    for (std::size_t c = 0; c < session.connections.size(); ++c) {
        StreamFramer framer;
        const QByteArray stream = session.connections[c].Stream();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.constData());
        qsizetype from = 0;
        std::vector<qsizetype> ends = cutsPerConnection[c];
        ends.push_back(stream.size());
        for (qsizetype to : ends) {
            framer.Feed({bytes + from, static_cast<std::size_t>(to - from)}, sink);
            from = to;
        }
        // A broken stream holds whatever was read after the break; that is not framing.
        sink.lines.push_back(framer.Broken()
                                 ? std::string("end of connection")
                                 : "end of connection, " + std::to_string(framer.Pending()) +
                                       " bytes pending");
    }
    return sink.lines;
}

using Cuts = std::vector<std::vector<qsizetype>>;

// Every cutting the test tries, with its name: one byte at a time, every two-piece split of
// each connection, and a thousand random cuttings into pieces of 1 to 400 bytes.
std::vector<std::pair<std::string, Cuts>> Cuttings(const Session& session) {
    const std::size_t n = session.connections.size();
    std::vector<std::pair<std::string, Cuts>> all;
    Cuts bytewise(n);
    for (std::size_t c = 0; c < n; ++c) {
        for (qsizetype at = 1; at < session.connections[c].Stream().size(); ++at) {
            bytewise[c].push_back(at);
        }
    }
    all.emplace_back("one byte at a time", bytewise);
    for (std::size_t c = 0; c < n; ++c) {
        for (qsizetype at = 1; at < session.connections[c].Stream().size(); ++at) {
            Cuts split(n);
            split[c] = {at};
            all.emplace_back(
                "split of connection " + std::to_string(c + 1) + " at " + std::to_string(at),
                split);
        }
    }
    std::mt19937 random(20261222);
    std::uniform_int_distribution<qsizetype> piece(1, 400);
    for (int i = 0; i < 1000; ++i) {
        Cuts cuts(n);
        for (std::size_t c = 0; c < n; ++c) {
            const qsizetype size = session.connections[c].Stream().size();
            for (qsizetype at = piece(random); at < size; at += piece(random)) {
                cuts[c].push_back(at);
            }
        }
        all.emplace_back("random cutting " + std::to_string(i), cuts);
    }
    return all;
}

// The parameter is the session's file name (a std::string, so that test names print it).
class Segmentation : public ::testing::TestWithParam<std::string> {};

// Every cutting gives the decoder the same packets and calls. The dialog's reactions depend
// on nothing but those packets, so its whole dispatch log is the same too; that is shown
// directly, on fresh dialogs, for one byte at a time and for every 40th of the other cuttings.
TEST_P(Segmentation, NeverChangesTheDispatchLog) {
    platform::TraceCapture quiet;
    const Session session =
        Load(QStringLiteral(MORVANE_SESSIONS_DIR "/") + QString::fromStdString(GetParam()));
    const Cuts whole(session.connections.size());
    const std::vector<std::string> decoderExpected = DecoderLog(session, whole);
    const QStringList dialogExpected = ReplayInProcess(session, whole);
    ASSERT_GT(dialogExpected.size(), 10);

    const auto cuttings = Cuttings(session);
    for (std::size_t i = 0; i < cuttings.size(); ++i) {
        const auto& [name, cuts] = cuttings[i];
        ASSERT_EQ(decoderExpected, DecoderLog(session, cuts)) << name;
        if (i % 40 == 0) {
            const QStringList actual = ReplayInProcess(session, cuts);
            ASSERT_EQ(dialogExpected, actual)
                << name << ": " << FirstDifference(dialogExpected, actual).toStdString();
        }
    }
    RecordProperty("segmentations", static_cast<int>(cuttings.size()));
}

std::vector<std::string> SessionNames() {
    std::vector<std::string> names;
    for (const QString& file : SessionFiles()) {
        names.push_back(QFileInfo(file).fileName().toStdString());
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(Sessions, Segmentation, ::testing::ValuesIn(SessionNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param.substr(0, info.param.find('.'));
                         });

}  // namespace
