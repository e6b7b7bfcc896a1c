// The morvane-sim program itself, over loopback: the port line, answers, stand control on
// standard input, the trace, faults that close the connection, one client at a time, and a
// clean stop on SIGINT and SIGTERM.
#include <gtest/gtest.h>

#include <QProcess>
#include <chrono>
#include <cstring>
#include <regex>
#include <thread>

#include "platform/net.h"
#include "sim_harness.h"

#ifndef _WIN32
#include <signal.h>
#endif

namespace simtest {
namespace {

// The limit for a single wait, not for a whole test. Waits end as soon as the awaited event comes,
// so a generous value costs time mainly when something is stuck.
constexpr int kTimeoutMs = 5000;

// Taken from the steady clock, so that setting the system's time during a run can neither stretch
// nor cut short a deadline.
std::int64_t Millis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Reads what the socket has within the time left; false on timeout or end of stream.
bool ReadSome(net::Socket socket, std::string* into, std::int64_t deadline) {
    // The deadline is a point in time, so a caller that loops over this function has one limit in
    // total, not a new one for each read.
    const std::int64_t left = deadline - Millis();
    net::PollEntry p{socket, POLLIN, 0};
    // The time left is checked first because a negative timeout would make the poll wait without
    // limit.
    if (left <= 0 || net::Poll(&p, 1, static_cast<int>(left)) <= 0) {
        return false;
    }
    char buffer[4096];
    const long n = net::Receive(socket, buffer, sizeof buffer);
    if (n <= 0) {
        return false;
    }
    into->append(buffer, static_cast<std::size_t>(n));
    return true;
}

// A morvane-sim child with pipes on its standard streams.
class SimProcess {
  public:
    explicit SimProcess(const std::vector<std::string>& args) {
        QStringList arguments;
        for (const std::string& a : args) {
            arguments << QString::fromStdString(a);
        }
        m_process.start(QStringLiteral(MORVANE_SIM_EXECUTABLE), arguments);
        m_process.waitForStarted(kTimeoutMs);
    }
    // A test that fails early leaves the child running; it is killed and waited for here so that
    // it does not outlive the test or keep its port.
    ~SimProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kTimeoutMs);
        }
    }

    // The next line of standard output ("" on timeout).
    std::string ReadLine() {
        const std::int64_t deadline = Millis() + kTimeoutMs;
        std::size_t end;
        // One read can bring several lines or part of one. What follows the first newline stays in
        // m_out, and the next call serves it before asking the process again.
        while ((end = m_out.find('\n')) == std::string::npos) {
            const std::int64_t left = deadline - Millis();
            if (left <= 0) {
                return "";
            }
            // Selected each time, because Stderr() switches the process to the other channel.
            m_process.setReadChannel(QProcess::StandardOutput);
            // Output that Qt has already buffered raises no new signal, so waiting without looking
            // at the buffer first could sit out the whole timeout with the line already there.
            if (m_process.bytesAvailable() == 0 && !m_process.waitForReadyRead(int(left))) {
                return "";
            }
            m_out += m_process.readAllStandardOutput().toStdString();
        }
        std::string line = m_out.substr(0, end);
        m_out.erase(0, end + 1);
        return line;
    }
    // The port of the "listening on 127.0.0.1:PORT" line, 0 when the line is not that.
    int ListeningPort() {
        static const std::regex pattern(R"(listening on 127\.0\.0\.1:(\d+))");
        std::smatch match;
        const std::string line = ReadLine();
        // The whole line has to match. The tests pass port 0, so this line is the only way to
        // learn which port the system picked.
        return std::regex_match(line, match, pattern) ? std::stoi(match[1]) : 0;
    }
    void WriteStdin(const std::string& text) {
        ASSERT_EQ(m_process.write(text.data(), qint64(text.size())), qint64(text.size()));
        // No event loop runs in these tests, so the bytes reach the child only while this call
        // waits.
        ASSERT_TRUE(m_process.waitForBytesWritten(kTimeoutMs));
    }
    std::string Stderr() {
        m_process.setReadChannel(QProcess::StandardError);
        // Gathers output until 50 ms pass without more, then returns it all at once. A child that
        // has fallen silent costs just that one pause.
        while (m_process.waitForReadyRead(50)) {
        }
        return m_process.readAllStandardError().toStdString();
    }
    // Waits for the exit; the exit code, or -1 when it did not end in time or was killed.
    int Wait() {
        // It may have ended already, while its output was read.
        if ((m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(kTimeoutMs)) ||
            m_process.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return m_process.exitCode();
    }
#ifndef _WIN32
    // Sends the signal directly because QProcess::terminate() offers only SIGTERM on POSIX
    // systems, and SIGINT is tested too.
    int Stop(int signal) {
        kill(static_cast<pid_t>(m_process.processId()), signal);
        return Wait();
    }
#endif

  private:
    QProcess m_process;
    // Standard output that was read but not yet handed out as lines.
    std::string m_out;
};

