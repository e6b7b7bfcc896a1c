#include "link/answer_timeouts.h"

#include <QTimer>
#include <algorithm>
#include <cstring>

using TrackerApi::CommandCode;

AnswerTimeouts::AnswerTimeouts(Durations durations)
    : m_durations(durations), m_timer(std::make_unique<QTimer>()) {
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { OnTimer(); });
}

AnswerTimeouts::AnswerTimeouts() : AnswerTimeouts(Durations{}) {}

AnswerTimeouts::~AnswerTimeouts() = default;

void AnswerTimeouts::SetDurations(Durations durations) {
    m_durations = durations;
}

AnswerTimeouts::Duration AnswerTimeouts::DurationFor(CommandCode command) const {
    switch (command) {
        case CommandCode::StartMeasurement:
            return m_durations.measurement;
        case CommandCode::Initialize:
        case CommandCode::PositionRelativeHV:
        case CommandCode::FindReflector:
            return m_durations.motion;
        default:
            return m_durations.answer;
    }
}

void AnswerTimeouts::SetExpiredHandler(std::function<void(const Expired&)> handler) {
    m_onExpired = std::move(handler);
}

void AnswerTimeouts::Sent(CommandCode command) {
    const Clock::time_point now = Clock::now();
    const Clock::time_point deadline = now + DurationFor(command);
    m_waits.push_back({command, false, now, deadline});
    // The timer already runs for an earlier deadline: it stays (a stream of follow-up
    // commands then costs no timer restart and no search each).
    if (!m_timer->isActive() || deadline < m_armedFor) {
        Arm();
    }
}

void AnswerTimeouts::SentPacket(const void* packet, std::int32_t size) {
    if (packet == nullptr || size < static_cast<std::int32_t>(sizeof(TrackerApi::CommandHeader))) {
        return;
    }
    TrackerApi::CommandHeader header;
    std::memcpy(&header, packet, sizeof header);
    if (header.dataType == TrackerApi::DataType::Command) {
        Sent(header.command);
    }
}

void AnswerTimeouts::Answered(CommandCode command, bool succeeded) {
    const auto wait = std::find_if(m_waits.begin(), m_waits.end(), [&](const Wait& w) {
        return w.command == command && !w.answered;
    });
    if (wait == m_waits.end()) {
        return;  // answered already (a measurement that came first), or never asked
    }
    if (command == CommandCode::StartMeasurement && succeeded) {
        wait->answered = true;  // the measurement is still to come, by the same deadline
        return;
    }
    Forget(wait);
}

void AnswerTimeouts::MeasurementArrived() {
    const auto wait = std::find_if(m_waits.begin(), m_waits.end(), [](const Wait& w) {
        return w.command == CommandCode::StartMeasurement;
    });
    if (wait != m_waits.end()) {
        Forget(wait);
    }
}

// The timer may stay armed for a wait that has ended: it fires no later than any remaining
// deadline, and a firing that finds nothing expired only arms it again.
void AnswerTimeouts::Forget(std::vector<Wait>::iterator wait) {
    m_waits.erase(wait);
    if (m_waits.empty()) {
        Arm();
    }
}

void AnswerTimeouts::Clear() {
    m_waits.clear();
    Arm();
}

bool AnswerTimeouts::WaitingFor(CommandCode command) const {
    return std::any_of(m_waits.begin(), m_waits.end(),
                       [&](const Wait& w) { return w.command == command; });
}

void AnswerTimeouts::Arm() {
    if (m_handling) {
        return;  // OnTimer arms again once the handler has returned
    }
    if (m_waits.empty()) {
        m_timer->stop();
        return;
    }
    const auto next =
        std::min_element(m_waits.begin(), m_waits.end(),
                         [](const Wait& a, const Wait& b) { return a.deadline < b.deadline; });
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(next->deadline - Clock::now()).count();
    m_timer->start(static_cast<int>(std::max<decltype(left)>(left, 0)));
    m_armedFor = next->deadline;
}

void AnswerTimeouts::OnTimer() {
    if (m_handling) {
        return;
    }
    m_handling = true;
    for (;;) {
        // Looked up afresh each time: the handler may have changed the waits.
        const auto next =
            std::min_element(m_waits.begin(), m_waits.end(),
                             [](const Wait& a, const Wait& b) { return a.deadline < b.deadline; });
        const Clock::time_point now = Clock::now();
        if (next == m_waits.end() || next->deadline > now) {
            break;
        }
        const Expired expired{next->command, next->answered,
                              std::chrono::duration_cast<Duration>(next->deadline - next->started)};
        m_waits.erase(next);
        if (m_onExpired) {
            m_onExpired(expired);
        }
    }
    m_handling = false;
    Arm();
}
