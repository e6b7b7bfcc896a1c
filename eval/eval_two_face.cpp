#include "eval/eval_two_face.h"

#include <QFile>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "check/number_format.h"
#include "check/report_file.h"
#include "check/two_face_csv.h"
#include "check/two_face_json.h"
#include "documents/two_face_certificate.h"
#include "platform/file_path.h"

namespace eval {
namespace {

namespace tf = check::two_face;

enum Exit { kOk = 0, kNotOk = 1, kRefused = 2, kNotWritten = 3, kNoDecision = 5 };

int Refuse(const QString& reason) {
    std::fprintf(stderr, "morvane-eval: %s\n", qPrintable(reason));
    return kRefused;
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

    bool written = true;
    if (!request.jsonPath.isEmpty() && !check::ReplaceFile(platform::Utf8FileName(request.jsonPath),
                                                           tf::JudgementJson(*result), &error)) {
        std::fprintf(stderr, "morvane-eval: judgement not written: %s\n", error.c_str());
        written = false;
    }
    if (!request.pdfPath.isEmpty()) {
        records::TwoFaceCertificateInput certificate;
        certificate.result = *result;
        certificate.productName = request.productName;
        certificate.serialNumber = request.serialNumber;
        certificate.trackerAddress = request.trackerAddress;
        certificate.reflector = request.reflector;
        // A series file carries no date (the certificate gives the evaluation's, said so)
        // and no register's check id ("Certificate No. none").
        certificate.frame = records::UserCertificateFrame();
        if (!records::WriteTwoFaceCertificate(platform::Utf8FileName(request.pdfPath), certificate,
                                              &error)) {
            std::fprintf(stderr, "morvane-eval: certificate not written: %s\n", error.c_str());
            written = false;
        }
    }

    std::printf("Two-face check: %s\n", std::string(tf::DecisionText(result->decision)).c_str());
    for (const tf::TargetResult& t : result->targets) {
        std::printf("%s: error %smm, U %smm, tolerance %smm: %s\n", t.target.c_str(),
                    check::FormatFixed(t.twoFaceError, 4).c_str(),
                    check::FormatFixed(t.expandedUncertainty, 4).c_str(),
                    check::FormatFixed(t.tolerance, 4).c_str(),
                    std::string(tf::DecisionText(t.decision)).c_str());
    }
    if (result->split) {
        const tf::ErrorSplit& s = *result->split;
        std::printf(
            "Beam offset %s +- %sg, transit tilt %s +- %sg, vertical index %s +- %sg "
            "(standard uncertainties); dominant: %s\n",
            check::FormatFixed(s.beamOffset.value, 6).c_str(),
            check::FormatFixed(s.beamOffset.uncertainty, 6).c_str(),
            check::FormatFixed(s.transitTilt.value, 6).c_str(),
            check::FormatFixed(s.transitTilt.uncertainty, 6).c_str(),
            check::FormatFixed(s.verticalIndex.value, 6).c_str(),
            check::FormatFixed(s.verticalIndex.uncertainty, 6).c_str(), s.dominant.c_str());
    } else {
        std::printf("No split: %s\n", result->noSplitReason.c_str());
    }
    if (!written) {
        return kNotWritten;
    }
    switch (result->decision) {
        case tf::Decision::Ok:
            return kOk;
        case tf::Decision::NotOk:
            return kNotOk;
        case tf::Decision::None:
            break;
    }
    return kNoDecision;
}

}  // namespace eval
