/*
 * Runs a single-threaded poll loop that carries bytes between one TCP client and its Session. Run
 * waits for the console, the listening socket and the client, feeds what arrived to the session,
 * applies control lines, and lets Pump move due writes through m_pending to the socket. After a
 * close fault the client is drained, with m_client still open but m_session empty; CloseClient
 * then returns everything to the state without a client. All times come from NowMs, so they can be
 * compared with each other.
 */
#include "sim/server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/net.h"
#include "sim/console.h"
#include "sim/session.h"

namespace sim {
namespace {

// Milliseconds since the first call, on a clock that never goes back, so due times stay valid when
// the wall clock is changed.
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
    void TakeControlLines();
    void Pump();
    bool SendPending();
    void CloseClient(const char* why);
    void BeginDrain();
    int PollTimeoutMs() const;

    const Options& m_options;
    CheckModel m_idleModel;  // stand and target for the next client
    std::unique_ptr<Console> m_console;
    net::Socket m_listen = net::kNoSocket;
    net::Socket m_client = net::kNoSocket;
    std::string m_peer;
    std::unique_ptr<Session> m_session;
    Bytes m_pending;  // bytes the socket has not taken yet
    bool m_closeWhenFlushed = false;
    std::int64_t m_drainUntilMs = -1;  // >= 0: our side is closed, only reading
    std::string m_stdinLine;
};

Server::~Server() {
    net::Close(m_client);
    net::Close(m_listen);
}

bool Server::Listen() {
    m_listen = net::Startup() ? net::OpenTcp(AF_INET) : net::kNoSocket;
    if (m_listen == net::kNoSocket) {
        std::fprintf(stderr, "morvane-sim: socket: %s\n", net::ErrorText(net::LastError()).c_str());
        return false;
    }
    net::AllowQuickRebind(m_listen);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_options.listenPort);
    if (inet_pton(AF_INET, m_options.listenHost.c_str(), &address.sin_addr) != 1 ||
        bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listen, 4) != 0) {
        std::fprintf(stderr, "morvane-sim: cannot listen on %s:%u: %s\n",
                     m_options.listenHost.c_str(), m_options.listenPort,
                     net::ErrorText(net::LastError()).c_str());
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
    sockaddr_storage peerAddress{};
    const net::Socket fd = net::Accept(m_listen, &peerAddress);
    if (fd == net::kNoSocket) {
        return;
    }
    const auto& peer = reinterpret_cast<const sockaddr_in&>(peerAddress);
    // The new socket is already open, so its descriptor differs from the old one, which Run relies
    // on when it compares them. The old client is closed before m_peer is overwritten, because the
    // closing message still names it.
    if (m_client != net::kNoSocket) {
        // One client at a time: the newest one wins, so that a tool that reconnects after
        // losing a half-dead connection is served.
        CloseClient("replaced by a new client");
    }
    net::SetNoDelay(fd);
    char text[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    m_peer = std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
    m_client = fd;

    // The new session starts from the stand and target of the idle model; changes made to a live
    // session's model go away with that session.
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

// Drops the socket and the state tied to it, and does nothing without a client. If m_pending and
// m_closeWhenFlushed were not cleared, the next client could receive old bytes or be closed too
// early.
void Server::CloseClient(const char* why) {
    if (m_client == net::kNoSocket) {
        return;
    }
    net::Close(m_client);
    m_client = net::kNoSocket;
    m_session.reset();
    m_pending.clear();
    m_closeWhenFlushed = false;
    m_drainUntilMs = -1;
    std::fprintf(stderr, "morvane-sim: client %s %s\n", m_peer.c_str(), why);
}

// Called once m_pending is empty, so none of our bytes are cut off. Dropping the session stops
// Pump and makes ReadClient discard what arrives; the socket stays open until the peer leaves or
// Run sees the deadline pass.
void Server::BeginDrain() {
    net::ShutdownWrite(m_client);
    m_session.reset();
    m_drainUntilMs = NowMs() + kDrainMs;
    std::fprintf(stderr, "morvane-sim: closed the connection to %s (fault)\n", m_peer.c_str());
}

void Server::ReadClient() {
    std::uint8_t buffer[65536];
    for (;;) {
        // Reading goes on until the socket would block, so this loop needs a non-blocking socket.
        const long n = net::Receive(m_client, buffer, sizeof buffer);
        if (n > 0) {
            if (m_session) {
                m_session->Receive(buffer, static_cast<std::size_t>(n), NowMs());
            }
            continue;
        }
        if (n < 0) {
            const int error = net::LastError();
            if (net::WouldBlock(error) || net::Interrupted(error)) {
                return;
            }
        }
        CloseClient(n == 0 ? "left" : "lost");
        return;
    }
}

// False means that the client was closed and m_session is gone, so the caller must stop. True may
// still leave bytes in m_pending, to be sent when the socket is writable again.
bool Server::SendPending() {
    while (!m_pending.empty()) {
        const long n = net::Send(m_client, m_pending.data(), m_pending.size());
        if (n < 0) {
            const int error = net::LastError();
            if (net::WouldBlock(error) || net::Interrupted(error)) {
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
    // Poll returns the writes by value, so the list outlives the session if SendPending closes the
    // client. While the socket is full, later writes pile up in m_pending and may leave together.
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

void Server::TakeControlLines() {
    std::size_t end;
    while ((end = m_stdinLine.find('\n')) != std::string::npos) {
        std::string line = m_stdinLine.substr(0, end);
        m_stdinLine.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();  // a line typed into a Windows console
        }
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        // During a drain there is no session, so the line already goes to the model for the next
        // client.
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
    // An overdue wake gives 0. A wake 90000 ms away gives 60000, after which the loop comes round
    // and waits for the remaining 30000.
    return static_cast<int>(std::clamp<std::int64_t>(wake - now, 0, 60000));
}

int Server::Run() {
    m_console = Console::Open();
    if (!m_console || !Listen()) {
        return 1;
    }
    std::vector<net::PollEntry> fds;
    for (;;) {
        fds.clear();
        int timeout = PollTimeoutMs();
        m_console->AddPollEntries(&fds, &timeout);
        const std::size_t listenSlot = fds.size();
        fds.push_back({m_listen, POLLIN, 0});
        const bool pollClient = m_client != net::kNoSocket;
        const std::size_t clientSlot = fds.size();
        if (pollClient) {
            // POLLOUT is asked for only while bytes wait; a writable socket would otherwise end
            // every poll at once.
            fds.push_back(
                {m_client, static_cast<short>(POLLIN | (m_pending.empty() ? 0 : POLLOUT)), 0});
        }
        if (net::Poll(fds.data(), fds.size(), timeout) < 0 && !net::Interrupted(net::LastError())) {
            std::fprintf(stderr, "morvane-sim: poll: %s\n",
                         net::ErrorText(net::LastError()).c_str());
            return 1;
        }
        if (m_console->StopRequested(fds)) {
            break;
        }
        if (fds[listenSlot].revents & POLLIN) {
            Accept();
        }
        // Accept may have replaced the client, and then these events belong to the old socket; the
        // descriptor check skips them. Without a client in this round clientSlot lies past the end
        // of fds, so pollClient is tested first.
        if (pollClient && m_client != net::kNoSocket && fds[clientSlot].fd == m_client &&
            (fds[clientSlot].revents & (POLLIN | POLLHUP | POLLERR))) {
            ReadClient();
        }
        if (m_client != net::kNoSocket && !m_pending.empty()) {
            SendPending();
        }
        m_console->TakeInput(fds, &m_stdinLine);
        TakeControlLines();
        if (m_drainUntilMs >= 0 && NowMs() >= m_drainUntilMs) {
            CloseClient("closed");
        }
        // Pumping comes last, so that answers to input taken in this round can leave without
        // another wait.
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
