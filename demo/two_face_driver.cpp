#include "demo/two_face_driver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "app/dialog_controls.h"
#include "dialogs/two_face_window.h"

namespace demo {

namespace tf = check::two_face;

bool TwoFaceDriver::Fail(const QString& why) {
    if (m_failure.isEmpty()) {
        m_failure = why;
    }
    return false;
}

bool TwoFaceDriver::WaitFor(const QString& what, const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (!m_dlg.Session().Connected()) {
            return Fail(what + QStringLiteral(": the link was lost"));
        }
        if (clock.elapsed() > m_stepTimeoutMs) {
            return Fail(what + QStringLiteral(": no answer within %1 ms").arg(m_stepTimeoutMs));
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

bool TwoFaceDriver::Run(const QString& address) {
    DialogControls controls(m_dlg);
    if (!address.isEmpty()) {
        controls.m_editIpAddress->setText(address);
    }
    m_log(QStringLiteral("[Connect]"));
    controls.m_btnConnect->click();
    if (!WaitFor(QStringLiteral("Connect"), [&] {
            return m_dlg.Session().SetUpDone() && m_dlg.Session().SystemSettingsKnown();
        })) {
        return false;
    }
    auto* button = dynamic_cast<QPushButton*>(m_dlg.Control(kTwoFaceId));
    if (button == nullptr || !button->isEnabled()) {
        return Fail(QStringLiteral("the Two-face check... button is not there to press"));
    }
    // The window is modal: the steps run inside its own run, as the operator's clicks would.
    bool ran = false;
    QTimer::singleShot(0, &m_dlg, [&] {
        auto* window = dynamic_cast<dialogs::TwoFaceWindow*>(QApplication::activeModalWidget());
        if (window == nullptr) {
            Fail(QStringLiteral("the two-face window did not open"));
            return;
        }
        ran = true;
        tf::Run& run = window->Run();
        auto* step =
            window->findChild<QPushButton*>(QString::fromLatin1(dialogs::kTwoFaceStepName));
        for (std::size_t target = 0; target < run.Targets().size(); ++target) {
            const QString name = QStringLiteral("target %1 (%2)")
                                     .arg(target + 1)
                                     .arg(QString::fromStdString(run.Targets()[target]));
            m_log(QStringLiteral("[Measure, front face] ") + name);
            step->click();
            if (!WaitFor(name + QStringLiteral(": the back face"),
                         [&] { return run.CurrentStep() == tf::Run::Step::MeasureBack; })) {
                m_failure += QStringLiteral(" (") + QString::fromStdString(run.Prompt()) + ')';
                window->reject();
                return;
            }
            m_log(QStringLiteral("[Measure, back face] ") + name);
            step->click();
            if (!WaitFor(name + QStringLiteral(": back in the front face"),
                         [&] { return run.Current() == target + 1; })) {
                m_failure += QStringLiteral(" (") + QString::fromStdString(run.Prompt()) + ')';
                window->reject();
                return;
            }
        }
        m_log(QStringLiteral("[Evaluate]"));
        window->Evaluate();
        m_result = window->LastResult();
        m_checkId = window->LastCheckId();
        // The window laid out again around its result, as the operator sees it.
        QCoreApplication::processEvents();
        if (!m_picturePath.isEmpty() && window->grab().save(m_picturePath)) {
            m_log(QStringLiteral("  picture: %1").arg(m_picturePath));
        }
        window->accept();
    });
    button->click();
    if (!ran) {
        return Fail(QStringLiteral("the two-face window did not open"));
    }
    if (!m_failure.isEmpty()) {
        return false;
    }
    return m_result ? true : Fail(QStringLiteral("the evaluation gave no result"));
}

}  // namespace demo
