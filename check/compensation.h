// The current compensation as the operator types it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace check {

// The value in mm of a compensation text. Blanks around the number are ignored and a decimal
// comma is read like a full stop ("0,0150" is 0.015). Anything else that is not wholly one
// finite decimal number is refused (nullopt): empty text, "abc", "0.01.5", "0.0150mm",
// "1,000.5", "nan". A refused text must never become a compensation of 0 that the new
// compensation in the report would then silently build on.
std::optional<double> ParseCompensation(std::string_view text);

// Why a compensation text was refused, for the operator.
std::string CompensationRefusal(std::string_view text);

}  // namespace check
