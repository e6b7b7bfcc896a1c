#include "platform/trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

void WriteToStandardError(const char* line, void*) {
    std::fputs(line, stderr);
}

bool WantedByEnvironment(void*) {
    static const bool asked = TraceAskedByEnvironment();
    return asked;
}

const TraceTarget kDefaultTarget{&WriteToStandardError, nullptr, &WantedByEnvironment};
TraceTarget g_target = kDefaultTarget;

}  // namespace

bool TraceAskedByEnvironment() {
    const char* value = std::getenv("MORVANE_TRACE");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

void TraceV(const char* format, std::va_list args) {
    // A trace that is off costs no formatting at all: a continuous stream traces every packet.
    if (g_target.wanted != nullptr && !g_target.wanted(g_target.context)) {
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

TraceTarget SetTraceSink(TraceSink sink, void* context, TraceWanted wanted) {
    TraceTarget previous = g_target;
    g_target = sink != nullptr ? TraceTarget{sink, context, wanted} : kDefaultTarget;
    return previous;
}

TraceCapture::TraceCapture() : m_previous(SetTraceSink(&TraceCapture::Collect, this)) {}

TraceCapture::~TraceCapture() {
    SetTraceSink(m_previous.sink, m_previous.context, m_previous.wanted);
}

void TraceCapture::Collect(const char* line, void* context) {
    static_cast<TraceCapture*>(context)->m_lines.emplace_back(line);
}

}  // namespace platform
