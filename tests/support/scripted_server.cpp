#include "tests/support/scripted_server.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/net.h"

namespace {

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "ScriptedServer: %s: %s\n", what,
                 net::ErrorText(net::LastError()).c_str());
    std::abort();
}

std::int32_t SizeField(const QByteArray& bytes) {
    std::int32_t size = 0;
    std::memcpy(&size, bytes.constData(), sizeof size);  // little-endian host
    return size;
}

}  // namespace

ScriptedServer::ScriptedServer() {
    m_listenFd = net::Startup() ? net::OpenTcp(AF_INET) : net::kNoSocket;
    if (m_listenFd == net::kNoSocket) {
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
    m_wake = std::make_unique<net::Waker>();
    if (!m_wake->Valid()) {
        Fail("waker");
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
    net::Close(m_clientFd);
    net::Close(m_listenFd);
}

QString ScriptedServer::Address() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void ScriptedServer::Wake() {
    m_wake->Wake();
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
    return m_clientFd != net::kNoSocket;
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
    return WaitFor([this] { return m_clientFd != net::kNoSocket; }, timeoutMs);
}

bool ScriptedServer::WaitForDisconnect(int timeoutMs) {
    return WaitFor([this] { return m_accepted > 0 && m_clientFd == net::kNoSocket; }, timeoutMs);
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
        net::PollEntry fds[3] = {
            {m_wake->Handle(), POLLIN, 0}, {m_listenFd, POLLIN, 0}, {m_clientFd, 0, 0}};
        std::size_t count = 2;
        if (m_clientFd != net::kNoSocket) {
            fds[2].events = static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0));
            count = 3;
        }
        if (net::Poll(fds, count, timeoutMs) < 0 && !net::Interrupted(net::LastError())) {
            Fail("poll");
        }
        if (fds[0].revents & POLLIN) {
            m_wake->Drain();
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
    sockaddr_storage peer{};
    const net::Socket fd = net::Accept(m_listenFd, &peer);
    if (fd == net::kNoSocket) {
        return;
    }
    std::lock_guard lock(m_mutex);
    net::Close(m_clientFd);
    m_clientFd = fd;
    ++m_accepted;
    m_pending.clear();
    m_unframed = false;
}

void ScriptedServer::DropClient() {
    // Called with the mutex held.
    if (m_clientFd != net::kNoSocket) {
        net::Close(m_clientFd);
        m_clientFd = net::kNoSocket;
    }
}

void ScriptedServer::ReadClient() {
    char buffer[65536];
    const long got = net::Receive(m_clientFd, buffer, sizeof buffer);
    if (got < 0) {
        const int error = net::LastError();
        if (net::WouldBlock(error) || net::Interrupted(error)) {
            return;
        }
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
            if (m_clientFd == net::kNoSocket) {
                return -1;  // held until a client connects
            }
            const long sent =
                net::Send(m_clientFd, head.bytes.constData() + m_headWritten,
                          static_cast<std::size_t>(head.bytes.size() - m_headWritten));
            const int error = sent < 0 ? net::LastError() : 0;
            if (sent < 0 && (net::WouldBlock(error) || net::Interrupted(error))) {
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
    net::Startup();
    const net::Socket fd = net::OpenTcp(AF_INET);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    net::Close(fd);
    return ntohs(address.sin_port);
}
