// Replaying recorded sessions into the real dialog and writing down what happens.
//
// A ReplayDialog is the tool's dialog whose main receiver is a LoggingReceive over the tool's
// own reactions, so every handler call is seen with its arguments. A DispatchLog collects, in
// order: each packet handed to the decoder (and whether it was rejected), each handler call,
// each message box, each tone, and every change of a control's state (text, items,
// selection, check mark, enabled) after the call that caused it. Two replays behaved alike
// exactly when their logs are equal.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "app/dialog_controls.h"
#include "app/quillet_dlg.h"
#include "control/my_tracker_receive.h"
#include "platform/desktop.h"
#include "recording/session_file.h"
#include "tests/replay/handler_log.h"

namespace replay {

class ReplayDialog : public CQuilletDlg {
  public:
    explicit ReplayDialog(const QString& defaultAddress = QStringLiteral("127.0.0.1"))
        : CQuilletDlg(defaultAddress) {
        m_logging.Attach(&Session());
    }
    TrackerApi::CTrackerReceive& MainReceiver() override { return m_logging; }
    LoggingReceive<CMyTrackerReceive> m_logging;
};

class DispatchLog {
  public:
    // Starts from the dialog's current state; installs itself on the receiver and desktop.
    DispatchLog(ReplayDialog& dlg, platform::RecordingDesktop& desktop);
    ~DispatchLog();
    DispatchLog(const DispatchLog&) = delete;
    DispatchLog& operator=(const DispatchLog&) = delete;

    // Writes the state changes since the last line, then this line.
    void Note(const QString& line);
    // Writes the state changes since the last line.
    void Flush();
    const QStringList& Lines() const { return m_lines; }

  private:
    QMap<int, QString> Snapshot() const;

    ReplayDialog& m_dlg;
    platform::RecordingDesktop& m_desktop;
    QMap<int, QString> m_state;
    std::size_t m_beeps;
    QStringList m_lines;
};

// Feeds one connection's stream through a stream framer into the dialog, in pieces that end
// at the given offsets (ascending; the stream's end is implied), as the socket would: a
// rejected packet sounds the reject tone, an oversized one is skipped with the tone, a broken
// stream ends the connection. Notes "close" at the end when the server closed.
void FeedConnection(ReplayDialog& dlg, DispatchLog& log, const Connection& connection,
                    const std::vector<qsizetype>& cuts);

// A command the tool sent, as one line ("SetSystemSettings 1,2,3,...").
QString DescribeCommand(const QByteArray& packet);

}  // namespace replay
