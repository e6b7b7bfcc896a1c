// The trace layer: diagnostic lines for whoever debugs the link, never for the operator.
//
// Every line is a printf-style format that ends in a line feed. Without a sink of its own a
// program traces nothing, unless MORVANE_TRACE is set (to anything but 0): then lines go to
// standard error. The Qt programs install a sink that writes to the logging category
// morvane.trace (platform/trace_category.h); a test installs one to capture the lines.
// A line is formatted only when the sink wants it, in a fixed stack buffer, so tracing never
// allocates and costs next to nothing while it is off.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

namespace platform {

using TraceSink = void (*)(const char* line, void* context);
// Asked before each line is formatted; nullptr: every line is wanted.
using TraceWanted = bool (*)(void* context);

// Formats and writes one trace line. Lines longer than 1023 bytes are cut.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TraceV(const char* format, std::va_list args);

// Replaces the sink; nullptr restores the default (standard error when MORVANE_TRACE asks for
// it). Returns the previous one.
struct TraceTarget {
    TraceSink sink;
    void* context;
    TraceWanted wanted = nullptr;
};
TraceTarget SetTraceSink(TraceSink sink, void* context, TraceWanted wanted = nullptr);

// True when MORVANE_TRACE is set to anything but 0.
bool TraceAskedByEnvironment();

// Collects every trace line written while it lives (for tests).
class TraceCapture {
  public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::vector<std::string>& Lines() const { return m_lines; }
    void Clear() { m_lines.clear(); }

  private:
    static void Collect(const char* line, void* context);
    std::vector<std::string> m_lines;
    TraceTarget m_previous;
};

}  // namespace platform
