// Fuzz target: the tool's answer reactions (CMyTrackerReceive and the tracker session behind
// it) fed an arbitrary byte stream cut into packets by the stream framer, as the socket would.
//
// One session, shown in a recording view without widgets, serves every input: widgets, an
// event loop or a fresh socket layer per input would cost more than the reactions. Before each
// input the session loses its connection, as between two connections of the program (the
// reflector table, the settings and the choices start afresh), and the view and the recording
// desktop are emptied (after each input, in fact). No input can connect the session, so none may
// enable a tracker button.
//
// After the stream the reflector table must hold what a table of 24 can: at most 24 entries,
// the combo box no more items than the table, no name longer than the 32 code units it came
// from. The name reduction is checked on its own against a plain reading of the rule on the
// input's first 64 bytes. A broken rule aborts.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "control/answer_texts.h"
#include "link/stream_framer.h"
#include "platform/desktop.h"
#include "platform/trace.h"
#include "tests/support/recording_view.h"

namespace {

void Require(bool rule) {
    if (!rule) {
        std::abort();
    }
}

// What the socket does with each packet the framer cuts.
class ToSession : public FramerSink {
  public:
    void OnPacket(const std::uint8_t* packet, std::int32_t size) override {
        if (!platform::AfxGetMainWnd()->MainReceiver().ReceivePacket(packet, size)) {
            platform::TheDesktop().Beep(3000, 50);
        }
    }
    void OnOversizedPacket(std::int32_t) override { platform::TheDesktop().Beep(3000, 50); }
    void OnBrokenStream(std::int32_t) override {}
};

void CheckNameReduction(std::span<const std::uint8_t> units) {
    std::uint8_t raw[2 * kTrackerNameUnits] = {};
    std::memcpy(raw, units.data(), std::min(units.size(), sizeof raw));
    const QString name = ReduceTrackerName(raw);
    QString expected;
    for (int i = 0; i < kTrackerNameUnits && raw[2 * i] != 0; ++i) {
        expected += QChar(static_cast<char16_t>(raw[2 * i]));  // the low byte, as Latin-1
    }
    Require(name == expected);
}

// The session, its view and the desktop, made once and reused by every input.
struct Bench {
    platform::RecordingDesktop desktop;
    testsupport::SessionHost host;
    StreamFramer framer;

    Bench() {
        host.session.Start();
        Reset();
    }

    // Run after each input rather than before the next, so that an input frees what it
    // allocated: libFuzzer runs an input whose mallocs outnumber its frees a second time to
    // look for a leak.
    void Reset() {
        host.session.OnConnectionLost(QString());
        host.view = testsupport::RecordingView();
        desktop.messages.clear();
        desktop.beeps.clear();
        desktop.opened.clear();
        framer.Reset();
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Not even formatted: a line per packet would cost more than the reaction.
    platform::SetTraceSink([](const char*, void*) {}, nullptr, [](void*) { return false; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckNameReduction({data, size});

    static Bench bench;
    ToSession sink;
    bench.framer.Feed({data, size}, sink);

    const control::TrackerSession& session = bench.host.session;
    const testsupport::RecordingView& view = bench.host.view;
    Require(!session.Connected());
    // Whatever the answers, a session that is not connected offers Connect and nothing else.
    const control::EnableStates& shown = view.states;
    Require(shown.connect && !shown.initialization && !shown.measure && !shown.apply &&
            !shown.rotate && !shown.changeMode && !shown.store && !shown.protocol);
    Require(session.ReflectorCount() >= 0 && session.ReflectorCount() <= control::kMaxReflectors);
    Require(view.reflectorItems.size() <= control::kMaxReflectors);
    Require(view.reflectorItems.size() <= session.ReflectorCount() ||
            view.reflectorItems.isEmpty());
    for (const QString& name : session.ReflectorNames()) {
        Require(name.size() <= kTrackerNameUnits && !name.contains(QChar(0)));
    }
    bench.Reset();
    return 0;
}
