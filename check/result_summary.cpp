#include "check/result_summary.h"

#include "check/evaluation.h"
#include "check/judgement.h"
#include "check/number_format.h"
#include "check/printed_figures.h"

namespace check {
namespace {

// The corrected deviation and its U as printed, "-0.0010 mm \u00B1 0.0049 mm (U, k = 2)".
std::string JudgedFigures(const Judgement& j) {
    return "Corrected deviation " + PrintedValue(j.correctedDeviation).text + " mm \u00B1 " +
           PrintedUncertainty(j.expandedUncertainty).text +
           " mm (U, k = " + FormatFixed(j.coverageFactor, 0) + ")";
}

}  // namespace

ResultSummary SummarizeReport(const ComposedReport& report, const std::string& reportPath) {
    const Evaluation& e = report.evaluation;
    const Judgement& j = report.judgement;
    ResultSummary summary;
    const std::string band = "within \u00B1" + FormatFixed(kTolerance, 3) + " mm" +
                             (j.rule == DecisionRule::Guarded ? " less U" : "");
    // The window has room for little: the figures go into the headline.
    switch (j.decision) {
        case Decision::Ok:
            summary.verdict = Verdict::Ok;
            summary.verdictText = "\u2714 OK";
            summary.headline = JudgedFigures(j) + ": " + band + ".";
            break;
        case Decision::NotOk:
            summary.verdict = Verdict::NotOk;
            summary.verdictText = "\u2718 NOT OK";
            summary.headline = JudgedFigures(j) + ": not " + band + ".";
            break;
        case Decision::None:
            summary.verdict = Verdict::None;
            summary.verdictText = "No decision";
            summary.headline = JudgedFigures(j) + ": U is not below the tolerance of " +
                               FormatFixed(kTolerance, 3) + " mm.";
            break;
    }
    summary.advice = j.decision == Decision::None
                         ? "Most of U comes from " +
                               std::string(ContributorName(j.largestContributor)) + ": " +
                               std::string(ContributorRemedy(j.largestContributor)) +
                               ", then measure the series again."
                         : j.advice;
    for (const std::string& line : {CloseCallText(j), DifferenceFromReport(j)}) {
        if (!line.empty()) {
            summary.judgement.push_back(line);
        }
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
