/*
 * Turns recorded tracker sessions into text and back. ReadSession and WriteSession handle the file
 * and leave the format to ParseSession and FormatSession, which work on text in memory.
 * CutIntoPackets splits a received stream by the size field at the start of each packet, and
 * FormatPacketLine writes one packet the way ParseSession reads it.
 */
#include "recording/session_file.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "link/packets.h"

namespace replay {

QByteArray Connection::Stream() const {
    QByteArray all;
    for (const QByteArray& packet : packets) {
        all += packet;
    }
    return all;
}

bool ParseSession(const QByteArray& text, Session* session, QString* error) {
    // Filled in first and moved to *session only at the end, so a bad line leaves the caller's
    // session unchanged.
    Session parsed;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.startsWith('#')) {
            parsed.comments << QString::fromUtf8(line.mid(1).trimmed());
            continue;
        }
        if (line.trimmed() == "close") {
            // A close belongs to the connection still open. Two in a row therefore give two
            // connections, the second without packets.
            if (parsed.connections.empty() || parsed.connections.back().closedByServer) {
                parsed.connections.emplace_back();  // a connection closed before any packet
            }
            parsed.connections.back().closedByServer = true;
            continue;
        }
        // simplified() turns tabs and runs of blanks into single spaces, so removing the spaces is
        // enough.
        QByteArray digits = line.simplified();
        digits.replace(' ', QByteArray());
        if (digits.isEmpty()) {
            continue;
        }
        const bool allHex = std::all_of(digits.cbegin(), digits.cend(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        });
        if (!allHex || digits.size() % 2 != 0) {
            *error = QStringLiteral("line %1: not a packet of hex bytes").arg(i + 1);
            return false;
        }
        // A connection starts with its first packet, so a close at the end of the file is not
        // followed by an empty one.
        if (parsed.connections.empty() || parsed.connections.back().closedByServer) {
            parsed.connections.emplace_back();
        }
        parsed.connections.back().packets.push_back(QByteArray::fromHex(digits));
    }
    *session = std::move(parsed);
    return true;
}

QByteArray FormatSession(const Session& session) {
    QByteArray text;
    for (const QString& comment : session.comments) {
        text += "# " + comment.toUtf8() + '\n';
    }
    for (const Connection& connection : session.connections) {
        for (const QByteArray& packet : connection.packets) {
            text += FormatPacketLine(packet) + '\n';
        }
        if (connection.closedByServer) {
            text += "close\n";
        }
    }
    return text;
}

QByteArray FormatPacketLine(const QByteArray& packet) {
    QByteArray line;
    // Four bytes take eight digits and a blank, hence 9/4: 12 bytes reserve 29 characters and use
    // 26.
    line.reserve(packet.size() * 9 / 4 + 2);
    for (qsizetype at = 0; at < packet.size(); at += 4) {
        if (at > 0) {
            line += ' ';
        }
        line += packet.mid(at, 4).toHex();
    }
    return line;
}

std::vector<QByteArray> CutIntoPackets(const QByteArray& stream) {
    std::vector<QByteArray> packets;
    qsizetype at = 0;
    while (stream.size() - at >= 4) {
        std::int32_t size = 0;
        std::memcpy(&size, stream.constData() + at, sizeof size);
        // A packet cut off by the stream's end stops the loop too: of 20 bytes holding two packets
        // of size 12, the first 12 become a packet and the other 8 the final line.
        if (size < 8 || size > TrackerApi::kMaxPacketSize || size > stream.size() - at) {
            break;
        }
        packets.push_back(stream.mid(at, size));
        at += size;
    }
    if (at < stream.size()) {
        packets.push_back(stream.mid(at));
    }
    return packets;
}

bool ReadSession(const QString& path, Session* session, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    if (!ParseSession(file.readAll(), session, error)) {
        *error = path + QStringLiteral(", ") + *error;
        return false;
    }
    return true;
}

bool WriteSession(const QString& path, const Session& session, QString* error) {
    QSaveFile file(path);
    // The old file stays in place until commit() succeeds; a failed write or commit leaves it
    // unchanged.
    if (!file.open(QIODevice::WriteOnly) || file.write(FormatSession(session)) < 0 ||
        !file.commit()) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

}  // namespace replay
