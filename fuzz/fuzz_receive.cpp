// Fuzz target: the tool's answer reactions (CMyTrackerReceive) on a real dialog, fed an
// arbitrary byte stream cut into packets by the stream framer, as the socket would.
//
// Each input gets a fresh dialog on Qt's offscreen platform, so a finding replays alone; a
// recording desktop takes the message boxes and tones. After the stream, the dialog's
// reflector table must hold what a table of 24 can: at most 24 entries, the combo box no
// more items than the table, no name longer than the 32 code units it came from. The name
// reduction is checked on its own against a plain reading of the rule on the input's first
// 64 bytes. A broken rule aborts.
#include <QApplication>
#include <QComboBox>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "app/dialog_controls.h"
#include "app/quillet_dlg.h"
#include "control/answer_texts.h"
#include "link/stream_framer.h"
#include "platform/desktop.h"
#include "platform/trace.h"

namespace {

void Require(bool rule) {
    if (!rule) {
        std::abort();
    }
}

// What the socket does with each packet the framer cuts.
class ToDialog : public FramerSink {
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::SetTraceSink([](const char*, void*) {}, nullptr);
    static QApplication app(*argc, *argv);
    static platform::RecordingDesktop desktop;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckNameReduction({data, size});

    auto dlg = std::make_unique<CQuilletDlg>();
    dlg->OnInitDialog();
    static StreamFramer framer;
    framer.Reset();
    ToDialog sink;
    framer.Feed({data, size}, sink);

    Require(dlg->Session().ReflectorCount() >= 0 &&
            dlg->Session().ReflectorCount() <= control::kMaxReflectors);
    Require(Controls(*dlg).m_comboReflector->count() <= control::kMaxReflectors);
    Require(Controls(*dlg).m_comboReflector->count() <= dlg->Session().ReflectorCount() ||
            Controls(*dlg).m_comboReflector->count() == 0);
    for (const QString& name : dlg->Session().ReflectorNames()) {
        Require(name.size() <= kTrackerNameUnits && !name.contains(QChar(0)));
    }
    // The recording desktop would otherwise grow with every input.
    auto& desktop = static_cast<platform::RecordingDesktop&>(platform::TheDesktop());
    desktop.messages.clear();
    desktop.beeps.clear();
    desktop.opened.clear();
    return 0;
}
