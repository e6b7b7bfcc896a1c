#include "tests/control/simulator_process.h"

#include <QRegularExpression>

SimulatorProcess::SimulatorProcess(const QStringList& extraArguments) {
    m_process.setProgram(QStringLiteral(MORVANE_SIM_PATH));
    m_process.setArguments(QStringList{"--listen", "127.0.0.1:0"} + extraArguments);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_error =
            QStringLiteral("cannot start %1: %2").arg(MORVANE_SIM_PATH, m_process.errorString());
        return;
    }
    const QRegularExpression listening(QStringLiteral("^listening on (127\\.0\\.0\\.1:\\d+)$"));
    while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
    }
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    const QRegularExpressionMatch match = listening.match(line);
    if (!match.hasMatch()) {
        m_error = QStringLiteral("unexpected first line from the simulator: \"%1\"").arg(line);
        return;
    }
    m_address = match.captured(1);
}

SimulatorProcess::~SimulatorProcess() {
    if (m_process.state() != QProcess::NotRunning) {
#ifdef _WIN32
        m_process.kill();  // a console program there has no window to be asked to close
#else
        m_process.terminate();
#endif
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}
