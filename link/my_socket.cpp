#include "link/my_socket.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "link/link_tap.h"
#include "link/stream_framer.h"
#include "link/tracker_receive.h"
#include "platform/desktop.h"
#include "platform/main_window.h"
#include "platform/net.h"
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
// While the tracker streams at its pace, the socket is read on a timer of this period instead
// of at each arrival: a thousand packets a second then wake the program fifty times, each
// read taking the packets that gathered meanwhile, instead of a thousand. A person notices
// nothing of the delay. A tick that finds nothing hands back to the arrival notifier (an idle
// link wakes nothing), and so does a wake-up that finds more than kPacedBytes: the stream
// then comes faster than ticks would carry it (kPacedBytes fifty times a second), and waiting
// for ticks would hold it back.
constexpr int kReadTickMs = 20;
constexpr std::size_t kPacedBytes = StreamFramer::kStageSize / 4;
// A read that fills the staging area leaves more in the kernel: up to this many reads follow
// in the same wake-up (4 MiB), since a turn of the event loop costs more than handling a
// staging area's packets. Then the window has its turn, and the notifier brings the rest.
constexpr int kReadsPerWake = 64;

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
    return QString::fromStdString(net::ErrorText(error));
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
struct Peer {
    sockaddr_storage address{};
    socklen_t length = 0;
};

struct Lookup {
    std::mutex mutex;
    bool done = false;
    int status = 0;
    std::vector<Peer> peers;
};

// The addresses to try, IPv4 or IPv6, in the resolver's order of preference.
bool ResolvePeers(const QString& host, std::uint16_t port, Clock::time_point deadline,
                  std::vector<Peer>* peers, QString* reason) {
    const QByteArray name = host.toUtf8();
    const QByteArray service = QByteArray::number(port);
    addrinfo numeric{};
    numeric.ai_family = AF_UNSPEC;
    numeric.ai_socktype = SOCK_STREAM;
    numeric.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.constData(), service.constData(), &numeric, &found) == 0) {
        Peer peer;
        std::memcpy(&peer.address, found->ai_addr, found->ai_addrlen);
        peer.length = found->ai_addrlen;
        freeaddrinfo(found);
        peers->assign(1, peer);
        return true;
    }
    if (IsReservedInvalidName(host)) {
        *reason = QStringLiteral("Unknown host name %1").arg(host);
        return false;
    }
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, name, service] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* found = nullptr;
        const int status = getaddrinfo(name.constData(), service.constData(), &hints, &found);
        std::lock_guard lock(lookup->mutex);
        lookup->status = status;
        if (status == 0) {
            for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
                if (entry->ai_addrlen <= sizeof(sockaddr_storage)) {
                    Peer peer;
                    std::memcpy(&peer.address, entry->ai_addr, entry->ai_addrlen);
                    peer.length = entry->ai_addrlen;
                    lookup->peers.push_back(peer);
                }
            }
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
    if (lookup->status != 0 || lookup->peers.empty()) {
        *reason = QStringLiteral("Unknown host name %1 (%2)")
                      .arg(host, QString::fromStdString(net::LookupErrorText(lookup->status)));
        return false;
    }
    *peers = lookup->peers;
    return true;
}

// A connected non-blocking socket to the peer, or none with the reason. Waits at most until
// the deadline while the window repaints.
net::Socket ConnectTo(const Peer& peer, Clock::time_point deadline, QString* why) {
    const net::Socket fd = net::OpenTcp(peer.address.ss_family);
    if (fd == net::kNoSocket) {
        *why = ErrorText(net::LastError());
        return net::kNoSocket;
    }
    net::SetNoDelay(fd);
    int error =
        net::StartConnect(fd, reinterpret_cast<const sockaddr*>(&peer.address), peer.length);
    if (error != 0 && net::ConnectPending(error)) {
        if (!WaitWhileRepainting([fd] { return net::ConnectFinished(fd); }, deadline)) {
            why->clear();  // the caller says which address did not answer in time
            net::Close(fd);
            return net::kNoSocket;
        }
        error = net::ConnectError(fd);
    }
    if (error != 0) {
        *why = ErrorText(error);
        net::Close(fd);
        return net::kNoSocket;
    }
    return fd;
}

}  // namespace

