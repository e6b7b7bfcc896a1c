// Number formatting without the C library's locale: the same digits as printf in the C
// locale for finite values, and one spelling for the values that are not finite.
#include <gtest/gtest.h>
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "check/number_format.h"

namespace {

// FormatFixedInto's text, written into a buffer of exactly the room it asks for; the byte
// behind that room must stay untouched.
std::string FormattedInto(double value, int decimals) {
    std::vector<char> buffer(check::FixedCapacity(decimals) + 1, '#');
    const std::size_t length = check::FormatFixedInto(buffer.data(), value, decimals);
    EXPECT_EQ(buffer.back(), '#') << "written past the room for " << value;
    return std::string(buffer.data(), std::min(length, buffer.size() - 1));
}

// printf's digits under the C locale, whatever the process's locale is.
std::string PrintfInC(double value, int decimals) {
    char text[512];
#ifdef _WIN32
    // The C runtime's per-thread locale, set to "C" and back.
    const int previousMode = ::_configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    const std::string previous = ::setlocale(LC_ALL, nullptr);
    ::setlocale(LC_ALL, "C");
    std::snprintf(text, sizeof text, "%0.*f", decimals, value);
    ::setlocale(LC_ALL, previous.c_str());
    ::_configthreadlocale(previousMode);
#else
    const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t previous = ::uselocale(c);
    std::snprintf(text, sizeof text, "%0.*f", decimals, value);
    ::uselocale(previous);
    ::freelocale(c);
#endif
    return text;
}

TEST(NumberFormat, FiniteValuesHavePrintfDigits) {
    const double values[] = {0.0,
                             -0.0,
                             0.00005,
                             -0.00005,
                             0.00015,
                             0.125,
                             0.375,
                             2.5,
                             3.5,
                             -2.5,
                             -0.0005,
                             -0.00051,
                             1.23455,
                             2512.3456,
                             5616.9144821,
                             -20.18,
                             -130.18,
                             -0.4,
                             0.5,
                             99999.99995,
                             1e-12,
                             1e22,
                             1.7976931348623157e308,
                             4.9e-324,
                             -123456789.123456789};
    for (double value : values) {
        for (int decimals : {0, 2, 4, 7, 40}) {
            const std::string expected = PrintfInC(value, decimals);
            EXPECT_EQ(check::FormatFixed(value, decimals), expected)
                << value << " with " << decimals << " decimals";
            EXPECT_EQ(FormattedInto(value, decimals), expected)
                << value << " with " << decimals << " decimals";
        }
    }
}

TEST(NumberFormat, NonFiniteValuesHaveOneSpelling) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } rows[] = {{nan, "nan"},
                {-nan, "nan"},
                {std::copysign(nan, -1.0), "nan"},
                {inf, "inf"},
                {-inf, "-inf"}};
    for (const auto& row : rows) {
        for (int decimals : {0, 4}) {
            EXPECT_EQ(check::FormatFixed(row.value, decimals), row.text) << row.text;
            EXPECT_EQ(FormattedInto(row.value, decimals), row.text) << row.text;
        }
    }
}

}  // namespace