// A client of the simulator: the tool's encoder over a loopback socket.
class Client final : public TrackerApi::CTrackerCommand {
  public:
    explicit Client(int port) {
        // Must come before the first socket call, which on Windows would fail without it.
        net::Startup();
        m_fd = net::OpenTcp(AF_INET);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The connection may be made at once, be still pending or fail. The pending case is waited
        // for below; a failure leaves m_connected false for the test to check.
        const int started =
            net::StartConnect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        if (started == 0) {
            m_connected = true;
        } else if (net::ConnectPending(started)) {
            for (const std::int64_t deadline = Millis() + kTimeoutMs;
                 !net::ConnectFinished(m_fd) && Millis() < deadline;) {
                net::WaitWritable(m_fd, 10);
            }
            // A finished attempt can also have failed, so the socket's error is asked for as well.
            m_connected = net::ConnectFinished(m_fd) && net::ConnectError(m_fd) == 0;
        }
    }
    ~Client() { net::Close(m_fd); }
    bool Connected() const { return m_connected; }

    bool SendPacket(const void* packet, std::int32_t size) override {
        // Small packets on a fresh socket: the system takes each whole.
        return net::Send(m_fd, packet, static_cast<std::size_t>(size)) == size;
    }
    // Reads until count whole packets have come; fewer on timeout or end of stream.
    std::vector<Bytes> Receive(std::size_t count) {
        const std::int64_t deadline = Millis() + kTimeoutMs;
        // Frame() starts from the first byte ever received, so the count covers the whole
        // connection: packets returned by an earlier call count again, and more than count may
        // come back.
        while (Frame().size() < count && ReadSome(m_fd, &m_in, deadline)) {
        }
        return Frame();
    }
    // True when the server closed the connection (within the time-out).
    bool SeesEndOfStream() {
        const std::int64_t deadline = Millis() + kTimeoutMs;
        while (Millis() < deadline) {
            net::PollEntry p{m_fd, POLLIN, 0};
            // Waits in short steps so that the deadline is looked at again between them.
            if (net::Poll(&p, 1, 50) > 0) {
                char b[256];
                const long n = net::Receive(m_fd, b, sizeof b);
                // Zero bytes mean an orderly close. An error other than "would block", such as a
                // reset, means the connection is gone too.
                if (n == 0 || (n < 0 && !net::WouldBlock(net::LastError()))) {
                    return true;
                }
                if (n < 0) {
                    continue;
                }
                // Data that comes before the close is kept, so that Receive() can still return it
                // afterwards.
                m_in.append(b, static_cast<std::size_t>(n));
            }
        }
        return false;
    }

  private:
    // Cuts the received bytes into packets by the size at the start of each, without consuming
    // them. With 20 bytes of two 12-byte packets it returns one packet and leaves the other 8 for
    // a later call.
    std::vector<Bytes> Frame() const {
        std::vector<Bytes> packets;
        std::size_t offset = 0;
        while (m_in.size() - offset >= 4) {
            std::int32_t size;
            std::memcpy(&size, m_in.data() + offset, 4);
            // A size below 8 cannot cover the size and type fields, and a size of 0 would keep the
            // loop on the same spot forever. Either that or an incomplete packet ends the cutting.
            if (size < 8 || m_in.size() - offset < std::size_t(size)) {
                break;
            }
            packets.emplace_back(m_in.begin() + offset, m_in.begin() + offset + size);
            offset += size;
        }
        return packets;
    }

    net::Socket m_fd = net::kNoSocket;
    bool m_connected = false;
    std::string m_in;
};

// Port 0 lets the system choose a free one, so tests do not collide. With positions and status
// off, the stream holds only answers and measurements, and packets can be counted exactly.
const std::vector<std::string> kQuiet = {"--listen",        "127.0.0.1:0", "--position-rate", "0",
                                         "--status-period", "0",           "--measure-time",  "20"};

