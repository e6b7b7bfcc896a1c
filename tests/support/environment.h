// Environment variables and the time zone for tests, alike on POSIX and Windows (where the C
// runtime keeps its own copy of the environment, which getenv and tzset read).
#pragma once

#include <cstdlib>
#include <ctime>

namespace testsupport {

inline void SetEnv(const char* name, const char* value) {
#ifdef _WIN32
    ::_putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

inline void UnsetEnv(const char* name) {
#ifdef _WIN32
    ::_putenv_s(name, "");  // an empty value removes the variable there
#else
    ::unsetenv(name);
#endif
}

// Makes localtime follow TZ as it is now.
inline void ReadTimeZone() {
#ifdef _WIN32
    ::_tzset();
#else
    ::tzset();
#endif
}

}  // namespace testsupport
