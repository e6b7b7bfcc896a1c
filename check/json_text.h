// Numbers and texts as the tool's JSON outputs write them (the judgement, the two-face check's
// result, the drift model).
#pragma once

#include <string>
#include <string_view>

namespace check {

// The shortest text that reads back the same double; null when it is not finite.
std::string JsonNumber(double value);
// A text as a JSON string, quotes included; control characters as \u escapes.
std::string JsonString(std::string_view text);

}  // namespace check
