#include "check/printed_figures.h"

#include <cmath>
#include <cstdlib>

#include "check/evaluation.h"
#include "check/number_format.h"

namespace check {
namespace {

// Enough digits to tell any judged figure from the limit; beyond them a double is the limit.
constexpr int kMostDecimals = 12;

long long Pow10(int decimals) {
    long long p = 1;
    for (int i = 0; i < decimals; ++i) {
        p *= 10;
    }
    return p;
}

// The exact value of a fixed-point text in units of its last digit.
long long UnitsOf(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c != '.') {
            digits += c;
        }
    }
    return std::strtoll(digits.c_str(), nullptr, 10);
}

std::string TextOfUnits(long long units, int decimals) {
    const bool negative = units < 0;
    const std::string digits = std::to_string(negative ? -units : units);
    const std::size_t fraction = static_cast<std::size_t>(decimals);
    // At least one digit before the point.
    const std::string padded =
        std::string(digits.size() <= fraction ? fraction + 1 - digits.size() : 0, '0') + digits;
    const std::size_t point = padded.size() - fraction;
    return (negative ? "-" : "") + padded.substr(0, point) + "." + padded.substr(point);
}

long long LimitUnits(int decimals) {
    return static_cast<long long>(std::llround(kTolerance * static_cast<double>(Pow10(decimals))));
}

bool OnALimit(long long units, int decimals) {
    return std::llabs(units) == LimitUnits(decimals);
}

// Rounded up to the given decimals; the product's last-bit error is no reason to add a unit
// (0.0032 times 10^4 is 32.000000000000004).
long long UnitsRoundedUp(double value, int decimals) {
    const double scaled = value * static_cast<double>(Pow10(decimals));
    return static_cast<long long>(std::ceil(scaled - std::abs(scaled) * 1e-12));
}

PrintedFigure Figure(long long units, int decimals) {
    return {TextOfUnits(units, decimals), units, decimals};
}

}  // namespace

PrintedFigure PrintedValue(double value) {
    if (!std::isfinite(value) || std::abs(value) > 1e6) {
        return {FormatFixed(value, kPrintedDecimals), 0, kPrintedDecimals};
    }
    const bool onTheLimit = std::abs(value) == kTolerance;
    int decimals = kPrintedDecimals;
    std::string text = FormatFixed(value, decimals);
    while (!onTheLimit && OnALimit(UnitsOf(text), decimals) && decimals < kMostDecimals) {
        text = FormatFixed(value, ++decimals);
    }
    return {text, UnitsOf(text), decimals};
}

PrintedFigure PrintedUncertainty(double uncertainty) {
    if (!std::isfinite(uncertainty) || uncertainty < 0 || uncertainty > 1e6) {
        return {FormatFixed(uncertainty, kPrintedDecimals), 0, kPrintedDecimals};
    }
    int decimals = kPrintedDecimals;
    long long units = UnitsRoundedUp(uncertainty, decimals);
    while (uncertainty < kTolerance && OnALimit(units, decimals) && decimals < kMostDecimals) {
        units = UnitsRoundedUp(uncertainty, ++decimals);
    }
    return Figure(units, decimals);
}

PrintedInterval IntervalOf(const PrintedFigure& value, const PrintedFigure& uncertainty) {
    const int decimals = std::max(value.decimals, uncertainty.decimals);
    const long long v = value.units * Pow10(decimals - value.decimals);
    const long long u = uncertainty.units * Pow10(decimals - uncertainty.decimals);
    const long long limit = LimitUnits(decimals);
    PrintedInterval interval;
    interval.low = TextOfUnits(v - u, decimals);
    interval.high = TextOfUnits(v + u, decimals);
    interval.insideTolerance = v - u > -limit && v + u < limit;
    return interval;
}

std::string PrintingRuleNote() {
    return "Printing: to 0.0001 mm, values to nearest, uncertainties rounded up; a value that "
           "would print onto a tolerance limit without lying on it gets the digit that decides "
           "its side; the interval is the printed value \u00B1 the printed U.";
}

}  // namespace check
