#include "tests/replay/sim_process.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace replay {

SimProcess::SimProcess(const QString& program, const QStringList& arguments)
    : m_arguments(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} +
                  arguments) {
    m_process.setProgram(program);
    m_process.setArguments(m_arguments);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(program, m_process.errorString());
        return;
    }
    // The first line on standard output names the port.
    const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray out;
    while (m_port == 0 && m_process.waitForReadyRead(5000)) {
        out += m_process.readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(out));
        if (match.hasMatch()) {
            m_port = static_cast<std::uint16_t>(match.captured(1).toUInt());
        }
    }
    if (m_port == 0) {
        m_error = QStringLiteral("no \"listening on\" line from %1: %2")
                      .arg(program, QString::fromUtf8(out + m_process.readAllStandardError()));
    }
}

SimProcess::~SimProcess() {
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

QString SimProcess::CommandLine() const {
    return QFileInfo(m_process.program()).fileName() + QLatin1Char(' ') + m_arguments.join(' ');
}

QString SimProcess::Log() {
    m_log += QString::fromUtf8(m_process.readAllStandardError());
    return m_log;
}

}  // namespace replay
