#include "check/compensation.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace check {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::optional<double> ParseCompensation(std::string_view text) {
    std::string number(Trimmed(text));
    const bool hasComma = number.find(',') != std::string::npos;
    const bool hasStop = number.find('.') != std::string::npos;
    if (hasComma && hasStop) {
        return std::nullopt;  // a thousands separator or a typo; either way not one number
    }
    std::replace(number.begin(), number.end(), ',', '.');
    std::string_view digits = number;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);  // from_chars reads no plus sign
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
            return std::nullopt;
        }
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    double value = 0;
    // The general format reads no hexadecimal and is independent of the locale.
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                        std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string CompensationRefusal(std::string_view text) {
    if (Trimmed(text).empty()) {
        return "Please enter the current compensation in mm (for example 0.0150); the protocol "
               "was not created.";
    }
    return "The current compensation \"" + std::string(text) +
           "\" is not a number. Please enter it in mm (for example 0.0150); the protocol was "
           "not created.";
}

}  // namespace check
