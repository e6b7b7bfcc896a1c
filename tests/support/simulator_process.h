// The tracker simulator as a child process listening on a free loopback port.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>

class SimulatorProcess {
  public:
    // Starts `program --listen 127.0.0.1:0 arguments...` and waits (at most 10 s) for its
    // "listening on" line. Address() stays empty and Port() 0 when that fails (Error() says
    // why). The simulator's own messages go to this process's standard error.
    SimulatorProcess(const QString& program, const QStringList& arguments);
    // The same with the morvane-sim of this build (for the test programs built beside it).
    explicit SimulatorProcess(const QStringList& arguments = {});
    // Ends the child this object started.
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    std::uint16_t Port() const { return m_port; }
    // "127.0.0.1:PORT", or empty when the simulator did not start.
    QString Address() const;
    QString Error() const { return m_error; }
    // The command line, for provenance: the program's file name and its arguments.
    QString CommandLine() const;
    // Writes one control line to the simulator's standard input ("stand outside") and waits
    // for its reply line, so that the line has taken effect when this returns. The reply, or
    // an empty text when none came within 10 s.
    QString Tell(const QString& line);

  private:
    QProcess m_process;
    QStringList m_arguments;
    std::uint16_t m_port = 0;
    QString m_error;
};
