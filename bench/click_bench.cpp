// What a person notices: while the tracker streams a thousand positions a second, does the
// window still answer a click at once? Under an X server (scripts/bench starts Xvfb), the real
// dialog runs on Qt's xcb platform, connected to morvane-sim streaming reflector positions at
// 1 kHz. A second thread, with its own connection to the X server, clicks the "stability
// control" box through the XTest extension, as a mouse would, and reads the box's pixels back
// from the server until they change: the time from the click to the changed window.
//
// The reference, in the same run: the same clicks on the same window before it connects.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/quillet_dlg.h"
#include "platform/desktop.h"

// Last: Xlib defines macros (None, Bool, Status) that Qt's headers must not see.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClicks = 20;
constexpr int kPositionRateHz = 1000;
// A click that changes nothing within this long counts as lost.
constexpr auto kGiveUp = std::chrono::seconds(2);

// Waits in the event loop until the condition holds or the time is up.
template <typename Condition>
bool WaitFor(Condition condition, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// morvane-sim on a free loopback port.
class Simulator {
  public:
    Simulator() {
        m_process.setProgram(QStringLiteral(MORVANE_SIM));
        m_process.setArguments({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                QStringLiteral("--position-rate"),
                                QString::number(kPositionRateHz)});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        static const QRegularExpression listening(QStringLiteral("listening on [0-9.]+:(\\d+)"));
        QByteArray output;
        while (m_process.waitForReadyRead(5000)) {
            output += m_process.readAllStandardOutput();
            const QRegularExpressionMatch m = listening.match(QString::fromLatin1(output));
            if (m.hasMatch()) {
                m_port = m.captured(1).toUShort();
                break;
            }
        }
    }
    ~Simulator() {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    bool Running() const { return m_port != 0; }

  private:
    QProcess m_process;
    std::uint16_t m_port = 0;
};

// The clicking hand and the watching eye: its own X connection, used by one thread only.
class Clicker {
  public:
    Clicker() : m_display(XOpenDisplay(nullptr)) {}
    ~Clicker() {
        if (m_display != nullptr) {
            XCloseDisplay(m_display);
        }
    }
    Clicker(const Clicker&) = delete;
    Clicker& operator=(const Clicker&) = delete;

    bool Usable() const {
        int event, error, major, minor;
        return m_display != nullptr &&
               XTestQueryExtension(m_display, &event, &error, &major, &minor);
    }

    // Clicks the middle of area (screen pixels) and returns how long the server took to show
    // a change inside it; empty when nothing changed in time.
    std::optional<double> ClickMs(const QRect& area) {
        const std::vector<char> before = Pixels(area);
        XTestFakeMotionEvent(m_display, -1, area.center().x(), area.center().y(), 0);
        XTestFakeButtonEvent(m_display, 1, True, 0);
        XTestFakeButtonEvent(m_display, 1, False, 0);
        XFlush(m_display);
        const Clock::time_point clicked = Clock::now();
        while (Clock::now() - clicked < kGiveUp) {
            if (Pixels(area) != before) {
                return std::chrono::duration<double, std::milli>(Clock::now() - clicked).count();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
        return std::nullopt;
    }

  private:
    std::vector<char> Pixels(const QRect& area) {
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), area.x(), area.y(),
                                  static_cast<unsigned>(area.width()),
                                  static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return {};
        }
        std::vector<char> pixels(image->data, image->data + image->bytes_per_line * image->height);
        XDestroyImage(image);
        return pixels;
    }

    Display* m_display;
};

struct Latencies {
    std::vector<double> ms;
    bool lost = false;
};

// kClicks clicks on the check box, a little apart and out of step with any refresh rate; the
// event loop runs meanwhile, as it does for a person.
Latencies ClickRepeatedly(const QRect& area) {
    Latencies result;
    QEventLoop loop;
    std::thread hand([&] {
        Clicker clicker;
        for (int i = 0; i < kClicks && clicker.Usable(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60 + 7 * (i % 5)));
            const std::optional<double> ms = clicker.ClickMs(area);
            if (!ms) {
                result.lost = true;
                break;
            }
            result.ms.push_back(*ms);
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    hand.join();
    return result;
}

void Click(benchmark::State& state, bool streaming) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || !Clicker().Usable()) {
        state.SkipWithError("needs an X server with XTest (scripts/bench starts Xvfb)");
        return;
    }
    Simulator simulator;
    if (!simulator.Running()) {
        state.SkipWithError("morvane-sim did not start");
        return;
    }
    platform::RecordingDesktop desktop;
    CQuilletDlg dlg(simulator.Address());
    if (!dlg.OnInitDialog()) {
        state.SkipWithError("the dialog did not initialise");
        return;
    }
    dlg.show();
    auto* box = dlg.findChild<QAbstractButton*>(QStringLiteral("1055"));
    auto* position = dlg.findChild<QLabel*>(QStringLiteral("1006"));
    auto* connect = dlg.findChild<QAbstractButton*>(QStringLiteral("1000"));
    if (box == nullptr || position == nullptr || connect == nullptr ||
        !WaitFor([&] { return dlg.windowHandle() && dlg.windowHandle()->isExposed(); }, 5000)) {
        state.SkipWithError("the window did not show");
        return;
    }
    WaitFor([] { return false; }, 200);  // the first paint reaches the server
    if (streaming) {
        connect->click();
        if (!WaitFor([&] { return !position->text().isEmpty(); }, 5000)) {
            state.SkipWithError("no position arrived from the simulator");
            return;
        }
    }
    const QRect area(box->mapToGlobal(QPoint(0, 0)), box->size());

    std::vector<double> worst, median;
    for (auto _ : state) {
        Latencies clicks = ClickRepeatedly(area);
        if (clicks.lost || clicks.ms.size() != kClicks) {
            state.SkipWithError("a click did not change the window");
            return;
        }
        std::sort(clicks.ms.begin(), clicks.ms.end());
        worst.push_back(clicks.ms.back());
        median.push_back(clicks.ms[clicks.ms.size() / 2]);
        state.SetIterationTime(clicks.ms.back() / 1e3);
    }
    if (streaming && position->text().isEmpty()) {
        state.SkipWithError("the positions stopped");
        return;
    }
    state.counters["worst_click_ms"] = *std::max_element(worst.begin(), worst.end());
    std::sort(median.begin(), median.end());
    state.counters["median_click_ms"] = median[median.size() / 2];
}

}  // namespace

BENCHMARK_CAPTURE(Click, idle, false)
    ->Name("click/idle")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Click, streaming, true)
    ->Name("click/streaming")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
