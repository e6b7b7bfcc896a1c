// Whether a Windows test runs under wine rather than on Windows itself: a few things that
// wine hands to the Linux side (name lookups, file permissions as root) behave as there.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

namespace testsupport {

inline bool UnderWine() {
#ifdef _WIN32
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

}  // namespace testsupport
