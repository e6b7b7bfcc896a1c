#include "eval/eval_check.h"

#include <QDateTime>
#include <QFileInfo>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "check/judgement.h"
#include "check/judgement_json.h"
#include "check/number_format.h"
#include "check/protocol_report.h"
#include "check/report_target.h"
#include "check/series_csv.h"
#include "check/value_ranges.h"
#include "cli/console_text.h"
#include "documents/certificate.h"
#include "documents/stored_certificate.h"
#include "eval/eval_two_face.h"
#include "platform/file_path.h"
#include "platform/remembered_entries.h"
#include "register/stored_check.h"

namespace eval {
namespace {

enum Exit { kOk = 0, kNotOk = 1, kRefused = 2, kNotWritten = 3, kDiffers = 4, kNoDecision = 5 };

// An input that is well formed on the command line but cannot be evaluated.
int Refuse(const QString& reason) {
    cli::Printf(stderr, "morvane-eval: %s\n", qUtf8Printable(reason));
    return kRefused;
}

// The report, then the certificate and the judgement's JSON when asked for. The exit status
// follows the judgement's decision.
int Written(const check::ComposedReport& report, const records::CertificateInput& certificate,
            const CheckOutputs& outputs) {
    std::string error;
    if (!check::WriteNamedFile(platform::Utf8FileName(outputs.reportPath), report.bytes, &error)) {
        cli::Printf(stderr, "morvane-eval: report not written: %s\n", error.c_str());
        return kNotWritten;
    }
    const bool certified =
        outputs.pdfPath.isEmpty() ||
        records::WriteCertificate(platform::Utf8FileName(outputs.pdfPath), certificate, &error);
    if (!certified) {
        cli::Printf(stderr, "morvane-eval: certificate not written: %s\n", error.c_str());
    }
    const check::Judgement& j = report.judgement;
    const bool judged = outputs.jsonPath.isEmpty() ||
                        check::WriteNamedFile(
                            platform::Utf8FileName(outputs.jsonPath),
                            check::JudgementJson(j, certificate.number, outputs.settings), &error);
    if (!judged) {
        cli::Printf(stderr, "morvane-eval: judgement not written: %s\n", error.c_str());
    }
    const double k = report.evaluation.k;
    cli::Printf(stdout, "RESULT:%s\nDeviation: %smm\n", std::string(check::ResultText(k)).c_str(),
                check::FormatFixed(k, 4).c_str());
    // The report's lines stay as they are; what the tool itself decides, where it differs.
    for (const std::string& line : {check::NoDecisionReason(j), check::DifferenceFromReport(j)}) {
        if (!line.empty()) {
            cli::Printf(stderr, "morvane-eval: %s\n", line.c_str());
        }
    }
    if (!certified || !judged) {
        return kNotWritten;
    }
    switch (j.decision) {
        case check::Decision::Ok:
            return kOk;
        case check::Decision::NotOk:
            return kNotOk;
        case check::Decision::None:
            break;
    }
    return kNoDecision;
}

std::optional<QString> JsonClash(const CheckOutputs& outputs, const QStringList& others) {
    for (const QString& other : others) {
        if (!outputs.jsonPath.isEmpty() && !other.isEmpty() && SameFile(outputs.jsonPath, other)) {
            return QStringLiteral("--json %1 is %2 itself").arg(outputs.jsonPath, other);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> CertificateClash(
    const QString& pdfPath, const std::vector<std::pair<QString, const char*>>& others) {
    for (const auto& [file, what] : others) {
        if (!pdfPath.isEmpty() && !file.isEmpty() && SameFile(pdfPath, file)) {
            return QStringLiteral("--pdf %1 is the %2 %3 itself; the certificate would replace it")
                .arg(pdfPath, QString::fromLatin1(what), file);
        }
    }
    return std::nullopt;
}

bool SameFile(const QString& a, const QString& b) {
    if (QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath()) {
        return true;
    }
    std::error_code notComparable;
    return std::filesystem::equivalent(platform::FileSystemPath(a), platform::FileSystemPath(b),
                                       notComparable);
}

std::optional<check::JudgementSettings> UserJudgementSettings(
    const std::optional<QString>& rule, const std::optional<QString>& centring,
    const std::optional<QString>& stability, std::string* reason) {
    const platform::RememberedEntries::JudgementTexts kept =
        platform::RememberedEntries::UserSettings().Judgement();
    const auto value = [](const std::optional<QString>& given, const QString& fallback) {
        return given.value_or(fallback).toStdString();
    };
    return check::ParseJudgementSettings(value(rule, kept.rule),
                                         value(centring, kept.reflectorCentringMm),
                                         value(stability, kept.targetStabilityMm), reason,
                                         kept.stray.toStdString(), kept.unreadable.toStdString());
}

int ReEvaluateStored(const StoredCheckRequest& request) {
    const CheckOutputs& outputs = request.outputs;
    if (const std::optional<QString> clash = CertificateClash(
            outputs.pdfPath,
            {{outputs.reportPath, "report file"}, {request.registerPath, "register"}})) {
        return Refuse(*clash);
    }
    if (const std::optional<QString> clash =
            JsonClash(outputs, {outputs.reportPath, request.registerPath})) {
        return Refuse(*clash);
    }
    // A two-face check has its own judgement, certificate and no text report.
    if (const std::optional<int> twoFace = ReissueStoredTwoFace(
            request.registerPath, request.checkId, outputs.pdfPath, outputs.jsonPath)) {
        return *twoFace;
    }
    std::string refusal;
    const std::optional<records::ReEvaluated> again =
        records::ReEvaluateCheck(request.registerPath, request.checkId, &refusal, outputs.settings);
    if (!again) {
        return Refuse(QString::fromStdString(refusal));
    }
    // The trend as the history window gives it for this check: the register's checks of its
    // tracker up to it.
    records::RegisterChecks checks(*again->reg);
    const std::optional<records::CertificateInput> certificate = records::StoredCertificate(
        again->check, &refusal, records::UserCertificateFrame(), outputs.settings,
        records::TrendFrom{checks, request.longestIntervalMonths});
    if (!certificate) {
        return Refuse(QString::fromStdString(refusal));
    }
    const int status = Written(again->report, *certificate, outputs);
    if (status != kNotWritten && !again->identical) {
        cli::Printf(stderr, "morvane-eval: the report of check %s differs from the one stored\n",
                    qUtf8Printable(request.checkId));
        return kDiffers;
    }
    return status;
}

int EvaluateSeries(const SeriesRequest& request) {
    const CheckOutputs& outputs = request.outputs;
    const QString& seriesPath = request.seriesPath;
    std::ifstream in(platform::FileSystemPath(seriesPath), std::ios::binary);
    if (!in) {
        return Refuse(QStringLiteral("cannot open %1").arg(seriesPath));
    }
    // The same file under another name too (a link, a path through another folder): the
    // report would replace the measurements.
    std::error_code notComparable;
    if (std::filesystem::equivalent(platform::FileSystemPath(seriesPath),
                                    platform::FileSystemPath(outputs.reportPath), notComparable)) {
        return Refuse(QStringLiteral("--out %1 is the series file %2 itself; the report would "
                                     "replace the measurements")
                          .arg(outputs.reportPath, seriesPath));
    }
    if (const std::optional<QString> clash = CertificateClash(
            outputs.pdfPath, {{seriesPath, "series file"}, {outputs.reportPath, "report file"}})) {
        return Refuse(*clash);
    }
    if (const std::optional<QString> clash =
            JsonClash(outputs, {seriesPath, outputs.reportPath, outputs.pdfPath})) {
        return Refuse(*clash);
    }
    std::string error;
    std::string measuredAt;
    const std::optional<MeasurementSeries> series =
        check::ReadSeriesCsv(in, &error, check::OutOfRange, &measuredAt);
    if (!series) {
        return Refuse(seriesPath + QStringLiteral(": ") + QString::fromStdString(error));
    }

    std::string refusal;
    const std::optional<check::ComposedReport> report = check::ComposeReport(
        *series, request.texts, std::time(nullptr), &refusal, outputs.settings);
    if (!report) {
        return Refuse(QString::fromStdString(refusal));
    }
    // A series from a file is in no register: its certificate has no number, and without a
    // measurement date in the data it is dated by the evaluation.
    records::CertificateInput certificate = records::CertificateOf(*report, request.texts, *series);
    certificate.frame = records::UserCertificateFrame();
    if (!measuredAt.empty()) {
        // A date without an offset is the local time of the machine that evaluates it.
        const QDateTime at = QDateTime::fromString(QString::fromStdString(measuredAt), Qt::ISODate);
        if (at.isValid()) {
            certificate.measuredAt = at;
        }
    }
    return Written(*report, certificate, outputs);
}

}  // namespace eval
