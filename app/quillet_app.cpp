#include "app/quillet_app.h"

#include <QTimer>
#include <memory>

#include "app/app_options.h"
#include "app/quillet_dlg.h"
#include "cli/command_line.h"
#include "link/packet_trace.h"
#include "platform/main_window.h"
#include "platform/trace.h"
#include "recording/session_recorder.h"
#include "register/register_location.h"

QString StartAddress(const std::optional<QString>& option, const QString& remembered) {
    if (option) {
        return *option;
    }
    return remembered.isEmpty() ? QStringLiteral("127.0.0.1") : remembered;
}

QString LabConnInfoToUse(const std::optional<QString>& option, const QString& setting) {
    return option ? *option : setting;
}

CQuilletApp::CQuilletApp(int& argc, char** argv) : m_argc(argc), m_argv(argv) {}

int CQuilletApp::Run() {
    // The application name stays the executable's base name: it titles every message box.
    QCoreApplication::setApplicationVersion(cli::Version());
    // Answered like any command-line tool, before a window (or a display) is needed.
    app::AppOptions options;
    if (const std::optional<int> answered =
            app::ParseAppOptions(cli::Arguments(m_argc, m_argv), &options)) {
        return *answered;
    }
    m_address = options.address;
    m_registerPath = options.registerPath;
    m_labConnInfo = options.labConnInfo;
    StartLinkTrace(options.trace);
    std::unique_ptr<replay::SessionRecorder> recorder;
    if (!options.recordPath.isEmpty()) {
        QString error;
        recorder = replay::SessionRecorder::Start(
            options.recordPath, QStringLiteral("morvane --record"),
            m_address.value_or(QStringLiteral("as remembered")), &error);
        if (!recorder) {
            return cli::Refuse(QStringLiteral("morvane"), QStringLiteral("--record: ") + error);
        }
    }

    m_application.emplace(m_argc, m_argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("morvane"));
    InitInstance();
    return 0;
}

bool CQuilletApp::InitInstance() {
    {
        const platform::RememberedEntries remembered = platform::RememberedEntries::UserSettings();
        CQuilletDlg dlg(StartAddress(m_address, remembered.Address()));
        dlg.KeepEntriesIn(remembered);
        platform::SetMainWnd(&dlg);
        // Once the window shows: what is said about the register, and the question about an
        // unfinished series, appear over it.
        const QString lab = LabConnInfoToUse(m_labConnInfo, remembered.LabConnInfo());
        QTimer::singleShot(0, &dlg, [this, &dlg, lab] {
            dlg.UseRegister(m_registerPath.isEmpty() ? records::DefaultRegisterPath()
                                                     : records::Result<QString>(m_registerPath));
            dlg.OfferResume();
            dlg.UseLab(lab);
        });
        const int result = dlg.OnInitDialog() ? dlg.exec() : QDialog::Rejected;
        if (result == -1) {
            platform::Trace(
                "Warning: dialog creation failed, so application is terminating "
                "unexpectedly.\n");
            platform::Trace(
                "Warning: if you are using MFC controls on the dialog, you cannot #define "
                "_AFX_NO_MFC_CONTROLS_IN_DIALOGS.\n");
        }
    }
    return false;
}
