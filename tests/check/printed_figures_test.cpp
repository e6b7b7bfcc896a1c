// The printing rule's edge rows: rounding to nearest and up, a figure that would print onto a
// limit, and the interval from the printed digits.
#include <gtest/gtest.h>

#include "check/printed_figures.h"

namespace {

struct FigureRow {
    double value;
    const char* value_text;        // as a deviation, to nearest
    const char* uncertainty_text;  // as an uncertainty, rounded up
};

TEST(PrintedFigures, ValuesToNearestUncertaintiesUpAndNeverOntoALimitByRounding) {
    const FigureRow rows[] = {
        {-0.0012, "-0.0012", "-0.0012"},
        {0.0032, "0.0032", "0.0032"},  // 0.0032 * 10^4 is 32.000000000000004: still 0.0032
        {0.0049, "0.0049", "0.0049"},
        {0.00320001, "0.0032", "0.0033"},
        {0.00012, "0.0001", "0.0002"},
        {-0.00496, "-0.00496", "-0.0049"},  // rounds onto the limit: the fifth digit decides
        {0.00504, "0.00504", "0.0051"},
        {0.00492, "0.0049", "0.00492"},  // a U below the tolerance is not printed as it
        {0.0049999996, "0.0049999996", "0.0049999996"},
        {0.005, "0.0050", "0.0050"},  // on the limit: printed as it
        {-0.005, "-0.0050", "-0.0050"},
        {0.0050004, "0.0050004", "0.0051"},
    };
    for (const FigureRow& row : rows) {
        EXPECT_EQ(check::PrintedValue(row.value).text, row.value_text) << row.value;
        if (row.value >= 0) {
            EXPECT_EQ(check::PrintedUncertainty(row.value).text, row.uncertainty_text) << row.value;
        }
    }
}

struct IntervalRow {
    double value, uncertainty;
    const char *low, *high;
    bool inside;
};

TEST(PrintedFigures, IntervalIsThePrintedValueMinusAndPlusThePrintedU) {
    const IntervalRow rows[] = {
        {-0.0010089, 0.0048765, "-0.0059", "0.0039", false},  // U printed 0.0049
        {-0.00101, 0.00399, "-0.0050", "0.0030", false},      // reaches the limit: outside
        {-0.00104, 0.00296, "-0.0040", "0.0020", true},
        {-0.00496, 0.00001, "-0.00506", "-0.00486", false},  // U printed 0.0001
        {0.0120, 0.0031, "0.0089", "0.0151", false},
    };
    for (const IntervalRow& row : rows) {
        const check::PrintedInterval interval = check::IntervalOf(
            check::PrintedValue(row.value), check::PrintedUncertainty(row.uncertainty));
        EXPECT_EQ(interval.low, row.low) << row.value;
        EXPECT_EQ(interval.high, row.high) << row.value;
        EXPECT_EQ(interval.insideTolerance, row.inside) << row.value;
    }
}

}  // namespace
