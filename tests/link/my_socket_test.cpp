// CMySocket over real loopback connections to a scripted server, with a stand-in main window
// that records what the receiver gets and when the connection is reported lost.
#include "link/my_socket.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <csignal>
#include <functional>
#include <thread>

#include "link/my_tracker_command.h"
#include "link/tracker_receive.h"
#include "platform/desktop.h"
#include "platform/main_window.h"
#include "platform/net.h"
#include "platform/trace.h"
#include "tests/link/framing_cases.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scripted_server.h"
#include "tests/support/wine.h"

namespace {

using framing::Bytes;
using testsupport::WaitUntil;

// Upper bound for each wait that names it and for most connects, not a fixed delay: the tests wait
// on conditions, so the full five seconds go by only when something fails to happen.
constexpr int kWaitMs = 5000;
// Expected once for each refused packet, each oversized one and each broken size field. Tests
// compare whole pairs with the entries of desktop.beeps, so both numbers must match.
constexpr std::pair<int, int> kRejectTone{3000, 50};
// Expected when a send fails because the peer has gone; an orderly close seen by reading must not
// sound it.
constexpr std::pair<int, int> kSocketErrorTone{1000, 200};

// Copies the bytes, so the result does not depend on the vector living on. The length is passed
// along because packets hold zero bytes: the size field of a 12-byte packet alone has three of
// them.
QByteArray ToQByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// Receiver that keeps a copy of each packet and lets a test hook into the handling. The copy is
// stored before onPacket runs, so a hook finds its own packet already counted: packets.size() == 1
// means the first packet's handler. Handlers may nest, and the order in packets is the order in
// which handling began.
class RecordingReceive : public TrackerApi::CTrackerReceive {
  public:
    bool ReceiveData(const std::uint8_t* data, std::int32_t size) override {
        packets.emplace_back(data, data + size);
        if (onPacket) {
            onPacket(data, size);
        }
        // Without a reject function each packet is accepted. A refused packet is still in packets,
        // since it was recorded above.
        return !(reject && reject(size));
    }

    std::vector<Bytes> packets;
    std::function<void(const std::uint8_t*, std::int32_t)> onPacket;
    std::function<bool(std::int32_t)> reject;
};

// Main window made of a real socket and a recording receiver. It registers itself on construction,
// which is how code that asks the platform for the main window finds this one, and withdraws in
// the destructor body, before its members are destroyed. Two of these alive at once would
// overwrite each other's registration.
class FakeMainWindow : public platform::IMainWindow {
  public:
    FakeMainWindow() { platform::SetMainWnd(this); }
    ~FakeMainWindow() { platform::SetMainWnd(nullptr); }

    CMySocket& MainSocket() override { return socket; }
    TrackerApi::CTrackerReceive& MainReceiver() override { return receive; }
    void OnConnectionLost(const QString& reason) override {
        // Taking the packet count at this moment lets a test check two things with one comparison:
        // {2} means exactly one loss, reported after two packets had been handed over.
        lostAt.push_back(receive.packets.size());
        lostReasons << reason;
    }
    void OnLinkNotice(const QString& text) override { notices << text; }

    CMySocket socket;
    RecordingReceive receive;
    // How many packets had been received when each loss was reported.
    std::vector<std::size_t> lostAt;
    QStringList lostReasons;
    QStringList notices;
};

// Adds up the counts in the "Bytes read" trace lines, which shows how far the socket has read even
// when the bytes make no complete packet. Other lines fail the scan, and counts of zero or below
// are left out. Lines for 36 and 16 bytes give 52.
int BytesReadTotal(const platform::TraceCapture& trace) {
    int total = 0;
    for (const std::string& line : trace.Lines()) {
        int count = 0;
        if (std::sscanf(line.c_str(), "Bytes read %d\n", &count) == 1 && count > 0) {
            total += count;
        }
    }
    return total;
}

// Matches whole lines, so the wanted text must include its newline. The two iterators come from
// separate Lines() calls and must belong to the same container.
int CountLines(const platform::TraceCapture& trace, const std::string& wanted) {
    return static_cast<int>(std::count(trace.Lines().begin(), trace.Lines().end(), wanted));
}

// Shared fixture. The window is declared last, so it is built after the desktop, the trace and the
// server and destroyed before them; its socket never outlives what records its beeps and trace
// lines.
class SocketTest : public testing::Test {
  protected:
    // Connects and then waits until the server has the client too, because a connect can succeed
    // on this side before the other side has accepted it. A failed ASSERT leaves this helper only;
    // the calling test body carries on.
    void Connect() {
        QString reason;
        ASSERT_TRUE(window.socket.Connect(server.Address(), kWaitMs, &reason))
            << reason.toStdString();
        ASSERT_TRUE(server.WaitForClient(kWaitMs));
    }