std::vector<std::string> Quiet(std::vector<std::string> more) {
    std::vector<std::string> args = kQuiet;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The signals as test parameters; on Windows their numbers only name the skipped cases.
#ifdef _WIN32
constexpr int kSigterm = 15, kSigint = 2;
#else
constexpr int kSigterm = SIGTERM, kSigint = SIGINT;
#endif

class StopSignal : public testing::TestWithParam<int> {};

TEST_P(StopSignal, AnswersOnTheChosenPortAndStopsCleanly) {
#ifdef _WIN32
    GTEST_SKIP() << "stopping by a signal is POSIX; on Windows the simulator stops on Ctrl+C in "
                    "its console, which a test cannot press for a child without one";
#else
    SimProcess sim(Quiet({}));
    const int port = sim.ListeningPort();
    ASSERT_GT(port, 0);
    Client client(port);
    ASSERT_TRUE(client.Connected());
    client.GetTrackerInfo();
    client.StartMeasurement();
    RecordingReceiver decoder;
    // Three packets give five calls: each of the two answers is reported once in general and once
    // for its command, and the measurement once.
    decoder.Feed(client.Receive(3));
    EXPECT_EQ(decoder.rejected, 0);
    EXPECT_EQ(decoder.Names(), (std::vector<std::string>{
                                   "OnCommandAnswer", "OnGetTrackerInfoAnswer", "OnCommandAnswer",
                                   "OnStartMeasurementAnswer", "OnSingleMeasurementAnswer"}));
    // The client is still connected at this point, so an open connection must not keep the
    // simulator from ending with code 0.
    EXPECT_EQ(sim.Stop(GetParam()), 0);
#endif
}

INSTANTIATE_TEST_SUITE_P(Sim, StopSignal, testing::Values(kSigterm, kSigint));

TEST(SimProcess, RefusesANonLoopbackAddressWithoutListening) {
    SimProcess sim({"--listen", "0.0.0.0:0"});
    // The child ends without printing a port, so no line ever comes.
    EXPECT_EQ(sim.ReadLine(), "");
    EXPECT_EQ(sim.Wait(), 2);
    EXPECT_NE(sim.Stderr().find("loopback"), std::string::npos);
}

TEST(SimProcess, CloseAfterEndsTheConnectionAfterThatManyPackets) {
    SimProcess sim(Quiet({"--close-after", "2"}));
    const int port = sim.ListeningPort();
    ASSERT_GT(port, 0);
    Client client(port);
    ASSERT_TRUE(client.Connected());
    client.GetUnits();
    client.GetMeasurementMode();
    client.GetReflector();
    // Must come before Receive(): it reads up to the close and buffers what arrived. Of three
    // commands two were answered, so the third answer was never sent.
    EXPECT_TRUE(client.SeesEndOfStream());
    EXPECT_EQ(client.Receive(3).size(), 2u);
}

TEST(SimProcess, ANewClientTakesOverWithAFreshSession) {
    SimProcess sim(Quiet({}));
    const int port = sim.ListeningPort();
    ASSERT_GT(port, 0);
    Client first(port);
    ASSERT_TRUE(first.Connected());
    first.SetMeasurementMode(22);
    first.GetMeasurementMode();
    RecordingReceiver before;
    // Two packets: the answer to setting the mode, then the answer to asking for it.
    before.Feed(first.Receive(2));
    ASSERT_EQ(before.Of("OnGetMeasurementModeAnswer").size(), 1u);
    EXPECT_EQ(before.Of("OnGetMeasurementModeAnswer")[0].args[0], 22);

    Client second(port);
    ASSERT_TRUE(second.Connected());
    // The second connection alone pushes out the first client, before the new one has sent a
    // command.
    EXPECT_TRUE(first.SeesEndOfStream());
    second.GetMeasurementMode();
    RecordingReceiver after;
    after.Feed(second.Receive(1));
    ASSERT_EQ(after.Of("OnGetMeasurementModeAnswer").size(), 1u);
    // The mode is back at the default instead of the 22 set by the first client, so settings end
    // with their connection.
    EXPECT_EQ(after.Of("OnGetMeasurementModeAnswer")[0].args[0],
              sim::SessionConfig{}.measurementMode);
}

TEST(SimProcess, StandardInputMovesTheTrackerAndVerboseTracesThePackets) {
    SimProcess sim(Quiet({"--verbose"}));
    const int port = sim.ListeningPort();
    ASSERT_GT(port, 0);
    sim.WriteStdin("stand outside\n");
    // Waiting for the reply makes sure the move is done before the measurement starts. Searching
    // backwards from position 0 tests whether the line starts with this text.
    EXPECT_EQ(sim.ReadLine().rfind("stand 2 (outside)", 0), 0u);
    Client client(port);
    ASSERT_TRUE(client.Connected());
    client.StartMeasurement();
    const std::vector<Bytes> packets = client.Receive(2);
    ASSERT_EQ(packets.size(), 2u);
    // Checked before the stand is read, as the field lies at an offset of the simulator's own,
    // longer packet.
    ASSERT_GE(packets[1].size(), sizeof(sim::SimMeasurementPacket));
    EXPECT_EQ(I32(packets[1], offsetof(sim::SimMeasurementPacket, stand)),
              sim::CheckModel::kOutside);

    const std::string trace = sim.Stderr();
    // The start command as received, low byte first: 0c is the size 12, then type 0, then 31
    // hexadecimal, which is command 49.
    EXPECT_NE(trace.find("recv 12: 0c 00 00 00 00 00 00 00 31 00 00 00\n"), std::string::npos);
    // The sent line is built from the bytes that the client received, so trace and wire must agree
    // to the byte.
    EXPECT_NE(trace.find(sim::FormatPacketLine(sim::Direction::Sent, packets[1]) + "\n"),
              std::string::npos);
}

}  // namespace
}  // namespace simtest
