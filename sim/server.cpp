#include "sim/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "sim/session.h"

namespace sim {
namespace {

// SIGINT and SIGTERM end the loop through this pipe, so that poll() wakes at once.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(g_signalPipe[1], &byte, 1);
}

bool InstallSignalHandlers() {
    if (pipe2(g_signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A send to a client that has gone must not end the server.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

// Control lines are read from a terminal only while the simulator is in its foreground: a
// background process that reads its terminal is stopped (SIGTTIN), which would freeze the
// server for its client. Pipes and files are always read.
bool StandardInputReadable() {
    return !isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) == getpgrp();
}

std::int64_t NowMs() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return duration_cast<milliseconds>(steady_clock::now() - start).count();
}

// How long a connection closed by a fault keeps being read after our FIN: the peer's
// unread bytes would otherwise turn the close into a reset that may swallow our last bytes.
constexpr std::int64_t kDrainMs = 2000;

class Server {
  public:
    explicit Server(const Options& options)
        : m_options(options), m_idleModel(options.session.model) {}
    ~Server();
    int Run();

  private:
    bool Listen();
    void Accept();
    void ReadClient();
    void ReadStandardInput();
    void Pump();
    bool SendPending();
    void CloseClient(const char* why);
    void BeginDrain();
    int PollTimeoutMs() const;

    const Options& m_options;
    CheckModel m_idleModel;  // stand and target for the next client
    int m_listen = -1;
    int m_client = -1;
    std::string m_peer;
    std::unique_ptr<Session> m_session;
    Bytes m_pending;  // bytes the socket has not taken yet
    bool m_closeWhenFlushed = false;
    std::int64_t m_drainUntilMs = -1;  // >= 0: our side is closed, only reading
    bool m_stdinOpen = true;
    std::string m_stdinLine;
};

Server::~Server() {
    for (int fd : {m_client, m_listen}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

bool Server::Listen() {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listen < 0) {
        std::fprintf(stderr, "morvane-sim: socket: %s\n", std::strerror(errno));
        return false;
    }
    const int on = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_options.listenPort);
    if (inet_pton(AF_INET, m_options.listenHost.c_str(), &address.sin_addr) != 1 ||
        bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listen, 4) != 0) {
        std::fprintf(stderr, "morvane-sim: cannot listen on %s:%u: %s\n",
                     m_options.listenHost.c_str(), m_options.listenPort, std::strerror(errno));
        return false;
    }
    socklen_t length = sizeof address;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    // The first line on standard output, so that a caller that asked for port 0 learns it.
    std::printf("listening on %s:%u\n", m_options.listenHost.c_str(), ntohs(address.sin_port));
    std::fflush(stdout);
    return true;
}

void Server::Accept() {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int fd = accept4(m_listen, reinterpret_cast<sockaddr*>(&peer), &length,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    if (m_client >= 0) {
        // One client at a time: the newest one wins, so that a tool that reconnects after
        // losing a half-dead connection is served.
        CloseClient("replaced by a new client");
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    char text[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    m_peer = std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
    m_client = fd;

    SessionConfig config = m_options.session;
    config.model.startStand = m_idleModel.Stand();
    m_session = std::make_unique<Session>(config, NowMs());
    if (m_idleModel.AimedTarget() != m_session->Model().AimedTarget()) {
        m_session->Model().Aim(m_idleModel.AimedTarget());
    }
    if (m_options.verbose) {
        m_session->SetTrace([](Direction direction, const Bytes& packet) {
            std::fprintf(stderr, "%s\n", FormatPacketLine(direction, packet).c_str());
        });
    }
    std::fprintf(stderr, "morvane-sim: client %s connected\n", m_peer.c_str());
}

void Server::CloseClient(const char* why) {
    if (m_client < 0) {
        return;
    }
    close(m_client);
    m_client = -1;
    m_session.reset();
    m_pending.clear();
    m_closeWhenFlushed = false;
    m_drainUntilMs = -1;
    std::fprintf(stderr, "morvane-sim: client %s %s\n", m_peer.c_str(), why);
}

void Server::BeginDrain() {
    shutdown(m_client, SHUT_WR);
    m_session.reset();
    m_drainUntilMs = NowMs() + kDrainMs;
    std::fprintf(stderr, "morvane-sim: closed the connection to %s (fault)\n", m_peer.c_str());
}

void Server::ReadClient() {
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = recv(m_client, buffer, sizeof buffer, 0);
        if (n > 0) {
            if (m_session) {
                m_session->Receive(buffer, static_cast<std::size_t>(n), NowMs());
            }
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            return;
        }
        CloseClient(n == 0 ? "left" : "lost");
        return;
    }
}

bool Server::SendPending() {
    while (!m_pending.empty()) {
        const ssize_t n = send(m_client, m_pending.data(), m_pending.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                return true;
            }
            CloseClient("lost");
            return false;
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + n);
    }
    return true;
}

void Server::Pump() {
    if (!m_session) {
        return;
    }
    for (Write& write : m_session->Poll(NowMs())) {
        // Each write goes out in a send of its own (TCP_NODELAY), which is what makes
        // --split and --coalesce visible to the peer.
        m_pending.insert(m_pending.end(), write.bytes.begin(), write.bytes.end());
        m_closeWhenFlushed = m_closeWhenFlushed || write.closeAfter;
        if (!SendPending()) {
            return;
        }
    }
    if (m_closeWhenFlushed && m_pending.empty()) {
        BeginDrain();
    }
}

void Server::ReadStandardInput() {
    char buffer[4096];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        m_stdinOpen = false;
        return;
    }
    m_stdinLine.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = m_stdinLine.find('\n')) != std::string::npos) {
        const std::string line = m_stdinLine.substr(0, end);
        m_stdinLine.erase(0, end + 1);
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        CheckModel* model = m_session ? &m_session->Model() : &m_idleModel;
        std::string reply;
        ApplyControlLine(line, model, &reply);
        std::printf("%s%s\n", reply.c_str(), m_session ? "" : " (for the next client)");
        std::fflush(stdout);
    }
}

