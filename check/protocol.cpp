// Protocol: evaluates the series, writes the report file and opens it. A compensation that
// is not a number, or a file that cannot be written, is told to the operator; the status line
// claims "Protocol created" only for a report that is on disk.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <ctime>

#include "app/quillet_dlg.h"
#include "check/protocol_report.h"
#include "check/report_file.h"
#include "platform/desktop.h"

namespace {

std::string Utf8(const QString& text) {
    return text.toStdString();
}

}  // namespace

void CQuilletDlg::OnBnClickedProtocol() {
    if (!m_bConnected) {
        return;
    }
    check::ReportTexts texts;
    texts.compensation = Utf8(m_editCompensation->text());
    texts.ipAddress = Utf8(m_editIpAddress->text());
    texts.productName = Utf8(m_txtProductName->text());
    texts.serialNumber = Utf8(m_txtSerialNumber->text());
    texts.target = Utf8(m_comboReflector->currentText());
    texts.targetSerial = Utf8(m_editReflectorSerial->text());
    texts.temperature = Utf8(m_txtTemperature->text());
    texts.humidity = Utf8(m_txtHumidity->text());
    texts.pressure = Utf8(m_txtPressure->text());

    std::string reason;
    const std::optional<check::ComposedReport> report =
        check::ComposeReport(m_series, texts, std::time(nullptr), &reason);
    if (!report || !check::ReplaceFile(check::kReportFileName, report->bytes, &reason)) {
        const QString why = QString::fromStdString(reason);
        m_txtStatus->setText(QStringLiteral("Protocol not created"));
        platform::TheDesktop().MessageBox(
            report ? QStringLiteral("The protocol could not be written.\n") + why : why);
        return;
    }
    m_txtStatus->setText(QStringLiteral("Protocol created"));
    platform::TheDesktop().OpenFile(QString::fromLatin1(check::kReportFileName));
}
