// The tracker simulator as a child process on a free loopback port.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace e2e {

class SimProcess {
  public:
    // Starts morvane-sim --listen 127.0.0.1:0 with the extra arguments and waits for its
    // "listening on" line; Address() stays empty when that fails (Error() says why).
    explicit SimProcess(const QStringList& extraArguments);
    // Stops the simulator this object started.
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const QString& Address() const { return m_address; }
    // Writes one control line to the simulator's standard input ("stand outside") and waits
    // for its reply line, so that the line has taken effect when this returns. The reply, or
    // an empty text when none came.
    QString Tell(const QString& line);
    const QString& Error() const { return m_error; }

  private:
    QProcess m_process;
    QString m_address;
    QString m_error;
};

}  // namespace e2e
