// The stream: a tracker in continuous mode sends about a thousand packets a second. Here a
// sender thread pushes N reflector-position and single-measurement packets over loopback as
// fast as the kernel takes them, and the real dialog consumes them: CMySocket, the framer,
// the decoder and CMyTrackerReceive, on Qt's offscreen platform with the dialog shown. The
// reference, in the same run, is a plain loop that reads the same bytes from a socket, in
// pieces as large as the tool's staging area, and does nothing with them.
//
// Both rates are taken over the CPU time of the reading thread, not the wall clock: the machine
// may be busy with other work, and what counts is what a byte costs the reader.
//
// The tracker side also answers GetSystemSettings first, so that every single measurement
// makes the dialog send its SetSystemSettings follow-up as it would at the tracker; it answers
// each follow-up, and it reads whatever the dialog sends. After the last packet it closes its side:
// the dialog notices the end of the stream only once everything before it was handled, which ends
// the timing.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/dialog_controls.h"
#include "app/quillet_dlg.h"
#include "control/answer_texts.h"
#include "link/packets.h"
#include "link/stream_framer.h"
#include "platform/desktop.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// CPU time of the calling thread.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Two streams, each with one single measurement among this many packets and reflector
// positions otherwise. Continuous mode: the tracker streams positions while single
// measurements answer the operator's Measure clicks, so one in a thousand (one a second at
// the tracker's rate) is already far more than a hand can click. Mixed: one in ten, to show
// what a measurement's reaction (five texts and a follow-up command) costs.
constexpr int kContinuousMeasurementEvery = 1000;
constexpr int kMixedMeasurementEvery = 10;
constexpr int kStreamPackets = 200000;
// Positions only: what the way from the socket to the display costs without the measurements'
// reactions and their follow-up commands.
constexpr int kNoMeasurements = kStreamPackets + 1;
constexpr std::size_t kPlainChunk = StreamFramer::kStageSize;
constexpr int kGiveUpMs = 120000;

template <typename Record>
void Append(Bytes& bytes, const Record& record) {
    const std::size_t at = bytes.size();
    bytes.resize(at + sizeof record);
    std::memcpy(bytes.data() + at, &record, sizeof record);
}

struct Stream {
    Bytes bytes;
    int packets = 0;
    int measurements = 0;
    MeasurementResult lastMeasurement;
    double lastHz = 0, lastV = 0, lastDistance = 0;
};

// The settings answer, then the packets; every value differs from the one before, as it
// does while the reflector moves.
Stream MakeStream(int packets, int measurementEvery) {
    Stream s;
#pragma pack(push, 4)
    struct SettingsAnswer {
        TrackerApi::AnswerHeader header;
        TrackerApi::SystemSettings settings;
    };
#pragma pack(pop)
    static_assert(sizeof(SettingsAnswer) == 52);
    Append(s.bytes, SettingsAnswer{{sizeof(SettingsAnswer), TrackerApi::DataType::Command,
                                    TrackerApi::CommandCode::GetSystemSettings, 0},
                                   {{1, 0, 1, 0, 0, 1, 0, 0, 0}}});
    for (int i = 0; i < packets; ++i) {
        const double hz = 12.0 + i * 1e-4;
        const double v = 99.0 + i * 1e-5;
        const double distance = 2500.0 + i * 1e-3;
        if (i % measurementEvery == measurementEvery - 1) {
            TrackerApi::SingleMeasurementPacket m{};
            m.header = {sizeof m, TrackerApi::DataType::SingleMeasurement};
            m.hz = hz;
            m.v = v;
            m.distance = distance;
            m.hzSigma = 0.0003;
            m.vSigma = 0.0004;
            m.distanceSigma = 0.0021;
            m.temperature = 20.5;
            m.pressure = 1013.2;
            m.humidity = 45.0;
            Append(s.bytes, m);
            ++s.measurements;
            // The tracker answers the SetSystemSettings that the measurement makes the dialog
            // send; the answer is in the stream behind the measurement, so the dialog has
            // sent the command by the time it reads the answer.
            Append(s.bytes, TrackerApi::AnswerHeader{
                                sizeof(TrackerApi::AnswerHeader), TrackerApi::DataType::Command,
                                TrackerApi::CommandCode::SetSystemSettings, 0});
            s.lastMeasurement = {distance, 0.0021, hz, 0.0003, v, 0.0004};
        } else {
            TrackerApi::ReflectorPosPacket p{};
            p.header = {sizeof p, TrackerApi::DataType::ReflectorPos};
            p.hz = hz;
            p.v = v;
            p.distance = distance;
            Append(s.bytes, p);
            s.lastHz = hz;
            s.lastV = v;
            s.lastDistance = distance;
        }
    }
    s.packets = packets;
    return s;
}

