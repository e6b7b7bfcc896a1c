// The figures of a written report that the demo sets beside the simulator's error.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace demo {

struct ReportSummary {
    QStringList lines;           // as written (Latin-1), without their CR LF
    QString result;              // the text after "RESULT:", without the closing blank
    double deviation = 0;        // k, mm
    double sigma = 0;            // its standard deviation, mm
    double newCompensation = 0;  // mm
};

// Reads the report file; nullopt with a reason when it cannot be read or lacks a figure.
std::optional<ReportSummary> ReadReport(const QString& path, QString* error);

// The deviation found should be minus the error the simulator adds to every distance, within
// three times its standard deviation. The report prints both to four decimals, which adds up
// to 0.0002 mm of rounding to the comparison.
inline constexpr double kPrintedRoundingMm = 0.0002;
bool DeviationMatchesError(const ReportSummary& report, double injectedErrorMm);

}  // namespace demo
