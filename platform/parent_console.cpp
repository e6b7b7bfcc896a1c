#include "platform/parent_console.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#endif

namespace platform {

void UseParentConsole() {
#ifdef _WIN32
    auto usable = [](DWORD which) {
        const HANDLE handle = ::GetStdHandle(which);
        return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
               ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
    };
    const bool out = usable(STD_OUTPUT_HANDLE);
    const bool err = usable(STD_ERROR_HANDLE);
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
