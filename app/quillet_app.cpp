#include "app/quillet_app.h"

#include <QCommandLineParser>
#include <cstdio>

#include "app/quillet_dlg.h"
#include "platform/main_window.h"
#include "platform/trace.h"

CQuilletApp::CQuilletApp(int& argc, char** argv) : m_application(argc, argv) {
    // The application name stays the executable's base name: it titles every message box.
    QApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("morvane"));
}

int CQuilletApp::Run() {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Checks the additive constant of a laser tracker's distance meter."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption address(
        QStringLiteral("address"),
        QStringLiteral("Pre-fills the tracker address (default 127.0.0.1, port 700)."),
        QStringLiteral("HOST[:PORT]"));
    parser.addOption(address);
    parser.process(m_application);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "%s: unexpected argument '%s'\n",
                     qPrintable(QApplication::applicationName()),
                     qPrintable(parser.positionalArguments().first()));
        return 1;
    }
    if (parser.isSet(address)) {
        m_address = parser.value(address);
    }
    InitInstance();
    return 0;
}

bool CQuilletApp::InitInstance() {
    {
        CQuilletDlg dlg(m_address);
        platform::SetMainWnd(&dlg);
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