    platform::RecordingDesktop desktop;
    platform::TraceCapture trace;
    ScriptedServer server;
    FakeMainWindow window;
};

// ---- The framing cases, through the socket.

struct Trickle {
    std::string name;
    int chunk;  // 0: the whole stream in one send
    int delayMs;
};

void PrintTo(const Trickle& trickle, std::ostream* out) {
    *out << trickle.name;
}

// Runs each framing row twice, once sent whole and once in pieces, with the same expectations: how
// the stream is cut must not show in the result.
class SocketFraming : public SocketTest,
                      public testing::WithParamInterface<std::tuple<framing::Case, Trickle>> {};

TEST_P(SocketFraming, ReceiverGetsEveryCompletePacketInOrder) {
    const auto& [row, trickle] = GetParam();
    std::vector<Bytes> expectedPackets;
    std::vector<std::pair<int, int>> expectedBeeps;
    bool broken = false;
    int oversized = 0;
    for (const framing::Event& event : row.expected) {
        if (event.kind == framing::Kind::Packet) {
            expectedPackets.push_back(event.bytes);
        } else {
            // Oversized and broken sizes both sound the reject tone, once per event, so
            // TooLargeIsSkippedExactly expects one beep and PacketThenGarbage one as well.
            expectedBeeps.push_back(kRejectTone);
            // Overwritten by each event that is not a packet. This works because a Broken event is
            // the last one in its row: nothing is framed after it.
            broken = event.kind == framing::Kind::Broken;
            oversized += event.kind == framing::Kind::Oversized;
        }
    }

    Connect();
    // Small streams go out in pieces of 5 bytes, large ones in eight pieces.
    const int chunk = trickle.chunk == 0
                          ? 0
                          : std::max<int>(trickle.chunk, static_cast<int>(row.stream.size() / 8));
    // The piece size grows with the stream to keep trickling within kWaitMs. A 12-byte stream goes
    // out in pieces of 5, while 262157 bytes (262145 + 12) go out in pieces of 32769; at 5 bytes
    // each that would be over 52000 pieces, 2 ms apart.
    server.Send(ToQByteArray(row.stream), chunk, trickle.delayMs);
    // A broken stream cannot be awaited by its byte count, since what follows the bad size need
    // not be read. The reported loss is the sign that it is over.
    if (broken) {
        ASSERT_TRUE(WaitUntil([&] { return !window.lostAt.empty(); }, kWaitMs));
    } else {
        // Every byte read means every complete packet has been handed on.
        const int total = static_cast<int>(row.stream.size());
        // The total includes an incomplete packet at the end: PartialPacketAfterOne waits for 12 +
        // 17 = 29 bytes although only 12 of them reach the receiver.
        ASSERT_TRUE(WaitUntil([&] { return BytesReadTotal(trace) == total; }, kWaitMs));
    }

    EXPECT_EQ(window.receive.packets, expectedPackets);
    EXPECT_EQ(desktop.beeps, expectedBeeps);
    // This trace line belongs to skipped packets alone; a row that ends in a broken size expects
    // none for it.
    EXPECT_EQ(CountLines(trace, "Read failure\n"), oversized);
    // A skipped packet is also said in words: a lying size can keep the link quiet for long.
    EXPECT_EQ(window.notices.size(), oversized);
    for (const QString& notice : window.notices) {
        EXPECT_TRUE(notice.startsWith(QStringLiteral("Skipping a packet of ")))
            << notice.toStdString();
    }
    EXPECT_EQ(window.socket.IsConnected(), !broken);
    if (broken) {
        // One loss, and only after the packets in front of the bad size were handed over. For
        // PacketThenGarbage that is {1}.
        EXPECT_EQ(window.lostAt, std::vector<std::size_t>{expectedPackets.size()});
        // Reporting the loss is not enough: the socket must also close its end, which the server
        // sees as a disconnect.
        EXPECT_TRUE(server.WaitForDisconnect(kWaitMs));
    } else {
        EXPECT_TRUE(window.lostAt.empty());
    }
}

// Case name and sending mode together make a unique test name, such as SizeZero_Trickled.
INSTANTIATE_TEST_SUITE_P(Streams, SocketFraming,
                         testing::Combine(testing::ValuesIn(framing::Cases()),
                                          testing::Values(Trickle{"Whole", 0, 0},
                                                          Trickle{"Trickled", 5, 2})),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + "_" +
                                    std::get<1>(info.param).name;
                         });

