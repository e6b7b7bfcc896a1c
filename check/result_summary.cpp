#include "check/result_summary.h"

#include "check/evaluation.h"
#include "check/number_format.h"

namespace check {

ResultSummary SummarizeReport(const ComposedReport& report, const std::string& reportPath) {
    const Evaluation& e = report.evaluation;
    ResultSummary summary;
    const std::string band = "within \u00B1" + FormatFixed(kTolerance, 3) + " mm";
    if (IsCheckOk(e.k)) {
        summary.verdict = Verdict::Ok;
        summary.verdictText = "\u2714 OK";
        summary.headline = "The deviation is " + band + ".";
        summary.advice = "The compensation needs no change.";
    } else {
        summary.verdict = Verdict::NotOk;
        summary.verdictText = "\u2718 NOT OK";
        summary.headline = "The deviation is not " + band + ".";
        summary.advice = "Set the new compensation with the tracker software.";
    }
    // The same digits as the report's result lines.
    summary.rows = {
        {"Deviation", FormatFixed(e.k, 4) + " mm"},
        {"Standard deviation", FormatFixed(e.sigmaK, 4) + " mm"},
        {"New compensation", FormatFixed(report.compensation + e.k, 4) + " mm"},
        {"Tolerance used", FormatFixed(TolerancePercent(e.k), 0) + " %"},
    };
    // The third stand is measured for this figure: it is shown, not only written.
    if (report.stability) {
        summary.rows.push_back({"Stability control", FormatFixed(*report.stability, 4) + " mm"});
    }
    summary.rows.push_back({"Report", reportPath});
    return summary;
}

ResultSummary SummarizeRefusal(const std::string& why) {
    ResultSummary summary;
    summary.verdict = Verdict::None;
    summary.verdictText = "No verdict";
    summary.headline = "No protocol was written.";
    summary.advice = why;
    return summary;
}

}  // namespace check
