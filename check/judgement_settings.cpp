#include "check/judgement_settings.h"

#include <charconv>
#include <cmath>

#include "check/number_format.h"

namespace check {
namespace {

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// true when the text is empty (not included) or a term in range; false with a reason.
bool ParseTerm(std::string_view name, std::string_view text, std::optional<double>* term,
               std::string* reason) {
    text = Trimmed(text);
    if (text.empty()) {
        *term = std::nullopt;
        return true;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value < 0 || value > kLargestBudgetTermMm) {
        if (reason) {
            *reason = std::string(name) + " \"" + std::string(text) +
                      "\" is not a standard uncertainty in mm from 0 to " +
                      FormatFixed(kLargestBudgetTermMm, 0) +
                      " (a number with a full stop, or nothing for not included).";
        }
        return false;
    }
    *term = value;
    return true;
}

}  // namespace

std::optional<JudgementSettings> ParseJudgementSettings(std::string_view rule,
                                                        std::string_view reflectorCentringMm,
                                                        std::string_view targetStabilityMm,
                                                        std::string* reason, std::string_view stray,
                                                        std::string_view unreadable) {
    if (!unreadable.empty()) {
        if (reason) {
            *reason = std::string(unreadable) + ".";
        }
        return std::nullopt;
    }
    if (!stray.empty()) {
        if (reason) {
            *reason = "\"" + std::string(stray) +
                      "\" is not a setting of [judgement] (rule, reflector_centring_mm, "
                      "target_stability_mm).";
        }
        return std::nullopt;
    }
    JudgementSettings settings;
    rule = Trimmed(rule);
    if (rule == "guarded") {
        settings.rule = DecisionRule::Guarded;
    } else if (!rule.empty() && rule != "simple") {
        if (reason) {
            *reason = "rule \"" + std::string(rule) + "\" is neither simple nor guarded.";
        }
        return std::nullopt;
    }
    if (!ParseTerm("reflector_centring_mm", reflectorCentringMm, &settings.reflectorCentringMm,
                   reason) ||
        !ParseTerm("target_stability_mm", targetStabilityMm, &settings.targetStabilityMm, reason)) {
        return std::nullopt;
    }
    return settings;
}

}  // namespace check
