// A lab's settings for the judgement as written in a settings file or on a command line:
//
//   rule                   simple (the default) or guarded
//   reflector_centring_mm  standard uncertainty of the reflector's centre in its nest along
//                          the sight, mm; empty: not included
//   target_stability_mm    standard uncertainty of the distance between the targets from one
//                          stand to the next, mm; empty: not included
//
// Numbers with a full stop, zero or more, at most 1 mm (a budget term beyond that is a slip
// of the unit). Anything else is refused: a lab that asked for guarded acceptance must never
// get simple acceptance because of a typing error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "check/judgement.h"

namespace check {

inline constexpr double kLargestBudgetTermMm = 1.0;

// nullopt with a reason naming the setting when a text is refused. stray is a setting of the
// group that is none of these (a misspelt key, as written): refused too, since the setting it
// was meant to be would be left out. unreadable says why the settings file that holds them is
// there but cannot be read: refused too, since none of them is known (a lab that asked for
// guarded acceptance would get simple acceptance).
std::optional<JudgementSettings> ParseJudgementSettings(
    std::string_view rule, std::string_view reflectorCentringMm, std::string_view targetStabilityMm,
    std::string* reason, std::string_view stray = {}, std::string_view unreadable = {});

}  // namespace check
