// The packet trace: every packet sent and received as hex, in the logging category
// morvane.packets (platform/trace_category.h), four bytes to a group as in a session file:
//   morvane.packets: sent 16 bytes: 10000000 00000000 2f000000 00000000
// Nothing is formatted while the category is off.
#pragma once

#include <QByteArray>
#include <cstdint>

// Turns the program's trace on as it was asked (see platform/trace_category.h) and installs
// the packet trace on the link. Once per program, before the first connection.
void StartLinkTrace(bool turnOn);

// "sent 16 bytes: 10000000 ..." (direction: "sent" or "received").
QByteArray DescribePacket(const char* direction, const std::uint8_t* packet, std::int32_t size);
