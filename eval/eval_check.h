// morvane-eval's additive-constant path: a series file, or a check of the register composed
// again, evaluated as the Protocol button does; the same report written, and on request the
// certificate and the judgement as JSON.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/drift.h"
#include "check/judgement_settings.h"
#include "check/report.h"

namespace eval {

// Where the judgement goes besides the report: the certificate and the JSON object, each when
// named (empty: not written).
struct CheckOutputs {
    QString reportPath;
    QString pdfPath;
    QString jsonPath;
    check::JudgementSettings settings;
};

struct SeriesRequest {
    QString seriesPath;  // SERIES.csv
    check::ReportTexts texts;
    CheckOutputs outputs;
};

struct StoredCheckRequest {
    QString registerPath;
    QString checkId;
    CheckOutputs outputs;
    // For the next check due on the certificate (the lab's longest interval between checks).
    int longestIntervalMonths = check::kDefaultLongestIntervalMonths;
};

// The exit status: 0 OK, 1 NOT OK (both by the judgement), 2 refused (nothing written), 3 a
// file not written, 4 a stored check's report differs from the one composed again, 5 No
// decision.
int EvaluateSeries(const SeriesRequest& request);
int ReEvaluateStored(const StoredCheckRequest& request);

// The judgement's settings: the [judgement] group of the user's settings file, as the dialog
// reads it, with each given text (rule, centring, stability) in its place.
std::optional<check::JudgementSettings> UserJudgementSettings(
    const std::optional<QString>& rule, const std::optional<QString>& centring,
    const std::optional<QString>& stability, std::string* reason);

// Whether two names are one file: the same path, or (when both exist) the same file under
// another name, through a link or another folder.
bool SameFile(const QString& a, const QString& b);

// A certificate at pdfPath must not replace a file that another option names (each with what
// it is: "series file", "report file", "register"). The refusal, or nothing when the
// certificate's file is free or none is asked for.
std::optional<QString> CertificateClash(const QString& pdfPath,
                                        const std::vector<std::pair<QString, const char*>>& others);

}  // namespace eval
