// Session files: what the tool received from a tracker server, packet by packet, as the
// tool's --record writes them and the replay tests replay them.
//
// A session file is text. Lines that start with '#' are the provenance header (how, from
// what and when the session was recorded) and are kept as comments. The line "close" says
// that the server closed the connection there; what follows belongs to the next connection
// the tool made. Every other non-blank line is one packet as the server framed it, written
// as hex bytes in groups of four (one int32 field per group, little-endian as on the wire);
// the last line before a close may be the part of a packet the server sent before it hung
// up. Blanks inside a line are ignored when reading, so a packet may be regrouped by hand.
// Replaying a connection concatenates its packets into the byte stream the tool read,
// whatever the server's segmentation was.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace replay {

struct Connection {
    std::vector<QByteArray> packets;  // in the order received
    bool closedByServer = false;

    // All packets back to back: the stream as the tool's socket delivered it.
    QByteArray Stream() const;
};

struct Session {
    QStringList comments;  // header lines without the leading '#'
    std::vector<Connection> connections;
};

// Parses a session text. False, with the line number in *error, for a line that is not hex.
bool ParseSession(const QByteArray& text, Session* session, QString* error);
QByteArray FormatSession(const Session& session);

// Cuts a connection's stream into packet lines by their size fields. A size no packet can
// have (below 8 or above the receive buffer), or a packet cut off by the stream's end, ends
// the cutting: the rest is kept as one line.
std::vector<QByteArray> CutIntoPackets(const QByteArray& stream);

// One packet line: hex bytes in groups of four, no line feed.
QByteArray FormatPacketLine(const QByteArray& packet);

// The first comment line of every session file.
inline constexpr char kSessionTitle[] =
    "Morvane session: what the tool received from the tracker server, one packet a line";

bool ReadSession(const QString& path, Session* session, QString* error);
// Writes through a temporary file and a rename, so a recording cut short leaves no half file.
bool WriteSession(const QString& path, const Session& session, QString* error);

}  // namespace replay
