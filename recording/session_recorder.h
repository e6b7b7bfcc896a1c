// SessionRecorder: the tool's own recording of a session (morvane --record FILE), in the
// session file format (session_file.h), so that a session with a real tracker in the field
// becomes a case the replay tests can play back.
//
// It watches the link as a LinkTap: the bytes of every read, cut into packet lines as they
// complete, each connection's end ("close" when the connection was lost). Each line is
// written and flushed as soon as it is whole, so a program that ends abruptly leaves every
// packet received before that on disk. The header names the tool, the time and the address.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

#include "link/link_tap.h"

namespace replay {

class SessionRecorder final : public LinkTap {
  public:
    ~SessionRecorder();
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // Creates (or replaces) the file, writes the header and installs the recorder on the
    // link. nullptr with the reason when the file cannot be written.
    static std::unique_ptr<SessionRecorder> Start(const QString& path, const QString& recordedBy,
                                                  const QString& address, QString* error);

    void OnConnected() override;
    void OnBytesReceived(const std::uint8_t* data, std::size_t size) override;
    void OnDisconnected(bool lost) override;

    // The file's first write error, if any (recording then stops).
    QString Error() const { return m_error; }

  private:
    SessionRecorder() = default;
    void CutCompletePackets();
    void WriteLine(const QByteArray& line);

    QFile m_file;
    QByteArray m_pending;   // bytes of this connection not yet written as a packet line
    bool m_cutting = true;  // false after a size no packet can have: the rest is one line
    QString m_error;
};

}  // namespace replay
