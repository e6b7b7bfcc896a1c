// The dialog and the check register: the register is opened once, at start; an unfinished
// series is offered for resuming; its checks go to the lab register when there is one; the
// History button shows the lab's checks or the register's.
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

#include "app/lab_link.h"
#include "app/quillet_dlg.h"
#include "dialogs/history_window.h"
#include "documents/stored_certificate.h"
#include "platform/desktop.h"
#include "register/check_recorder.h"
#include "register/register.h"

namespace {

QString ResumeQuestion(const records::SeriesRecord& series) {
    const std::size_t n = series.measurements.size();
    QString about = QStringLiteral("tracker %1").arg(series.start.trackerSerial);
    if (!series.start.targetSerial.isEmpty()) {
        about += QStringLiteral(", target serial number %1").arg(series.start.targetSerial);
    }
    return QStringLiteral(
               "A series was not finished: %1 stored on %2 (%3).\n\n"
               "Resume it, going on with measurement %4? Or put it aside (the register "
               "keeps it, marked discarded) and begin a new series?")
        .arg(n == 1 ? QStringLiteral("1 measurement") : QStringLiteral("%1 measurements").arg(n),
             series.startedAt.toLocalTime().toString(QStringLiteral("dd-MM-yyyy 'at' HH:mm")),
             about)
        .arg(n + 1);
}

// The line in full in its tool tip (a long host name may not fit), with the reason behind it.
void ShowLabState(QLabel* line, const app::LabLink& lab) {
    line->setText(lab.Text());
    const QString detail = lab.Detail();
    line->setToolTip(detail.isEmpty() ? lab.Text() : lab.Text() + QLatin1Char('\n') + detail);
}

}  // namespace

void CQuilletDlg::UseRegister(const records::Result<QString>& path) {
    m_session.Check().SetJournal(nullptr);
    m_recorder.reset();
    m_register.reset();
    m_registerProblem.clear();
    m_registerPath.clear();
    const auto tell = [](const QString& text) { platform::TheDesktop().MessageBox(text); };
    if (path) {
        m_registerPath = path.Value();
        auto opened = records::Register::Open(path.Value());
        if (opened) {
            m_register = std::move(opened).Value();
        } else {
            m_registerProblem = opened.Error().message;
        }
    } else {
        m_registerProblem = path.Error().message;
    }
    if (!m_registerProblem.isEmpty()) {
        tell(records::CheckGoesOnText({records::Fault::Failed, m_registerProblem}));
    }
    m_recorder = std::make_unique<records::CheckRecorder>(
        m_register.get(), QCoreApplication::applicationVersion(), tell);
    m_session.Check().SetJournal(m_recorder.get());
}

void CQuilletDlg::OfferResume() {
    if (!m_recorder) {
        return;
    }
    const std::optional<records::SeriesRecord> series = m_recorder->SeriesToResume();
    if (!series) {
        return;
    }
    // Putting it aside cannot be undone from the window: a reflex Enter resumes.
    if (!platform::TheDesktop().Ask(ResumeQuestion(*series), QStringLiteral("Resume"),
                                    QStringLiteral("Put it aside"), platform::SafeAnswer::Yes)) {
        m_recorder->Decline(*series);
        return;
    }
    if (!m_recorder->Resume(*series)) {
        return;
    }
    // The window as it stood: the choice that decides the stands, the typed target serial
    // number, the list lines and the picture of the next stand.
    m_chkStability->setChecked(series->start.stabilityControl);
    m_editReflectorSerial->setText(series->start.targetSerial);
    m_session.ResumeSeries(series->Series(), series->start.stabilityControl);
}

std::optional<records::TrackerTrend> CQuilletDlg::TrendOfKeptCheck() {
    // This laptop's register only, never the lab: the certificate must not wait on the
    // network. The check was committed before the report's companion is made.
    if (!m_register || !m_recorder || m_recorder->LastCheckId() <= 0) {
        return std::nullopt;
    }
    const records::Result<records::CheckDetail> kept =
        m_register->LoadCheck(m_recorder->LastCheckId());
    if (!kept) {
        return std::nullopt;
    }
    records::RegisterChecks checks(*m_register);
    return records::CertificateTrend({checks, m_remembered.LongestIntervalMonths()},
                                     kept.Value().summary);
}

void CQuilletDlg::OnBnClickedHistory() {
    if (!m_register) {
        platform::TheDesktop().MessageBox(
            m_registerProblem.isEmpty()
                ? QStringLiteral("There is no check register in this run.")
                : QStringLiteral("The history cannot be shown.\n") + m_registerProblem);
        return;
    }
    const QString serial = m_txtSerialNumber->text();
    const std::unique_ptr<records::CheckSource> source =
        m_lab ? m_lab->HistorySource(*m_register)
              : std::make_unique<records::RegisterChecks>(*m_register);
    records::HistoryWindow window(*source, serial == QLatin1String("-") ? QString() : serial, this);
    window.SetLongestInterval(m_remembered.LongestIntervalMonths());
    window.exec();
}

void CQuilletDlg::UseLab(const QString& conninfo) {
    m_lab.reset();
    m_txtLab->clear();
    m_txtLab->setToolTip(QString());
    if (conninfo.trimmed().isEmpty()) {
        return;
    }
    if (const std::optional<QString> refusal = app::LabConnInfoRefusal(conninfo)) {
        m_txtLab->setText(
            QStringLiteral("Lab register: not used — its connection string is refused"));
        m_txtLab->setToolTip(QStringLiteral("The lab's connection string: ") + *refusal);
        return;
    }
    m_lab = app::StartLabLink(m_registerPath, conninfo, [this] { ShowLabState(m_txtLab, *m_lab); });
    ShowLabState(m_txtLab, *m_lab);
}