struct CMySocket::Impl final : FramerSink {
    void OnPacket(const std::uint8_t* packet, std::int32_t size) override {
        // Armed only while packets wait behind this one (see DrainStaged): a stream of one
        // packet per read then costs no timer per packet.
        if (!nestedDrainArmed && nestedDrain && framer.Pending() > 0) {
            nestedDrain->start();
            nestedDrainArmed = true;
        }
        linktap::PacketReceived(packet, size);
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
        StopNestedDrain();
    }
    void StopNestedDrain() {
        if (nestedDrain) {
            nestedDrain->stop();
        }
        nestedDrainArmed = false;
    }

    // Reading by ticks or at each arrival (see kReadTickMs). Switching costs the event loop a
    // few turns, so it happens only when the stream starts or stops.
    void ReadByTicks() {
        if (fd != net::kNoSocket && notifier && readTick && !readTick->isActive()) {
            notifier->setEnabled(false);
            readTick->start();
        }
    }
    void ReadOnArrival() {
        if (readTick && readTick->isActive()) {
            readTick->stop();
            if (fd != net::kNoSocket && notifier) {
                notifier->setEnabled(true);
            }
        }
    }

    void Close(bool lost = false) {
        const bool wasOpen = fd != net::kNoSocket;
        StopNestedDrain();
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
        if (fd != net::kNoSocket) {
            net::Close(fd);
            fd = net::kNoSocket;
        }
        connected = false;
        framer.Reset();
        if (wasOpen) {
            linktap::Disconnected(lost);
        }
    }

    void Lose(const QString& reason) {
        Close(true);
        if (platform::IMainWindow* window = platform::AfxGetMainWnd()) {
            window->OnConnectionLost(reason);
        }
    }

    net::Socket fd = net::kNoSocket;
    bool connected = false;
    int receiveDepth = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> nestedDrain;
    // Whether nestedDrain runs, kept here: OnPacket asks for every packet.
    bool nestedDrainArmed = false;
    std::unique_ptr<QTimer> readTick;
    StreamFramer framer;
    std::function<void(const void*, int)> sentObserver;
};

CMySocket::CMySocket() : m_impl(std::make_unique<Impl>()) {}

CMySocket::~CMySocket() {
    m_impl->Close();
}