// A listening socket on 127.0.0.1, port chosen by the system.
class Listener {
  public:
    Listener() {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(m_fd, 4) != 0 ||
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::perror("stream bench: no loopback listener");
            std::abort();
        }
        m_port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(m_fd); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::uint16_t Port() const { return m_port; }
    int Accept() const { return accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC); }

  private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

// The tracker's end of one connection: once released, writes the stream as fast as the kernel
// takes it and closes its sending side; meanwhile reads and discards what the other end sends.
class Sender {
  public:
    Sender(int fd, const Bytes& bytes) : m_fd(fd) {
        m_writer = std::thread([this, &bytes] {
            while (!m_go.load(std::memory_order_acquire)) {
                std::this_thread::yield();
            }
            std::size_t sent = 0;
            while (sent < bytes.size()) {
                const ssize_t n =
                    ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) {
                    break;
                }
                sent += static_cast<std::size_t>(n);
            }
            ::shutdown(m_fd, SHUT_WR);
        });
        m_reader = std::thread([this] {
            std::uint8_t sink[4096];
            while (::recv(m_fd, sink, sizeof sink, 0) > 0) {
            }
        });
    }
    ~Sender() {
        m_go = true;
        m_writer.join();
        ::shutdown(m_fd, SHUT_RDWR);
        m_reader.join();
        ::close(m_fd);
    }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    void Go() { m_go.store(true, std::memory_order_release); }

  private:
    int m_fd;
    std::atomic<bool> m_go{false};
    std::thread m_writer;
    std::thread m_reader;
};

const Stream& TheStream(int measurementEvery) {
    static const Stream continuous = MakeStream(kStreamPackets, kContinuousMeasurementEvery);
    static const Stream mixed = MakeStream(kStreamPackets, kMixedMeasurementEvery);
    static const Stream positions = MakeStream(kStreamPackets, kNoMeasurements);
    switch (measurementEvery) {
        case kMixedMeasurementEvery:
            return mixed;
        case kNoMeasurements:
            return positions;
        default:
            return continuous;
    }
}

