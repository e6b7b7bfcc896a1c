/*
 * Gives a Windows program started from a console usable output streams and steers Qt's log to
 * standard error; on other systems both functions do nothing. Streams that already lead somewhere
 * are left as they are.
 */
#include "platform/parent_console.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace platform {

#ifdef _WIN32
namespace {
bool Usable(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}
}  // namespace
#endif

void LogToStandardErrorWhereOpen() {
#ifdef _WIN32
    if (Usable(STD_ERROR_HANDLE) && std::getenv("QT_FORCE_STDERR_LOGGING") == nullptr) {
        ::_putenv_s("QT_FORCE_STDERR_LOGGING", "1");
    }
#endif
}

void UseParentConsole() {
#ifdef _WIN32
    const bool out = Usable(STD_OUTPUT_HANDLE);
    const bool err = Usable(STD_ERROR_HANDLE);
    // With just one usable stream the console is still attached, and only the other stream is
    // reopened on it.
    if ((out && err) || !::AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    if (!out) {
        static_cast<void>(std::freopen("CONOUT$", "w", stdout));
    }
    if (!err) {
        static_cast<void>(std::freopen("CONOUT$", "w", stderr));
    }
#endif
}

}  // namespace platform
