#include "platform/trace_category.h"

#include <cstring>

#include "platform/parent_console.h"
#include "platform/trace.h"

namespace platform {

// Below QtInfoMsg nothing is on until a rule says so.
Q_LOGGING_CATEGORY(g_traceCategory, "morvane.trace", QtInfoMsg)
Q_LOGGING_CATEGORY(g_packetCategory, "morvane.packets", QtInfoMsg)

const QLoggingCategory& TraceCategory() {
    return g_traceCategory();
}

const QLoggingCategory& PacketCategory() {
    return g_packetCategory();
}

namespace {

bool TraceCategoryOn(void*) {
    return g_traceCategory().isDebugEnabled();
}

void WriteTraceLine(const char* line, void*) {
    // The layer's lines end in a line feed; the logging adds its own.
    std::size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') {
        --length;
    }
    qCDebug(g_traceCategory, "%.*s", static_cast<int>(length), line);
}

}  // namespace

void RouteTraceToLogging(bool turnOn) {
    LogToStandardErrorWhereOpen();
    if (turnOn || TraceAskedByEnvironment()) {
        // Rules set here give way to QT_LOGGING_RULES.
        QLoggingCategory::setFilterRules(QStringLiteral("morvane.*.debug=true"));
    }
    SetTraceSink(&WriteTraceLine, nullptr, &TraceCategoryOn);
}

}  // namespace platform