TEST_F(SocketTest, RejectedPacketSoundsAndTheNextOneStillArrives) {
    const Bytes a = framing::Packet(12, 1), b = framing::Packet(40, 2), c = framing::Packet(16, 3);
    // Refuses b alone, the middle packet of 40 bytes, so that c shows whether the stream stays in
    // step after a refusal.
    window.receive.reject = [](std::int32_t size) { return size == 40; };
    Connect();
    server.Send(ToQByteArray(framing::Concat({a, b, c})));
    ASSERT_TRUE(WaitUntil([&] { return window.receive.packets.size() == 3; }, kWaitMs));
    EXPECT_EQ(window.receive.packets, (std::vector<Bytes>{a, b, c}));
    EXPECT_EQ(desktop.beeps, (std::vector<std::pair<int, int>>{kRejectTone}));
    EXPECT_TRUE(window.socket.IsConnected());
}

TEST_F(SocketTest, HandlerWithNestedLoopKeepsItsPacketAndTheOrder) {
    // As a modal box would: the first packet's handler spins the event loop until two later
    // packets have been handled inside it.
    const Bytes a = framing::Packet(12, 1), b = framing::Packet(300, 2), c = framing::Packet(16, 3);
    bool intact = false;
    window.receive.onPacket = [&](const std::uint8_t* data, std::int32_t size) {
        // Only the first packet's handler nests. For the packets handled inside its loop the count
        // is already 2 or 3, and they return at once.
        if (window.receive.packets.size() != 1) {
            return;
        }
        const Bytes before(data, data + size);
        // Pumps events from inside the handler, so the socket reads and delivers b and c while a's
        // handler is still on the stack and its data pointer still in use.
        WaitUntil([&] { return window.receive.packets.size() == 3; }, kWaitMs);
        // Reads through the original pointer again after the nested reads. It would differ if they
        // had moved or overwritten the bytes of the packet being handled.
        intact = Bytes(data, data + size) == before;
    };
    Connect();
    server.Send(ToQByteArray(a));
    // 316 bytes in pieces of 7, so b is put together from many reads during the nested loop rather
    // than found complete in one.
    server.Send(ToQByteArray(framing::Concat({b, c})), 7, 3);
    ASSERT_TRUE(WaitUntil([&] { return window.receive.packets.size() == 3; }, kWaitMs));
    EXPECT_EQ(window.receive.packets, (std::vector<Bytes>{a, b, c}));
    EXPECT_TRUE(intact);
}

TEST_F(SocketTest, AStreamIsReadInGatheredPiecesAndAnIdleLinkStillHearsTheNextPacket) {
    // Twenty positions a millisecond apart, as a tracker streams them: read by the tick a few
    // at a time, not one read per packet.
    std::vector<Bytes> stream;
    QByteArray bytes;
    for (int i = 0; i < 20; ++i) {
        // A different seed per packet makes a swapped or repeated packet visible, although all
        // have the same size.
        stream.push_back(framing::Packet(36, static_cast<std::uint8_t>(i)));
        bytes += ToQByteArray(stream.back());
    }
    Connect();
    // The piece size equals the packet size, so each piece is one whole packet and a read per
    // arrival would show up as about 20 reads.
    server.Send(bytes, 36, 1);
    ASSERT_TRUE(WaitUntil([&] { return window.receive.packets.size() == 20; }, kWaitMs));
    EXPECT_EQ(window.receive.packets, stream);
    const auto reads =
        std::count_if(trace.Lines().begin(), trace.Lines().end(),
                      [](const std::string& line) { return line.rfind("Bytes read ", 0) == 0; });
    // At most 10 reads for 20 packets means at least two packets per read on average. The bound
    // leaves room for scheduling instead of asking for an exact number.
    EXPECT_LE(reads, 10) << "reads for 20 packets";
    EXPECT_EQ(BytesReadTotal(trace), 20 * 36);
    // The stream has stopped; a packet much later still arrives.
    const Bytes late = framing::Packet(16, 99);
    // The delay lets the link fall idle first, so this checks that reading resumes after a pause
    // and not only while data keeps coming.
    server.Send(ToQByteArray(late), 0, 200);
    ASSERT_TRUE(WaitUntil([&] { return window.receive.packets.size() == 21; }, kWaitMs));
    EXPECT_EQ(window.receive.packets.back(), late);
}

