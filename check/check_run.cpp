#include "check/check_run.h"

#include <QFileInfo>
#include <ctime>
#include <optional>
#include <string>

#include "check/plausibility.h"
#include "check/protocol_report.h"
#include "check/report.h"
#include "check/report_file.h"
#include "check/result_summary.h"
#include "platform/desktop.h"

namespace check {
namespace {

std::string Utf8(const QString& text) {
    return text.toStdString();
}

// Two measurements per stand; entries past the second inside stand belong to none.
const char* StandOf(std::size_t entry) {
    switch (entry / 2) {
        case 0:
            return "first inside stand";
        case 1:
            return "outside stand";
        case 2:
            return "second inside stand";
        default:
            return nullptr;
    }
}

// "target B, outside stand", for the entry the next Store will add. The targets are named
// as the stand pictures name them (A first, B second), and the text is short enough for the
// status line, which is no wider than the template made it.
QString NextMeasurementText(std::size_t entry) {
    const char* stand = StandOf(entry);
    if (stand == nullptr) {
        return QStringLiteral("any further measurement");
    }
    return QStringLiteral("target %1, %2")
        .arg(entry % 2 == 0 ? QLatin1Char('A') : QLatin1Char('B'))
        .arg(QString::fromLatin1(stand));
}

}  // namespace

CheckRun::Guidance CheckRun::Store(const MeasurementResult& measurement, bool stabilityControl,
                                   const StoreContext& context) {
    // A value that no tracker sends can be no entry, whatever the stand.
    std::optional<PlausibilityRefusal> refusal = UnusableValue(measurement);
    if (!refusal) {
        refusal = JudgeNextEntry(m_series, measurement);
    }
    if (refusal) {
        m_view.SetStatusText(QStringLiteral("Measurement not stored"));
        platform::TheDesktop().MessageBox(QString::fromStdString(refusal->Message()));
        return Guidance::Refused;
    }
    m_series.Append(measurement);
    Changed();
    const std::size_t n = m_series.Count();
    if (m_journal) {
        StoreContext kept = context;
        kept.stabilityControl = stabilityControl;
        m_journal->Stored(n, measurement, kept);
    }
    m_view.AddListLine(QString::fromStdString(ListLine(n, measurement)));
    if (n == 4) {
        m_stabilityAtFourth = stabilityControl;
    }

    // Two measurements per stand: after the second of a stand the next stand is asked for,
    // after the last stand the series ends.
    const bool thirdStand = n == 4 && stabilityControl;
    if (n == 2 || thirdStand) {
        m_view.ShowPicture(n == 2 ? QStringLiteral("second.bmp") : QStringLiteral("first.bmp"));
        platform::TheDesktop().MessageBox(QStringLiteral("Change position!"));
        return Guidance::ChangePosition;
    }
    if (n == 4 || n == 6) {
        m_seriesEnded = true;
        return Guidance::EndOfSeries;
    }
    return Guidance::None;
}

bool CheckRun::RemoveLast() {
    const std::size_t n = m_series.Count();
    if (n == 0) {
        return false;
    }
    m_view.RemoveListLine(QString::fromStdString(ListLine(n, m_series.Entry(n - 1))));
    m_series.RemoveLast();
    if (m_journal) {
        m_journal->Removed(n);
    }
    Changed();
    // Ended as Store would have left it with one entry fewer.
    m_seriesEnded = (n - 1 >= 4 && !m_stabilityAtFourth) || n - 1 >= 6;
    m_view.ShowPicture(NextStandPicture());
    m_view.SetStatusText(m_seriesEnded ? QStringLiteral("Measurement %1 removed").arg(n)
                                       : QStringLiteral("Measurement %1 removed; next: %2")
                                             .arg(n)
                                             .arg(NextMeasurementText(n - 1)));
    return true;
}

bool CheckRun::NewSeries() {
    if (!MayDiscard(QStringLiteral("Start a new series"))) {
        return false;
    }
    if (m_journal) {
        m_journal->NewSeries();
    }
    m_series = MeasurementSeries();
    Changed();
    m_seriesEnded = false;
    m_stabilityAtFourth = false;
    m_view.ClearList();
    m_view.ShowPicture(NextStandPicture());
    m_view.SetStatusText(QStringLiteral("New series; next: %1").arg(NextMeasurementText(0)));
    return true;
}

bool CheckRun::MayDiscard(const QString& yesCaption) {
    const std::size_t n = m_series.Count();
    if (n == 0 || m_reported) {
        return true;
    }
    return platform::TheDesktop().Ask(
        QStringLiteral("%1 stored measurement%2 %3 not gone into a protocol and will be lost.")
            .arg(n)
            .arg(n == 1 ? QString() : QStringLiteral("s"))
            .arg(n == 1 ? QStringLiteral("has") : QStringLiteral("have")),
        yesCaption, QStringLiteral("Keep the series"));
}

bool CheckRun::MayClose(const QString& yesCaption) {
    const bool unreported = m_series.Count() > 0 && !m_reported;
    if (!MayDiscard(yesCaption)) {
        return false;
    }
    if (unreported && m_journal) {
        m_journal->NewSeries();
    }
    return true;
}

QString CheckRun::NextStandPicture() const {
    const std::size_t n = m_series.Count();
    const std::size_t entry = m_seriesEnded && n > 0 ? n - 1 : n;
    return entry / 2 == 1 ? QStringLiteral("second.bmp") : QStringLiteral("first.bmp");
}

void CheckRun::Changed() {
    m_reported = false;
    m_view.ShowResult(ResultSummary{});
}

void CheckRun::Resume(const MeasurementSeries& series, bool stabilityControl) {
    m_series = MeasurementSeries();
    Changed();
    for (std::size_t i = 0; i < series.Count(); ++i) {
        const MeasurementResult entry = series.Entry(i);
        m_series.Append(entry);
        m_view.AddListLine(QString::fromStdString(ListLine(i + 1, entry)));
    }
    const std::size_t n = m_series.Count();
    m_stabilityAtFourth = stabilityControl;
    m_seriesEnded = n >= 6 || (n >= 4 && !stabilityControl);
    if (n >= 4 && !m_seriesEnded) {
        m_view.ShowPicture(QStringLiteral("first.bmp"));
    } else if (n >= 2 && n < 4) {
        m_view.ShowPicture(QStringLiteral("second.bmp"));
    }
    m_view.SetStatusText(
        m_seriesEnded ? QStringLiteral("Series resumed")
                      : QStringLiteral("Series resumed; next: %1").arg(NextMeasurementText(n)));
}

bool CheckRun::Protocol(const ProtocolInputs& inputs) {
    ReportTexts texts;
    texts.compensation = Utf8(inputs.compensation);
    texts.ipAddress = Utf8(inputs.ipAddress);
    texts.productName = Utf8(inputs.productName);
    texts.serialNumber = Utf8(inputs.serialNumber);
    texts.target = Utf8(inputs.target);
    texts.targetSerial = Utf8(inputs.targetSerial);
    texts.temperature = Utf8(inputs.temperature);
    texts.humidity = Utf8(inputs.humidity);
    texts.pressure = Utf8(inputs.pressure);

    std::string reason;
    const std::optional<ComposedReport> report =
        m_judgementSettings
            ? ComposeReport(m_series, texts, std::time(nullptr), &reason, *m_judgementSettings)
            : std::nullopt;
    if (!m_judgementSettings) {
        reason = m_judgementRefusal;
    }
    if (!report || !ReplaceFile(kReportFileName, report->bytes, &reason)) {
        const QString why = QString::fromStdString(reason);
        m_view.SetStatusText(QStringLiteral("Protocol not created"));
        m_view.ShowResult(
            SummarizeRefusal(report ? "The protocol could not be written. " + reason : reason));
        platform::TheDesktop().MessageBox(
            report ? QStringLiteral("The protocol could not be written.\n") + why : why);
        return false;
    }
    // Kept only once the report is on disk: a report that could not be written leaves the
    // series open, so that Protocol can be pressed again.
    if (m_journal) {
        m_journal->Protocolled(m_series, texts, *report);
    }
    m_reported = true;
    const QString path = QFileInfo(QString::fromLatin1(kReportFileName)).absoluteFilePath();
    ResultSummary summary = SummarizeReport(*report, path.toStdString());
    if (m_notes) {
        summary.notes = m_notes(m_series, report->evaluation);
    }
    // The certificate comes second: whether or not it can be written, the report stands. Where
    // it went is shown with the report's path.
    std::string certificatePath;
    const bool certificateWritten =
        !m_companion || m_companion(*report, texts, m_series, &certificatePath, &reason);
    if (m_companion && certificateWritten) {
        summary.notes.insert(
            summary.notes.begin(),
            "Certificate: " +
                Utf8(QFileInfo(QString::fromStdString(certificatePath)).absoluteFilePath()));
    }
    m_view.ShowResult(summary);
    m_view.SetStatusText(QStringLiteral("Protocol created"));
    if (!certificateWritten) {
        platform::TheDesktop().MessageBox(
            QStringLiteral("The certificate could not be written.\n") +
            QString::fromStdString(reason));
    }
    if (!platform::TheDesktop().OpenFile(QString::fromLatin1(kReportFileName))) {
        platform::TheDesktop().MessageBox(
            QStringLiteral("The protocol is written to %1, but no program could be started to "
                           "show it. Open it from there.")
                .arg(path));
    }
    return true;
}

}  // namespace check
