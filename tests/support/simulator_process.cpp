/*
 * Runs a simulator as a child process and talks to it in lines over its standard input and output.
 * The constructor blocks until the first output line gives the port; on failure it sets the error
 * text and leaves the port at 0, which makes the address empty. After that, each control line
 * written is answered by one line read back. The waits are QProcess's blocking ones, so no event
 * loop has to run.
 */
#include "tests/support/simulator_process.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRegularExpression>

// Port 0 asks the system for a free port, which is why the real one must be read from the output.
SimulatorProcess::SimulatorProcess(const QString& program, const QStringList& arguments)
    : m_arguments(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} +
                  arguments) {
    m_process.setProgram(program);
    m_process.setArguments(m_arguments);
    // Forwarded rather than kept: a pipe nobody reads would stall a talkative simulator.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(program, m_process.errorString());
        return;
    }
    const QDeadlineTimer deadline(10000);
    // Data may arrive in part of a line, so it waits again until a whole line is buffered. A
    // failed wait, as when the child exits, ends the loop early.
    while (!m_process.canReadLine() && !deadline.hasExpired() &&
           m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
    }
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    static const QRegularExpression listening(
        QStringLiteral("^listening on 127\\.0\\.0\\.1:(\\d+)$"));
    const QRegularExpressionMatch match = listening.match(line);
    // A timeout lands here as well, with an empty or partial line. The child may still be running
    // then; the destructor ends it.
    if (!match.hasMatch()) {
        m_error = QStringLiteral("the first line of %1 is \"%2\", not \"listening on ...\"")
                      .arg(program, line);
        return;
    }
    m_port = static_cast<std::uint16_t>(match.captured(1).toUInt());
}

#ifdef MORVANE_SIM_PATH
SimulatorProcess::SimulatorProcess(const QStringList& arguments)
    : SimulatorProcess(QStringLiteral(MORVANE_SIM_PATH), arguments) {}
#endif

SimulatorProcess::~SimulatorProcess() {
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
#ifdef _WIN32
    m_process.kill();  // a console program there has no window to be asked to close
#else
    m_process.terminate();
#endif
    // A child that ignores the request for 5 s is killed, then waited for again so that it is gone
    // before m_process is destroyed.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString SimulatorProcess::Address() const {
    return m_port == 0 ? QString() : QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString SimulatorProcess::Tell(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    // write() only fills QProcess's buffer; the wait pushes the bytes out to the child.
    if (m_process.write(bytes) != bytes.size() || !m_process.waitForBytesWritten(5000)) {
        return QString();
    }
    const QDeadlineTimer deadline(10000);
    while (!m_process.canReadLine() && !deadline.hasExpired() &&
           m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

QString SimulatorProcess::CommandLine() const {
    // Only the file name is kept, so the text does not depend on the directory the program lies
    // in.
    return QFileInfo(m_process.program()).fileName() + QLatin1Char(' ') + m_arguments.join(' ');
}
