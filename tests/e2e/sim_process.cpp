#include "tests/e2e/sim_process.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace e2e {

SimProcess::SimProcess(const QStringList& extraArguments) {
    m_process.setProgram(QStringLiteral(MORVANE_SIM_PATH));
    m_process.setArguments(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} +
                           extraArguments);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("cannot start %1: %2")
                      .arg(QStringLiteral(MORVANE_SIM_PATH), m_process.errorString());
        return;
    }
    const QDeadlineTimer deadline(10000);
    while (!m_process.canReadLine() && !deadline.hasExpired() &&
           m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
    }
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    static const QRegularExpression listening(
        QStringLiteral("^listening on (127\\.0\\.0\\.1:\\d+)$"));
    const QRegularExpressionMatch match = listening.match(line);
    if (!match.hasMatch()) {
        m_error = QStringLiteral("the simulator's first line is \"%1\"").arg(line);
        return;
    }
    m_address = match.captured(1);
}

QString SimProcess::Tell(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    if (m_process.write(bytes) != bytes.size() || !m_process.waitForBytesWritten(5000)) {
        return QString();
    }
    const QDeadlineTimer deadline(10000);
    while (!m_process.canReadLine() && !deadline.hasExpired() &&
           m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

SimProcess::~SimProcess() {
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

}  // namespace e2e