TEST_F(SocketTest, PacketsReadWithANestingHandlersPacketAreHandledInsideItsLoop) {
    // Nothing arrives after the first read: the packets behind the first one in the staging
    // area must be handled while its handler's loop runs, not after it.
    const Bytes a = framing::Packet(12, 1), b = framing::Packet(40, 2), c = framing::Packet(16, 3);
    std::size_t handledInside = 0;
    window.receive.onPacket = [&](const std::uint8_t*, std::int32_t) {
        if (window.receive.packets.size() == 1) {
            WaitUntil([&] { return window.receive.packets.size() == 3; }, kWaitMs);
            // Taken right after the inner wait. If b and c were held back until this handler
            // returned, the wait would time out and the value would be 1, even though all three
            // packets arrive in the end.
            handledInside = window.receive.packets.size();
        }
    };
    Connect();
    server.Send(ToQByteArray(framing::Concat({a, b, c})));
    ASSERT_TRUE(WaitUntil([&] { return window.receive.packets.size() == 3; }, kWaitMs));
    EXPECT_EQ(handledInside, 3u);
    EXPECT_EQ(window.receive.packets, (std::vector<Bytes>{a, b, c}));
}

// ---- The peer closes.

struct PeerClose {
    std::string name;
    // Empty means that the server closes without sending anything.
    Bytes beforeClose;
    std::vector<Bytes> expected;
    // Whether the close cuts a packet short, which the reason given for the loss has to say.
    bool midPacket;
};

void PrintTo(const PeerClose& row, std::ostream* out) {
    *out << row.name;
}

class SocketPeerClose : public SocketTest, public testing::WithParamInterface<PeerClose> {};

TEST_P(SocketPeerClose, CompletePacketsArriveThenTheLossIsReported) {
    const PeerClose& row = GetParam();
    Connect();
    if (!row.beforeClose.empty()) {
        server.Send(ToQByteArray(row.beforeClose));
    }
    server.CloseClient();
    ASSERT_TRUE(WaitUntil([&] { return !window.lostAt.empty(); }, kWaitMs));

    EXPECT_EQ(window.receive.packets, row.expected);
    // The single entry equals the full packet count, so complete packets are delivered before the
    // loss is reported, not after it or dropped.
    EXPECT_EQ(window.lostAt, std::vector<std::size_t>{row.expected.size()});
    // Compared with midPacket in both directions: a close on a packet boundary must not claim that
    // a packet was cut.
    EXPECT_EQ(window.lostReasons.front().contains(QLatin1String("middle of a packet")),
              row.midPacket);
    EXPECT_FALSE(window.socket.IsConnected());
    EXPECT_TRUE(desktop.beeps.empty());  // an orderly close is no socket error
    // The length is given explicitly because the literal contains zero bytes. Sending on the
    // closed socket fails, and the next check shows that it does not report the loss a second
    // time.
    EXPECT_EQ(window.socket.Send("\x0c\0\0\0", 4), -1);
    EXPECT_EQ(window.lostAt.size(), 1u);
}

