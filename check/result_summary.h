// The result of a Protocol as the window shows it beside the dialog's controls: the decision
// of the judgement (judgement.h), the corrected deviation and its U, a close call, where the
// decision differs from the text report's verdict; the figures of the report's result lines
// with the same digits, and where the report is.
//
// The decision is told in words and by a sign ("✔ OK", "✘ NOT OK", "No decision"; "No
// verdict" when no report was written), so it does not rest on colour alone. Notes are extra lines
// that other parts of the tool may add (for example remarks on the geometry of the check); they
// come after the figures.
#pragma once

#include <string>
#include <vector>

#include "check/protocol_report.h"

namespace check {

enum class Verdict { Ok, NotOk, None };

struct ResultRow {
    std::string label;
    std::string value;
};

struct ResultSummary {
    Verdict verdict = Verdict::None;
    std::string verdictText;  // "✔ OK", "✘ NOT OK", "No verdict"; empty: nothing shown
    std::string headline;     // what the verdict means, one sentence
    std::string advice;       // what to do next
    // The judgement's figures (printed by printed_figures.h), the close call and where the
    // decision differs from the report, a line each.
    std::vector<std::string> judgement;
    std::vector<ResultRow> rows;  // figures (stability only with six entries), the report's path
    std::vector<std::string> notes;
};

// The summary of a written report and its judgement; reportPath is the report file's full path.
ResultSummary SummarizeReport(const ComposedReport& report, const std::string& reportPath);
// No verdict: the series could not be judged, or no report was written; why says so.
ResultSummary SummarizeRefusal(const std::string& why);

}  // namespace check
