// The "Two-face check..." button: the two-face window on the dialog's own session. The link
// between them carries the run's commands to the session and the session's answers to the run,
// for as long as the window is open.
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <optional>

#include "app/lab_link.h"
#include "app/quillet_dlg.h"
#include "check/two_face_json.h"
#include "control/tracker_session.h"
#include "dialogs/two_face_window.h"
#include "documents/certificate.h"
#include "link/packets.h"
#include "platform/desktop.h"
#include "register/register.h"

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

// Every two-face measurement into the register as it is taken: one two-face series per
// window, its entries in the order taken, each with its target and face. A write that fails is
// told once; the check goes on.
class RegisterJournal final : public check::two_face::IJournal {
  public:
    RegisterJournal(records::Register& reg, records::SeriesStart start)
        : m_register(reg), m_start(std::move(start)) {}

    void Stored(const check::two_face::Reading& reading) override {
        records::StoredMeasurement m;
        m.values = reading.value;
        m.faceTarget = QString::fromStdString(reading.target);
        m.face = reading.face == check::two_face::Face::Front ? 1 : 2;
        ++m_entries;
        if (!m_series) {
            const records::Result<qint64> started =
                m_register.StartSeriesWith(m_start, m_entries, m);
            if (started) {
                m_series = started.Value();
                return;
            }
            Told(started.Error().message);
            return;
        }
        if (const records::Status stored = m_register.StoreMeasurement(*m_series, m_entries, m);
            !stored) {
            Told(stored.Error().message);
        }
    }
    // An evaluation kept as a check of the series, linked to every reading it evaluated.
    std::optional<std::int64_t> Evaluated(const check::two_face::Series& readings,
                                          const check::two_face::Result& result) override {
        if (!m_series) {
            return std::nullopt;
        }
        const records::Result<qint64> recorded = m_register.RecordTwoFaceCheck(
            *m_series, readings, result, check::two_face::JudgementJson(result),
            QCoreApplication::applicationVersion());
        if (!recorded) {
            Told(recorded.Error().message);
            return std::nullopt;
        }
        ++m_checksKept;
        return recorded.Value();
    }
    int ChecksKept() const { return m_checksKept; }
    // The window has closed: the series ends, protocolled when it was evaluated.
    void End(bool evaluated) {
        if (m_series) {
            m_register.EndTwoFaceSeries(*m_series, evaluated);
        }
    }

  private:
    void Told(const QString& message) {
        if (!m_told) {
            m_told = true;
            platform::TheDesktop().MessageBox(
                QStringLiteral("The two-face measurements could not be kept in the check "
                               "register: %1")
                    .arg(message));
        }
    }

    records::Register& m_register;
    records::SeriesStart m_start;
    std::optional<qint64> m_series;
    int m_entries = 0;
    int m_checksKept = 0;
    bool m_told = false;
};

}  // namespace

void CQuilletDlg::OnBnClickedTwoFace() {
    if (!m_session.Connected()) {
        return;
    }
    TwoFaceLink link(m_session);
    dialogs::TwoFaceTexts texts{LabelOf(control::Label::ProductName)->text(),
                                LabelOf(control::Label::SerialNumber)->text(),
                                InputText(control::Input::Address), ReflectorText(),
                                records::FrameFromSettings(m_remembered.File())};
    std::optional<RegisterJournal> journal;
    if (m_register) {
        records::SeriesStart start;
        start.trackerAddress = texts.trackerAddress;
        start.productName = texts.productName;
        start.trackerSerial = texts.trackerSerial;
        start.target = texts.reflector;
        start.targetSerial = InputText(control::Input::TargetSerial);
        start.kind = QString::fromLatin1(records::kTwoFaceKind);
        journal.emplace(*m_register, start);
    }
    dialogs::TwoFaceWindow window(link, journal ? &*journal : nullptr, texts, {}, this);
    link.Attach(&window);
    window.exec();
    if (journal) {
        journal->End(window.LastResult().has_value());
        // Its checks go to the lab as the first check's do.
        if (m_lab && journal->ChecksKept() > 0) {
            for (int i = 0; i < journal->ChecksKept(); ++i) {
                m_lab->CheckMade();
            }
            m_lab->Push();
        }
    }
}
