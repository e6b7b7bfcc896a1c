// Runs the tracker simulator as a child process listening on a free loopback port.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

class SimulatorProcess {
  public:
    // Starts morvane-sim with --listen 127.0.0.1:0 and the extra arguments, and waits for its
    // "listening on" line. Address() is empty when that failed (Error() says why).
    explicit SimulatorProcess(const QStringList& extraArguments = {});
    // Ends the simulator (the child this object started).
    ~SimulatorProcess();

    QString Address() const { return m_address; }
    QString Error() const { return m_error; }

  private:
    QProcess m_process;
    QString m_address;
    QString m_error;
};
