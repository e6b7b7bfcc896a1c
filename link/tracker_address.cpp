/*
 * Checks a typed tracker address and splits it into host and port, working on the text alone, and
 * joins the two again for display. The parser first decides from brackets and colons where the
 * port begins, then has the port checked, then the host. Brackets or a colon in the host part call
 * for an IPv6 address; other hosts are tried as IPv4 and then as a name. The helpers hold no
 * state, and the caller's host and port are written after the last check has passed.
 */
#include "link/tracker_address.h"

#include <QStringList>
#include <algorithm>

namespace {

// Compares with ASCII digits, so signs, spaces and digits of other scripts fail. Empty text fails
// too, although all_of alone would accept it.
bool IsDecimal(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

bool IsHex(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool IsIpv4(const QString& text) {
    const QStringList octets = text.split(QLatin1Char('.'));
    if (octets.size() != 4) {
        return false;
    }
    for (const QString& octet : octets) {
        // The length limit comes before toInt, so the number has at most three digits. "256"
        // fails, while "007" passes as 7.
        if (!IsDecimal(octet) || octet.size() > 3 || octet.toInt() > 255) {
            return false;
        }
    }
    return true;
}

// Eight groups of up to four hex digits; "::" once for a run of zero groups; the last two
// groups may be written as an IPv4 address; a zone ("%eth0") may follow.
bool IsIpv6(const QString& text) {
    QString address = text;
    // The zone is cut off before the groups are counted, because its letters need not be hex.
    // "fe80::1%" fails for its empty zone.
    if (const qsizetype percent = address.indexOf(QLatin1Char('%')); percent >= 0) {
        const QString zone = address.mid(percent + 1);
        if (zone.isEmpty() || !std::all_of(zone.begin(), zone.end(), [](QChar c) {
                return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') ||
                       c == QLatin1Char('.');
            })) {
            return false;
        }
        address.truncate(percent);
    }
    const qsizetype gap = address.indexOf(QStringLiteral("::"));
    // Searching from gap + 1 rather than gap + 2 also finds an overlapping pair, so "1:::2" is
    // refused along with "1::2::3".
    if (gap >= 0 && address.indexOf(QStringLiteral("::"), gap + 1) >= 0) {
        return false;
    }
    const auto groupsOf = [](const QString& part, int* count) {
        *count = 0;
        // Splitting an empty part would give one empty group and fail, yet "::1" has nothing
        // before its gap and "::" nothing on either side.
        if (part.isEmpty()) {
            return true;
        }
        const QStringList groups = part.split(QLatin1Char(':'));
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const QString& group = groups[i];
            if (i == groups.size() - 1 && group.contains(QLatin1Char('.'))) {
                if (!IsIpv4(group)) {
                    return false;
                }
                *count += 2;
                continue;
            }
            // An empty group here means a stray single colon, as at the start of ":1::2".
            if (group.isEmpty() || group.size() > 4 ||
                !std::all_of(group.begin(), group.end(), IsHex)) {
                return false;
            }
            ++*count;
        }
        return true;
    };
    int before = 0;
    int after = 0;
    if (gap < 0) {
        // Without a gap nothing can be filled in, so all eight groups must be written.
        return groupsOf(address, &before) && before == 8;
    }
    const QString head = address.left(gap);
    const QString tail = address.mid(gap + 2);
    // An IPv4 tail belongs at the very end only.
    if (head.contains(QLatin1Char('.'))) {
        return false;
    }
    return groupsOf(head, &before) && groupsOf(tail, &after) && before + after <= 7;
}

// Letters, digits, '-', '_' and '.', in labels that are not empty. A name made of digits and
// dots only is a mistyped IPv4 address, not a name to look up.
bool IsHostName(const QString& text, QString* why) {
    // A trailing dot (the root) is allowed; no other label may be empty.
    QString name = text;
    // Just one dot is removed, so "host.." still ends in an empty label and fails.
    if (name.endsWith(QLatin1Char('.'))) {
        name.chop(1);
    }
    const QStringList labels = name.split(QLatin1Char('.'));
    bool numeric = true;
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > 63) {
            *why = QStringLiteral("Invalid host \"%1\"").arg(text);
            return false;
        }
        for (const QChar c : label) {
            if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))) {
                *why = QStringLiteral("Invalid host \"%1\": \"%2\" cannot be part of a host name")
                           .arg(text, QString(c));
                return false;
            }
        }
        numeric = numeric && IsDecimal(label);
    }
    if (numeric) {
        *why = QStringLiteral("Invalid IPv4 address \"%1\"").arg(text);
        return false;
    }
    return true;
}

