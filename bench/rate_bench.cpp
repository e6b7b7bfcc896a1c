// The tool at the tracker's own rate: a tracker streams about a thousand reflector positions a
// second while it follows the reflector, and the operator's laptop pays for every one of them.
//
// Two loopback senders pace the same stream, one 36-byte reflector-position packet a
// millisecond for five seconds, whose last digits move as a real tracker's do. One feeds the
// tool as a user starts it (the real program, its trace as configured by default, on Qt's
// offscreen platform, Connect pressed by a stand-in operator who then steps aside); the other
// a reference client
// that only reads the stream with a blocking recv. Both run at the same time, each in its own
// process, and each one's CPU time over the paced window is read from its process CPU clock.
//
// The tool must show the last packet's position at the end, and the reference must have read
// every byte; otherwise the run counts as failed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/packets.h"

extern char** environ;

namespace {

constexpr int kPacketsPerSecond = 1000;
constexpr int kSeconds = 5;
constexpr int kPackets = kPacketsPerSecond * kSeconds;
// Time for the tool to connect, take its box away and fall idle before the clock starts.
constexpr int kSettleMs = 1500;
constexpr int kChildTimeoutMs = 20000;
// Long enough for a display refresh of a few tens of Hz to have shown the last packet.
constexpr int kShowMs = 300;

using Packet = TrackerApi::ReflectorPosPacket;

struct Stream {
    std::vector<Packet> packets;
    std::string lastText;  // what the window must show at the end
};

// A reflector held by hand near 12 m: the values wander by a few hundredths of a millimetre
// and milligon, so the fourth decimal changes from packet to packet.
Stream MakeStream() {
    Stream s;
    std::mt19937_64 random(20240611);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int i = 0; i < kPackets; ++i) {
        Packet p{};
        p.header = {sizeof p, TrackerApi::DataType::ReflectorPos};
        p.hz = 123.45678 + 0.0003 * noise(random);
        p.v = 98.76543 + 0.0004 * noise(random);
        p.distance = 12345.6789 + 0.002 * noise(random);
        s.packets.push_back(p);
    }
    const Packet& last = s.packets.back();
    char text[128];
    // This program keeps the C locale, so printf writes the full stop the tool must show.
    std::snprintf(text, sizeof text, "HZ=%0.4fg, V=%0.4fg, Distance=%0.4fmm", last.hz, last.v,
                  last.distance);
    s.lastText = text;
    return s;
}

timespec Add(timespec t, long ns) {
    t.tv_nsec += ns;
    while (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
    return t;
}

double Seconds(const timespec& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

timespec Now(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return t;
}

class Listener {
  public:
    Listener() {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            listen(m_fd, 1) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    ~Listener() { ::close(m_fd); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::uint16_t Port() const { return m_port; }
    // The client's connection, or -1 when none came in time.
    int Accept(int timeoutMs) const {
        pollfd p{m_fd, POLLIN, 0};
        if (m_port == 0 || poll(&p, 1, timeoutMs) != 1) {
            return -1;
        }
        return accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    }

  private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

// A child process with its standard output and error in files.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const char* directory, const std::string& logBase)
        : m_out(logBase + ".out"), m_err(logBase + ".err") {
        // The environment of a user's session: the trace at its default, Qt offscreen.
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::strncmp(*e, "MORVANE_TRACE=", 14) != 0 &&
                std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) {
                env.emplace_back(*e);
            }
        }
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
        std::vector<char*> envp;
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        std::vector<char*> args;
        std::vector<std::string> copy = argv;
        for (std::string& a : copy) {
            args.push_back(a.data());
        }
        args.push_back(nullptr);

        // Standard input is a pipe: a line on it asks the tool what its window shows.
        int input[2] = {-1, -1};
        if (pipe2(input, O_CLOEXEC) != 0) {
            return;
        }
        m_input = input[1];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (directory != nullptr) {
            posix_spawn_file_actions_addchdir_np(&actions, directory);
        }
        if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        if (m_pid > 0 && clock_getcpuclockid(m_pid, &m_clock) != 0) {
            m_clock = -1;
        }
    }
    ~Child() {
        ::close(m_input);
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return m_pid > 0 && m_clock != static_cast<clockid_t>(-1); }
    double CpuSeconds() const { return Seconds(Now(m_clock)); }
    void Ask() const {
        const char line[] = "?\n";
        [[maybe_unused]] const ssize_t n = ::write(m_input, line, sizeof line - 1);
    }

    // Waits for the child to end by itself; true when it ended with exit code 0.
    bool Ends(int timeoutMs) {
        const timespec deadline = Add(Now(CLOCK_MONOTONIC), timeoutMs * 1000000L);
        while (Seconds(Now(CLOCK_MONOTONIC)) < Seconds(deadline)) {
            int status = 0;
            const pid_t done = waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_ended = true;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            usleep(10000);
        }
        return false;
    }

    std::string Output() const {
        std::ifstream in(m_out);
        std::stringstream text;
        text << in.rdbuf();
        std::string s = text.str();
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) {
            s.pop_back();
        }
        return s;
    }

  private:
    std::string m_out, m_err;
    int m_input = -1;
    pid_t m_pid = -1;
    clockid_t m_clock = -1;
    bool m_ended = false;
};

// Discards whatever the client sent (its start-up commands), so that closing sends no reset.
void Discard(int fd) {
    std::uint8_t sink[4096];
    while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
}

// Sends packet i at start + i ms; a late wake-up sends what is due at once.
void Pace(int fd, const Stream& stream, timespec start, double* worstLagMs, bool* ok) {
    double worst = 0;
    for (int i = 0; i < kPackets; ++i) {
        const timespec due = Add(start, static_cast<long>(i) * 1000000000L / kPacketsPerSecond);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
        }
        worst = std::max(worst, (Seconds(Now(CLOCK_MONOTONIC)) - Seconds(due)) * 1e3);
        const Packet& p = stream.packets[static_cast<std::size_t>(i)];
        if (::send(fd, &p, sizeof p, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof p)) {
            *ok = false;
            return;
        }
    }
    *worstLagMs = worst;
    *ok = true;
}

