// morvane-demo's run: a whole additive-constant check (or with --two-face the two-face check)
// on the real dialog against a tracker simulator, unattended. It types, ticks and presses what
// the operator would (CheckDriver), answers every box at once (UnattendedDesktop), prints each
// step, then the protocol and the deviation found beside the error the simulator was given.
#include "demo/demo_run.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "app/lab_link.h"
#include "app/quillet_dlg.h"
#include "cli/command_line.h"
#include "demo/check_driver.h"
#include "demo/report_summary.h"
#include "demo/two_face_driver.h"
#include "demo/unattended_desktop.h"
#include "dialogs/two_face_window.h"
#include "link/packet_trace.h"
#include "recording/session_recorder.h"

namespace demo {
namespace {

// A bad command line exits with 2, as in every Morvane program (cli/command_line.h).
enum ExitCode {
    kDone = 0,
    kStepFailed = 1,
    kDeviationDisagrees = 3,
    kWholeRunTimedOut = 4,
    kLabDidNotTakeIt = 5,
};

// The longest wait for the lab's push after Protocol: beyond the connect time-out a lab that
// does not answer is given (10 s, lab/lab_conninfo.h).
constexpr int kLabWaitMs = 30000;

constexpr int kCloseButtonId = 1;

void Print(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void PrintError(const QString& line) {
    std::fprintf(stderr, "morvane-demo: %s\n", line.toUtf8().constData());
}

// Runs the event loop until the lab's pushes have ended and been shown, or the time is up.
void WaitForTheLab(const app::LabLink& lab) {
    const QDeadlineTimer deadline(kLabWaitMs);
    while (lab.Busy() && !deadline.hasExpired()) {
        QEventLoop pause;
        QTimer::singleShot(10, &pause, &QEventLoop::quit);
        pause.exec();
    }
}

void PrintReport(const ReportSummary& report, const QString& path) {
    Print(QStringLiteral("===== %1 (Latin-1, CR LF line ends) =====").arg(path));
    for (const QString& line : report.lines) {
        Print(line);
    }
    Print(QStringLiteral("====="));
}

// QString::asprintf writes a full stop whatever the C library's locale says.
QString Mm(double value) {
    return QString::asprintf("%+.4f mm", value);
}

bool CompareWithError(const ReportSummary& report, double error) {
    const bool agrees = DeviationMatchesError(report, error);
    Print(
        QStringLiteral("simulator's additive error: %1 (added to every distance)").arg(Mm(error)));
    Print(QStringLiteral("deviation found:            %1, standard deviation %2")
              .arg(Mm(report.deviation), QString::asprintf("%.4f mm", report.sigma)));
    Print(QStringLiteral("expected deviation:         %1 (minus the error): %2")
              .arg(Mm(-error), agrees ? QStringLiteral("found within three standard deviations")
                                      : QStringLiteral("NOT found within three standard "
                                                       "deviations")));
    Print(QStringLiteral("result:                     %1").arg(report.result));
    return agrees;
}

// --two-face: the whole two-face check in its window, then the judgement as the window shows
// it.
int TwoFaceDemo(CQuilletDlg& dlg, const DemoOptions& options) {
    TwoFaceDriver driver(dlg, &Print, options.plan.stepTimeoutMs);
    if (!options.screenshotDir.isEmpty()) {
        driver.SetPicturePath(
            QDir(options.screenshotDir).absoluteFilePath(QStringLiteral("two-face-evaluated.png")));
    }
    bool completed = false;
    bool labTookIt = true;
    QTimer::singleShot(0, &dlg, [&] {
        completed = driver.Run(options.plan.address);
        if (completed && driver.CheckId() && dlg.Lab() != nullptr) {
            WaitForTheLab(*dlg.Lab());
            Print(QStringLiteral("[lab] %1").arg(dlg.Lab()->Text()));
            labTookIt = dlg.Lab()->UpToDate();
        }
        if (auto* close = qobject_cast<QPushButton*>(dlg.Control(kCloseButtonId))) {
            close->click();
        } else {
            dlg.reject();
        }
    });
    dlg.exec();
    if (!completed) {
        PrintError(QStringLiteral("the two-face check did not complete: ") + driver.Failure());
        return kStepFailed;
    }
    namespace tf = check::two_face;
    const tf::Result& r = *driver.Result();
    Print(QStringLiteral("two-face check: %1")
              .arg(QString::fromUtf8(tf::DecisionText(r.decision).data(),
                                     tf::DecisionText(r.decision).size())));
    for (const tf::TargetResult& t : r.targets) {
        Print(QStringLiteral("  target %1: error %2 mm, U %3 mm, tolerance %4 mm: %5")
                  .arg(QString::fromStdString(t.target))
                  .arg(t.twoFaceError, 0, 'f', 4)
                  .arg(t.expandedUncertainty, 0, 'f', 4)
                  .arg(t.tolerance, 0, 'f', 4)
                  .arg(QString::fromUtf8(tf::DecisionText(t.decision).data(),
                                         tf::DecisionText(t.decision).size())));
    }
    if (!r.split) {
        PrintError(QStringLiteral("the errors were not split: ") +
                   QString::fromStdString(r.noSplitReason));
        return kStepFailed;
    }
    const auto line = [](const char* name, const tf::Estimate& e) {
        Print(QStringLiteral("  %1: %2 gon, standard uncertainty %3 gon")
                  .arg(QString::fromLatin1(name))
                  .arg(e.value, 0, 'f', 6)
                  .arg(e.uncertainty, 0, 'f', 6));
    };
    line("beam offset", r.split->beamOffset);
    line("transit tilt", r.split->transitTilt);
    line("vertical index", r.split->verticalIndex);
    Print(QStringLiteral("  dominant: %1").arg(QString::fromStdString(r.split->dominant)));
    if (driver.CheckId()) {
        Print(QStringLiteral("kept in the check register as check %1").arg(*driver.CheckId()));
    }
    Print(QStringLiteral("certificate: %1")
              .arg(QDir::current().filePath(
                  QString::fromLatin1(dialogs::kTwoFaceCertificateFileName))));
    if (!labTookIt) {
        PrintError(
            QStringLiteral("the lab register did not take the two-face check; it is kept "
                           "in the check register and goes with a later push"));
        return kLabDidNotTakeIt;
    }
    return kDone;
}

}  // namespace

void ArmWholeRunTimeout(int seconds) {
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::fputs("morvane-demo: the whole run took longer than --timeout; giving up\n", stderr);
        std::fflush(stderr);
        std::_Exit(kWholeRunTimedOut);
    }).detach();
}

