// The morvane-sim program itself, over loopback: the port line, answers, stand control on
// standard input, the trace, faults that close the connection, one client at a time, and a
// clean stop on SIGINT and SIGTERM.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <thread>

#include "sim_harness.h"

namespace simtest {
namespace {

constexpr int kTimeoutMs = 5000;

std::int64_t Millis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Reads what is there within the time left; false on timeout or end of file.
bool ReadSome(int fd, std::string* into, std::int64_t deadline) {
    const std::int64_t left = deadline - Millis();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
        return false;
    }
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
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
        int in[2], out[2], err[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
                close(fd);
            }
            std::vector<char*> argv{const_cast<char*>(MORVANE_SIM_EXECUTABLE)};
            for (const std::string& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(err[1]);
        m_stdin = in[1];
        m_stdout = out[0];
        m_stderr = err[0];
        fcntl(m_stderr, F_SETFL, O_NONBLOCK);
    }
    ~SimProcess() {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        for (int fd : {m_stdin, m_stdout, m_stderr}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    // The next line of standard output ("" on timeout).
    std::string ReadLine() {
        const std::int64_t deadline = Millis() + kTimeoutMs;
        std::size_t end;
        while ((end = m_out.find('\n')) == std::string::npos) {
            if (!ReadSome(m_stdout, &m_out, deadline)) {
                return "";
            }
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
        return std::regex_match(line, match, pattern) ? std::stoi(match[1]) : 0;
    }
    void WriteStdin(const std::string& text) {
        ASSERT_EQ(write(m_stdin, text.data(), text.size()), ssize_t(text.size()));
    }
    std::string Stderr() {
        std::string all;
        while (ReadSome(m_stderr, &all, Millis() + 50)) {
        }
        return all;
    }
    // Waits for the exit; the exit code, or -1 when it did not end in time or was killed.
    int Wait() {
        for (const std::int64_t deadline = Millis() + kTimeoutMs; Millis() < deadline;) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }
    int Stop(int signal) {
        kill(m_pid, signal);
        return Wait();
    }

  private:
    pid_t m_pid = -1;
    bool m_exited = false;
    int m_stdin = -1, m_stdout = -1, m_stderr = -1;
    std::string m_out;
};

// A client of the simulator: the tool's encoder over a loopback socket.
class Client final : public TrackerApi::CTrackerCommand {
  public:
    explicit Client(int port) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { close(m_fd); }
    bool Connected() const { return m_connected; }

    bool SendPacket(const void* packet, std::int32_t size) override {
        return send(m_fd, packet, size, MSG_NOSIGNAL) == size;
    }
    // Reads until count whole packets have come; fewer on timeout or end of stream.
    std::vector<Bytes> Receive(std::size_t count) {
        const std::int64_t deadline = Millis() + kTimeoutMs;
        while (Frame().size() < count && ReadSome(m_fd, &m_in, deadline)) {
        }
        return Frame();
    }
    // True when the server closed the connection (within the time-out).
    bool SeesEndOfStream() {
        const std::int64_t deadline = Millis() + kTimeoutMs;
        while (Millis() < deadline) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char b[256];
                const ssize_t n = recv(m_fd, b, sizeof b, 0);
                if (n <= 0) {
                    return true;
                }
                m_in.append(b, static_cast<std::size_t>(n));
            }
        }
        return false;
    }

  private:
    std::vector<Bytes> Frame() const {
        std::vector<Bytes> packets;
        std::size_t offset = 0;
        while (m_in.size() - offset >= 4) {
            std::int32_t size;
            std::memcpy(&size, m_in.data() + offset, 4);
            if (size < 8 || m_in.size() - offset < std::size_t(size)) {
                break;
            }
            packets.emplace_back(m_in.begin() + offset, m_in.begin() + offset + size);
            offset += size;
        }
        return packets;
    }

    int m_fd = -1;
    bool m_connected = false;
    std::string m_in;
};

const std::vector<std::string> kQuiet = {"--listen",        "127.0.0.1:0", "--position-rate", "0",
                                         "--status-period", "0",           "--measure-time",  "20"};

std::vector<std::string> Quiet(std::vector<std::string> more) {
    std::vector<std::string> args = kQuiet;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

class StopSignal : public testing::TestWithParam<int> {};

TEST_P(StopSignal, AnswersOnTheChosenPortAndStopsCleanly) {
    SimProcess sim(Quiet({}));
    const int port = sim.ListeningPort();
    ASSERT_GT(port, 0);
    Client client(port);
    ASSERT_TRUE(client.Connected());
    client.GetTrackerInfo();
    client.StartMeasurement();
    RecordingReceiver decoder;
    decoder.Feed(client.Receive(3));
    EXPECT_EQ(decoder.rejected, 0);
    EXPECT_EQ(decoder.Names(), (std::vector<std::string>{
                                   "OnCommandAnswer", "OnGetTrackerInfoAnswer", "OnCommandAnswer",
                                   "OnStartMeasurementAnswer", "OnSingleMeasurementAnswer"}));
    EXPECT_EQ(sim.Stop(GetParam()), 0);
}

INSTANTIATE_TEST_SUITE_P(Sim, StopSignal, testing::Values(SIGTERM, SIGINT));

TEST(SimProcess, RefusesANonLoopbackAddressWithoutListening) {
    SimProcess sim({"--listen", "0.0.0.0:0"});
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
    before.Feed(first.Receive(2));
    ASSERT_EQ(before.Of("OnGetMeasurementModeAnswer").size(), 1u);
    EXPECT_EQ(before.Of("OnGetMeasurementModeAnswer")[0].args[0], 22);

    Client second(port);
    ASSERT_TRUE(second.Connected());
    EXPECT_TRUE(first.SeesEndOfStream());
    second.GetMeasurementMode();
    RecordingReceiver after;
    after.Feed(second.Receive(1));
    ASSERT_EQ(after.Of("OnGetMeasurementModeAnswer").size(), 1u);
    EXPECT_EQ(after.Of("OnGetMeasurementModeAnswer")[0].args[0],
              sim::SessionConfig{}.measurementMode);
}

TEST(SimProcess, StandardInputMovesTheTrackerAndVerboseTracesThePackets) {
    SimProcess sim(Quiet({"--verbose"}));
    const int port = sim.ListeningPort();
    ASSERT_GT(port, 0);
    sim.WriteStdin("stand outside\n");
    EXPECT_EQ(sim.ReadLine().rfind("stand 2 (outside)", 0), 0u);
    Client client(port);
    ASSERT_TRUE(client.Connected());
    client.StartMeasurement();
    const std::vector<Bytes> packets = client.Receive(2);
    ASSERT_EQ(packets.size(), 2u);
    ASSERT_GE(packets[1].size(), sizeof(sim::SimMeasurementPacket));
    EXPECT_EQ(I32(packets[1], offsetof(sim::SimMeasurementPacket, stand)),
              sim::CheckModel::kOutside);

    const std::string trace = sim.Stderr();
    EXPECT_NE(trace.find("recv 12: 0c 00 00 00 00 00 00 00 31 00 00 00\n"), std::string::npos);
    EXPECT_NE(trace.find(sim::FormatPacketLine(sim::Direction::Sent, packets[1]) + "\n"),
              std::string::npos);
}

}  // namespace
}  // namespace simtest
