// File names from Qt (a command line, a setting, a file dialog) as the file calls below Qt take
// them. Those take a name as UTF-8 in a std::string on every system and hand it to Windows as
// UTF-16. QFile::encodeName would give the ANSI code page on Windows instead, which cannot spell
// every name and which those calls would misread as UTF-8: a folder "Prüfung" became
// "Pr\xfcfung", one that does not exist.
#pragma once

#include <QString>
#include <filesystem>
#include <string>

namespace platform {

// For check::ReplaceFile, the certificate and every other call that takes a name as UTF-8.
std::string Utf8FileName(const QString& name);

// For the standard library's own files (std::ifstream, std::filesystem): UTF-16 on Windows,
// the file system's bytes elsewhere.
std::filesystem::path FileSystemPath(const QString& name);

}  // namespace platform