bool ParsePort(const QString& text, std::uint16_t* port, QString* why) {
    const uint value = text.toUInt();
    // toUInt gives 0 for text it cannot convert, which fails here as port 0 does. IsDecimal also
    // refuses "+700", which toUInt alone may accept.
    if (!IsDecimal(text) || text.size() > 5 || value == 0 || value > 65535) {
        *why = QStringLiteral("Invalid port \"%1\": a port is a number from 1 to 65535").arg(text);
        return false;
    }
    *port = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

bool ParseTrackerAddress(const QString& text, QString* host, std::uint16_t* port, QString* reason) {
    QString ignored;
    // A null reason is allowed: messages then go to a local string, and the code below needs no
    // further checks.
    QString& why = reason != nullptr ? *reason : ignored;
    const QString address = text.trimmed();
    QString hostPart = address;
    QString portPart;
    bool bracketed = false;
    if (address.startsWith(QLatin1Char('['))) {
        const qsizetype close = address.indexOf(QLatin1Char(']'));
        const QString rest = close < 0 ? QString() : address.mid(close + 1).trimmed();
        // After the bracket comes either nothing or a colon, so "[::1]700" fails.
        if (close < 0 || (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))) {
            why = QStringLiteral("Invalid address \"%1\": write an IPv6 address as [ADDRESS]:PORT")
                      .arg(address);
            return false;
        }
        hostPart = address.mid(1, close - 1).trimmed();
        bracketed = true;
        if (!rest.isEmpty()) {
            portPart = rest.mid(1).trimmed();
            if (portPart.isEmpty()) {
                why = QStringLiteral("No port after \"%1\"").arg(address);
                return false;
            }
        }
    } else if (address.count(QLatin1Char(':')) == 1) {
        // Exactly one colon separates host and port. "host:" is an error rather than a request for
        // the default port, and ":700" fails below for its empty host.
        const qsizetype colon = address.indexOf(QLatin1Char(':'));
        hostPart = address.left(colon).trimmed();
        portPart = address.mid(colon + 1).trimmed();
        if (portPart.isEmpty()) {
            why = QStringLiteral("No port after \"%1\"").arg(address);
            return false;
        }
    }
    // Two colons or more without brackets: the whole text is an IPv6 address.

    if (hostPart.isEmpty()) {
        why = QStringLiteral("No host given");
        return false;
    }
    // Keeps the default when no port was typed. Parsing into a local leaves the caller's port
    // alone if the host check fails later.
    std::uint16_t portValue = kTrackerPort;
    if (!portPart.isEmpty() && !ParsePort(portPart, &portValue, &why)) {
        return false;
    }
    if (bracketed || hostPart.contains(QLatin1Char(':'))) {
        if (!IsIpv6(hostPart)) {
            why = QStringLiteral("Invalid IPv6 address \"%1\"").arg(hostPart);
            return false;
        }
    } else if (!IsIpv4(hostPart) && !IsHostName(hostPart, &why)) {
        return false;
    }
    *host = hostPart;
    *port = portValue;
    return true;
}

QString FormatTrackerAddress(const QString& host, std::uint16_t port) {
    // Brackets keep the colons inside an IPv6 address apart from the one before the port.
    if (host.contains(QLatin1Char(':'))) {
        return QStringLiteral("[%1]:%2").arg(host).arg(port);
    }
    return QStringLiteral("%1:%2").arg(host).arg(port);
}
