#include "tests/replay/session_tap.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/net.h"

namespace replay {
namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "SessionTap: %s: %s\n", what, net::ErrorText(net::LastError()).c_str());
    std::abort();
}

constexpr int kWaitMs = 5000;

bool WriteAll(net::Socket socket, const char* data, long size) {
    while (size > 0) {
        const long n = net::Send(socket, data, static_cast<std::size_t>(size));
        if (n < 0) {
            const int error = net::LastError();
            if (net::Interrupted(error)) {
                continue;
            }
            if (net::WouldBlock(error)) {
                net::WaitWritable(socket, kWaitMs);
                continue;
            }
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// A connection to the loopback port, within kWaitMs.
net::Socket ConnectToLoopback(std::uint16_t port) {
    const net::Socket socket = net::OpenTcp(AF_INET);
    if (socket == net::kNoSocket) {
        return socket;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const int started =
        net::StartConnect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (started != 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (net::ConnectPending(started) && !net::ConnectFinished(socket) &&
               std::chrono::steady_clock::now() < deadline) {
            net::WaitWritable(socket, 10);
        }
        if (!net::ConnectPending(started) || !net::ConnectFinished(socket) ||
            net::ConnectError(socket) != 0) {
            net::Close(socket);
            return net::kNoSocket;
        }
    }
    return socket;
}

}  // namespace

SessionTap::SessionTap(std::uint16_t serverPort) : m_serverPort(serverPort) {
    m_listenFd = net::Startup() ? net::OpenTcp(AF_INET) : net::kNoSocket;
    if (m_listenFd == net::kNoSocket) {
        Fail("socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listenFd, 4) != 0) {
        Fail("listen");
    }
    socklen_t length = sizeof address;
    getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_wake = std::make_unique<net::Waker>();
    if (!m_wake->Valid()) {
        Fail("waker");
    }
    m_thread = std::thread([this] { Run(); });
}

SessionTap::~SessionTap() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake->Wake();
    m_thread.join();
    CloseLink(false);
    net::Close(m_listenFd);
}

QString SessionTap::Address() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

Session SessionTap::Recorded() const {
    std::lock_guard lock(m_mutex);
    Session session;
    for (const Raw& raw : m_connections) {
        session.connections.push_back({CutIntoPackets(raw.bytes), raw.closedByServer});
    }
    return session;
}

void SessionTap::Run() {
    for (;;) {
        net::PollEntry fds[4] = {{m_wake->Handle(), POLLIN, 0},
                                 {m_listenFd, POLLIN, 0},
                                 {m_link.client, POLLIN, 0},
                                 {m_link.server, POLLIN, 0}};
        // Without a link only the first two are polled (Winsock refuses entries without a
        // socket).
        const std::size_t count = m_link.client != net::kNoSocket ? 4 : 2;
        if (net::Poll(fds, count, -1) < 0 && !net::Interrupted(net::LastError())) {
            Fail("poll");
        }
        if (fds[0].revents & POLLIN) {
            m_wake->Drain();
        }
        {
            std::lock_guard lock(m_mutex);
            if (m_stop) {
                return;
            }
        }
        if (fds[1].revents & POLLIN) {
            Accept();
        }
        if (count == 4 && m_link.server != net::kNoSocket &&
            (fds[3].revents & (POLLIN | POLLHUP | POLLERR)) &&
            !Relay(m_link.server, m_link.client, true)) {
            CloseLink(true);
        }
        if (count == 4 && m_link.client != net::kNoSocket &&
            (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) &&
            !Relay(m_link.client, m_link.server, false)) {
            CloseLink(false);
        }
    }
}

void SessionTap::Accept() {
    sockaddr_storage peer{};
    const net::Socket client = net::Accept(m_listenFd, &peer);
    if (client == net::kNoSocket) {
        return;
    }
    CloseLink(false);  // one tool at a time; a reconnect replaces the old link
    const net::Socket server = ConnectToLoopback(m_serverPort);
    if (server == net::kNoSocket) {
        // The tool sees what it would see from a server that is not there.
        net::Close(client);
        return;
    }
    m_link = {client, server};
    std::lock_guard lock(m_mutex);
    m_connections.emplace_back();
}

bool SessionTap::Relay(net::Socket from, net::Socket to, bool fromServer) {
    char buffer[65536];
    const long n = net::Receive(from, buffer, sizeof buffer);
    if (n < 0) {
        const int error = net::LastError();
        if (net::Interrupted(error) || net::WouldBlock(error)) {
            return true;
        }
    }
    if (n <= 0) {
        return false;
    }
    if (fromServer) {
        std::lock_guard lock(m_mutex);
        m_connections.back().bytes.append(buffer, n);
    }
    // A peer that has gone is noticed by its own read; what it cannot take is dropped.
    WriteAll(to, buffer, n);
    return true;
}

void SessionTap::CloseLink(bool byServer) {
    if (m_link.client == net::kNoSocket) {
        return;
    }
    net::Close(m_link.client);
    net::Close(m_link.server);
    m_link = {};
    if (byServer) {
        std::lock_guard lock(m_mutex);
        m_connections.back().closedByServer = true;
    }
}

}  // namespace replay
