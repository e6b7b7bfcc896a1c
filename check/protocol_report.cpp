#include "check/protocol_report.h"

#include "check/compensation.h"
#include "check/report_file.h"

namespace check {

std::optional<ComposedReport> ComposeReport(const MeasurementSeries& series,
                                            const ReportTexts& texts, std::time_t time,
                                            std::string* refusal) {
    const std::optional<Evaluation> evaluation = EvaluateSeries(series);
    if (!evaluation) {
        if (refusal) {
            *refusal = "The series holds " + std::to_string(series.Count()) +
                       " measurements; the protocol needs at least four.";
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
    report.bytes =
        EncodeReport(ReportLines(series, *evaluation, texts, *compensation, ReportTime(time)));
    return report;
}

bool WriteProtocol(const MeasurementSeries& series, const ReportTexts& texts, std::time_t time,
                   const std::string& path, ComposedReport* report, std::string* reason) {
    std::optional<ComposedReport> composed = ComposeReport(series, texts, time, reason);
    if (!composed || !ReplaceFile(path, composed->bytes, reason)) {
        return false;
    }
    if (report) {
        *report = std::move(*composed);
    }
    return true;
}

}  // namespace check
