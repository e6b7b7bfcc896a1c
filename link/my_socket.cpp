#include "link/my_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "link/stream_framer.h"
#include "link/tracker_receive.h"
#include "platform/desktop.h"
#include "platform/main_window.h"
#include "platform/trace.h"

namespace {

constexpr int kSocketErrorToneHz = 1000;
constexpr int kSocketErrorToneMs = 200;
constexpr int kRejectToneHz = 3000;
constexpr int kRejectToneMs = 50;
// A send waits this long for room in the kernel's buffer before the link counts as lost.
constexpr int kSendTimeoutMs = 5000;
// How often a local wait looks at what it waits for.
constexpr int kWaitTickMs = 5;
// While the tracker streams, the socket is read on a timer of this period instead of at each
// arrival: a thousand packets a second then wake the program fifty times, each read taking
// the packets that gathered meanwhile, instead of a thousand. A person notices nothing of the
// delay. A tick that finds nothing hands back to the arrival notifier (an idle link wakes
// nothing), and so does a read that fills the staging area (a flood is read on at once).
constexpr int kReadTickMs = 20;

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until done() or the deadline. With an application object a local event loop runs that
// repaints the window and holds user input back; without one (tools, plain tests) it sleeps.
bool WaitWhileRepainting(const std::function<bool()>& done, Clock::time_point deadline) {
    if (done()) {
        return true;
    }
    if (QCoreApplication::instance() == nullptr) {
        while (!done()) {
            if (MsLeft(deadline) == 0) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kWaitTickMs));
        }
        return true;
    }
    QEventLoop loop;
    QTimer tick;
    bool finished = false;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        finished = done();
        if (finished || MsLeft(deadline) == 0) {
            loop.quit();
        }
    });
    tick.start(kWaitTickMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished;
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// RFC 6761: names under "invalid" never resolve, and resolvers should say so at once without
// asking anyone. The stock resolver would still send them to the name server.
bool IsReservedInvalidName(const QString& host) {
    QString name = host.toLower();
    if (name.endsWith(QLatin1Char('.'))) {
        name.chop(1);
    }
    return name == QLatin1String("invalid") || name.endsWith(QLatin1String(".invalid"));
}

// The lookup runs on its own thread so that a slow name server cannot freeze the window; if it
// outlasts the deadline the thread is left to finish alone with the shared state.
struct Lookup {
    std::mutex mutex;
    bool done = false;
    int status = 0;
    in_addr address{};
};

bool ResolveIPv4(const QString& host, Clock::time_point deadline, in_addr* address,
                 QString* reason) {
    const QByteArray name = host.toUtf8();
    if (inet_pton(AF_INET, name.constData(), address) == 1) {
        return true;
    }
    if (IsReservedInvalidName(host)) {
        *reason = QStringLiteral("Unknown host name %1").arg(host);
        return false;
    }
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, name] {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int status = getaddrinfo(name.constData(), nullptr, &hints, &found);
        std::lock_guard lock(lookup->mutex);
        lookup->status = status;
        if (status == 0) {
            lookup->address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
            freeaddrinfo(found);
        }
        lookup->done = true;
    }).detach();
    const bool finished = WaitWhileRepainting(
        [&] {
            std::lock_guard lock(lookup->mutex);
            return lookup->done;
        },
        deadline);
    if (!finished) {
        *reason = QStringLiteral("No answer while looking up %1").arg(host);
        return false;
    }
    std::lock_guard lock(lookup->mutex);
    if (lookup->status != 0) {
        *reason = QStringLiteral("Unknown host name %1 (%2)")
                      .arg(host, QString::fromLocal8Bit(gai_strerror(lookup->status)));
        return false;
    }
    *address = lookup->address;
    return true;
}

bool ConnectionEstablished(int fd) {
    pollfd entry{fd, POLLOUT, 0};
    return poll(&entry, 1, 0) > 0;
}

}  // namespace

bool ParseTrackerAddress(const QString& text, QString* host, std::uint16_t* port, QString* reason) {
    QString ignored;
    QString& why = reason != nullptr ? *reason : ignored;
    const QString address = text.trimmed();
    QString hostPart = address;
    std::uint16_t portValue = kTrackerPort;
    const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        hostPart = address.left(colon).trimmed();
        const QString portText = address.mid(colon + 1).trimmed();
        bool ok = false;
        const uint value = portText.toUInt(&ok, 10);
        if (!ok || value == 0 || value > 65535) {
            why = QStringLiteral("Invalid port \"%1\"").arg(portText);
            return false;
        }
        portValue = static_cast<std::uint16_t>(value);
    }
    if (hostPart.isEmpty()) {
        why = QStringLiteral("No host given");
        return false;
    }
    if (hostPart.contains(QLatin1Char(':')) ||
        std::any_of(hostPart.begin(), hostPart.end(), [](QChar c) { return c.isSpace(); })) {
        why = QStringLiteral("Invalid host \"%1\"").arg(hostPart);
        return false;
    }
    *host = hostPart;
    *port = portValue;
    return true;
}

