#include "cli/console_text.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <QString>
#endif

#include <algorithm>
#include <cstdarg>
#include <string>

namespace cli {
namespace {

#ifdef _WIN32
// true when the stream is a console and the text went to it as UTF-16.
bool WroteToConsole(std::FILE* stream, std::string_view utf8) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
        return false;  // a pipe, a file, or no stream at all
    }
    // What the C runtime holds for the stream goes first, in its order.
    std::fflush(stream);
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const auto* chars = reinterpret_cast<const wchar_t*>(text.utf16());
    qsizetype left = text.size();
    while (left > 0) {
        // In pieces a console takes at once, never between the halves of a surrogate pair.
        DWORD piece = static_cast<DWORD>(std::min<qsizetype>(left, 4096));
        if (piece < left && QChar::isHighSurrogate(chars[piece - 1])) {
            --piece;
        }
        DWORD written = 0;
        if (!::WriteConsoleW(handle, chars, piece, &written, nullptr) || written == 0) {
            break;
        }
        chars += written;
        left -= written;
    }
    return true;
}
#endif

}  // namespace

void Print(std::FILE* stream, std::string_view utf8) {
#ifdef _WIN32
    if (WroteToConsole(stream, utf8)) {
        return;
    }
#endif
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

void Printf(std::FILE* stream, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (size > 0) {
        std::string text(static_cast<std::size_t>(size) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(size));
        Print(stream, text);
    }
    va_end(again);
}

}  // namespace cli
