#include "documents/two_face_certificate.h"

#include "platform/dejavu_font.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <algorithm>

#include "check/number_format.h"
#include "check/report_file.h"
#include "documents/certificate.h"

namespace records {
namespace {

namespace tf = check::two_face;

constexpr int kResolution = 300;
constexpr double kPageHeight = 297;
constexpr double kMargin = 14;
constexpr double kWidth = 210 - 2 * kMargin;

const QColor kInk(0x20, 0x28, 0x30);
const QColor kFaint(0x5a, 0x64, 0x6e);
const QColor kRule(0xa8, 0xb0, 0xb8);
const QColor kOkColor(0x1e, 0x7a, 0x32);
const QColor kNotOkColor(0xb0, 0x1c, 0x1c);

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
QString Fixed(double value, int decimals) {
    return Q(check::FormatFixed(value, decimals));
}

QFont Font(double points, bool bold = false) {
    platform::EnsureDejaVuSans();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QColor DecisionColor(tf::Decision decision) {
    switch (decision) {
        case tf::Decision::Ok:
            return kOkColor;
        case tf::Decision::NotOk:
            return kNotOkColor;
        case tf::Decision::None:
            break;
    }
    return kFaint;
}

// Lines of text down the page in mm, a new page when one is full, "Page N of M" on each.
class Pages {
  public:
    // pageCount: the number of pages a first drawing made, printed as "of M" (0: not known).
    Pages(QPdfWriter& writer, int pageCount)
        : m_writer(writer), m_painter(&writer), m_pageCount(pageCount) {}
    bool Active() const { return m_painter.isActive(); }

    static double Px(double mm) { return mm * kResolution / 25.4; }

    void Text(double x, double width, const QString& text, const QFont& font,
              const QColor& color = kInk, int flags = Qt::AlignLeft) {
        const QFontMetricsF metrics(font, &m_writer);
        const double height = metrics
                                  .boundingRect(QRectF(0, 0, Px(width), Px(kPageHeight)),
                                                flags | Qt::TextWordWrap, text)
                                  .height() *
                              25.4 / kResolution;
        m_painter.setFont(font);
        m_painter.setPen(color);
        m_painter.drawText(QRectF(Px(x), Px(m_y), Px(width), Px(height)), flags | Qt::TextWordWrap,
                           text);
        m_rowHeight = std::max(m_rowHeight, height);
    }
    // Ends a row of texts drawn at one height.
    void Next(double gap = 0.6) {
        m_y += m_rowHeight + gap;
        m_rowHeight = 0;
    }
    void Paragraph(const QString& text, const QFont& font, const QColor& color = kInk) {
        Room(6);
        Text(kMargin, kWidth, text, font, color);
        Next();
    }
    void Heading(const QString& title) {
        Room(16);
        m_y += 2;
        Text(kMargin, kWidth, title, Font(10, true));
        Next(0.3);
        m_painter.setPen(QPen(kRule, Px(0.25)));
        m_painter.drawLine(QPointF(Px(kMargin), Px(m_y)), QPointF(Px(kMargin + kWidth), Px(m_y)));
        m_y += 1.5;
    }
    void Room(double height) {
        if (m_y + height > kPageHeight - kMargin - 8) {
            Footer();
            m_writer.newPage();
            ++m_pages;
            m_y = kMargin;
        }
    }
    int PageCount() const { return m_pages; }
    // "Page N of M" at the foot of the page being drawn.
    void Footer() {
        if (m_pageCount == 0) {
            return;
        }
        m_painter.setFont(Font(7.5));
        m_painter.setPen(kFaint);
        m_painter.drawText(QRectF(Px(kMargin), Px(kPageHeight - kMargin - 4), Px(kWidth), Px(5)),
                           Qt::AlignRight,
                           QStringLiteral("Page %1 of %2").arg(m_pages).arg(m_pageCount));
    }

  private:
    QPdfWriter& m_writer;
    QPainter m_painter;
    double m_y = kMargin;
    double m_rowHeight = 0;
    int m_pages = 1;
    int m_pageCount = 0;
};

using Column = std::pair<double, double>;  // x and width, mm

void Row(Pages& pages, const std::vector<Column>& columns, const QStringList& cells,
         const QFont& font, const QColor& color = kInk) {
    pages.Room(5);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        pages.Text(columns[i].first, columns[i].second, cells[i], font, color,
                   i == 0 ? Qt::AlignLeft : Qt::AlignRight);
    }
    pages.Next(0.4);
}

// Draws the whole certificate; returns the number of pages (0 when it cannot be drawn).
int Draw(QPdfWriter& writer, const TwoFaceCertificateInput& in, int pageCount) {
    Pages pages(writer, pageCount);
    if (!pages.Active()) {
        return 0;
    }
    const tf::Result& r = in.result;
    pages.Text(kMargin, kWidth, QStringLiteral("Two-face check certificate"), Font(17, true));
    pages.Next();
    pages.Paragraph(QStringLiteral("Angle system of a laser tracker, checked by measuring "
                                   "targets in the front and the back face"),
                    Font(8.5), kFaint);
    pages.Heading(QStringLiteral("Tracker and check"));
    const QString when =
        in.timeIsEvaluation ? QStringLiteral("Evaluated") : QStringLiteral("Date and time");
    const std::vector<std::pair<QString, QString>> identification = {
        {QStringLiteral("Product name"), Q(in.productName)},
        {QStringLiteral("Serial number"), Q(in.serialNumber)},
        {QStringLiteral("Address"), Q(in.trackerAddress)},
        {QStringLiteral("Target"), Q(in.reflector)},
        {when, Q(in.time)},
        {QStringLiteral("Certificate No."),
         in.checkId.empty() ? QStringLiteral("-") : Q(in.checkId)},
        {QStringLiteral("Software"), QStringLiteral("Morvane ") + Q(in.softwareVersion)}};
    for (const auto& [label, value] : identification) {
        pages.Text(kMargin, 40, label, Font(8.5), kFaint);
        pages.Text(kMargin + 40, kWidth - 40, value, Font(8.5));
        pages.Next(0.3);
    }

    pages.Heading(QStringLiteral("Result"));
    pages.Text(kMargin, kWidth,
               QStringLiteral("Decision: ") + Q(std::string(tf::DecisionText(r.decision))),
               Font(14, true), DecisionColor(r.decision));
    pages.Next(1.5);

    pages.Heading(QStringLiteral("Targets (lengths in mm, back point minus front point)"));
    const std::vector<Column> columns = {
        {kMargin, 22},       {kMargin + 22, 20}, {kMargin + 42, 16},  {kMargin + 58, 19},
        {kMargin + 77, 19},  {kMargin + 96, 19}, {kMargin + 115, 19}, {kMargin + 134, 16},
        {kMargin + 150, 16}, {kMargin + 166, 16}};
    Row(pages, columns,
        {QStringLiteral("Target"), QStringLiteral("D"), QStringLiteral("V (gon)"),
         QStringLiteral("Error"), QStringLiteral("Horizontal"), QStringLiteral("Vertical"),
         QStringLiteral("Radial"), QStringLiteral("u"), QStringLiteral("Tolerance"),
         QStringLiteral("Decision")},
        Font(7.5, true));
    for (const tf::TargetResult& t : r.targets) {
        Row(pages, columns,
            {Q(t.target), Fixed(t.front.distance, 1), Fixed(t.front.v, 2), Fixed(t.twoFaceError, 4),
             Fixed(t.horizontal, 4), Fixed(t.vertical, 4), Fixed(t.radial, 4),
             Fixed(t.standardUncertainty, 4), Fixed(t.tolerance, 4),
             Q(std::string(tf::DecisionText(t.decision)))},
            Font(7.5));
    }

    pages.Heading(QStringLiteral("Angle system's errors (gon)"));
    if (r.split) {
        const std::pair<const char*, tf::Estimate> estimates[] = {
            {"Beam offset", r.split->beamOffset},
            {"Transit tilt", r.split->transitTilt},
            {"Vertical index", r.split->verticalIndex}};
        for (const auto& [name, e] : estimates) {
            pages.Text(kMargin, 40, QString::fromLatin1(name), Font(8.5), kFaint);
            pages.Text(kMargin + 40, kWidth - 40,
                       Fixed(e.value, 6) + QStringLiteral(" gon, standard uncertainty ") +
                           Fixed(e.uncertainty, 6) + QStringLiteral(" gon"),
                       Font(8.5));
            pages.Next(0.3);
        }
        pages.Paragraph(QStringLiteral("Dominant: ") + Q(r.split->dominant), Font(8.5));
    } else {
        pages.Paragraph(QStringLiteral("Not split: ") + Q(r.noSplitReason), Font(8.5));
    }

    pages.Heading(QStringLiteral("Decision rule"));
    pages.Paragraph(
        QStringLiteral("Tolerance per target: %1 mm + %2 mm/m x D. Expanded uncertainty U = %3 x u "
                       "from the tracker's standard deviations (faces independent). Rule: %4 "
                       "acceptance%5. No decision where U is the tolerance or more. The check "
                       "is NOT OK when a target is, without a decision when a target has none. "
                       "The results relate only to the item checked.")
            .arg(Fixed(r.settings.toleranceAMm, 4), Fixed(r.settings.toleranceBMmPerM, 4),
                 Fixed(r.settings.coverageFactor, 1), Q(std::string(tf::RuleText(r.settings.rule))),
                 r.settings.rule == tf::Rule::Guarded ? QStringLiteral(" (guard band U)")
                                                      : QString()),
        Font(8));
    pages.Paragraph(QStringLiteral("End of certificate"), Font(8, true), kFaint);
    pages.Footer();
    return pages.PageCount();
}

QByteArray Render(const TwoFaceCertificateInput& input, int pageCount, int* pagesMade) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("Two-face check certificate"));
        writer.setCreator(QStringLiteral("Morvane ") + Q(input.softwareVersion));
        *pagesMade = Draw(writer, input, pageCount);
    }
    return *pagesMade > 0 ? bytes : QByteArray();
}

}  // namespace

QByteArray TwoFaceCertificatePdf(const TwoFaceCertificateInput& input) {
    TwoFaceCertificateInput in = input;
    if (in.softwareVersion.empty()) {
        in.softwareVersion = SoftwareVersion();
    }
    int pages = 0;
    Render(in, 0, &pages);
    return pages > 0 ? Render(in, pages, &pages) : QByteArray();
}

bool WriteTwoFaceCertificate(const std::string& path, const TwoFaceCertificateInput& input,
                             std::string* reason) {
    const QByteArray pdf = TwoFaceCertificatePdf(input);
    if (pdf.isEmpty()) {
        if (reason) {
            *reason = path + ": cannot draw the certificate";
        }
        return false;
    }
    return check::ReplaceFile(path, std::string_view(pdf.constData(), pdf.size()), reason);
}

}  // namespace records
