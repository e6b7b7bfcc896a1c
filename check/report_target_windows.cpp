// Windows names no FIFOs or devices by path that a report could be written to: every path
// is a file, replaced atomically.
#include "check/report_file.h"
#include "check/report_target.h"

namespace check {

bool WriteNamedFile(const std::string& path, std::string_view bytes, std::string* reason) {
    return ReplaceFile(path, bytes, reason);
}

}  // namespace check
