// The "Two-face check..." button: the two-face window on the dialog's own session. The link
// between them carries the run's commands to the session and the session's answers to the run,
// for as long as the window is open.
#include <QLabel>
#include <QPushButton>

#include "app/quillet_dlg.h"
#include "control/tracker_session.h"
#include "dialogs/two_face_window.h"
#include "link/packets.h"

namespace {

class TwoFaceLink final : public check::two_face::ITracker, public control::IAnswerListener {
  public:
    explicit TwoFaceLink(control::TrackerSession& session) : m_session(session) {}
    ~TwoFaceLink() { m_session.Listen(nullptr); }
    TwoFaceLink(const TwoFaceLink&) = delete;
    TwoFaceLink& operator=(const TwoFaceLink&) = delete;

    void Attach(dialogs::TwoFaceWindow* window) {
        m_window = window;
        m_session.Listen(this);
    }

    // ITracker
    bool Measure() override {
        // The session's Measure needs the tracker's settings to switch value 6; without them
        // it tells the operator and sends nothing.
        if (!m_session.SetUpDone() || !m_session.SystemSettingsKnown()) {
            return false;
        }
        m_session.Measure();
        return true;
    }
    bool ChangeFace() override { return m_session.ChangeFace(); }
    bool GetFace() override { return m_session.GetFace(); }

    // control::IAnswerListener
    void OnMeasurement(const MeasurementResult& measurement) override {
        Hand([&] { m_window->Run().OnMeasurement(measurement); });
    }
    void OnFaceChanged() override {
        Hand([&] { m_window->Run().OnFaceChanged(); });
    }
    void OnFace(std::int32_t face) override {
        Hand([&] { m_window->Run().OnFace(face); });
    }
    void OnCommandRefused(std::int32_t command) override {
        using TrackerApi::CommandCode;
        const char* name = nullptr;
        switch (static_cast<CommandCode>(command)) {
            case CommandCode::StartMeasurement:
                name = "the measurement";
                break;
            case CommandCode::ChangeFace:
                name = "ChangeFace";
                break;
            case CommandCode::GetFace:
                name = "GetFace";
                break;
            default:
                return;  // not one of the run's commands
        }
        Hand([&] { m_window->Run().OnRefused(name); });
    }

  private:
    template <typename Call>
    void Hand(Call call) {
        if (m_window) {
            call();
            m_window->Refresh();
        }
    }

    control::TrackerSession& m_session;
    dialogs::TwoFaceWindow* m_window = nullptr;
};

}  // namespace

void CQuilletDlg::OnBnClickedTwoFace() {
    if (!m_session.Connected()) {
        return;
    }
    TwoFaceLink link(m_session);
    dialogs::TwoFaceTexts texts{LabelOf(control::Label::ProductName)->text(),
                                LabelOf(control::Label::SerialNumber)->text(),
                                InputText(control::Input::Address), ReflectorText()};
    dialogs::TwoFaceWindow window(link, TwoFaceJournal(), texts, {}, this);
    link.Attach(&window);
    window.exec();
}

check::two_face::IJournal* CQuilletDlg::TwoFaceJournal() {
    return nullptr;
}