int RunDemo(const DemoOptions& options) {
    QString error;
    StartLinkTrace(options.trace);
    // Opened before the demo changes into its working directory, so that a relative FILE
    // lands where the demo was started.
    std::unique_ptr<replay::SessionRecorder> recorder;
    if (!options.recordPath.isEmpty()) {
        recorder = replay::SessionRecorder::Start(options.recordPath,
                                                  QStringLiteral("morvane-demo --record"),
                                                  options.plan.address, &error);
        if (!recorder) {
            return cli::Refuse(QStringLiteral("morvane-demo"),
                               QStringLiteral("--record: ") + error);
        }
    }

    // Named before the demo changes into its working directory, as --record's FILE.
    const QString registerPath = options.registerPath.isEmpty()
                                     ? QString()
                                     : QFileInfo(options.registerPath).absoluteFilePath();

    // Protocol writes into the current directory: a directory of the demo's own, so that a
    // report of a real check lying anywhere else is never overwritten.
    std::optional<QTemporaryDir> temporary;
    QString workDir = options.workDir;
    if (workDir.isEmpty()) {
        temporary.emplace(QDir::temp().filePath(QStringLiteral("morvane-demo-XXXXXX")));
        if (!temporary->isValid()) {
            PrintError(QStringLiteral("cannot make a temporary directory: ") +
                       temporary->errorString());
            return kStepFailed;
        }
        workDir = temporary->path();
    }
    if (!QDir().mkpath(workDir) || !QDir::setCurrent(workDir)) {
        PrintError(QStringLiteral("cannot work in %1").arg(workDir));
        return kStepFailed;
    }
    Print(QStringLiteral("working directory: %1%2")
              .arg(QDir::currentPath(),
                   temporary ? QStringLiteral(" (removed at the end)") : QString()));
    if (!options.screenshotDir.isEmpty() && !QDir().mkpath(options.screenshotDir)) {
        PrintError(QStringLiteral("cannot make %1").arg(options.screenshotDir));
        return kStepFailed;
    }
    const QDir screenshots(QDir(options.screenshotDir).absolutePath());

    UnattendedDesktop desktop(&Print);
    CQuilletDlg dlg(options.plan.address);
    if (!dlg.OnInitDialog()) {
        PrintError(QStringLiteral("the dialog could not start"));
        return kStepFailed;
    }
    if (!registerPath.isEmpty()) {
        dlg.UseRegister(registerPath);
        if (dlg.Register() == nullptr) {
            PrintError(QStringLiteral("the check register %1 cannot be used").arg(registerPath));
            return kStepFailed;
        }
        Print(QStringLiteral("check register: %1").arg(registerPath));
        // An unfinished series there is put aside (the unattended answer), never thrown away.
        dlg.OfferResume();
        dlg.UseLab(options.labConnInfo);
    }
    if (options.twoFace) {
        return TwoFaceDemo(dlg, options);
    }
    CheckDriver driver(dlg, desktop, &Print);
    if (!options.screenshotDir.isEmpty()) {
        driver.SetStepHook([&](const QString& step) {
            const QString path = screenshots.filePath(step + QStringLiteral(".png"));
            if (dlg.grab().save(path)) {
                Print(QStringLiteral("  picture: %1").arg(path));
            }
        });
    }

    // The driver runs inside the dialog's modal run, as the operator's clicks would, and ends
    // it with the Close button.
    bool completed = false;
    bool labTookIt = true;
    QTimer::singleShot(0, &dlg, [&] {
        completed = driver.Run(options.plan);
        if (completed && dlg.Lab() != nullptr) {
            WaitForTheLab(*dlg.Lab());
            Print(QStringLiteral("[lab] %1").arg(dlg.Lab()->Text()));
            const QString detail = dlg.Lab()->Detail();
            if (!detail.isEmpty()) {
                Print(QStringLiteral("  ") + QString(detail).replace('\n', QStringLiteral("\n  ")));
            }
            labTookIt = dlg.Lab()->UpToDate();
        }
        if (auto* close = qobject_cast<QPushButton*>(dlg.Control(kCloseButtonId))) {
            close->click();
        } else {
            dlg.reject();
        }
    });
    dlg.exec();
    if (!completed) {
        PrintError(QStringLiteral("the check did not complete: ") + driver.Failure());
        return kStepFailed;
    }

    const std::optional<ReportSummary> report = ReadReport(driver.ReportPath(), &error);
    if (!report) {
        PrintError(error);
        return kStepFailed;
    }
    PrintReport(*report, driver.ReportPath());
    if (options.expectedError && !CompareWithError(*report, *options.expectedError)) {
        return kDeviationDisagrees;
    }
    if (!labTookIt) {
        PrintError(QStringLiteral("the lab register did not take the check; it is kept in %1 and "
                                  "goes with a later push")
                       .arg(registerPath));
        return kLabDidNotTakeIt;
    }
    return kDone;
}
}  // namespace demo
