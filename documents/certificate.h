// The check certificate: the protocol of one check as a signed-off document (PDF, A4), with
// the stand diagram, every stored measurement, the judgement (check/judgement.h: decision,
// corrected deviation, its uncertainty and decision rule) beside the text report's own figures,
// and the geometry indicators.
//
// It is made from plain values, so that the dialog, morvane-eval and a stored check all give
// the same certificate for the same check.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <string>

#include "check/evaluation.h"
#include "check/judgement.h"
#include "check/judgement_settings.h"
#include "check/measurement_series.h"
#include "check/protocol_report.h"
#include "check/report.h"
#include "register/tracker_drift.h"

namespace records {

inline constexpr const char* kCertificateFileName = "protocol_file.pdf";

// The software that made the check; the build's own version unless a stored check says
// otherwise.
std::string SoftwareVersion();

// Who issues the certificate, for whom and under which procedure: the [lab] group of the
// settings file, beside the lab register's connection string. An empty text is printed as
// "not given".
inline constexpr const char* kDefaultProcedure = "MRV-AC";
inline constexpr const char* kDefaultProcedureVersion = "1";
inline constexpr const char* kDefaultTraceability =
    "The distances and angles are the tracker's own; their traceability rests on the "
    "tracker's calibration (its last calibration certificate). This check adds no reference "
    "of its own.";
struct CertificateFrame {
    std::string laboratory;    // lab/name
    std::string address;       // lab/address
    std::string customer;      // lab/customer
    std::string numberPrefix;  // lab/certificate_prefix, put before the register's check id
    std::string procedure = kDefaultProcedure;                // lab/procedure
    std::string procedureVersion = kDefaultProcedureVersion;  // lab/procedure_version
    std::string traceability = kDefaultTraceability;          // lab/traceability
};
// The frame from an INI settings file; a file or key that is missing gives the default.
CertificateFrame FrameFromSettings(const QString& iniFile);
// The frame of the user's own settings file (platform::RememberedEntries::UserSettings).
CertificateFrame UserCertificateFrame();
// The judgement's settings of the user's settings file ([judgement], check/judgement_settings.h);
// nullopt with a reason when they are refused.
std::optional<check::JudgementSettings> UserJudgementSettings(std::string* reason);
// "Certificate No." of the register's check checkId: the prefix, then the id.
std::string CertificateNumber(const CertificateFrame& frame, qint64 checkId);

// The weather as numbers, where they are known; a text that is not a number of its range
// is "not given".
struct Meteo {
    std::optional<double> temperature;  // degrees Celsius
    std::optional<double> pressure;     // mbar (hPa)
    std::optional<double> humidity;     // per cent
};

struct CertificateInput {
    check::ReportTexts texts;      // as the text report printed them
    MeasurementSeries series;      // every stored measurement
    check::Evaluation evaluation;  // of entries 0 to 3
    check::Judgement judgement;    // what the certificate decides and prints
    double compensation = 0;       // the value read from texts.compensation
    std::string time;              // the report's time line ("14:05, 21-12-2024")
    std::string softwareVersion = SoftwareVersion();

    CertificateFrame frame;
    // The register's check id with the lab's prefix; nullopt for a check kept in no register.
    std::optional<std::string> number;
    // When the series was measured, where the data says so (the check's own time, with its
    // UTC offset); otherwise the certificate gives the evaluation's date, labelled as such.
    std::optional<QDateTime> measuredAt;
    QDateTime evaluatedAt = QDateTime::currentDateTime();
    QDateTime issuedAt = QDateTime::currentDateTime();
    // A certificate made again for a check that had one already (history, --check ID).
    bool reissue = false;
    // Numbers beside the texts; where one is missing the text is read for it.
    Meteo meteo;
    // The tracker's trend over its last checks and the next check due, where the register
    // holds its history (register/tracker_drift.h).
    std::optional<TrackerTrend> trend;
};

// The certificate of a composed report, from the texts and series it was composed of.
inline CertificateInput CertificateOf(const check::ComposedReport& report,
                                      const check::ReportTexts& texts,
                                      const MeasurementSeries& series) {
    CertificateInput input;
    input.texts = texts;
    input.series = series;
    input.evaluation = report.evaluation;
    input.judgement = report.judgement;
    input.compensation = report.compensation;
    input.time = report.time;
    return input;
}

// The certificate as the bytes of a PDF file. Needs a QGuiApplication (for the fonts).
QByteArray CertificatePdf(const CertificateInput& input);

// The certificate's file beside a report file: the same name ending in .pdf instead of .txt
// (or with .pdf appended).
std::string CertificatePathBeside(const std::string& reportPath);

// Writes the certificate as a report is written to a named path (check/report_target.h): a
// file whole or not at all, a device or FIFO written through; on failure reason names the
// file and what went wrong.
bool WriteCertificate(const std::string& path, const CertificateInput& input, std::string* reason);

}  // namespace records
