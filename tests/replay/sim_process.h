// The tracker simulator as a child process on a free loopback port, for the recorder and the
// fault tests.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace replay {

class SimProcess {
  public:
    // Starts `program --listen 127.0.0.1:0 arguments...` and waits for its "listening on"
    // line. Port() is 0 when that failed (Error() says why).
    SimProcess(const QString& program, const QStringList& arguments);
    // Ends the child this object started.
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    std::uint16_t Port() const { return m_port; }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString Error() const { return m_error; }
    // The command line, for provenance.
    QString CommandLine() const;
    // What the simulator wrote to standard error so far (its log).
    QString Log();

  private:
    QProcess m_process;
    QStringList m_arguments;
    std::uint16_t m_port = 0;
    QString m_error;
    QString m_log;
};

}  // namespace replay
