// The check certificate: the protocol of one check as a signed-off document (PDF, A4), with
// the stand diagram, every stored measurement, the judgement (check/judgement.h: decision,
// corrected deviation, its uncertainty and decision rule) beside the text report's own figures,
// and the geometry indicators.
//
// It is made from plain values, so that the dialog, morvane-eval and a stored check all give
// the same certificate for the same check.
#pragma once

#include <QByteArray>
#include <string>

#include "check/evaluation.h"
#include "check/measurement_series.h"
#include "check/protocol_report.h"
#include "check/report.h"

namespace records {

inline constexpr const char* kCertificateFileName = "protocol_file.pdf";

// The software that made the check; the build's own version unless a stored check says
// otherwise.
std::string SoftwareVersion();

struct CertificateInput {
    check::ReportTexts texts;      // as the text report printed them
    MeasurementSeries series;      // every stored measurement
    check::Evaluation evaluation;  // of entries 0 to 3
    check::Judgement judgement;    // what the certificate decides and prints
    double compensation = 0;       // the value read from texts.compensation
    std::string time;              // the report's time line ("14:05, 21-12-2024")
    std::string softwareVersion = SoftwareVersion();
};

// The certificate of a composed report, from the texts and series it was composed of.
inline CertificateInput CertificateOf(const check::ComposedReport& report,
                                      const check::ReportTexts& texts,
                                      const MeasurementSeries& series) {
    return {texts, series, report.evaluation, report.judgement, report.compensation, report.time};
}

// The certificate as the bytes of a PDF file. Needs a QGuiApplication (for the fonts).
QByteArray CertificatePdf(const CertificateInput& input);

// The certificate's file beside a report file: the same name ending in .pdf instead of .txt
// (or with .pdf appended).
std::string CertificatePathBeside(const std::string& reportPath);

// Writes the certificate as the report is written (check/report_file.h): whole or not at all;
// on failure reason names the file and what went wrong.
bool WriteCertificate(const std::string& path, const CertificateInput& input, std::string* reason);

}  // namespace records
