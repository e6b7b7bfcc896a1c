// CQuilletApp: the application object. It owns the Qt application, reads the command line
// and runs the main dialog modally.
#pragma once

#include <QApplication>
#include <QString>

class CQuilletApp {
  public:
    CQuilletApp(int& argc, char** argv);

    // Reads the command line, then InitInstance. Returns the process exit code: 0 after the
    // dialog has been closed, non-zero for a bad command line.
    int Run();

    // Builds the dialog, records it as the main window, initialises it and runs it modally.
    // Always false: the program ends with the dialog.
    bool InitInstance();

  private:
    QApplication m_application;
    QString m_address = QStringLiteral("127.0.0.1");
};
