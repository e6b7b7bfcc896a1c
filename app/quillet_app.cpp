#include "app/quillet_app.h"

#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>

#include "app/quillet_dlg.h"
#include "platform/main_window.h"
#include "platform/trace.h"
#include "records/register_location.h"

CQuilletApp::CQuilletApp(int& argc, char** argv) : m_argc(argc), m_argv(argv) {}

int CQuilletApp::Run() {
    // The application name stays the executable's base name: it titles every message box.
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Checks the additive constant of a laser tracker's distance meter."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption address(
        QStringLiteral("address"),
        QStringLiteral("Pre-fills the tracker address (default 127.0.0.1, port 700)."),
        QStringLiteral("HOST[:PORT]"));
    parser.addOption(address);
    const QCommandLineOption registerFile(
        QStringLiteral("register"),
        QStringLiteral("The check register that keeps every series and check (default: "
                       "register.sqlite in the user's data folder)."),
        QStringLiteral("FILE"));
    parser.addOption(registerFile);

    QStringList arguments;
    for (int i = 0; i < m_argc; ++i) {
        arguments << QString::fromLocal8Bit(m_argv[i]);
    }
    const bool parsed = parser.parse(arguments);
    if (!parsed || parser.isSet(help) || parser.isSet(version)) {
        // Answered like any command-line tool, without opening a window (or needing a
        // display): process() prints the help, the version or the error and exits.
        QCoreApplication core(m_argc, m_argv);
        parser.process(core);
        return 1;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "%s: unexpected argument '%s'\n", m_argv[0],
                     qPrintable(parser.positionalArguments().first()));
        return 1;
    }
    if (parser.isSet(address)) {
        m_address = parser.value(address);
    }
    m_registerPath = parser.value(registerFile);

    m_application.emplace(m_argc, m_argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("morvane"));
    InitInstance();
    return 0;
}

bool CQuilletApp::InitInstance() {
    {
        CQuilletDlg dlg(m_address);
        platform::SetMainWnd(&dlg);
        // Once the window shows: what is said about the register, and the question about an
        // unfinished series, appear over it.
        QTimer::singleShot(0, &dlg, [this, &dlg] {
            dlg.UseRegister(m_registerPath.isEmpty() ? records::DefaultRegisterPath()
                                                     : records::Result<QString>(m_registerPath));
            dlg.OfferResume();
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
