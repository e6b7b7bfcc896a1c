// One rule for the figures of the judgement wherever they are printed (the window's result and
// the certificate), so that the printed numbers agree with each other and with the decision:
//
// - Four decimals (mm). A value is rounded to nearest; an uncertainty is rounded up, never
//   down, so that the printed U is never smaller than the U judged with.
// - A figure that would print onto a tolerance limit (0.0050) without lying on it gets the
//   further digits that decide which side it lies on: -0.00496 is printed "-0.00496", not
//   "-0.0050", which would read as a limit and so as outside.
// - The interval is the printed value minus and plus the printed U, computed from the printed
//   digits, so that its ends are what a reader gets by subtracting and adding by hand.
#pragma once

#include <string>

namespace check {

inline constexpr int kPrintedDecimals = 4;

// A printed figure: its text and the exact decimal value of that text, in units of
// 10^-decimals.
struct PrintedFigure {
    std::string text;
    long long units = 0;
    int decimals = kPrintedDecimals;
};

// A deviation (or any value judged against the tolerance), rounded to nearest.
PrintedFigure PrintedValue(double value);
// An uncertainty, rounded up.
PrintedFigure PrintedUncertainty(double uncertainty);

// The interval printed value -+ printed U, with the digits of the finer of the two.
struct PrintedInterval {
    std::string low, high;
    bool insideTolerance = false;  // both ends strictly inside (-T, T)
};
PrintedInterval IntervalOf(const PrintedFigure& value, const PrintedFigure& uncertainty);

// The rule in one sentence, for the certificate's notes.
std::string PrintingRuleNote();

}  // namespace check
