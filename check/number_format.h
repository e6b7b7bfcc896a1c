// Numbers as the report and the list lines show them: printf's "%0.<n>f", but always with a
// full stop. The Qt application sets the C library's locale from the environment, so printf
// itself would write a decimal comma on a German desktop.
#pragma once

#include <string>

namespace check {

// Fixed point with the given number of decimals, rounded to nearest like printf. A value that
// is not a number is written "nan" (never "-nan"), infinities "inf" and "-inf".
std::string FormatFixed(double value, int decimals);

}  // namespace check