struct CMySocket::Impl final : FramerSink {
    void OnPacket(const std::uint8_t* packet, std::int32_t size) override {
        // Armed only while packets wait behind this one (see DrainStaged): a stream of one
        // packet per read then costs no timer per packet.
        if (nestedDrain && framer.Pending() > 0 && !nestedDrain->isActive()) {
            nestedDrain->start();
        }
        platform::IMainWindow* window = platform::AfxGetMainWnd();
        if (window == nullptr) {
            return;  // no dialog to hand it to
        }
        if (!window->MainReceiver().ReceivePacket(packet, size)) {
            platform::TheDesktop().Beep(kRejectToneHz, kRejectToneMs);
        }
    }

    void OnOversizedPacket(std::int32_t declaredSize) override {
        platform::TheDesktop().Beep(kRejectToneHz, kRejectToneMs);
        platform::Trace("Read failure\n");
        // Skipping may take long when the size is a lie; the status line says why nothing
        // else arrives meanwhile.
        if (platform::IMainWindow* window = platform::AfxGetMainWnd()) {
            window->OnLinkNotice(QStringLiteral("Skipping a packet of %1 bytes (more than %2)")
                                     .arg(declaredSize)
                                     .arg(StreamFramer::kMaxPacketSize));
        }
    }

    void OnBrokenStream(std::int32_t declaredSize) override {
        platform::TheDesktop().Beep(kRejectToneHz, kRejectToneMs);
        platform::Trace("Bad packet size %d\n", static_cast<int>(declaredSize));
        Lose(QStringLiteral("The tracker server sent a packet size of %1, which no packet can "
                            "have; the connection was closed.")
                 .arg(declaredSize));
    }

    // Drains what the staging area holds. A handler may open a modal box whose nested event
    // loop returns only when the operator closes it; packets already read but not yet handled
    // would wait for that. The zero timer goes on with them inside such a nested loop (the
    // socket's own notifier only fires for new data): OnPacket arms it before each handler that
    // has packets waiting behind it, and the end of the drain stops it.
    void DrainStaged() {
        framer.Drain(*this);
        if (nestedDrain) {
            nestedDrain->stop();
        }
    }

    // Reading by ticks or at each arrival (see kReadTickMs). Switching costs the event loop a
    // few turns, so it happens only when the stream starts or stops.
    void ReadByTicks() {
        if (fd >= 0 && notifier && readTick && !readTick->isActive()) {
            notifier->setEnabled(false);
            readTick->start();
        }
    }
    void ReadOnArrival() {
        if (readTick && readTick->isActive()) {
            readTick->stop();
            if (fd >= 0 && notifier) {
                notifier->setEnabled(true);
            }
        }
    }

    void Close() {
        if (nestedDrain) {
            nestedDrain->stop();
        }
        if (readTick) {
            readTick->stop();
        }
        if (notifier) {
            // Disabled before the descriptor goes: at end of stream it would keep firing.
            notifier->setEnabled(false);
            QObject::disconnect(notifier.get(), nullptr, nullptr, nullptr);
            if (receiveDepth > 0) {
                notifier.release()->deleteLater();  // we are inside its own notification
            } else {
                notifier.reset();
            }
        }
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
        connected = false;
        framer.Reset();
    }

    void Lose(const QString& reason) {
        Close();
        if (platform::IMainWindow* window = platform::AfxGetMainWnd()) {
            window->OnConnectionLost(reason);
        }
    }

    int fd = -1;
    bool connected = false;
    int receiveDepth = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> nestedDrain;
    std::unique_ptr<QTimer> readTick;
    StreamFramer framer;
};

CMySocket::CMySocket() : m_impl(std::make_unique<Impl>()) {}

CMySocket::~CMySocket() {
    m_impl->Close();
}

