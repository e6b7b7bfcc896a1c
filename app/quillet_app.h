// CQuilletApp: the application object. It reads the command line, owns the Qt application
// and runs the main dialog modally.
#pragma once

#include <QApplication>
#include <QString>
#include <optional>

// The address the dialog starts with: --address when given, else the one of the last
// successful Connect, else 127.0.0.1.
QString StartAddress(const std::optional<QString>& option, const QString& remembered);

class CQuilletApp {
  public:
    CQuilletApp(int& argc, char** argv);

    // Reads the command line (app_options.h), then InitInstance. Returns the process exit
    // code: 0 after the dialog has been closed. --help, --version and a bad command line are
    // answered without a display, with exit codes 0, 0 and 2.
    int Run();

    // Builds the dialog, records it as the main window, initialises it and runs it modally.
    // Always false: the program ends with the dialog.
    bool InitInstance();

  private:
    int& m_argc;
    char** m_argv;
    std::optional<QApplication> m_application;
    std::optional<QString> m_address;      // --address
    QString m_registerPath;                // empty: the user's register
    std::optional<QString> m_labConnInfo;  // --lab
};

// The lab database the dialog pushes to: --lab when given, else the setting (either may be
// empty: none).
QString LabConnInfoToUse(const std::optional<QString>& option, const QString& setting);
