#include "documents/certificate_sheet.h"

#include "platform/dejavu_font.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <algorithm>
#include <cstdlib>

namespace records::certificate_sheet {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QFont Font(double points, bool bold) {
    platform::EnsureDejaVuSans();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    // No ligatures: the text of the PDF reads and searches as typed ("fi", not one glyph).
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Label and value rows in a column; returns the height used.
double LabelledRows(Sheet& sheet, double x, double y, double width, double labelWidth,
                    const Rows& rows, double points) {
    double height = 0;
    for (const auto& [label, value] : rows) {
        const double valueHeight = sheet.TextHeight(value, Font(points), width - labelWidth, 0);
        sheet.Text(x, y + height, labelWidth, label, Font(points), Qt::AlignLeft, kFaint);
        sheet.Text(x + labelWidth, y + height, width - labelWidth, value, Font(points));
        height += std::max(valueHeight, 3.7);
    }
    return height;
}

double ColumnBlock(Sheet& sheet, double x, double y, double width, const QString& title,
                   const Rows& rows) {
    const double titleHeight = sheet.Text(x, y, width, title, Font(9, true));
    return titleHeight + 0.8 + LabelledRows(sheet, x, y + titleHeight + 0.8, width, 34, rows);
}

QString Given(const std::string& text) {
    const QString given = Q(text);
    return given.trimmed().isEmpty() ? QStringLiteral("not given") : given;
}

QString DateText(const QDateTime& moment) {
    const int offset = moment.offsetFromUtc() / 60;
    const int size = std::abs(offset);
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
           QStringLiteral(" UTC%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(size / 60, 2, 10, QLatin1Char('0'))
               .arg(size % 60, 2, 10, QLatin1Char('0'));
}

QString NumberText(const std::optional<std::string>& number) {
    return QStringLiteral("Certificate No. ") + (number ? Q(*number) : QStringLiteral("none"));
}

void IssuerAndNumber(Sheet& sheet, const CertificateFrame& frame, const QString& numberText) {
    const double y = sheet.Y();
    const double right = 70;
    QString issuer = QStringLiteral("Laboratory: ") + Given(frame.laboratory);
    if (!frame.address.empty()) {
        issuer += QStringLiteral(", ") + Q(frame.address);
    }
    issuer += QStringLiteral(" \u00b7 Customer: ") + Given(frame.customer);
    const double left = sheet.Text(kMargin, y, kWidth - right - 4, issuer, Font(8.5, true));
    const double number =
        sheet.Text(kMargin + kWidth - right, y, right, numberText, Font(8.5, true), Qt::AlignRight);
    sheet.Down(std::max(left, number) + 1.5);
}

void Statements(Sheet& sheet, const CertificateFrame& frame) {
    sheet.Room(8);
    sheet.Down(0.8);
    sheet.Paragraph(QStringLiteral("Traceability: ") + Q(frame.traceability) +
                        QStringLiteral(" The results relate only to the item checked."),
                    Font(7.5), kFaint);
}

void Signatures(Sheet& sheet) {
    sheet.Room(13);
    sheet.Down(3);
    const double y = sheet.Y();
    const struct {
        const char* label;
        double x, width;
    } fields[] = {{"Checked by", 0, 70}, {"Date", 78, 32}, {"Signature", 118, kWidth - 118}};
    for (const auto& field : fields) {
        sheet.Line(kMargin + field.x, y + 5, kMargin + field.x + field.width, y + 5, 0.25, kInk);
        sheet.Text(kMargin + field.x, y + 5.6, field.width, QString::fromUtf8(field.label), Font(8),
                   Qt::AlignLeft, kFaint);
    }
    sheet.Down(9);
}

void EndMark(Sheet& sheet) {
    sheet.Room(5);
    sheet.Down(1);
    sheet.Paragraph(QStringLiteral("\u2014 End of certificate \u2014"), Font(8, true));
}

QByteArray PdfDrawnTwice(const QString& title, const std::string& softwareVersion,
                         const std::function<int(QPdfWriter& writer, int pages)>& draw) {
    const auto drawn = [&](int pages, int* made) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setResolution(kResolution);
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                             QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
            writer.setTitle(title);
            writer.setCreator(QStringLiteral("Morvane ") + Q(softwareVersion));
            *made = draw(writer, pages);
        }
        return *made > 0 ? bytes : QByteArray();
    };
    int pages = 0;
    drawn(0, &pages);
    if (pages == 0) {
        return {};
    }
    int made = 0;
    return drawn(pages, &made);
}

}  // namespace records::certificate_sheet
