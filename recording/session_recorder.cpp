/*
 * Writes the bytes of a live link to a session file as they arrive. Start opens the file, writes
 * the header and only then registers the recorder as a link tap; from there OnConnected,
 * OnBytesReceived and OnDisconnected drive it. Received bytes collect in m_pending until a whole
 * packet can be written as a line. The first write error is kept in m_error and ends all further
 * writing.
 */
#include "recording/session_recorder.h"

#include <QDateTime>
#include <cstring>

#include "link/packets.h"
#include "recording/session_file.h"

namespace replay {

std::unique_ptr<SessionRecorder> SessionRecorder::Start(const QString& path,
                                                        const QString& recordedBy,
                                                        const QString& address, QString* error) {
    std::unique_ptr<SessionRecorder> recorder(new SessionRecorder);
    recorder->m_file.setFileName(path);
    if (!recorder->m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = path + QStringLiteral(": ") + recorder->m_file.errorString();
        return nullptr;
    }
    recorder->WriteLine("# " + QByteArray(kSessionTitle));
    recorder->WriteLine("# " +
                        QStringLiteral("recorded by %1 on %2")
                            .arg(recordedBy, QDateTime::currentDateTime().toString(Qt::ISODate))
                            .toUtf8());
    recorder->WriteLine("# " +
                        QStringLiteral("tracker address at start: %1").arg(address).toUtf8());
    if (!recorder->m_error.isEmpty()) {
        *error = recorder->m_error;
        return nullptr;
    }
    InstallLinkTap(recorder.get());
    return recorder;
}

SessionRecorder::~SessionRecorder() {
    RemoveLinkTap(this);
    // A packet still incomplete when the program ends is kept as the last line.
    if (!m_pending.isEmpty()) {
        WriteLine(FormatPacketLine(m_pending));
    }
}

void SessionRecorder::OnConnected() {
    m_pending.clear();
    // A size that stopped the cutting counts for its own connection only; the next one is cut
    // again.
    m_cutting = true;
}

void SessionRecorder::OnBytesReceived(const std::uint8_t* data, std::size_t size) {
    m_pending.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CutCompletePackets();
}

void SessionRecorder::OnDisconnected(bool lost) {
    if (!m_pending.isEmpty()) {
        WriteLine(FormatPacketLine(m_pending));
        m_pending.clear();
    }
    // The format knows one end of a connection, the server's; a close by the tool itself
    // (the program ending) needs no line.
    if (lost) {
        WriteLine("close");
    }
}

// The same cutting as CutIntoPackets, done as the bytes come.
void SessionRecorder::CutCompletePackets() {
    qsizetype at = 0;
    // Once m_cutting is false the loop body is skipped, so bytes collect until the connection's
    // end writes them as one line.
    while (m_cutting && m_pending.size() - at >= 4) {
        std::int32_t size = 0;
        std::memcpy(&size, m_pending.constData() + at, sizeof size);
        if (size < 8 || size > TrackerApi::kMaxPacketSize) {
            m_cutting = false;
            break;
        }
        // The rest of the packet has yet to arrive: with 10 of 16 bytes here, the next read tries
        // again from the same start.
        if (size > m_pending.size() - at) {
            break;
        }
        WriteLine(FormatPacketLine(m_pending.mid(at, size)));
        at += size;
    }
    // Drops what was written. The incomplete tail moves to the front, so the next size field is at
    // offset 0.
    m_pending.remove(0, at);
}

void SessionRecorder::WriteLine(const QByteArray& line) {
    if (!m_error.isEmpty()) {
        return;
    }
    if (m_file.write(line + '\n') < 0 || !m_file.flush()) {
        m_error = m_file.fileName() + QStringLiteral(": ") + m_file.errorString();
    }
}

}  // namespace replay
