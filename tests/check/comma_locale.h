// A locale whose decimal separator is a comma, for showing that nothing the check writes or
// reads depends on the C library's locale. The build generates de_DE.UTF-8 into the test
// build directory when the machine has none installed. On Windows the C runtime's own German
// locale serves.
#pragma once

#include <locale.h>

#include <cstdlib>
#include <string>

#include "tests/support/environment.h"

namespace check_test {

#ifdef _WIN32
inline constexpr const char* kCommaLocale = "German_Germany.1252";
#else
inline constexpr const char* kCommaLocale = "de_DE.UTF-8";
#endif

#ifdef _WIN32

inline bool CommaLocaleAvailable() {
    const int previousMode = ::_configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    const std::string previous = ::setlocale(LC_ALL, nullptr);
    const bool known = ::setlocale(LC_ALL, kCommaLocale) != nullptr;
    ::setlocale(LC_ALL, previous.c_str());
    ::_configthreadlocale(previousMode);
    return known;
}

// Makes kCommaLocale the locale of this thread while it lives: printf then writes decimal
// commas. (A per-thread locale of the C runtime, undone exactly.)
class CommaLocaleScope {
  public:
    CommaLocaleScope() : m_previousMode(::_configthreadlocale(_ENABLE_PER_THREAD_LOCALE)) {
        m_previous = ::setlocale(LC_ALL, nullptr);
        m_active = ::setlocale(LC_ALL, kCommaLocale) != nullptr;
    }
    ~CommaLocaleScope() {
        ::setlocale(LC_ALL, m_previous.c_str());
        ::_configthreadlocale(m_previousMode);
    }
    CommaLocaleScope(const CommaLocaleScope&) = delete;
    CommaLocaleScope& operator=(const CommaLocaleScope&) = delete;

    bool Active() const { return m_active; }

  private:
    int m_previousMode;
    std::string m_previous;
    bool m_active = false;
};

#else

// True when kCommaLocale can be used; sets LOCPATH to the generated locales when needed, so
// that child processes find them too.
inline bool CommaLocaleAvailable() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (const locale_t l = ::newlocale(LC_ALL_MASK, kCommaLocale, nullptr)) {
            ::freelocale(l);
            return true;
        }
#ifdef MORVANE_TEST_LOCPATH
        testsupport::SetEnv("LOCPATH", MORVANE_TEST_LOCPATH);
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

#endif

}  // namespace check_test