int Server::PollTimeoutMs() const {
    const std::int64_t now = NowMs();
    std::int64_t wake = kNever;
    if (m_session) {
        wake = m_session->NextWakeMs();
    }
    if (m_drainUntilMs >= 0) {
        wake = std::min(wake, m_drainUntilMs);
    }
    if (wake == kNever) {
        return -1;
    }
    return static_cast<int>(std::clamp<std::int64_t>(wake - now, 0, 60000));
}

int Server::Run() {
    if (!InstallSignalHandlers() || !Listen()) {
        return 1;
    }
    for (;;) {
        pollfd fds[4];
        int count = 0;
        fds[count++] = {g_signalPipe[0], POLLIN, 0};
        fds[count++] = {m_listen, POLLIN, 0};
        const int clientSlot = m_client >= 0 ? count : -1;
        if (m_client >= 0) {
            fds[count++] = {m_client,
                            static_cast<short>(POLLIN | (m_pending.empty() ? 0 : POLLOUT)), 0};
        }
        const bool readStdin = m_stdinOpen && StandardInputReadable();
        const int stdinSlot = readStdin ? count : -1;
        if (readStdin) {
            fds[count++] = {STDIN_FILENO, POLLIN, 0};
        }
        int timeout = PollTimeoutMs();
        if (m_stdinOpen && !readStdin) {
            // Look again soon: the operator may bring the simulator to the foreground.
            timeout = timeout < 0 ? 500 : std::min(timeout, 500);
        }
        if (poll(fds, count, timeout) < 0 && errno != EINTR) {
            std::fprintf(stderr, "morvane-sim: poll: %s\n", std::strerror(errno));
            return 1;
        }
        if (fds[0].revents != 0) {
            break;
        }
        if (fds[1].revents & POLLIN) {
            Accept();
        }
        if (clientSlot >= 0 && m_client >= 0 && fds[clientSlot].fd == m_client &&
            (fds[clientSlot].revents & (POLLIN | POLLHUP | POLLERR))) {
            ReadClient();
        }
        if (m_client >= 0 && !m_pending.empty()) {
            SendPending();
        }
        if (stdinSlot >= 0 && (fds[stdinSlot].revents & (POLLIN | POLLHUP | POLLERR))) {
            ReadStandardInput();
        }
        if (m_drainUntilMs >= 0 && NowMs() >= m_drainUntilMs) {
            CloseClient("closed");
        }
        Pump();
    }
    std::fprintf(stderr, "morvane-sim: stopped\n");
    return 0;
}

}  // namespace

int RunServer(const Options& options) {
    Server server(options);
    return server.Run();
}

}  // namespace sim
