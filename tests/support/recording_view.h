// RecordingView: the tracker session's view without widgets. It keeps what the session shows
// (texts, enable states, list lines, pictures, combo contents, marks) and answers what the
// window would be asked (typed texts, choices), which a test sets directly.
//
// SessionHost: a main window without a window. It owns a session shown in a RecordingView
// and hands the link the session's socket and receiver, as the dialog does, so that the
// session runs exactly as in the program.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "check/result_summary.h"
#include "control/tracker_session.h"
#include "control/tracker_view.h"
#include "platform/main_window.h"

namespace testsupport {

class RecordingView : public control::ITrackerView {
  public:
    // check::ICheckView
    void SetStatusText(const QString& text) override {
        status = text;
        statusHistory << text;
    }
    void AddListLine(const QString& line) override { listLines << line; }
    void RemoveListLine(const QString& line) override { listLines.removeOne(line); }
    void ClearList() override { listLines.clear(); }
    void ShowResult(const check::ResultSummary& summary) override {
        result = summary;
        ++resultsShown;
    }
    void ShowPicture(const QString& bareFileName) override { pictures << bareFileName; }

    // control::ITrackerView
    void SetLabel(control::Label label, const QString& text) override {
        labels[label] = text;
        ++labelSets[label];
    }
    void MarkStale(control::Label label, bool isStale) override { stale[label] = isStale; }
    bool Stale(control::Label label) const {
        const auto found = stale.find(label);
        return found != stale.end() && found->second;
    }
    // What a label shows; "-", the window's first text, when nothing was set.
    QString LabelText(control::Label label) const {
        const auto found = labels.find(label);
        return found != labels.end() ? found->second : QStringLiteral("-");
    }
    void SetCaption(control::Caption caption, const QString& text) override {
        captions[caption] = text;
    }
    void ShowEnableStates(const control::EnableStates& shown) override {
        states = shown;
        ++enableUpdates;
    }
    void SetReflectorItems(const QStringList& names) override {
        reflectorItems = names;
        reflectorIndex = names.isEmpty() ? -1 : 0;
        reflectorText = names.isEmpty() ? QString() : names.front();
    }
    void SetReflectorIndex(int index) override {
        reflectorIndex = index;
        reflectorText =
            index >= 0 && index < reflectorItems.size() ? reflectorItems[index] : QString();
    }
    int ReflectorIndex() const override { return reflectorIndex; }
    QString ReflectorText() const override { return reflectorText; }
    void SetModeIndex(int index) override { modeIndex = index; }
    QString ModeText() const override { return modeText; }
    void SetInclinationMark(bool on) override { inclinationOn = on; }
    QString InputText(control::Input input) const override {
        const auto found = inputs.find(input);
        return found != inputs.end() ? found->second : QString();
    }
    bool StabilityControl() const override { return stabilityControl; }

    QString Picture() const { return pictures.isEmpty() ? QString() : pictures.back(); }
    QString Caption(control::Caption caption) const {
        const auto found = captions.find(caption);
        return found != captions.end() ? found->second : QString();
    }

    // What the session showed.
    QString status;
    QStringList statusHistory;    // every status text, in order
    QStringList listLines;        // in the order added (the window sorts them)
    QStringList pictures;         // every picture shown, in order
    check::ResultSummary result;  // the last one shown (no verdict text: hidden)
    int resultsShown = 0;
    std::map<control::Label, QString> labels;
    std::map<control::Label, int> labelSets;  // how often each was set
    std::map<control::Label, bool> stale;     // marked as no longer live
    std::map<control::Caption, QString> captions;
    control::EnableStates states;
    int enableUpdates = 0;
    QStringList reflectorItems;
    int reflectorIndex = -1;
    int modeIndex = -1;
    std::optional<bool> inclinationOn;

    // What the operator typed and chose.
    std::map<control::Input, QString> inputs;
    QString reflectorText;
    QString modeText;
    bool stabilityControl = false;
};

class SessionHost : public platform::IMainWindow {
  public:
    SessionHost() : session(view) { platform::SetMainWnd(this); }
    ~SessionHost() {
        if (platform::AfxGetMainWnd() == this) {
            platform::SetMainWnd(nullptr);
        }
    }
    SessionHost(const SessionHost&) = delete;
    SessionHost& operator=(const SessionHost&) = delete;

    CMySocket& MainSocket() override { return session.Socket(); }
    TrackerApi::CTrackerReceive& MainReceiver() override { return session.Receiver(); }
    void OnConnectionLost(const QString& reason) override { session.OnConnectionLost(reason); }
    void OnLinkNotice(const QString& text) override { session.OnLinkNotice(text); }

    // Hands one packet to the session's decoder, as the socket would (from a 4-aligned
    // buffer). Returns what the decoder returned.
    bool Deliver(const QByteArray& packet);

    RecordingView view;
    control::TrackerSession session;
};

}  // namespace testsupport
