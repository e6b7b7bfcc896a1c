// CQuilletApp: the application object. It reads the command line, owns the Qt application
// and runs the main dialog modally.
#pragma once

#include <QApplication>
#include <QString>
#include <optional>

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
    QString m_address = QStringLiteral("127.0.0.1");
};