bool CMySocket::Create() {
    // Each Connect makes its own socket; here we only learn whether sockets can be made.
    if (!net::Startup()) {
        return false;
    }
    const net::Socket fd = net::OpenTcp(AF_INET);
    if (fd == net::kNoSocket) {
        return false;
    }
    net::Close(fd);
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
    if (!net::Startup()) {
        why = QStringLiteral("The socket layer cannot be started.");
        return false;
    }
    std::vector<Peer> peers;
    if (!ResolvePeers(host, port, deadline, &peers, &why)) {
        return false;
    }
    // Each address in turn until one answers: "localhost" may name ::1 first while the
    // server listens on 127.0.0.1 only.
    net::Socket fd = net::kNoSocket;
    for (const Peer& peer : peers) {
        fd = ConnectTo(peer, deadline, &why);
        if (fd != net::kNoSocket) {
            break;
        }
    }
    if (fd == net::kNoSocket) {
        if (why.isEmpty()) {
            why = QStringLiteral("No answer from %1 within %2 ms")
                      .arg(FormatTrackerAddress(host, port))
                      .arg(timeoutMs);
        }
        return false;
    }
    m_impl->fd = fd;

    m_impl->connected = true;
    linktap::Connected();
    // One read notifier per descriptor, made only once the connection stands.
    m_impl->notifier =
        std::make_unique<QSocketNotifier>(static_cast<qintptr>(fd), QSocketNotifier::Read);
    QObject::connect(m_impl->notifier.get(), &QSocketNotifier::activated, m_impl->notifier.get(),
                     [this] { OnReceive(0); });
    if (!m_impl->nestedDrain) {
        m_impl->nestedDrain = std::make_unique<QTimer>();
        m_impl->nestedDrain->setSingleShot(true);
        m_impl->nestedDrain->setInterval(0);
        QObject::connect(m_impl->nestedDrain.get(), &QTimer::timeout, m_impl->nestedDrain.get(),
                         [impl = m_impl.get()] {
                             impl->nestedDrainArmed = false;  // a single shot has fired
                             if (impl->fd == net::kNoSocket) {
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
        const long count =
            net::Send(m_impl->fd, bytes + sent, static_cast<std::size_t>(size - sent));
        if (count > 0) {
            sent += static_cast<int>(count);
            continue;
        }
        const int error = count < 0 ? net::LastError() : 0;
        if (count < 0 && net::Interrupted(error)) {
            continue;
        }
        QString reason;
        if (count < 0 && net::WouldBlock(error)) {
            if (const int left = MsLeft(deadline); left > 0) {
                net::WaitWritable(m_impl->fd, left);
                continue;
            }
            reason = QStringLiteral("The tracker server takes no more data.");
        } else {
            reason = QStringLiteral("Sending failed: %1").arg(ErrorText(error));
        }
        platform::TheDesktop().Beep(kSocketErrorToneHz, kSocketErrorToneMs);
        m_impl->Lose(reason);
        return -1;
    }
    linktap::PacketSent(static_cast<const std::uint8_t*>(data), size);
    if (m_impl->sentObserver) {
        m_impl->sentObserver(data, size);
    }
    return sent;
}

void CMySocket::SetSentObserver(std::function<void(const void* data, int size)> observer) {
    m_impl->sentObserver = std::move(observer);
}

void CMySocket::Close() {
    m_impl->Close();
}

void CMySocket::OnReceive(int) {
    Impl& impl = *m_impl;
    if (impl.fd == net::kNoSocket) {
        return;
    }
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(impl.receiveDepth);

    std::size_t found = 0;  // bytes read in this wake-up
    for (int reads = 0; reads < kReadsPerWake; ++reads) {
        std::span<std::uint8_t> space = impl.framer.FreeSpace();
        if (space.empty()) {
            impl.DrainStaged();
            space = impl.framer.FreeSpace();
            if (space.empty() || impl.fd == net::kNoSocket) {
                return;
            }
        }
        // One read takes all the kernel has (up to the staging area); the framer cuts it.
        const long count = net::Receive(impl.fd, space.data(), space.size());
        if (count > 0) {
            platform::Trace("Bytes read %d\n", static_cast<int>(count));
            linktap::BytesReceived(space.data(), static_cast<std::size_t>(count));
            impl.framer.Commit(static_cast<std::size_t>(count));
            impl.DrainStaged();
            if (impl.fd == net::kNoSocket) {
                return;  // a handler closed the link
            }
            found += static_cast<std::size_t>(count);
            if (static_cast<std::size_t>(count) < space.size()) {
                // The kernel had no more: a paced stream is read by ticks, a flood on.
                if (found < kPacedBytes) {
                    impl.ReadByTicks();
                } else {
                    impl.ReadOnArrival();
                }
                return;
            }
            continue;
        }
        if (count == 0) {
            impl.Lose(impl.framer.Pending() > 0
                          ? QStringLiteral("The tracker server closed the connection in the "
                                           "middle of a packet.")
                          : QStringLiteral("The tracker server closed the connection."));
            return;
        }
        const int error = net::LastError();
        if (net::WouldBlock(error)) {
            impl.ReadOnArrival();  // the stream has paused
            return;
        }
        if (net::Interrupted(error)) {
            return;
        }
        platform::TheDesktop().Beep(kSocketErrorToneHz, kSocketErrorToneMs);
        platform::Trace("Bytes read %d\n", -1);
        impl.Lose(QStringLiteral("Receiving failed: %1").arg(ErrorText(error)));
        return;
    }
    // Every read filled the staging area: the kernel may hold more, and the notifier says so
    // as soon as the window has had its turn.
    impl.ReadOnArrival();
}