bool CMySocket::Create() {
    // Each Connect makes its own socket; here we only learn whether sockets can be made.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

bool CMySocket::Connect(const QString& address, int timeoutMs, QString* reason) {
    QString ignored;
    QString& why = reason != nullptr ? *reason : ignored;
    m_impl->Close();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);

    QString host;
    std::uint16_t port = 0;
    if (!ParseTrackerAddress(address, &host, &port, &why)) {
        return false;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    if (!ResolveIPv4(host, deadline, &peer.sin_addr, &why)) {
        return false;
    }

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = ErrorText(errno);
        return false;
    }
    // Each command leaves in one write; waiting for acknowledgements would only add latency.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    m_impl->fd = fd;

    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        if (errno != EINPROGRESS) {
            why = ErrorText(errno);
            m_impl->Close();
            return false;
        }
        if (!WaitWhileRepainting([fd] { return ConnectionEstablished(fd); }, deadline)) {
            why = QStringLiteral("No answer from %1:%2 within %3 ms")
                      .arg(host)
                      .arg(port)
                      .arg(timeoutMs);
            m_impl->Close();
            return false;
        }
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
            why = ErrorText(error);
            m_impl->Close();
            return false;
        }
    }

    m_impl->connected = true;
    // One read notifier per descriptor, made only once the connection stands.
    m_impl->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_impl->notifier.get(), &QSocketNotifier::activated, m_impl->notifier.get(),
                     [this] { OnReceive(0); });
    if (!m_impl->nestedDrain) {
        m_impl->nestedDrain = std::make_unique<QTimer>();
        m_impl->nestedDrain->setSingleShot(true);
        m_impl->nestedDrain->setInterval(0);
        QObject::connect(m_impl->nestedDrain.get(), &QTimer::timeout, m_impl->nestedDrain.get(),
                         [impl = m_impl.get()] {
                             if (impl->fd < 0) {
                                 return;
                             }
                             ++impl->receiveDepth;
                             impl->DrainStaged();
                             --impl->receiveDepth;
                         });
    }
    if (!m_impl->readTick) {
        m_impl->readTick = std::make_unique<QTimer>();
        m_impl->readTick->setInterval(kReadTickMs);
        QObject::connect(m_impl->readTick.get(), &QTimer::timeout, m_impl->readTick.get(),
                         [this] { OnReceive(0); });
    }
    return true;
}

bool CMySocket::IsConnected() const {
    return m_impl->connected;
}

int CMySocket::Send(const void* data, int size) {
    if (!m_impl->connected || size < 0 || (data == nullptr && size > 0)) {
        return -1;
    }
    // A blocking send, bounded, without an event loop: a notification handled meanwhile could
    // send a follow-up command into the middle of this packet.
    const auto* bytes = static_cast<const char*>(data);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kSendTimeoutMs);
    int sent = 0;
    while (sent < size) {
        const ssize_t count = ::send(m_impl->fd, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (count > 0) {
            sent += static_cast<int>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        QString reason;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (const int left = MsLeft(deadline); left > 0) {
                pollfd entry{m_impl->fd, POLLOUT, 0};
                poll(&entry, 1, left);
                continue;
            }
            reason = QStringLiteral("The tracker server takes no more data.");
        } else {
            reason = QStringLiteral("Sending failed: %1").arg(ErrorText(errno));
        }
        platform::TheDesktop().Beep(kSocketErrorToneHz, kSocketErrorToneMs);
        m_impl->Lose(reason);
        return -1;
    }
    return sent;
}

void CMySocket::Close() {
    m_impl->Close();
}

void CMySocket::OnReceive(int) {
    Impl& impl = *m_impl;
    if (impl.fd < 0) {
        return;
    }
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(impl.receiveDepth);

    std::span<std::uint8_t> space = impl.framer.FreeSpace();
    if (space.empty()) {
        impl.DrainStaged();
        space = impl.framer.FreeSpace();
        if (space.empty() || impl.fd < 0) {
            return;
        }
    }
    // One read takes all the kernel has (up to the staging area); the framer cuts it.
    const ssize_t count = ::recv(impl.fd, space.data(), space.size(), 0);
    if (count > 0) {
        platform::Trace("Bytes read %d\n", static_cast<int>(count));
        impl.framer.Commit(static_cast<std::size_t>(count));
        impl.DrainStaged();
        if (static_cast<std::size_t>(count) < space.size()) {
            impl.ReadByTicks();
        } else {
            impl.ReadOnArrival();
        }
        return;
    }
    if (count == 0) {
        impl.Lose(impl.framer.Pending() > 0
                      ? QStringLiteral("The tracker server closed the connection in the middle "
                                       "of a packet.")
                      : QStringLiteral("The tracker server closed the connection."));
        return;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        impl.ReadOnArrival();  // the stream has paused
        return;
    }
    if (errno == EINTR) {
        return;
    }
    const int error = errno;
    platform::TheDesktop().Beep(kSocketErrorToneHz, kSocketErrorToneMs);
    platform::Trace("Bytes read %d\n", -1);
    impl.Lose(QStringLiteral("Receiving failed: %1").arg(ErrorText(error)));
}
