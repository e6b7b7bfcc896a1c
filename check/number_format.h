// Numbers as the report and the list lines show them: printf's "%0.<n>f", but always with a
// full stop. The Qt application sets the C library's locale from the environment, so printf
// itself would write a decimal comma on a German desktop.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace check {

// Characters FormatFixedInto may write with the given number of decimals: a sign, the 309
// integer digits of the largest double, the point and the decimals, with room to spare.
constexpr std::size_t FixedCapacity(int decimals) {
    return 320 + static_cast<std::size_t>(std::max(decimals, 0));
}

// Fixed point with the given number of decimals, rounded to nearest like printf. A value that
// is not a number is written "nan" (never "-nan"), infinities "inf" and "-inf".
std::string FormatFixed(double value, int decimals);

// The same text written to out, which must hold FixedCapacity(decimals) characters; no
// terminating zero. Returns the length. Allocates nothing, for texts built per packet.
std::size_t FormatFixedInto(char* out, double value, int decimals);

}  // namespace check
