#include "check/protocol_report.h"

#include <cmath>

#include "check/compensation.h"
#include "check/number_format.h"
#include "check/plausibility.h"

namespace check {
namespace {

// A figure of the refusal in plain words: "2808.4562 mm", "not a number", "infinite".
std::string InWords(double mm) {
    if (std::isnan(mm)) {
        return "not a number";
    }
    if (std::isinf(mm)) {
        return "infinite";
    }
    return FormatFixed(mm, 4) + " mm";
}

}  // namespace

std::optional<ComposedReport> ComposeReport(const MeasurementSeries& series,
                                            const ReportTexts& texts, std::time_t time,
                                            std::string* refusal,
                                            const JudgementSettings& settings) {
    return ComposeReportAt(series, texts, ReportTime(time), refusal, settings);
}

std::optional<ComposedReport> ComposeReportAt(const MeasurementSeries& series,
                                              const ReportTexts& texts, std::string_view time,
                                              std::string* refusal,
                                              const JudgementSettings& settings) {
    const std::optional<Evaluation> evaluation = EvaluateSeries(series);
    if (!evaluation) {
        if (refusal) {
            *refusal = "The series holds " + std::to_string(series.Count()) +
                       " measurements; the protocol needs at least four.";
        }
        return std::nullopt;
    }
    if (const std::optional<ImplausibleEntry> entry = FirstImplausibleEntry(series)) {
        if (refusal) {
            *refusal = "The series cannot be judged: measurement " +
                       std::to_string(entry->index + 1) + " does not fit the check. " +
                       entry->refusal.finding;
        }
        return std::nullopt;
    }
    if (!IsJudgeable(*evaluation)) {
        if (refusal) {
            *refusal = "The series cannot be judged: its deviation is " + InWords(evaluation->k) +
                       ", its standard deviation is " + InWords(evaluation->sigmaK) +
                       ". Check the stored measurements and measure the series again.";
        }
        return std::nullopt;
    }
    const std::optional<double> compensation = ParseCompensation(texts.compensation);
    if (!compensation) {
        if (refusal) {
            *refusal = CompensationRefusal(texts.compensation);
        }
        return std::nullopt;
    }
    ComposedReport report;
    report.evaluation = *evaluation;
    report.compensation = *compensation;
    report.stability = StabilityValue(series);
    report.time = std::string(time);
    report.bytes = EncodeReport(ReportLines(series, *evaluation, texts, *compensation, time));
    report.judgement = *JudgeSeries(series, *compensation, settings);
    return report;
}

}  // namespace check
