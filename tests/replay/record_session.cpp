// morvane_record_session: records a session of the real dialog against the simulator.
//
//   morvane_record_session --sim PATH --script NAME --out FILE [-- SIMULATOR ARGUMENTS...]
//
// It starts the simulator on a free loopback port, puts a SessionTap between it and the
// dialog (offscreen, with a recording desktop), clicks through the script as an operator
// would and writes what the dialog received, with a provenance header, to FILE. Scripts:
//   whole-check  Connect, the six measurements of a check with stability control, Protocol
//   failures     Connect, then Measure, Rotate and Initialization against failing commands
//   reconnect    Connect, a measurement, the server's close, and once more
//   connect-measure  Connect and one measurement (for servers that misbehave)
// The report of whole-check is written in a temporary directory and thrown away.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <map>

#include "app/dialog_controls.h"
#include "app/quillet_dlg.h"
#include "check/report_file.h"
#include "platform/desktop.h"
#include "platform/trace.h"
#include "recording/session_file.h"
#include "tests/replay/session_tap.h"
#include "tests/support/qt_wait.h"
#include "tests/support/simulator_process.h"

namespace {

struct Recorder {
    CQuilletDlg& dlg;
    platform::RecordingDesktop& desktop;
    QStringList steps;
    bool ok = true;

    QString Status() const { return Controls(dlg).m_txtStatus->text(); }

    // Runs a click and waits until done() or, unless untilDone, a new message box (a failure
    // the tracker reported); notes the step.
    void Step(const QString& name, const std::function<void()>& click,
              const std::function<bool()>& done, int timeoutMs = 5000, bool untilDone = false) {
        const qsizetype boxes = desktop.messages.size();
        click();
        const bool finished = testsupport::WaitUntil(
            [&] { return done() || (!untilDone && desktop.messages.size() > boxes); }, timeoutMs);
        // Let answers still on their way arrive (follow-ups, position packets).
        testsupport::PumpEvents(150);
        QString note = name;
        for (qsizetype i = boxes; i < desktop.messages.size(); ++i) {
            note += QStringLiteral(" [box: %1]").arg(desktop.messages[i].simplified());
        }
        if (!finished) {
            note += QStringLiteral(" [no reaction]");
        }
        std::fprintf(stderr, "step: %s -> %s\n", qPrintable(note), qPrintable(Status()));
        steps << note;
    }

    void Connect() {
        Step(
            QStringLiteral("Connect"), [&] { dlg.OnBnClickedConnect(); },
            [&] {
                return Controls(dlg).m_comboReflector->count() > 0 &&
                       !Controls(dlg).m_comboMode->isEnabled();
            },
            5000, true);
    }
    void Measure() {
        Step(
            QStringLiteral("Measure"), [&] { dlg.OnBnClickedMeasure(); },
            [&] { return Status() == QStringLiteral("Measurement Done!"); });
    }
    void Store() {
        Step(
            QStringLiteral("Store"), [&] { dlg.OnBnClickedStore(); }, [] { return true; });
    }
    void Rotate() {
        Step(
            QStringLiteral("Rotate"), [&] { dlg.OnBnClickedRotate(); },
            [&] { return Status() == QStringLiteral("Reflector found"); });
    }
};

void WholeCheck(Recorder& r) {
    Controls(r.dlg).m_chkStability->setChecked(true);
    Controls(r.dlg).m_editCompensation->setText(QStringLiteral("0.0150"));
    Controls(r.dlg).m_editReflectorSerial->setText(QStringLiteral("R-1042"));
    r.Connect();
    for (int stand = 1; stand <= 3; ++stand) {
        r.Measure();
        r.Store();
        // From the outside stand the head moves on to the other target by itself.
        if (stand != 2) {
            r.Rotate();
        }
        r.Measure();
        r.Store();
    }
    r.Step(
        QStringLiteral("Protocol"), [&] { r.dlg.OnBnClickedProtocol(); },
        [&] { return r.Status() == QStringLiteral("Protocol created"); });
    QFile report(QString::fromLatin1(check::kReportFileName));
    if (report.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s", report.readAll().constData());
    }
}

void Failures(Recorder& r) {
    r.Connect();
    r.Measure();
    r.Rotate();
    r.Step(
        QStringLiteral("Initialization"), [&] { r.dlg.OnBnClickedInitialization(); },
        [&] { return r.Status() == QStringLiteral("Initialization done"); });
}

void WaitForClose(Recorder& r) {
    r.Step(
        QStringLiteral("wait for the server's close"), [] {},
        [&] { return !r.dlg.Session().Connected(); }, 10000, true);
}

void Reconnect(Recorder& r) {
    r.Connect();
    r.Measure();
    WaitForClose(r);
    r.Connect();
    r.Measure();
    WaitForClose(r);
}

void ConnectMeasure(Recorder& r) {
    r.Connect();
    r.Measure();
    testsupport::PumpEvents(500);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: morvane_record_session --sim PATH --script whole-check|failures|"
                 "reconnect|connect-measure --out FILE [-- SIMULATOR ARGUMENTS...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString sim, script, out;
    QStringList simArguments;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--")) {
            simArguments = args.mid(i + 1);
            break;
        }
        if (i + 1 >= args.size()) {
            return Usage();
        }
        if (args[i] == QStringLiteral("--sim")) {
            sim = args[++i];
        } else if (args[i] == QStringLiteral("--script")) {
            script = args[++i];
        } else if (args[i] == QStringLiteral("--out")) {
            out = args[++i];
        } else {
            return Usage();
        }
    }
    const std::map<QString, void (*)(Recorder&)> scripts = {
        {QStringLiteral("whole-check"), &WholeCheck},
        {QStringLiteral("failures"), &Failures},
        {QStringLiteral("reconnect"), &Reconnect},
        {QStringLiteral("connect-measure"), &ConnectMeasure}};
    if (sim.isEmpty() || out.isEmpty() || !scripts.contains(script)) {
        return Usage();
    }
    out = QFileInfo(out).absoluteFilePath();

    SimulatorProcess server(sim, simArguments);
    if (server.Port() == 0) {
        std::fprintf(stderr, "%s\n", qPrintable(server.Error()));
        return 1;
    }
    replay::SessionTap tap(server.Port());
    QTemporaryDir workDir;  // the report of a whole check lands here
    QDir::setCurrent(workDir.path());

    platform::TraceCapture quiet;
    platform::RecordingDesktop desktop;
    replay::Session session;
    QStringList steps;
    {
        CQuilletDlg dlg(tap.Address());
        dlg.OnInitDialog();
        Recorder recorder{dlg, desktop, {}};
        scripts.at(script)(recorder);
        testsupport::PumpEvents(200);
        steps = recorder.steps;
        session = tap.Recorded();
    }

    session.comments << QString::fromLatin1(replay::kSessionTitle)
                     << QStringLiteral("recorded by morvane_record_session --script %1 on %2")
                            .arg(script, QDateTime::currentDateTime().toString(Qt::ISODate))
                     << QStringLiteral("server: %1").arg(server.CommandLine())
                     << QStringLiteral("operator steps: %1").arg(steps.join(QStringLiteral("; ")));
    QString error;
    if (!replay::WriteSession(out, session, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::size_t packets = 0;
    for (const replay::Connection& c : session.connections) {
        packets += c.packets.size();
    }
    std::fprintf(stderr, "%zu connections, %zu packets written to %s\n", session.connections.size(),
                 packets, qPrintable(out));
    return 0;
}
