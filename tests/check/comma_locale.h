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
        if (const locale_t l = ::newlocale(LC_ALL_MASK, kCommaLocale, nullptr)) {
            ::freelocale(l);
            return true;
        }
#ifdef MORVANE_TEST_LOCPATH
        ::setenv("LOCPATH", MORVANE_TEST_LOCPATH, 1);
#endif
    }
    return false;
}

// Makes kCommaLocale the locale of this (the only) thread while it lives, as a desktop's
// locale installed by the Qt application would be: printf then writes decimal commas.
// (uselocale rather than setlocale: it touches only this thread and is undone exactly.)
class CommaLocaleScope {
  public:
    CommaLocaleScope() : m_locale(::newlocale(LC_ALL_MASK, kCommaLocale, nullptr)) {
        if (m_locale) {
            m_previous = ::uselocale(m_locale);
        }
    }
    ~CommaLocaleScope() {
        if (m_locale) {
            ::uselocale(m_previous);
            ::freelocale(m_locale);
        }
    }
    CommaLocaleScope(const CommaLocaleScope&) = delete;
    CommaLocaleScope& operator=(const CommaLocaleScope&) = delete;

    bool Active() const { return m_locale != nullptr; }

  private:
    locale_t m_locale;
    locale_t m_previous = LC_GLOBAL_LOCALE;
};

}  // namespace check_test