void Report(benchmark::State& state, const Stream& stream) {
    state.counters["packets_per_second"] = benchmark::Counter(
        static_cast<double>(stream.packets), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes_per_second"] = benchmark::Counter(
        static_cast<double>(stream.bytes.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void ThroughDialog(benchmark::State& state, int measurementEvery) {
    const Stream& stream = TheStream(measurementEvery);
    Listener listener;
    platform::RecordingDesktop desktop;
    CQuilletDlg dlg(QStringLiteral("127.0.0.1:%1").arg(listener.Port()));
    if (!dlg.OnInitDialog()) {
        state.SkipWithError("the dialog did not initialise");
        return;
    }
    dlg.show();
    QCoreApplication::processEvents();

    for (auto _ : state) {
        desktop.onMessageBox = nullptr;
        dlg.OnBnClickedConnect();
        const int fd = listener.Accept();
        if (!dlg.Session().Connected() || fd < 0) {
            state.SkipWithError("the dialog did not connect");
            return;
        }
        Sender sender(fd, stream.bytes);
        // What the connect changed on screen is painted before the clock starts.
        QCoreApplication::processEvents();
        desktop.messages.clear();
        desktop.beeps.clear();

        QEventLoop loop;
        desktop.onMessageBox = [&loop](const QString&) { loop.quit(); };
        QTimer::singleShot(kGiveUpMs, &loop, &QEventLoop::quit);
        const double start = ThreadCpuSeconds();
        sender.Go();
        loop.exec();
        state.SetIterationTime(ThreadCpuSeconds() - start);

        // Whatever the dialog made of the stream must be all of it, and nothing rejected.
        const bool lost = desktop.messages.size() == 1 &&
                          desktop.messages.front().startsWith(QStringLiteral("Connection lost"));
        // A moment for the position text, in case the dialog shows it only once per frame.
        const MeasurementResult& last = stream.lastMeasurement;
        const QString lastPosition =
            ReflectorPositionText(stream.lastHz, stream.lastV, stream.lastDistance);
        const Clock::time_point shownBy = Clock::now() + std::chrono::seconds(1);
        while (Controls(dlg).m_txtPosition->text() != lastPosition && Clock::now() < shownBy) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        const bool complete = dlg.Session().LastMeasurement().distance == last.distance &&
                              dlg.Session().LastMeasurement().hz == last.hz &&
                              Controls(dlg).m_txtPosition->text() == lastPosition;
        if (!lost || !complete || !desktop.beeps.empty()) {
            state.SkipWithError("the dialog did not take the whole stream cleanly");
            return;
        }
        // The connection loss is repainted outside the timing.
        QCoreApplication::processEvents();
    }
    Report(state, stream);
}

// The plain loop, and with followUps what every client of this protocol must also do: send
// one 48-byte SetSystemSettings command back per measurement, spread evenly over the stream
// (the loop does not frame, so it sends after each measurement's share of the bytes). The
// second is information only: what part of the dialog's cost is the follow-up commands'
// system calls rather than its own work.
void PlainLoop(benchmark::State& state, int measurementEvery, bool followUps) {
    const Stream& stream = TheStream(measurementEvery);
    Listener listener;
    std::vector<std::uint8_t> buffer(kPlainChunk);
    const std::uint8_t command[48] = {48};
    const int commands = followUps ? stream.measurements : 0;
    const std::size_t bytesPerCommand =
        stream.bytes.size() / static_cast<std::size_t>(std::max(commands, 1));
    for (auto _ : state) {
        const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(listener.Port());
        if (client < 0 ||
            ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            state.SkipWithError("no loopback connection");
            return;
        }
        const int one = 1;  // as the dialog's socket: each command goes out at once
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const int fd = listener.Accept();
        std::size_t received = 0;
        int sent = 0;
        {
            Sender sender(fd, stream.bytes);
            const double start = ThreadCpuSeconds();
            sender.Go();
            ssize_t n;
            while ((n = ::recv(client, buffer.data(), buffer.size(), 0)) > 0) {
                received += static_cast<std::size_t>(n);
                while (sent < commands &&
                       received >= static_cast<std::size_t>(sent + 1) * bytesPerCommand) {
                    ::send(client, command, sizeof command, MSG_NOSIGNAL);
                    ++sent;
                }
            }
            state.SetIterationTime(ThreadCpuSeconds() - start);
            ::close(client);
        }
        if (received != stream.bytes.size() || sent != commands) {
            state.SkipWithError("the plain loop lost bytes or sent too few commands");
            return;
        }
    }
    Report(state, stream);
}

}  // namespace

BENCHMARK_CAPTURE(ThroughDialog, continuous, kContinuousMeasurementEvery)
    ->Name("stream/dialog")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainLoop, continuous, kContinuousMeasurementEvery, false)
    ->Name("stream/plain")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainLoop, continuous_follow_ups, kContinuousMeasurementEvery, true)
    ->Name("stream/plain+follow-ups")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThroughDialog, mixed, kMixedMeasurementEvery)
    ->Name("stream/dialog/mixed")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainLoop, mixed, kMixedMeasurementEvery, false)
    ->Name("stream/plain/mixed")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThroughDialog, positions, kNoMeasurements)
    ->Name("stream/dialog/positions")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainLoop, positions, kNoMeasurements, false)
    ->Name("stream/plain/positions")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The dialog needs an application object for as long as any benchmark runs.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
