// Writing a report or certificate to a path the user named (morvane-eval --out and --pdf, a
// certificate saved from the window), by what the path names:
//
// - a regular file, or nothing yet: replaced atomically (ReplaceFile in report_file.h);
// - a symbolic link: followed, and the file it names judged by these rules; the link stays.
//   A link that names no existing file is refused, so that a link left in a shared folder
//   cannot make a file appear elsewhere;
// - a character device or a FIFO (/dev/stdout, a pipe to a printer's spooler, /dev/null):
//   written through, never created, emptied or replaced. A FIFO that nobody reads is refused
//   at once instead of waited on;
// - anything else (a directory, a block device, a socket): refused, left as it is.
//
// On Windows there are no such kinds to tell apart: every path goes to ReplaceFile.
#pragma once

#include <string>
#include <string_view>

namespace check {

// True when bytes reached the file; otherwise reason (when given) says why, naming the path.
bool WriteNamedFile(const std::string& path, std::string_view bytes, std::string* reason);

}  // namespace check
