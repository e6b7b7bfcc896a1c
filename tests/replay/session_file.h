// Recorded sessions: what the tool received from a tracker server, packet by packet.
//
// A session file is text. Lines that start with '#' are the provenance header (how, from
// what and when the session was recorded) and are kept as comments; every other non-blank
// line is one packet as the server framed it, written as hex bytes in groups of four (one
// int32 field per group, little-endian as on the wire). Blanks inside a line are ignored
// when reading, so a packet may be regrouped by hand. Replaying a session concatenates its
// packets into the byte stream the tool read, whatever the server's segmentation was.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace replay {

struct Session {
    QStringList comments;             // header lines without the leading '#'
    std::vector<QByteArray> packets;  // in the order received

    // All packets back to back: the stream as the tool's socket delivered it.
    QByteArray Stream() const;
};

// Parses a session text. False, with the line number in *error, for a line that is not hex.
bool ParseSession(const QByteArray& text, Session* session, QString* error);
QByteArray FormatSession(const Session& session);

bool ReadSession(const QString& path, Session* session, QString* error);
// Writes through a temporary file and a rename, so a recording cut short leaves no half file.
bool WriteSession(const QString& path, const Session& session, QString* error);

}  // namespace replay