// The cuts fall at 21 of b's 40 bytes and at 2 of the 4 bytes of its size field. The second counts
// as the middle of a packet too, although its size is not yet known.
std::vector<PeerClose> PeerCloseCases() {
    const Bytes a = framing::Packet(12, 1), b = framing::Packet(40, 2), c = framing::Packet(8, 3);
    return {
        {"AtOnce", {}, {}, false},
        {"MidPacket", framing::Concat({a, Bytes(b.begin(), b.begin() + 21)}), {a}, true},
        {"MidSizeField", framing::Concat({a, Bytes(b.begin(), b.begin() + 2)}), {a}, true},
        {"AfterSomePackets", framing::Concat({a, b, c}), {a, b, c}, false},
    };
}

INSTANTIATE_TEST_SUITE_P(Socket, SocketPeerClose, testing::ValuesIn(PeerCloseCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(SocketTest, SendAfterPeerClosedFailsWithoutSignal) {
#ifdef SIGPIPE
    // With the default action a SIGPIPE would end the test program here.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
#endif
    Connect();
    server.CloseClient();
    // No events are pumped from here on, so the socket learns of the close only by sending.
    // The first send after the peer's close may still be accepted by the kernel.
    for (int wait = 0; wait < kWaitMs && server.HasClient(); ++wait) {
        // A plain sleep, not WaitUntil: pumping events here would let the socket notice the close
        // by reading, and the send path would go untested.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(server.HasClient());
    const Bytes packet = framing::Packet(12, 1);
    int result = 0;
    // Stops at the first failure, or after 200 attempts 5 ms apart, about a second. The pauses
    // give the peer's answer to an early send time to come back, after which a later send fails.
    for (int attempt = 0; attempt < 200 && result >= 0; ++attempt) {
        result = window.socket.Send(packet.data(), static_cast<int>(packet.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
#ifdef SIGPIPE
    // Put back before the checks, so the changed signal action does not reach the tests that
    // follow.
    std::signal(SIGPIPE, previous);
#endif

    EXPECT_EQ(result, -1);
    EXPECT_FALSE(window.socket.IsConnected());
    // No event loop has run since the close, so this one loss and the one tone below were raised
    // from within Send itself.
    EXPECT_EQ(window.lostAt.size(), 1u);
    EXPECT_EQ(desktop.beeps, (std::vector<std::pair<int, int>>{kSocketErrorTone}));
}

TEST_F(SocketTest, SendWritesALargeBufferWhole) {
    // 4 MiB, four times the largest size the framing cases let a receiver skip, and more than a
    // single send can be expected to take. Send must go on until all of it is out and return the
    // full length.
    QByteArray payload(4 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < payload.size(); ++i) {
        // i * 13 alone repeats every 256 bytes, as 256 * 13 is a multiple of 256. Adding i / 256
        // shifts each block by one against the block before (byte 0 is 0, byte 256 is 1), so a
        // lost or doubled block shows up.
        payload[i] = static_cast<char>(i * 13 + i / 256);
    }
    Connect();
    EXPECT_EQ(window.socket.Send(payload.constData(), static_cast<int>(payload.size())),
              payload.size());
    ASSERT_TRUE(server.WaitForReceived(static_cast<int>(payload.size()), kWaitMs));
    EXPECT_EQ(server.Received(), payload);
}

TEST_F(SocketTest, ReconnectUsesAFreshConnectionAndStream) {
    const Bytes a = framing::Packet(12, 1), b = framing::Packet(40, 2), c = framing::Packet(20, 3);
    Connect();
    // Leaves 9 bytes of b behind when the connection ends. If they survived into the next stream,
    // its 20 bytes would make 29 of the 40 that b's size field announces, and c would never be
    // delivered.
    server.Send(ToQByteArray(framing::Concat({a, Bytes(b.begin(), b.begin() + 9)})));
    server.CloseClient();
    ASSERT_TRUE(WaitUntil([&] { return !window.lostAt.empty(); }, kWaitMs));

    // The same socket object connects again without a Close() in between: a reported loss must
    // leave it ready for this.
    Connect();
    server.Send(ToQByteArray(c));
    ASSERT_TRUE(WaitUntil([&] { return window.receive.packets.size() == 2; }, kWaitMs));
    EXPECT_EQ(window.receive.packets, (std::vector<Bytes>{a, c}));
    EXPECT_EQ(server.ClientsAccepted(), 2);
    EXPECT_TRUE(window.socket.IsConnected());
}

// Closing from this side is deliberate, so the main window must hear nothing, while the server
// still sees the connection end.
TEST_F(SocketTest, CloseIsNotReportedAsLoss) {
    Connect();
    window.socket.Close();
    EXPECT_TRUE(server.WaitForDisconnect(kWaitMs));
    EXPECT_FALSE(window.socket.IsConnected());
    EXPECT_TRUE(window.lostAt.empty());
}

// ---- Connecting.

struct FailedConnect {
    std::string name;
    // A function, so that the address is made when the test runs and not when the parameters are
    // listed; a port found unused that early could be taken by then.
    std::function<QString()> address;
    // Looked for without regard to case, since the rest of the wording may come from the system.
    QString reasonPart;
};

void PrintTo(const FailedConnect& row, std::ostream* out) {
    *out << row.name;
}

class ConnectFailure : public SocketTest, public testing::WithParamInterface<FailedConnect> {};

TEST_P(ConnectFailure, LeavesTheSocketUnconnectedWithAReason) {
    const FailedConnect& row = GetParam();
    QString reason;
    EXPECT_FALSE(window.socket.Connect(row.address(), kWaitMs, &reason));
    EXPECT_TRUE(reason.contains(row.reasonPart, Qt::CaseInsensitive)) << reason.toStdString();
    EXPECT_FALSE(window.socket.IsConnected());
    EXPECT_EQ(window.socket.Send("\x0c\0\0\0", 4), -1);
    // A failed connect is told through the return value and the reason alone. There was no
    // connection to lose, so neither a loss nor a tone may follow.
    EXPECT_TRUE(window.lostAt.empty());
    EXPECT_TRUE(desktop.beeps.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Socket, ConnectFailure,
    testing::Values(
        FailedConnect{"Refused",
                      [] { return QStringLiteral("127.0.0.1:%1").arg(UnusedLoopbackPort()); },
                      "refused"},
        // Reserved names fail at once, without asking a name server.
        FailedConnect{"UnknownHost", [] { return QStringLiteral("no-such-tracker.invalid"); },
                      "no-such-tracker.invalid"},
        FailedConnect{"BadPort", [] { return QStringLiteral("127.0.0.1:port"); }, "port"}),
    [](const auto& info) { return info.param.name; });

// The hosts file that decides where "localhost" goes; empty where the system itself answers.
QString HostsFileOfTheResolver() {
#ifdef _WIN32
    // Wine shows the Linux root as drive Z:. On real Windows the empty path makes the caller skip
    // the check of the file.
    return testsupport::UnderWine() ? QStringLiteral("Z:/etc/hosts") : QString();
#else
    return QStringLiteral("/etc/hosts");
#endif
}

TEST_F(SocketTest, ConnectsByHostName) {
    // Only where the hosts file names localhost: otherwise the lookup would leave the machine.
    // Windows answers for localhost itself; under wine the Linux side's resolver does the
    // lookup, with its hosts file.
    const QString hostsPath = HostsFileOfTheResolver();
    if (!hostsPath.isEmpty()) {
        QFile hosts(hostsPath);
        if (!hosts.open(QIODevice::ReadOnly)) {
            GTEST_SKIP() << "no " << hostsPath.toStdString() << " (a minimal root)";
        }
        const QRegularExpression localhost(R"(^\s*127\.0\.0\.1\s+(.*\s)?localhost(\s|$))",
                                           QRegularExpression::MultilineOption);
        if (!localhost.match(QString::fromLatin1(hosts.readAll())).hasMatch()) {
            GTEST_SKIP() << hostsPath.toStdString() << " does not map localhost to 127.0.0.1";
        }
    }
    QString reason;
    ASSERT_TRUE(
        window.socket.Connect(QStringLiteral("localhost:%1").arg(server.Port()), kWaitMs, &reason))
        << reason.toStdString();
    EXPECT_TRUE(server.WaitForClient(kWaitMs));
    const Bytes a = framing::Packet(12, 1);
    server.Send(ToQByteArray(a));
    EXPECT_TRUE(WaitUntil([&] { return window.receive.packets == std::vector<Bytes>{a}; }));
}

TEST_F(SocketTest, ConnectsToIpv6Loopback) {
    ASSERT_TRUE(net::Startup());
    const net::Socket listener = net::OpenTcp(AF_INET6);
    // The zeroed port asks the system for a free one; getsockname below reads back which it chose.
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    if (listener == net::kNoSocket ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        net::Close(listener);
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    }
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    QString reason;
    // Can succeed before anything calls Accept, because the system completes the handshake for a
    // listening socket and queues the connection.
    const bool connected = window.socket.Connect(
        QStringLiteral("[::1]:%1").arg(ntohs(address.sin6_port)), kWaitMs, &reason);
    sockaddr_storage peer{};
    net::Socket accepted = net::kNoSocket;
    // Accept is tried again until it yields a socket, and the assignment inside the condition
    // keeps the one that ended the wait.
    WaitUntil([&] { return (accepted = net::Accept(listener, &peer)) != net::kNoSocket; }, kWaitMs);
    // EXPECT rather than ASSERT from here on, so that a failure still reaches the calls that close
    // the raw sockets.
    EXPECT_TRUE(connected) << reason.toStdString();
    EXPECT_NE(accepted, net::kNoSocket);
    EXPECT_TRUE(window.socket.IsConnected());
    if (accepted != net::kNoSocket) {
        const Bytes a = framing::Packet(12, 1);
        EXPECT_EQ(net::Send(accepted, a.data(), a.size()), 12);
        EXPECT_TRUE(WaitUntil([&] { return window.receive.packets == std::vector<Bytes>{a}; }));
        net::Close(accepted);
    }
    window.socket.Close();
    net::Close(listener);
}

TEST_F(SocketTest, ConnectWaitIsBoundedAndKeepsTheEventLoopRunning) {
    // A listener whose backlog is full: the kernel ignores further connection requests, so
    // the connect neither succeeds nor fails by itself.
    ASSERT_TRUE(net::Startup());
    const net::Socket listener = net::OpenTcp(AF_INET);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const net::Socket filler = net::OpenTcp(AF_INET);
    const int started =
        net::StartConnect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ASSERT_TRUE(started == 0 || net::ConnectPending(started)) << net::ErrorText(started);
    // The filler has to be fully connected before the real attempt starts, or it would not be
    // holding the queue's place. It is never accepted, so it stays there.
    ASSERT_TRUE(WaitUntil([&] { return net::ConnectFinished(filler); }, kWaitMs));
    ASSERT_EQ(net::ConnectError(filler), 0);

    bool timerRan = false;
    // Due long before the 300 ms limit, it can fire during Connect only if the wait keeps
    // processing events.
    QTimer::singleShot(20, [&] { timerRan = true; });
    QElapsedTimer clock;
    clock.start();
    QString reason;
    const bool connected = window.socket.Connect(
        QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port)), 300, &reason);
    // Read before the cleanup and the checks, so that it measures the connect alone.
    const qint64 waited = clock.elapsed();
    net::Close(filler);
    net::Close(listener);

    EXPECT_FALSE(connected);
    EXPECT_TRUE(reason.contains(QLatin1String("No answer"))) << reason.toStdString();
    EXPECT_GE(waited, 250);  // it waited for the bound, not for some other failure
    EXPECT_TRUE(timerRan);
    EXPECT_FALSE(window.socket.IsConnected());
}

// ---- The encoder's way out.

TEST_F(SocketTest, SendPacketGoesThroughTheMainWindowsSocket) {
    const Bytes packet = framing::Packet(20, 9);
    CMyTrackerCommand command;
    const auto size = static_cast<std::int32_t>(packet.size());

    // Without a connection the command reports failure instead of keeping the packet: the server
    // later receives exactly one copy.
    EXPECT_FALSE(command.SendPacket(packet.data(), size));  // not connected yet
    Connect();
    EXPECT_TRUE(command.SendPacket(packet.data(), size));
    ASSERT_TRUE(server.WaitForReceived(size, kWaitMs));
    EXPECT_EQ(server.Received(), ToQByteArray(packet));

    // The socket is still connected here, so the refusal comes from the missing main window: the
    // command looks it up when sending and does not hold on to the earlier one.
    platform::SetMainWnd(nullptr);
    EXPECT_FALSE(command.SendPacket(packet.data(), size));
    platform::SetMainWnd(&window);
}

}  // namespace
