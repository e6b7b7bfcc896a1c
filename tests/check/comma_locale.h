// A locale whose decimal separator is a comma, for showing that nothing the check writes or
// reads depends on the C library's locale. The build generates de_DE.UTF-8 into the test
// build directory when the machine has none installed.
#pragma once

#include <locale.h>

#include <cstdlib>
#include <string>

namespace check_test {

inline constexpr const char* kCommaLocale = "de_DE.UTF-8";

// True when kCommaLocale can be used; sets LOCPATH to the generated locales when needed, so
// that child processes find them too.
inline bool CommaLocaleAvailable() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (const locale_t l = ::newlocale(LC_NUMERIC_MASK, kCommaLocale, nullptr)) {
            ::freelocale(l);
            return true;
        }
#ifdef MORVANE_TEST_LOCPATH
        ::setenv("LOCPATH", MORVANE_TEST_LOCPATH, 1);
#endif
    }
    return false;
}

}  // namespace check_test
