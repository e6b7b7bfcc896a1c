// The trace layer: diagnostic lines for whoever debugs the link, never for the operator.
//
// Every line is a printf-style format that ends in a line feed. Lines go to standard error
// unless MORVANE_TRACE=0 is set in the environment; a test can install its own sink to
// capture them. Formatting uses a fixed stack buffer, so tracing never allocates.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

namespace platform {

using TraceSink = void (*)(const char* line, void* context);

// Formats and writes one trace line. Lines longer than 1023 bytes are cut.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TraceV(const char* format, std::va_list args);

// Replaces the sink; nullptr restores the default (standard error). Returns the previous one.
struct TraceTarget {
    TraceSink sink;
    void* context;
};
TraceTarget SetTraceSink(TraceSink sink, void* context);

// Collects every trace line written while it lives (for tests).
class TraceCapture {
  public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::vector<std::string>& Lines() const { return m_lines; }
    std::string Joined() const;
    void Clear() { m_lines.clear(); }

  private:
    static void Collect(const char* line, void* context);
    std::vector<std::string> m_lines;
    TraceTarget m_previous;
};

}  // namespace platform
