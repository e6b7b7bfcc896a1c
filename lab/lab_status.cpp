#include "lab/lab_status.h"

#include <QStringList>

namespace records {
namespace {

QString Checks(int n) {
    return n == 1 ? QStringLiteral("1 check") : QStringLiteral("%1 checks").arg(n);
}

}  // namespace

LabStatus::LabStatus(QString labLabel) : m_label(std::move(labLabel)) {}

void LabStatus::PushEnded(const PushResult& result, int checksMadeBefore) {
    m_ended = true;
    m_last = result.status;
    m_message = result.message;
    m_registerUnreadable = result.status == PushStatus::kFailed && result.localChecks < 0;
    m_reachedLast = result.checksWaiting >= 0;
    if (m_reachedLast) {
        m_waitingAtContact = result.checksWaiting;
        m_checksMadeAtContact = checksMadeBefore;
    }
}

int LabStatus::Waiting() const {
    if (m_waitingAtContact < 0) {
        return -1;
    }
    return m_waitingAtContact + (m_checksMade - m_checksMadeAtContact);
}

QString LabStatus::Text() const {
    const QString head = QStringLiteral("Lab register: ");
    if (!m_ended) {
        return head + QStringLiteral("reaching ") + m_label;
    }
    if (m_registerUnreadable) {
        return head + QStringLiteral("this laptop's register cannot be read — nothing pushed");
    }
    switch (m_last) {
        case PushStatus::kUnreachable:
            return head +
                   QStringLiteral("cannot reach %1 — checks kept on this laptop").arg(m_label);
        case PushStatus::kFailed:
            return head +
                   QStringLiteral("%1 refused the push — checks kept on this laptop").arg(m_label);
        case PushStatus::kUpToDate:
            break;
    }
    const int waiting = Waiting();
    return head + (waiting == 0 ? QStringLiteral("up to date")
                                : Checks(waiting) + QStringLiteral(" waiting"));
}

QString LabStatus::Detail() const {
    QStringList lines;
    if (!m_message.isEmpty()) {
        lines << m_message;
    }
    const int waiting = Waiting();
    if (waiting > 0 && Failed()) {
        lines << QStringLiteral("%1 of this laptop not yet in the lab").arg(Checks(waiting));
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace records
