// The tracker's address as the operator types it, in the dialog's field or after --address.
//
//   HOST             a host name or an IPv4 address; port 700
//   HOST:PORT        the same with a port (1 to 65535)
//   IPV6             a bare IPv6 address ("::1", "fe80::1%eth0"); port 700
//   [IPV6]:PORT      an IPv6 address with a port; "[IPV6]" alone takes port 700
//
// Only the text is judged here (no lookup, no socket), so that the check runs the same on
// every platform and before anything connects.
#pragma once

#include <QString>
#include <cstdint>

inline constexpr std::uint16_t kTrackerPort = 700;

// Splits the text into host and port. False with a reason for the operator (the port or the
// host that is wrong, and why); host and port are then left as they were.
bool ParseTrackerAddress(const QString& text, QString* host, std::uint16_t* port, QString* reason);

// "HOST:PORT", with brackets around an IPv6 address: what the status texts show.
QString FormatTrackerAddress(const QString& host, std::uint16_t port);
