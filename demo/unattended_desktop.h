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
    void Beep(int frequencyHz, int durationMs) override;
    // Recorded only: an unattended run must not start an editor on the report.
    void OpenFile(const QString& path) override;
    // Answered with the safe choice (no): an unattended run throws nothing away. A run that
    // is to resume an unfinished series sets yes.
    bool Ask(const QString& question, const QString& yes, const QString& no) override;
    void SetAnswer(bool yes) { m_answer = yes; }

    const QStringList& Messages() const { return m_messages; }
    const std::vector<std::pair<int, int>>& Beeps() const { return m_beeps; }
    const QStringList& Opened() const { return m_opened; }
    const QStringList& Questions() const { return m_questions; }

  private:
    Log m_log;
    QStringList m_messages;
    std::vector<std::pair<int, int>> m_beeps;
    QStringList m_opened;
    QStringList m_questions;
    bool m_answer = false;
};

}  // namespace demo
