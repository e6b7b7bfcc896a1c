// One Protocol run without the dialog: refuse what cannot give a sound report, evaluate and
// compose the report (check/report_file.h writes it). The dialog's Protocol button and
// morvane-eval both run this, so they write the same bytes for the same series and texts.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "check/evaluation.h"
#include "check/judgement.h"
#include "check/measurement_series.h"
#include "check/report.h"

namespace check {

struct ComposedReport {
    Evaluation evaluation;
    double compensation = 0;          // the value read from the typed text
    std::optional<double> stability;  // the stability control's value (six entries exactly)
    std::string time;                 // the time line's text ("14:05, 21-12-2024")
    std::string bytes;                // the whole file
    // What the tool itself vouches for (the window, the certificate, morvane-eval --json);
    // the report's bytes do not depend on it.
    Judgement judgement;
};

// The report of the series at the given time, or nullopt with a reason for the operator when
// the series has fewer than four entries, holds an entry its stand refuses (plausibility.h),
// cannot be judged (IsJudgeable), or the compensation text is not a number. The series is
// only read, so every run on the same series gives the same report but for the time line.
// The judgement is made under the lab's settings.
std::optional<ComposedReport> ComposeReport(const MeasurementSeries& series,
                                            const ReportTexts& texts, std::time_t time,
                                            std::string* refusal,
                                            const JudgementSettings& settings = {});
// The same with the time line's text given, for a report composed again from a stored check.
std::optional<ComposedReport> ComposeReportAt(const MeasurementSeries& series,
                                              const ReportTexts& texts, std::string_view time,
                                              std::string* refusal,
                                              const JudgementSettings& settings = {});

}  // namespace check
