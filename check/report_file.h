// Writing the report file so that a reader never sees half a report, and a failure never
// leaves an emptied file behind.
#pragma once

#include <string>
#include <string_view>

namespace check {

inline constexpr const char* kReportFileName = "protocol_file.txt";

// Replaces the file at path (UTF-8) with bytes: writes a temporary file in the same directory,
// syncs it to disk and renames it over path. On failure the old file is untouched, the
// temporary file is removed, and reason (when given) says what went wrong, naming the file.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* reason);

// The system's text for an error of the file calls above (an errno value; on Windows a
// GetLastError code), as it appears in ReplaceFile's reasons.
std::string SystemErrorText(int error);

}  // namespace check
