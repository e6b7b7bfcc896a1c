// The frame every certificate of this tool stands in, whatever it checked: the A4 sheet with
// positions in mm, its footer with the certificate's number and "Page N of M" on every page,
// the issuer and the certificate's number above the title, dates with their offset from UTC,
// the statements a lab signs for (traceability, what the results relate to), the signature
// fields and the end mark. documents/certificate.cpp and documents/two_face_certificate.cpp
// draw their own content between them.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "documents/certificate.h"

namespace records::certificate_sheet {

// Everything is laid out in mm on an A4 page and drawn at this resolution.
inline constexpr int kResolution = 600;
inline constexpr double kPageWidth = 210;
inline constexpr double kPageHeight = 297;
inline constexpr double kMargin = 14;
// Top and bottom: the footer stands in the bottom margin.
inline constexpr double kTop = 11;
inline constexpr double kBottom = 12;
inline constexpr double kWidth = kPageWidth - 2 * kMargin;

inline const QColor kInk(0x20, 0x28, 0x30);
inline const QColor kFaint(0x5a, 0x64, 0x6e);
inline const QColor kRule(0xa8, 0xb0, 0xb8);
inline const QColor kOkColor(0x1e, 0x7a, 0x32);
inline const QColor kNotOkColor(0xb0, 0x1c, 0x1c);

QString Q(const std::string& text);
QFont Font(double points, bool bold = false);

// A painter on the page with positions in mm and a running vertical position.
class Sheet {
  public:
    explicit Sheet(QPdfWriter& writer) : m_writer(writer), m_painter(&writer) {
        m_painter.setRenderHint(QPainter::Antialiasing);
    }
    bool Active() const { return m_painter.isActive(); }
    QPainter& Painter() { return m_painter; }

    static double Px(double mm) { return mm * kResolution / 25.4; }
    static QPointF At(double x, double y) { return {Px(x), Px(y)}; }
    static QRectF Box(double x, double y, double w, double h) {
        return {Px(x), Px(y), Px(w), Px(h)};
    }

    // The height in mm of a text set in the given width.
    double TextHeight(const QString& text, const QFont& font, double width, int flags) const {
        const QFontMetricsF metrics(font, &m_writer);
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, Px(width), Px(kPageHeight)),
                                                   flags | Qt::TextWordWrap, text);
        return bounds.height() * 25.4 / kResolution;
    }
    // Draws a text with its top left corner at (x, y) mm; returns its height in mm.
    double Text(double x, double y, double width, const QString& text, const QFont& font,
                int flags = Qt::AlignLeft, const QColor& color = kInk) {
        const double height = TextHeight(text, font, width, flags);
        m_painter.setFont(font);
        m_painter.setPen(color);
        m_painter.drawText(Box(x, y, width, height), flags | Qt::TextWordWrap, text);
        return height;
    }
    // A text across the page at the running position, which moves below it.
    void Paragraph(const QString& text, const QFont& font, const QColor& color = kInk) {
        m_y += Text(kMargin, m_y, kWidth, text, font, Qt::AlignLeft, color);
    }
    void Line(double x1, double y1, double x2, double y2, double width, const QColor& color,
              Qt::PenStyle style = Qt::SolidLine) {
        m_painter.setPen(QPen(color, Px(width), style, Qt::FlatCap));
        m_painter.drawLine(At(x1, y1), At(x2, y2));
    }
    void Heading(const QString& title) {
        Room(14);
        m_y += 1.2;
        m_y += Text(kMargin, m_y, kWidth, title, Font(10, true));
        Line(kMargin, m_y + 0.3, kMargin + kWidth, m_y + 0.3, 0.25, kRule);
        m_y += 1.1;
    }

    double Y() const { return m_y; }
    void Down(double mm) { m_y += mm; }
    // Starts a new page when less than height mm remain on this one (above the footer); a
    // later page opens with a line saying which check it continues.
    void Room(double height) {
        if (m_y + height > kPageHeight - kBottom) {
            Footer();
            m_writer.newPage();
            ++m_page;
            m_y = kTop;
            Paragraph(m_continued, Font(8), kFaint);
            Line(kMargin, m_y + 0.8, kMargin + kWidth, m_y + 0.8, 0.25, kRule);
            m_y += 3;
        }
    }
    void SetContinuation(const QString& text) { m_continued = text; }
    // The footer of every page: the certificate's number and "Page N of M", M as the first
    // drawing of the same certificate counted (0 while it counts).
    void SetFooter(const QString& text, int pages) {
        m_footer = text;
        m_pages = pages;
    }
    // Ends the last page; gives the number of pages drawn.
    int Finish() {
        Footer();
        return m_page;
    }

  private:
    void Footer() {
        const double y = kPageHeight - kBottom + 3;
        Line(kMargin, y - 0.8, kMargin + kWidth, y - 0.8, 0.25, kRule);
        Text(kMargin, y, kWidth - 40, m_footer, Font(7.5), Qt::AlignLeft, kFaint);
        Text(kMargin + kWidth - 40, y, 40,
             QStringLiteral("Page %1 of %2").arg(m_page).arg(m_pages > 0 ? m_pages : m_page),
             Font(7.5), Qt::AlignRight, kFaint);
    }

    QPdfWriter& m_writer;
    QPainter m_painter;
    double m_y = kTop;
    QString m_continued;
    QString m_footer;
    int m_page = 1;
    int m_pages = 0;
};

using Rows = std::vector<std::pair<QString, QString>>;

// Label and value rows in a column; returns the height used.
double LabelledRows(Sheet& sheet, double x, double y, double width, double labelWidth,
                    const Rows& rows, double points = 8.5);
// A bold title over labelled rows; returns the height used.
double ColumnBlock(Sheet& sheet, double x, double y, double width, const QString& title,
                   const Rows& rows);

// An empty (or blank) text as "not given", so that no field of a certificate stands empty.
QString Given(const std::string& text);
// A moment with its offset from UTC, so that a reader elsewhere reads the same moment:
// "2026-12-31 14:05 UTC+01:00".
QString DateText(const QDateTime& moment);
// "Certificate No. " and the number (the register's check id with the lab's prefix), or
// "none" for a check kept in no register.
QString NumberText(const std::optional<std::string>& number);

// The issuer and the customer on the left, numberText on the right, at the top of the first
// page.
void IssuerAndNumber(Sheet& sheet, const CertificateFrame& frame, const QString& numberText);
// What a lab signs for besides the numbers: where traceability comes from and what the
// results are about.
void Statements(Sheet& sheet, const CertificateFrame& frame);
void Signatures(Sheet& sheet);
// The end mark: nothing after it belongs to the certificate.
void EndMark(Sheet& sheet);

// A certificate as the bytes of a PDF: drawn twice, the first drawing counting the pages the
// second one numbers. draw gets the page count (0 while counting) and returns the pages
// drawn, 0 when the writer cannot paint; then the bytes are empty.
QByteArray PdfDrawnTwice(const QString& title, const std::string& softwareVersion,
                         const std::function<int(QPdfWriter& writer, int pages)>& draw);

}  // namespace records::certificate_sheet
