#include "check/judgement_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace check {
namespace {

std::string Number(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string Number(const std::optional<double>& value) {
    return value ? Number(*value) : "null";
}

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

}  // namespace

std::string JudgementJson(const Judgement& j, const std::optional<std::string>& certificateNumber,
                          const JudgementSettings& settings) {
    const std::pair<std::string_view, std::string> fields[] = {
        {"deviation", Number(j.deviation)},
        {"error_scale", Number(j.errorScale)},
        {"corrected_deviation", Number(j.correctedDeviation)},
        {"u_tracker", Number(j.trackerUncertainty)},
        {"standard_uncertainty", Number(j.standardUncertainty)},
        {"expanded_uncertainty", Number(j.expandedUncertainty)},
        {"coverage_factor", Number(j.coverageFactor)},
        {"decision", Quoted(DecisionName(j.decision))},
        {"rule", Quoted(RuleName(j.rule))},
        {"guard_band", Number(j.guardBand)},
        {"new_compensation", Number(j.newCompensation)},
        {"report_verdict", Quoted(j.reportOk ? "OK" : "NOT OK")},
        {"certificate_number", certificateNumber ? Quoted(*certificateNumber) : "null"},
        {"close_call", j.closeCall ? "true" : "false"},
        {"risk", Number(j.risk)},
        {"largest_contributor", Quoted(ContributorName(j.largestContributor))},
        {"reflector_centring_mm", Number(settings.reflectorCentringMm)},
        {"target_stability_mm", Number(settings.targetStabilityMm)},
        {"advice", Quoted(j.advice)},
    };
    std::string text = "{\n";
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        text += "  " + Quoted(fields[i].first) + ": " + fields[i].second +
                (i + 1 < std::size(fields) ? ",\n" : "\n");
    }
    return text + "}\n";
}

}  // namespace check
