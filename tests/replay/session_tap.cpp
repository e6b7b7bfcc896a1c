#include "tests/replay/session_tap.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace replay {
namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "SessionTap: %s: %s\n", what, std::strerror(errno));
    std::abort();
}

bool WriteAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

SessionTap::SessionTap(std::uint16_t serverPort) : m_serverPort(serverPort) {
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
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
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        Fail("eventfd");
    }
    m_thread = std::thread([this] { Run(); });
}

SessionTap::~SessionTap() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof one);
    m_thread.join();
    CloseLink(false);
    close(m_listenFd);
    close(m_wakeFd);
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
        pollfd fds[4] = {
            {m_wakeFd, POLLIN, 0}, {m_listenFd, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
        fds[2].fd = m_link.client;
        fds[3].fd = m_link.server;
        if (poll(fds, 4, -1) < 0 && errno != EINTR) {
            Fail("poll");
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
        if (m_link.server >= 0 && (fds[3].revents & (POLLIN | POLLHUP | POLLERR)) &&
            !Relay(m_link.server, m_link.client, true)) {
            CloseLink(true);
        }
        if (m_link.client >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) &&
            !Relay(m_link.client, m_link.server, false)) {
            CloseLink(false);
        }
    }
}

void SessionTap::Accept() {
    const int client = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
        return;
    }
    CloseLink(false);  // one tool at a time; a reconnect replaces the old link
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_serverPort);
    if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // The tool sees what it would see from a server that is not there.
        if (server >= 0) {
            close(server);
        }
        close(client);
        return;
    }
    m_link = {client, server};
    std::lock_guard lock(m_mutex);
    m_connections.emplace_back();
}

bool SessionTap::Relay(int from, int to, bool fromServer) {
    char buffer[65536];
    const ssize_t n = recv(from, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) {
        return true;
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
    if (m_link.client < 0) {
        return;
    }
    close(m_link.client);
    close(m_link.server);
    m_link = {};
    if (byServer) {
        std::lock_guard lock(m_mutex);
        m_connections.back().closedByServer = true;
    }
}

}  // namespace replay
