#include "demo/unattended_desktop.h"

namespace demo {

UnattendedDesktop::UnattendedDesktop(Log log) : m_log(std::move(log)) {
    platform::SetDesktop(this);
}

UnattendedDesktop::~UnattendedDesktop() {
    platform::SetDesktop(nullptr);
}

void UnattendedDesktop::MessageBox(const QString& text) {
    m_messages.append(text);
    // Failure texts end in a line break of their own.
    QString shown = text.trimmed();
    shown.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    m_log(QStringLiteral("  box: \"%1\" (answered with OK)").arg(shown));
}

void UnattendedDesktop::Beep(int frequencyHz, int durationMs) {
    m_beeps.emplace_back(frequencyHz, durationMs);
    m_log(QStringLiteral("  tone: %1 Hz for %2 ms").arg(frequencyHz).arg(durationMs));
}

bool UnattendedDesktop::OpenFile(const QString& path) {
    m_opened.append(path);
    m_log(QStringLiteral("  open: %1 (left unopened in an unattended run)").arg(path));
    return true;
}

bool UnattendedDesktop::Ask(const QString& question, const QString& yes, const QString& no,
                            platform::SafeAnswer) {
    m_questions.append(question);
    QString shown = question.trimmed();
    shown.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    m_log(QStringLiteral("  question: \"%1\" (answered with \"%2\")")
              .arg(shown, m_answer ? yes : no));
    return m_answer;
}

}  // namespace demo
