// What a command-line program prints, as its reader sees it. The texts are UTF-8 (µ, ±, °, a
// folder's name in any script). A Windows console shows bytes in its own code page, which
// spells few of them; it is handed the characters themselves (UTF-16) instead. A pipe or a
// file gets the UTF-8 bytes, as on Linux, so that what a script reads or a file keeps is the
// same on both.
#pragma once

#include <cstdio>
#include <string_view>

namespace cli {

void Print(std::FILE* stream, std::string_view utf8);
// printf's format and arguments (UTF-8 texts, qUtf8Printable for a QString), then Print.
void Printf(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace cli
