#include "tests/support/scripted_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "ScriptedServer: %s: %s\n", what, std::strerror(errno));
    std::abort();
}

void SetNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

std::int32_t SizeField(const QByteArray& bytes) {
    std::int32_t size = 0;
    std::memcpy(&size, bytes.constData(), sizeof size);  // little-endian host
    return size;
}

}  // namespace

ScriptedServer::ScriptedServer() {
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
        Fail("socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        Fail("bind");
    }
    if (listen(m_listenFd, 8) != 0) {
        Fail("listen");
    }
    socklen_t length = sizeof address;
    getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    SetNonBlocking(m_listenFd);
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) {
        Fail("eventfd");
    }
    m_thread = std::thread(&ScriptedServer::Run, this);
}

ScriptedServer::~ScriptedServer() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    Wake();
    m_thread.join();
    if (m_clientFd >= 0) {
        close(m_clientFd);
    }
    close(m_listenFd);
    close(m_wakeFd);
}

QString ScriptedServer::Address() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void ScriptedServer::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(m_wakeFd, &one, sizeof one);
}

void ScriptedServer::Send(const QByteArray& bytes, int chunkSize, int delayMs) {
    {
        std::lock_guard lock(m_mutex);
        const int step = chunkSize > 0 ? chunkSize : static_cast<int>(bytes.size());
        for (qsizetype at = 0; at < bytes.size(); at += step) {
            m_actions.push_back({Action::Kind::Data, bytes.mid(at, step), delayMs});
        }
    }
    Wake();
}

void ScriptedServer::CloseClient(int delayMs) {
    {
        std::lock_guard lock(m_mutex);
        m_actions.push_back({Action::Kind::Close, {}, delayMs});
    }
    Wake();
}

void ScriptedServer::SetPacketHandler(PacketHandler handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

QByteArray ScriptedServer::Received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::vector<QByteArray> ScriptedServer::Packets() const {
    std::lock_guard lock(m_mutex);
    return m_packets;
}

bool ScriptedServer::HasClient() const {
    std::lock_guard lock(m_mutex);
    return m_clientFd >= 0;
}

int ScriptedServer::ClientsAccepted() const {
    std::lock_guard lock(m_mutex);
    return m_accepted;
}

bool ScriptedServer::WaitFor(const std::function<bool()>& done, int timeoutMs) const {
    const std::int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
        if (QCoreApplication::instance() != nullptr) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        {
            std::lock_guard lock(m_mutex);
            if (done()) {
                return true;
            }
        }
        if (NowMs() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool ScriptedServer::WaitForClient(int timeoutMs) {
    return WaitFor([this] { return m_clientFd >= 0; }, timeoutMs);
}

bool ScriptedServer::WaitForDisconnect(int timeoutMs) {
    return WaitFor([this] { return m_accepted > 0 && m_clientFd < 0; }, timeoutMs);
}

bool ScriptedServer::WaitForReceived(int byteCount, int timeoutMs) {
    return WaitFor([this, byteCount] { return m_received.size() >= byteCount; }, timeoutMs);
}

bool ScriptedServer::WaitForPackets(int packetCount, int timeoutMs) {
    return WaitFor([this, packetCount] { return std::ssize(m_packets) >= packetCount; }, timeoutMs);
}

bool ScriptedServer::WaitForSent(int timeoutMs) {
    return WaitFor([this] { return m_actions.empty(); }, timeoutMs);
}

// ---- Server thread. m_clientFd is written only here (under the mutex), so reading it here
// without the lock is safe.

void ScriptedServer::Run() {
    for (;;) {
        bool wantWrite = false;
        int timeoutMs = -1;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop) {
                return;
            }
            timeoutMs = WriteDue(&wantWrite);
        }
        pollfd fds[3] = {{m_wakeFd, POLLIN, 0}, {m_listenFd, POLLIN, 0}, {m_clientFd, 0, 0}};
        int count = 2;
        if (m_clientFd >= 0) {
            fds[2].events = static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0));
            count = 3;
        }
        if (poll(fds, count, timeoutMs) < 0 && errno != EINTR) {
            Fail("poll");
        }
        if (fds[0].revents & POLLIN) {
            std::uint64_t value;
            [[maybe_unused]] ssize_t got = read(m_wakeFd, &value, sizeof value);
        }
        if (fds[1].revents & POLLIN) {
            AcceptClient();
        }
        if (count == 3 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            ReadClient();
        }
    }
}

void ScriptedServer::AcceptClient() {
    const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    std::lock_guard lock(m_mutex);
    if (m_clientFd >= 0) {
        close(m_clientFd);
    }
    m_clientFd = fd;
    ++m_accepted;
    m_pending.clear();
    m_unframed = false;
}

void ScriptedServer::DropClient() {
    // Called with the mutex held.
    if (m_clientFd >= 0) {
        close(m_clientFd);
        m_clientFd = -1;
    }
}

void ScriptedServer::ReadClient() {
    char buffer[65536];
    const ssize_t got = recv(m_clientFd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    std::vector<QByteArray> complete;
    PacketHandler handler;
    {
        std::lock_guard lock(m_mutex);
        if (got <= 0) {
            DropClient();
            return;
        }
        m_received.append(buffer, got);
        m_pending.append(buffer, got);
        while (!m_unframed && m_pending.size() >= 4) {
            const std::int32_t size = SizeField(m_pending);
            if (size < 8) {
                m_unframed = true;
            } else if (m_pending.size() >= size) {
                complete.push_back(m_pending.left(size));
                m_pending.remove(0, size);
            } else {
                break;
            }
        }
        m_packets.insert(m_packets.end(), complete.begin(), complete.end());
        handler = m_handler;
    }
    // Outside the lock: the handler queues answers through Send.
    if (handler) {
        for (const QByteArray& packet : complete) {
            handler(packet);
        }
    }
}

int ScriptedServer::WriteDue(bool* wantWrite) {
    // Called with the mutex held.
    while (!m_actions.empty()) {
        Action& head = m_actions.front();
        if (!m_headStarted) {
            m_headStarted = true;
            m_headDueMs = NowMs() + head.delayMs;
            m_headWritten = 0;
        }
        const std::int64_t wait = m_headDueMs - NowMs();
        if (wait > 0) {
            return static_cast<int>(wait);
        }
        if (head.kind == Action::Kind::Close) {
            DropClient();
        } else {
            if (m_clientFd < 0) {
                return -1;  // held until a client connects
            }
            const ssize_t sent = send(m_clientFd, head.bytes.constData() + m_headWritten,
                                      head.bytes.size() - m_headWritten, MSG_NOSIGNAL);
            if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
                *wantWrite = true;
                return -1;
            }
            if (sent < 0) {
                DropClient();  // the client is gone; this piece goes with it
            } else {
                m_headWritten += static_cast<int>(sent);
                if (m_headWritten < head.bytes.size()) {
                    *wantWrite = true;
                    return -1;
                }
            }
        }
        m_actions.pop_front();
        m_headStarted = false;
    }
    return -1;
}

std::uint16_t UnusedLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}
