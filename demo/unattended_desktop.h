// A desk for runs nobody watches: every box is answered at once, tones are not sounded, and
// no file is handed to another program. Everything that would have reached the operator is
// kept, in order, and told to the log.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "platform/desktop.h"

namespace demo {

class UnattendedDesktop : public platform::Desktop {
  public:
    using Log = std::function<void(const QString& line)>;

    // Installs itself as the desktop for its lifetime.
    explicit UnattendedDesktop(Log log);
    ~UnattendedDesktop() override;
    UnattendedDesktop(const UnattendedDesktop&) = delete;
    UnattendedDesktop& operator=(const UnattendedDesktop&) = delete;

    void MessageBox(const QString& text) override;
    // Answered with SetAnswer's choice, and logged: the safe choice (no) unless set, so that
    // an unattended run throws nothing away.
    void SetAnswer(bool yes) { m_answer = yes; }
    void Beep(int frequencyHz, int durationMs) override;
    // Recorded only: an unattended run must not start an editor on the report.
    bool OpenFile(const QString& path) override;
    bool Ask(const QString& question, const QString& yes, const QString& no,
             platform::SafeAnswer safe = platform::SafeAnswer::No) override;

    const QStringList& Messages() const { return m_messages; }
    const QStringList& Questions() const { return m_questions; }
    const std::vector<std::pair<int, int>>& Beeps() const { return m_beeps; }
    const QStringList& Opened() const { return m_opened; }

  private:
    Log m_log;
    QStringList m_messages;
    QStringList m_questions;
    bool m_answer = false;
    std::vector<std::pair<int, int>> m_beeps;
    QStringList m_opened;
};

}  // namespace demo
