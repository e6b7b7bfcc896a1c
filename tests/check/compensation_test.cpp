// The typed compensation: a decimal comma is a decimal separator, and anything that is not
// one number is refused instead of silently becoming 0.
#include <gtest/gtest.h>

#include "check/compensation.h"

namespace {

// Runs ParseCompensation over a table of texts with their values and a table of texts to refuse,
// then checks the wording of CompensationRefusal.
struct Accepted {
    const char* text;
    double value;
};

TEST(Compensation, NumbersAreRead) {
    const Accepted rows[] = {
        {"0.0150", 0.015}, {"0,0150", 0.015},  {" 0.0150\t", 0.015}, {"-0,02", -0.02},
        {"+0.01", 0.01},   {"0", 0.0},         {"12", 12.0},         {".5", 0.5},
        {"1e-2", 0.01},    {"-1.5E+1", -15.0},
    };
    for (const Accepted& row : rows) {
        const auto value = check::ParseCompensation(row.text);
        // Stops before the empty result would be dereferenced.
        ASSERT_TRUE(value) << '"' << row.text << '"';
        // Exact comparison: the parser must reach the same double as the compiler does for the
        // literal.
        EXPECT_EQ(*value, row.value) << '"' << row.text << '"';
    }
}

TEST(Compensation, AnythingElseIsRefused) {
    // Includes forms that strtod would take: nan, inf and hexadecimal. 1e999 overflows a double,
    // and 1,000.5 has two separators, so the comma is not read as grouping.
    const char* rows[] = {"",    "   ", "abc",  "0.0150mm", "0.01.5", "0,01,5", "1,000.5",
                          "nan", "inf", "-inf", "0x1p-3",   "--1",    "+-1",    "+",
                          "-",   ".",   ",",    "1e999",    "0 015",  "0.01 5"};
    for (const char* text : rows) {
        EXPECT_FALSE(check::ParseCompensation(text)) << '"' << text << '"';
    }
}

TEST(Compensation, RefusalSaysWhatToType) {
    EXPECT_NE(check::CompensationRefusal("").find("enter the current compensation in mm"),
              std::string::npos);
    EXPECT_NE(check::CompensationRefusal("x1").find("\"x1\" is not a number"), std::string::npos);
}

}  // namespace
