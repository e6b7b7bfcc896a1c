/*
 * Reads a written check report back and compares its deviation with a known error. ReadReport
 * splits the file into lines, and Figure searches them by fixed prefix for each number. A summary
 * comes back only when three figures and the result line were all found.
 */
#include "demo/report_summary.h"

#include <QFile>
#include <algorithm>
#include <cmath>

namespace demo {
namespace {

// The number between the line's fixed start and its unit, as the report prints it.
std::optional<double> Figure(const QStringList& lines, const QString& start) {
    // A matching line whose rest is not a number is passed over, so the first one that parses
    // wins.
    for (const QString& line : lines) {
        if (line.startsWith(start)) {
            QString text = line.mid(start.size()).trimmed();
            if (text.endsWith(QStringLiteral("mm"))) {
                text.chop(2);
            }
            bool ok = false;
            const double value = text.toDouble(&ok);  // QString reads a full stop always
            if (ok) {
                return value;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<ReportSummary> ReadReport(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    ReportSummary report;
    QString text = QString::fromLatin1(file.readAll());
    // Otherwise the split would add an empty last line.
    if (text.endsWith(QStringLiteral("\r\n"))) {
        text.chop(2);
    }
    report.lines = text.split(QStringLiteral("\r\n"));

    const std::optional<double> deviation = Figure(report.lines, QStringLiteral("Deviation: "));
    // The prefix is matched letter for letter, this spelling included.
    const std::optional<double> sigma =
        Figure(report.lines, QStringLiteral("Standart deviation: "));
    const std::optional<double> newCompensation =
        Figure(report.lines, QStringLiteral("New compensation: "));
    const auto result =
        std::find_if(report.lines.cbegin(), report.lines.cend(),
                     [](const QString& l) { return l.startsWith(QStringLiteral("RESULT:")); });
    if (!deviation || !sigma || !newCompensation || result == report.lines.cend()) {
        *error = QStringLiteral(
                     "%1 lacks the result, the deviation, its standard deviation or "
                     "the new compensation")
                     .arg(path);
        return std::nullopt;
    }
    report.deviation = *deviation;
    report.sigma = *sigma;
    report.newCompensation = *newCompensation;
    report.result = result->mid(7).trimmed();
    return report;
}

bool DeviationMatchesError(const ReportSummary& report, double injectedErrorMm) {
    // A perfect match sums to zero. With error 0.5, deviation -0.4990 and sigma 0.0003, 0.0010 is
    // within 0.0009 + 0.0002, so it agrees.
    return std::abs(report.deviation + injectedErrorMm) <= 3.0 * report.sigma + kPrintedRoundingMm;
}

}  // namespace demo
