#include "check/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace check {
namespace {

std::size_t Spell(char* out, const char* text) {
    const std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return length;
}

// Numbers with this many decimals or fewer are formatted on the stack.
constexpr int kStackDecimals = 32;

}  // namespace

std::size_t FormatFixedInto(char* out, double value, int decimals) {
    if (std::isnan(value)) {
        return Spell(out, "nan");
    }
    if (std::isinf(value)) {
        return Spell(out, value < 0 ? "-inf" : "inf");
    }
    decimals = std::max(decimals, 0);
    // to_chars rounds as printf does in the C locale: the exact binary value to nearest, an
    // exact tie to even.
    const auto result = std::to_chars(out, out + FixedCapacity(decimals), value,
                                      std::chars_format::fixed, decimals);
    return static_cast<std::size_t>(result.ptr - out);
}

std::string FormatFixed(double value, int decimals) {
    if (decimals <= kStackDecimals) {
        char text[FixedCapacity(kStackDecimals)];
        return std::string(text, FormatFixedInto(text, value, decimals));
    }
    std::string text(FixedCapacity(decimals), '\0');
    text.resize(FormatFixedInto(text.data(), value, decimals));
    return text;
}

}  // namespace check
