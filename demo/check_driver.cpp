#include "demo/check_driver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/dialog_controls.h"
#include "app/quillet_dlg.h"
#include "check/report_file.h"
#include "demo/unattended_desktop.h"
#include "documents/certificate.h"

namespace demo {
namespace {

const QString kChangePosition = QStringLiteral("Change position!");

QString Quoted(const QStringList& texts) {
    if (texts.isEmpty()) {
        return QStringLiteral("no box");
    }
    QStringList quoted;
    for (const QString& text : texts) {
        quoted << QLatin1Char('"') + text.trimmed() + QLatin1Char('"');
    }
    return quoted.join(QStringLiteral(", "));
}

QString OneLine(QString text) {
    return text.replace(QLatin1Char('\n'), QStringLiteral("  "));
}

}  // namespace

CheckDriver::CheckDriver(CQuilletDlg& dialog, const UnattendedDesktop& desktop, Log log)
    : m_dlg(dialog), m_desktop(desktop), m_log(std::move(log)) {}

bool CheckDriver::Run(const CheckPlan& plan) {
    m_plan = plan;
    m_failure.clear();
    m_reportPath.clear();
    m_boxesSeen = m_desktop.Messages().size();

    // A series resumed from the register goes on where it stood: the steps of the entries
    // already stored are not done again.
    const std::size_t stored = m_dlg.Session().Check().Series().Count();
    const auto insideStand = [this, stored](const QString& stand, std::size_t first) {
        m_log(QStringLiteral("-- %1 stand: target A, turn, target B --").arg(stand));
        return (stored >= first ||
                (Measure(stand + QStringLiteral(" stand, target A")) && Store())) &&
               (stored >= first + 1 ||
                (Rotate() && Measure(stand + QStringLiteral(" stand, target B")) && Store()));
    };
    const auto outsideStand = [this, stored] {
        m_log(QStringLiteral("-- outside stand: far target A, then near target B --"));
        return (stored >= 3 ||
                (Measure(QStringLiteral("outside stand, far target A")) && Store())) &&
               (stored >= 4 ||
                (Measure(QStringLiteral("outside stand, near target B")) && Store()));
    };
    return Connect() && TypeEntries() && insideStand(QStringLiteral("first inside"), 1) &&
           outsideStand() &&
           (!m_plan.stabilityControl || insideStand(QStringLiteral("second inside"), 5)) &&
           Protocol();
}

bool CheckDriver::Connect() {
    if (!m_plan.address.isEmpty()) {
        Controls(m_dlg).m_editIpAddress->setText(m_plan.address);
    }
    m_log(QStringLiteral("address field: %1").arg(Controls(m_dlg).m_editIpAddress->text()));
    if (!Press(Controls(m_dlg).m_btnConnect, QStringLiteral("Connect"))) {
        return false;
    }
    if (!m_dlg.Session().Connected()) {
        return Fail(QStringLiteral("Connect failed: %1")
                        .arg(Quoted(m_desktop.Messages().mid(m_boxesSeen))));
    }
    if (!ExpectBoxes(QStringLiteral("Connect"), {QStringLiteral("Connection succesful")})) {
        return false;
    }
    // The start-up answers are all in once the tracker's data is shown and both combo boxes
    // are back to showing; GetUnits is answered before the last of them, so its SetUnits
    // (millimetres) is on the wire before any measurement is started.
    const bool filled = WaitFor(QStringLiteral("the answers to the start-up commands"), [this] {
        return m_dlg.Session().SystemSettingsKnown() &&
               !Controls(m_dlg).m_comboReflector->isEnabled() &&
               !Controls(m_dlg).m_comboMode->isEnabled() &&
               (Controls(m_dlg).m_radInclinationOn->isChecked() ||
                Controls(m_dlg).m_radInclinationOff->isChecked()) &&
               Controls(m_dlg).m_txtSerialNumber->text() != QStringLiteral("-") &&
               Controls(m_dlg).m_txtProductName->text() != QStringLiteral("-");
    });
    if (!filled) {
        return false;
    }
    m_log(QStringLiteral("  tracker: \"%1\", serial number %2; reflector \"%3\"; mode %4; "
                         "inclination sensor %5")
              .arg(Controls(m_dlg).m_txtProductName->text(),
                   Controls(m_dlg).m_txtSerialNumber->text(),
                   Controls(m_dlg).m_comboReflector->currentText(),
                   Controls(m_dlg).m_comboMode->currentText(),
                   Controls(m_dlg).m_radInclinationOn->isChecked() ? QStringLiteral("on")
                                                                   : QStringLiteral("off")));
    StepDone(QStringLiteral("connected"));
    return true;
}

bool CheckDriver::TypeEntries() {
    Controls(m_dlg).m_editCompensation->setText(m_plan.compensation);
    Controls(m_dlg).m_editReflectorSerial->setText(m_plan.targetSerial);
    if (Controls(m_dlg).m_chkStability->isChecked() != m_plan.stabilityControl) {
        Controls(m_dlg).m_chkStability->click();
    }
    if (Controls(m_dlg).m_chkStability->isChecked() != m_plan.stabilityControl) {
        return Fail(QStringLiteral("the \"stability control\" box does not take a click"));
    }
    m_log(QStringLiteral("typed: current compensation %1, target serial number %2; "
                         "stability control %3")
              .arg(m_plan.compensation, m_plan.targetSerial,
                   m_plan.stabilityControl ? QStringLiteral("ticked")
                                           : QStringLiteral("not ticked")));
    StepDone(QStringLiteral("typed"));
    return true;
}

bool CheckDriver::Measure(const QString& what) {
    if (!Press(Controls(m_dlg).m_btnMeasure, QStringLiteral("Measure: ") + what) ||
        !ExpectBoxes(QStringLiteral("Measure"), {})) {
        return false;
    }
    const bool measured = WaitFor(QStringLiteral("the measurement"), [this] {
        // The result's text comes with the display refresh after the measurement.
        return Controls(m_dlg).m_btnStore->isEnabled() &&
               Controls(m_dlg).m_txtStatus->text() == QStringLiteral("Measurement Done!") &&
               !Controls(m_dlg).m_txtResult->text().isEmpty();
    });
    if (!measured) {
        return false;
    }
    m_log(QStringLiteral("  %1  %2")
              .arg(Controls(m_dlg).m_txtStatus->text(),
                   OneLine(Controls(m_dlg).m_txtResult->text())));
    StepDone(QStringLiteral("measured"));
    return true;
}

bool CheckDriver::Store() {
    const int n = static_cast<int>(m_dlg.Session().Check().Series().Count()) + 1;
    if (!Press(Controls(m_dlg).m_btnStore, QStringLiteral("Store"))) {
        return false;
    }
    // Where the series stands after this entry, by the operator's plan: a prompt for the next
    // stand, the end of the series, or neither.
    const bool ends = n == 6 || (n == 4 && !m_plan.stabilityControl);
    const bool prompts = n == 2 || (n == 4 && m_plan.stabilityControl);
    const QString step = QStringLiteral("Store of measurement %1").arg(n);
    if (!ExpectBoxes(step, prompts ? QStringList{kChangePosition} : QStringList{})) {
        return false;
    }
    if (static_cast<int>(m_dlg.Session().Check().Series().Count()) != n ||
        Controls(m_dlg).m_listMeasurements->count() != n) {
        return Fail(QStringLiteral("%1: the series holds %2 entries and the list %3 lines")
                        .arg(step)
                        .arg(m_dlg.Session().Check().Series().Count())
                        .arg(Controls(m_dlg).m_listMeasurements->count()));
    }
    if (Controls(m_dlg).m_txtStatus->text() != QStringLiteral("Measurement stored")) {
        return Fail(QStringLiteral("%1: the status line reads \"%2\"")
                        .arg(step, Controls(m_dlg).m_txtStatus->text()));
    }
    if (Controls(m_dlg).m_btnProtocol->isEnabled() != ends ||
        Controls(m_dlg).m_btnMeasure->isEnabled() == ends) {
        return Fail(
            QStringLiteral("%1: Protocol is %2 and Measure %3")
                .arg(step,
                     Controls(m_dlg).m_btnProtocol->isEnabled() ? QStringLiteral("enabled")
                                                                : QStringLiteral("disabled"),
                     Controls(m_dlg).m_btnMeasure->isEnabled() ? QStringLiteral("enabled")
                                                               : QStringLiteral("disabled")));
    }
    // The list is sorted as text; up to nine lines that is the order of storing.
    m_log(
        QStringLiteral("  list: %1").arg(Controls(m_dlg).m_listMeasurements->item(n - 1)->text()));
    if (ends) {
        m_log(QStringLiteral("  the series is complete: Protocol enabled, Measure disabled"));
    }
    StepDone(QStringLiteral("stored-%1").arg(n));
    return true;
}

bool CheckDriver::Rotate() {
    if (!Press(Controls(m_dlg).m_btnRotate, QStringLiteral("Rotate +200g")) ||
        !ExpectBoxes(QStringLiteral("Rotate +200g"), {})) {
        return false;
    }
    const bool found = WaitFor(QStringLiteral("the reflector after the turn"), [this] {
        return Controls(m_dlg).m_btnRotate->isEnabled() &&
               Controls(m_dlg).m_txtStatus->text() == QStringLiteral("Reflector found");
    });
    if (!found) {
        return false;
    }
    m_log(QStringLiteral("  %1").arg(Controls(m_dlg).m_txtStatus->text()));
    StepDone(QStringLiteral("rotated"));
    return true;
}

bool CheckDriver::Protocol() {
    m_log(QStringLiteral("-- the series is complete --"));
    if (!Press(Controls(m_dlg).m_btnProtocol, QStringLiteral("Protocol")) ||
        !ExpectBoxes(QStringLiteral("Protocol"), {})) {
        return false;
    }
    const QString fileName = QString::fromLatin1(check::kReportFileName);
    if (Controls(m_dlg).m_txtStatus->text() != QStringLiteral("Protocol created")) {
        return Fail(QStringLiteral("Protocol: the status line reads \"%1\"")
                        .arg(Controls(m_dlg).m_txtStatus->text()));
    }
    if (m_desktop.Opened() != QStringList{fileName}) {
        return Fail(QStringLiteral("Protocol: asked to open %1 instead of %2")
                        .arg(Quoted(m_desktop.Opened()), fileName));
    }
    const QFileInfo report(fileName);
    if (!report.isFile()) {
        return Fail(QStringLiteral("Protocol: no %1 in %2").arg(fileName, report.absolutePath()));
    }
    m_reportPath = report.absoluteFilePath();
    m_log(QStringLiteral("  %1: %2").arg(Controls(m_dlg).m_txtStatus->text(), m_reportPath));
    const QFileInfo certificate(
        QString::fromStdString(records::CertificatePathBeside(check::kReportFileName)));
    if (certificate.isFile()) {
        m_log(QStringLiteral("  certificate: %1").arg(certificate.absoluteFilePath()));
    }
    // What the operator reads in the window.
    for (const QString& line : Controls(m_dlg).m_result->Text().split(QLatin1Char('\n'))) {
        m_log(QStringLiteral("  window: %1").arg(line));
    }
    StepDone(QStringLiteral("protocol"));
    return true;
}

bool CheckDriver::Press(QAbstractButton* button, const QString& name) {
    if (!button->isEnabled()) {
        return Fail(QStringLiteral("%1 is disabled when the operator wants to press it (status "
                                   "line: \"%2\")")
                        .arg(name, Controls(m_dlg).m_txtStatus->text()));
    }
    m_log(QStringLiteral("[%1]").arg(name));
    button->click();
    return true;
}

bool CheckDriver::ExpectBoxes(const QString& step, const QStringList& expected) {
    const QStringList shown = m_desktop.Messages().mid(m_boxesSeen);
    m_boxesSeen = m_desktop.Messages().size();
    if (shown != expected) {
        return Fail(QStringLiteral("%1: expected %2, the dialog showed %3")
                        .arg(step, Quoted(expected), Quoted(shown)));
    }
    return true;
}

bool CheckDriver::WaitFor(const QString& what, const std::function<bool()>& done) {
    const auto interrupted = [this] {
        return !m_dlg.Session().Connected() || m_desktop.Messages().size() > m_boxesSeen;
    };
    if (!done() && !interrupted()) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done() || interrupted()) {
                loop.quit();
            }
        });
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        poll.start(5);
        deadline.start(m_plan.stepTimeoutMs);
        // The driver is the operator: clicks of someone watching must not interleave.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // A box beats a result: it tells why the result may not be trusted.
    if (interrupted()) {
        const QStringList shown = m_desktop.Messages().mid(m_boxesSeen);
        return Fail(QStringLiteral("while waiting for %1 %2: %3")
                        .arg(what,
                             m_dlg.Session().Connected() ? QStringLiteral("the dialog showed")
                                                         : QStringLiteral("the link was lost"),
                             Quoted(shown)));
    }
    if (done()) {
        return true;
    }
    return Fail(QStringLiteral("timed out after %1 ms waiting for %2 (status line: \"%3\")")
                    .arg(m_plan.stepTimeoutMs)
                    .arg(what, Controls(m_dlg).m_txtStatus->text()));
}

void CheckDriver::Pause(int milliseconds) {
    if (milliseconds <= 0) {
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void CheckDriver::StepDone(const QString& name) {
    ++m_steps;
    if (m_stepHook) {
        m_stepHook(QStringLiteral("%1-%2").arg(m_steps, 2, 10, QLatin1Char('0')).arg(name));
    }
    Pause(m_plan.paceMs);
}

bool CheckDriver::Fail(const QString& why) {
    m_failure = why;
    m_log(QStringLiteral("FAILED: ") + why);
    return false;
}

}  // namespace demo
