#include "check/judgement_json.h"

#include <string_view>

#include "check/json_text.h"

namespace check {
namespace {

// A figure the judgement may lack (a plain double converts to it).
std::string Number(const std::optional<double>& value) {
    return value ? JsonNumber(*value) : "null";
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
        {"decision", JsonString(DecisionName(j.decision))},
        {"rule", JsonString(RuleName(j.rule))},
        {"guard_band", Number(j.guardBand)},
        {"new_compensation", Number(j.newCompensation)},
        {"report_verdict", JsonString(j.reportOk ? "OK" : "NOT OK")},
        {"certificate_number", certificateNumber ? JsonString(*certificateNumber) : "null"},
        {"close_call", j.closeCall ? "true" : "false"},
        {"risk", Number(j.risk)},
        {"largest_contributor", JsonString(ContributorName(j.largestContributor))},
        {"reflector_centring_mm", Number(settings.reflectorCentringMm)},
        {"target_stability_mm", Number(settings.targetStabilityMm)},
        {"advice", JsonString(j.advice)},
    };
    std::string text = "{\n";
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        text += "  " + JsonString(fields[i].first) + ": " + fields[i].second +
                (i + 1 < std::size(fields) ? ",\n" : "\n");
    }
    return text + "}\n";
}

}  // namespace check
