// The trace as Qt logging categories, off by default:
//   morvane.trace    the trace layer's lines (platform/trace.h): commands, reads, link faults
//   morvane.packets  a hex dump of every packet sent and received (link/packet_trace.h)
// Turned on by QT_LOGGING_RULES="morvane.*=true" (or one category), by a program's --trace,
// or by MORVANE_TRACE=1 (the older switch). QT_LOGGING_RULES has the last word, so
// QT_LOGGING_RULES="morvane.packets=false" with --trace keeps the dump off.
#pragma once

#include <QLoggingCategory>

namespace platform {

const QLoggingCategory& TraceCategory();
const QLoggingCategory& PacketCategory();

// Sends the trace layer's lines to morvane.trace; they are formatted only while that
// category is on. turnOn (a --trace option) or MORVANE_TRACE turns both categories on.
void RouteTraceToLogging(bool turnOn);

}  // namespace platform