void AtTrackerRate(benchmark::State& state) {
    static const Stream stream = MakeStream();
    const std::string logs = std::string(MORVANE_BENCH_LOG_DIR) + "/rate";
    double toolPercent = 0, referencePercent = 0, worstLag = 0;
    for (auto _ : state) {
        Listener toolListener, referenceListener;
        Child tool({MORVANE_CONNECTING_TOOL, "--address",
                    "127.0.0.1:" + std::to_string(toolListener.Port())},
                   MORVANE_PROGRAM_DIR, logs + "-tool");
        Child reference({MORVANE_READ_LOOP, std::to_string(referenceListener.Port())}, nullptr,
                        logs + "-reference");
        const int toolFd = toolListener.Accept(10000);
        const int referenceFd = referenceListener.Accept(10000);
        if (!tool.Started() || !reference.Started() || toolFd < 0 || referenceFd < 0) {
            state.SkipWithError("the tool or the reference did not connect");
            return;
        }
        usleep(kSettleMs * 1000);
        Discard(toolFd);

        const timespec start = Add(Now(CLOCK_MONOTONIC), 20000000L);
        bool toolSent = false, referenceSent = false;
        double toolLag = 0, referenceLag = 0;
        const double toolBefore = tool.CpuSeconds();
        const double referenceBefore = reference.CpuSeconds();
        std::thread toolSender(Pace, toolFd, std::cref(stream), start, &toolLag, &toolSent);
        std::thread referenceSender(Pace, referenceFd, std::cref(stream), start, &referenceLag,
                                    &referenceSent);
        toolSender.join();
        referenceSender.join();
        // A moment for the last packet to be taken, then the window closes.
        const timespec end = Add(Now(CLOCK_MONOTONIC), 2000000L);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &end, nullptr);
        const double toolCpu = tool.CpuSeconds() - toolBefore;
        const double referenceCpu = reference.CpuSeconds() - referenceBefore;
        const double wall = Seconds(end) - Seconds(start);

        Discard(toolFd);
        ::shutdown(toolFd, SHUT_WR);
        ::shutdown(referenceFd, SHUT_WR);
        usleep(kShowMs * 1000);
        tool.Ask();
        const bool toolEnded = tool.Ends(kChildTimeoutMs);
        const bool referenceEnded = reference.Ends(kChildTimeoutMs);
        ::close(toolFd);
        ::close(referenceFd);
        if (!toolSent || !referenceSent) {
            state.SkipWithError("a sender could not send the stream");
            return;
        }
        if (!referenceEnded ||
            reference.Output() != std::to_string(sizeof(Packet) * stream.packets.size())) {
            state.SkipWithError("the reference did not read the whole stream");
            return;
        }
        if (!toolEnded || tool.Output() != stream.lastText) {
            const std::string why = "the tool did not show the last position at the end: '" +
                                    tool.Output() + "' instead of '" + stream.lastText + "'";
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(wall);
        toolPercent += toolCpu / wall * 100;
        referencePercent += referenceCpu / wall * 100;
        worstLag = std::max({worstLag, toolLag, referenceLag});
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["tool_cpu_percent"] = toolPercent / n;
    state.counters["read_loop_cpu_percent"] = referencePercent / n;
    state.counters["worst_send_lag_ms"] = worstLag;
}

}  // namespace

// One paced run takes five seconds and is a measurement of its own.
BENCHMARK(AtTrackerRate)
    ->Name("rate/1000")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
