#include "platform/trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

bool TraceEnabledByEnvironment() {
    const char* value = std::getenv("MORVANE_TRACE");
    return value == nullptr || std::strcmp(value, "0") != 0;
}

void WriteToStandardError(const char* line, void*) {
    std::fputs(line, stderr);
}

TraceTarget g_target{&WriteToStandardError, nullptr};

}  // namespace

void TraceV(const char* format, std::va_list args) {
    // Silenced default output costs nothing: no formatting at all (a continuous stream
    // traces every packet).
    static const bool enabled = TraceEnabledByEnvironment();
    if (!enabled && g_target.sink == &WriteToStandardError) {
        return;
    }
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    g_target.sink(line, g_target.context);
}

void Trace(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    TraceV(format, args);
    va_end(args);
}

TraceTarget SetTraceSink(TraceSink sink, void* context) {
    TraceTarget previous = g_target;
    g_target =
        sink != nullptr ? TraceTarget{sink, context} : TraceTarget{&WriteToStandardError, nullptr};
    return previous;
}

TraceCapture::TraceCapture() : m_previous(SetTraceSink(&TraceCapture::Collect, this)) {}

TraceCapture::~TraceCapture() {
    SetTraceSink(m_previous.sink, m_previous.context);
}

void TraceCapture::Collect(const char* line, void* context) {
    static_cast<TraceCapture*>(context)->m_lines.emplace_back(line);
}

std::string TraceCapture::Joined() const {
    std::string all;
    for (const std::string& line : m_lines) {
        all += line;
    }
    return all;
}

}  // namespace platform
