#include "eval/eval_two_face.h"

#include <QFile>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "check/number_format.h"
#include "check/report_file.h"
#include "check/two_face_csv.h"
#include "check/two_face_json.h"
#include "cli/console_text.h"
#include "documents/two_face_certificate.h"
#include "platform/file_path.h"
#include "register/stored_check.h"

namespace eval {
namespace {

namespace tf = check::two_face;

enum Exit { kOk = 0, kNotOk = 1, kRefused = 2, kNotWritten = 3, kDiffers = 4, kNoDecision = 5 };

int Refuse(const QString& reason) {
    cli::Printf(stderr, "morvane-eval: %s\n", qUtf8Printable(reason));
    return kRefused;
}

// Writes the judgement as JSON and the certificate where they are named, prints the
// judgement; the exit status.
int Issue(const records::TwoFaceCertificateInput& certificate, const QString& jsonPath,
          const QString& pdfPath) {
    const tf::Result& result = certificate.result;
    std::string error;
    bool written = true;
    if (!jsonPath.isEmpty() &&
        !check::ReplaceFile(platform::Utf8FileName(jsonPath), tf::JudgementJson(result), &error)) {
        cli::Printf(stderr, "morvane-eval: judgement not written: %s\n", error.c_str());
        written = false;
    }
    if (!pdfPath.isEmpty() &&
        !records::WriteTwoFaceCertificate(platform::Utf8FileName(pdfPath), certificate, &error)) {
        cli::Printf(stderr, "morvane-eval: certificate not written: %s\n", error.c_str());
        written = false;
    }

    cli::Printf(stdout, "Two-face check: %s\n",
                std::string(tf::DecisionText(result.decision)).c_str());
    for (const tf::TargetResult& t : result.targets) {
        cli::Printf(stdout, "%s: error %smm, U %smm, tolerance %smm: %s\n", t.target.c_str(),
                    check::FormatFixed(t.twoFaceError, 4).c_str(),
                    check::FormatFixed(t.expandedUncertainty, 4).c_str(),
                    check::FormatFixed(t.tolerance, 4).c_str(),
                    std::string(tf::DecisionText(t.decision)).c_str());
    }
    if (result.split) {
        const tf::ErrorSplit& s = *result.split;
        cli::Printf(stdout,
                    "Beam offset %s +- %sg, transit tilt %s +- %sg, vertical index %s +- %sg "
                    "(standard uncertainties); dominant: %s\n",
                    check::FormatFixed(s.beamOffset.value, 6).c_str(),
                    check::FormatFixed(s.beamOffset.uncertainty, 6).c_str(),
                    check::FormatFixed(s.transitTilt.value, 6).c_str(),
                    check::FormatFixed(s.transitTilt.uncertainty, 6).c_str(),
                    check::FormatFixed(s.verticalIndex.value, 6).c_str(),
                    check::FormatFixed(s.verticalIndex.uncertainty, 6).c_str(), s.dominant.c_str());
    } else {
        cli::Printf(stdout, "No split: %s\n", result.noSplitReason.c_str());
    }
    if (!written) {
        return kNotWritten;
    }
    switch (result.decision) {
        case tf::Decision::Ok:
            return kOk;
        case tf::Decision::NotOk:
            return kNotOk;
        case tf::Decision::None:
            break;
    }
    return kNoDecision;
}

}  // namespace

int EvaluateTwoFace(const TwoFaceRequest& request) {
    std::ifstream in(platform::FileSystemPath(request.seriesPath), std::ios::binary);
    if (!in) {
        return Refuse(QStringLiteral("cannot open %1").arg(request.seriesPath));
    }
    std::string error;
    const std::optional<tf::Series> series = tf::ReadSeriesCsv(in, &error);
    if (!series) {
        return Refuse(request.seriesPath + QStringLiteral(": ") + QString::fromStdString(error));
    }
    const std::optional<tf::Result> result = tf::Evaluate(*series, request.settings, &error);
    if (!result) {
        return Refuse(request.seriesPath + QStringLiteral(": ") + QString::fromStdString(error));
    }

    records::TwoFaceCertificateInput certificate;
    certificate.result = *result;
    certificate.productName = request.productName;
    certificate.serialNumber = request.serialNumber;
    certificate.trackerAddress = request.trackerAddress;
    certificate.reflector = request.reflector;
    // A series file carries no date (the certificate gives the evaluation's, said so) and no
    // register's check id ("Certificate No. none").
    if (!request.pdfPath.isEmpty()) {
        certificate.frame = records::UserCertificateFrame();
    }
    return Issue(certificate, request.jsonPath, request.pdfPath);
}

std::optional<int> ReissueStoredTwoFace(const QString& registerPath, const QString& checkId,
                                        const QString& pdfPath, const QString& jsonPath) {
    std::string refusal;
    const std::optional<records::CheckDetail> stored =
        records::LoadStoredCheck(registerPath, checkId, &refusal);
    if (!stored || stored->summary.kind != QLatin1String(records::kTwoFaceKind)) {
        return std::nullopt;
    }
    const std::optional<records::TwoFaceCertificateInput> certificate =
        records::StoredTwoFaceCertificate(*stored, &refusal, records::UserCertificateFrame());
    if (!certificate) {
        return Refuse(QString::fromStdString(refusal));
    }
    const int status = Issue(*certificate, jsonPath, pdfPath);
    const std::string again = tf::JudgementJson(certificate->result);
    if (status != kNotWritten && QByteArray::fromStdString(again) != stored->report) {
        cli::Printf(stderr, "morvane-eval: the judgement of check %s differs from the one stored\n",
                    qUtf8Printable(checkId));
        return kDiffers;
    }
    return status;
}

}  // namespace eval
