#include "check/check_run.h"

#include <ctime>
#include <optional>
#include <string>

#include "check/protocol_report.h"
#include "check/report.h"
#include "check/report_file.h"
#include "platform/desktop.h"

namespace check {
namespace {

std::string Utf8(const QString& text) {
    return text.toStdString();
}

}  // namespace

CheckRun::Guidance CheckRun::Store(const MeasurementResult& measurement, bool stabilityControl) {
    m_series.Append(measurement);
    const std::size_t n = m_series.Count();
    m_view.AddListLine(QString::fromStdString(ListLine(n, measurement)));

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

void CheckRun::Resume(const MeasurementSeries& series, bool stabilityControl) {
    m_series = MeasurementSeries();
    for (std::size_t i = 0; i < series.Count(); ++i) {
        const MeasurementResult entry = series.Entry(i);
        m_series.Append(entry);
        m_view.AddListLine(QString::fromStdString(ListLine(i + 1, entry)));
    }
    const std::size_t n = m_series.Count();
    m_seriesEnded = n >= 6 || (n >= 4 && !stabilityControl);
    if (n >= 4 && !m_seriesEnded) {
        m_view.ShowPicture(QStringLiteral("first.bmp"));
    } else if (n >= 2 && n < 4) {
        m_view.ShowPicture(QStringLiteral("second.bmp"));
    }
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
        ComposeReport(m_series, texts, std::time(nullptr), &reason);
    if (!report || !ReplaceFile(kReportFileName, report->bytes, &reason)) {
        const QString why = QString::fromStdString(reason);
        m_view.SetStatusText(QStringLiteral("Protocol not created"));
        platform::TheDesktop().MessageBox(
            report ? QStringLiteral("The protocol could not be written.\n") + why : why);
        return false;
    }
    m_view.SetStatusText(QStringLiteral("Protocol created"));
    platform::TheDesktop().OpenFile(QString::fromLatin1(kReportFileName));
    return true;
}

}  // namespace check
