/*
 * Draws the additive-constant check certificate as a PDF and supplies what surrounds it: its
 * number, its path, the lab's texts and the user's judgement settings. WriteCertificate gets the
 * bytes from CertificatePdf, which runs Draw over a PDF writer, and stores them in a file. Draw
 * hands one Sheet through the section functions in page order; a section starts at the sheet's
 * current Y and moves it down by what it used, so a changed height shifts what follows. The
 * decision and its figures arrive in the input or come from the check functions; the code here
 * words and places them.
 */
#include "documents/certificate.h"

#include "platform/dejavu_font.h"
#include "platform/remembered_entries.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSettings>
#include <QtMath>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "check/geometry.h"
#include "check/judgement.h"
#include "check/number_format.h"
#include "check/printed_figures.h"
#include "check/report_target.h"
#include "check/value_ranges.h"
#include "documents/certificate_sheet.h"

namespace records {
namespace {

using namespace certificate_sheet;

const QColor kShade(0xec, 0xef, 0xf2);
const QColor kStandColor(0x10, 0x60, 0xb0);
const QColor kTargetColor(0x20, 0x80, 0x30);
const QColor kBeam(0xd0, 0x20, 0x20);

// Numbers in the text report's digits, with its hyphen-minus.
QString F4(double value) {
    // Four decimals throughout, for millimetres and gon alike; the judgement's own figures go
    // through the printed-figures rule instead.
    return Q(check::FormatFixed(value, 4));
}

// A weather value as a number with its unit, or "not given": the number where it is known,
// otherwise the display text's leading number with the unit the text gives. A value that is
// not a finite number within its range (check/value_ranges.h) was not measured.
QString MeteoText(const std::optional<double>& number, const std::string& text, const char* unit,
                  check::Quantity quantity) {
    const QString notGiven = QStringLiteral("not given");
    if (number) {
        // A known number outside its range ends here: the display text is not tried as a second
        // source.
        if (!check::InRange(quantity, *number)) {
            return notGiven;
        }
        return Q(check::FormatFixed(*number, 1)) + QLatin1Char(' ') + QString::fromUtf8(unit);
    }
    // Trimmed first because from_chars does not skip leading white space; it also refuses a
    // leading plus sign, so such a text counts as not given.
    const std::string shown = Q(text).trimmed().toStdString();
    double value = 0;
    const auto [end, error] = std::from_chars(shown.data(), shown.data() + shown.size(), value);
    if (error != std::errc() || !check::InRange(quantity, value)) {
        return notGiven;
    }
    // Splits the text where the number ended and keeps its digits as written. "21.5°C" becomes
    // "21.5 °C", and a bare "1013" for the pressure takes the default unit and becomes "1013
    // mbar".
    const std::size_t digits = static_cast<std::size_t>(end - shown.data());
    const QString rest = QString::fromStdString(shown.substr(digits)).trimmed();
    return QString::fromStdString(shown.substr(0, digits)) + QLatin1Char(' ') +
           (rest.isEmpty() ? QString::fromUtf8(unit) : rest);
}

void Header(Sheet& sheet, const CertificateInput& in) {
    const CertificateFrame& frame = in.frame;
    // The issuer on the left, the certificate's number on the right, above the title.
    IssuerAndNumber(
        sheet, frame,
        NumberText(in.number) + (in.reissue ? QStringLiteral(" \u00b7 Re-issue") : QString()));
    // The version and the title share one line, so both are placed from this saved Y. Only the
    // title's height moves the sheet down; the version is drawn without advancing it.
    const double title = sheet.Y();
    sheet.Text(kMargin + kWidth - 50, title + 1.5, 50,
               QStringLiteral("Morvane ") + Q(in.softwareVersion), Font(8), Qt::AlignRight, kFaint);
    sheet.Down(sheet.Text(kMargin, title, kWidth - 50,
                          QStringLiteral("Additive-constant check certificate"), Font(17, true)));
    sheet.Paragraph(QStringLiteral("Additive constant (compensation) of a laser tracker's "
                                   "distance meter, checked on two targets from two or three "
                                   "stands \u00b7 procedure ") +
                        Q(frame.procedure) + QStringLiteral(", version ") +
                        Q(frame.procedureVersion),
                    Font(8), kFaint);
    sheet.Down(1.5);
    sheet.Line(kMargin, sheet.Y(), kMargin + kWidth, sheet.Y(), 0.5, kInk);
    sheet.Down(3);
}

void Identification(Sheet& sheet, const CertificateInput& in) {
    const check::ReportTexts& t = in.texts;
    const double y = sheet.Y();
    // Two equal columns with a gap of 8 between them; the right one therefore starts at the left
    // margin plus one column plus 8.
    const double column = (kWidth - 8) / 2;
    // ColumnBlock returns the height it used. Each side adds up its own blocks and gaps from the
    // same y, and the sheet moves only at the end, by the taller side, so neither column runs into
    // the next section.
    double left = ColumnBlock(sheet, kMargin, y, column, QStringLiteral("Tracker"),
                              {{QStringLiteral("Product name"), Given(t.productName)},
                               {QStringLiteral("Serial number"), Given(t.serialNumber)},
                               {QStringLiteral("Address"), Given(t.ipAddress)}});
    left += 2;
    left += ColumnBlock(sheet, kMargin, y + left, column, QStringLiteral("Target"),
                        {{QStringLiteral("Target"), Given(t.target)},
                         {QStringLiteral("Serial number"), Given(t.targetSerial)},
                         {QStringLiteral("Measurements"), QString::number(in.series.Count())}});
    // The measurement date where the data has one; otherwise the evaluation's, said so.
    const Rows check = {
        in.measuredAt ? std::pair{QStringLiteral("Measured"), DateText(*in.measuredAt)}
                      : std::pair{QStringLiteral("Evaluated on"), DateText(in.evaluatedAt)},
        {in.reissue ? QStringLiteral("Re-issued") : QStringLiteral("Issued"),
         DateText(in.issuedAt)},
    };
    const double x = kMargin + column + 8;
    double right = ColumnBlock(sheet, x, y, column, QStringLiteral("Check"), check);
    right += 2;
    right += ColumnBlock(
        sheet, x, y + right, column, QStringLiteral("Meteo data"),
        {{QStringLiteral("Temperature"),
          MeteoText(in.meteo.temperature, t.temperature, "\u00b0C", check::Quantity::Temperature)},
         {QStringLiteral("Humidity"),
          MeteoText(in.meteo.humidity, t.humidity, "%", check::Quantity::Humidity)},
         {QStringLiteral("Pressure"),
          MeteoText(in.meteo.pressure, t.pressure, "mbar", check::Quantity::Pressure)}});
    sheet.Down(std::max(left, right) + 2);
}

// The decision in words and a shape of its own (a tick in a single frame, a cross in a double
// one, a dash in a dashed one for no decision), beside the judgement's figures printed by one
// rule (check/printed_figures.h), then the text report's own figures in its digits.
void Verdict(Sheet& sheet, const CertificateInput& in) {
    // Two sets of figures meet here: the evaluation's uncorrected ones, quoted at the end as the
    // text report gives them, and the judgement's corrected ones, which carry the decision. Mixing
    // them would print a deviation that does not match its verdict.
    const check::Evaluation& e = in.evaluation;
    const check::Judgement& j = in.judgement;
    sheet.Heading(QStringLiteral("Result"));
    const double y = sheet.Y() + 1;
    const double boxWidth = 74;

    const QString mm = QStringLiteral(" mm");
    const Rows results = {
        {QStringLiteral("Corrected deviation"),
         Q(check::PrintedValue(j.correctedDeviation).text) + mm},
        {QStringLiteral("U (k = 2) and u"),
         Q(check::PrintedUncertainty(j.expandedUncertainty).text) + QStringLiteral(" and ") +
             Q(check::PrintedUncertainty(j.standardUncertainty).text) + mm},
        {QStringLiteral("Error scale"), Q(check::FormatFixed(j.errorScale, 4))},
        {QStringLiteral("Current compensation"), Q(in.texts.compensation) + mm},
        {QStringLiteral("New compensation"),
         j.newCompensation ? Q(check::PrintedValue(*j.newCompensation).text) + mm
                           : QStringLiteral("none (no decision)")},
        {QStringLiteral("Stability control"),
         [&in] {
             // Sets a space before a closing unit to match the other rows: "0.0012mm" becomes
             // "0.0012 mm". A text that does not end in "mm" stays as it is.
             QString text = Q(check::StabilityText(in.series));
             if (text.endsWith(QStringLiteral("mm"))) {
                 text.insert(text.size() - 2, QLatin1Char(' '));
             }
             return text;
         }()},
    };
    // The table is drawn before the frame because its height is the least height the frame may
    // have.
    const double tableHeight =
        LabelledRows(sheet, kMargin + boxWidth + 8, y, kWidth - boxWidth - 8, 56, results, 9);

    const bool ok = j.decision == check::Decision::Ok;
    const bool none = j.decision == check::Decision::None;
    const QColor color = ok ? kOkColor : none ? kFaint : kNotOkColor;
    // The decision, what it means, and the close-call flag, stacked in the frame.
    const double inset = 3.5;
    const double textWidth = boxWidth - 2 * inset;
    // One line of text inside the frame. The same list is used for measuring and for drawing, so a
    // new entry is counted in the frame's height without further changes.
    struct Piece {
        QString text;
        QFont font;
        QColor color;
        double gap;  // above the piece
    };
    // Under the guarded rule the limit is narrowed by U, and the sentence in the frame has to say
    // so; otherwise it would name a wider band than the one that decided.
    const QString band = j.rule == check::DecisionRule::Guarded
                             ? QStringLiteral("\u00b10.005 mm less U")
                             : QStringLiteral("\u00b10.005 mm");
    std::vector<Piece> pieces = {
        {ok     ? QStringLiteral("\u2713 CHECK OK")
         : none ? QStringLiteral("\u2013 No decision")
                : QStringLiteral("\u2717 CHECK NOT OK"),
         Font(19, true), color, 0},
        {ok     ? QStringLiteral("Corrected deviation inside ") + band
         : none ? QStringLiteral("U is not below the tolerance: ") + Q(j.advice)
                : QStringLiteral("Corrected deviation outside ") + band +
                      QStringLiteral(": set the new compensation"),
         Font(8.5), kInk, 1},
    };
    if (j.closeCall) {
        pieces.push_back(
            {QStringLiteral("! Close call: U crosses the limit"), Font(8.5, true), kInk, 1.3});
    }
    // First pass: measures the pieces with the width, font and alignment of the drawing pass
    // below. If the two passes differed, the text would sit off centre or leave the frame.
    double contentHeight = 0;
    for (const Piece& piece : pieces) {
        contentHeight +=
            piece.gap + sheet.TextHeight(piece.text, piece.font, textWidth, Qt::AlignHCenter);
    }
    // The frame is as tall as the table beside it, or taller when the texts with their inset above
    // and below need more.
    const double boxHeight = std::max(tableHeight, contentHeight + 2 * inset);
    QPainter& p = sheet.Painter();
    p.setBrush(Qt::NoBrush);
    QPen pen(color, Sheet::Px(0.7));
    if (none) {
        pen.setStyle(Qt::DashLine);
    }
    p.setPen(pen);
    p.drawRect(Sheet::Box(kMargin, y, boxWidth, boxHeight));
    // The second frame lies 1.2 inside the first on each side, hence 2.4 less in width and height.
    // It stays within the 3.5 inset that the text keeps.
    if (!ok && !none) {
        p.drawRect(Sheet::Box(kMargin + 1.2, y + 1.2, boxWidth - 2.4, boxHeight - 2.4));
    }
    // Centres the block vertically: with a frame 40 high and texts of 30, the first piece starts 5
    // below the top edge.
    double inner = y + (boxHeight - contentHeight) / 2;
    for (const Piece& piece : pieces) {
        inner += piece.gap;
        inner += sheet.Text(kMargin + inset, inner, textWidth, piece.text, piece.font,
                            Qt::AlignHCenter, piece.color);
    }
    sheet.Down(boxHeight + 1.5);

    // The text report's own figures, as it printed them, and where its verdict differs.
    const std::string differs = check::DifferenceFromReport(j);
    // These figures use the raw deviation e.k, so the new compensation here is the old one plus
    // e.k and may differ from the judgement's in the table above. Where the two verdicts disagree,
    // the explanation is added and the paragraph changes from faint to full ink.
    sheet.Paragraph(
        QStringLiteral("Text report (its legacy figures, not corrected): result ") +
            (check::IsCheckOk(e.k) ? QStringLiteral("OK") : QStringLiteral("NOT OK")) +
            QStringLiteral(", deviation ") + F4(e.k) + QStringLiteral(" mm, standard deviation ") +
            F4(e.sigmaK) + QStringLiteral(" mm, new compensation ") + F4(in.compensation + e.k) +
            QStringLiteral(" mm, tolerance used ") +
            Q(check::FormatFixed(check::TolerancePercent(e.k), 0)) + QStringLiteral(" %.") +
            (differs.empty() ? QString() : QLatin1Char(' ') + Q(differs)),
        Font(8), differs.empty() ? kFaint : kInk);
    sheet.Down(1);
}

void DecisionRule(Sheet& sheet, const CertificateInput& in) {
    const check::Judgement& j = in.judgement;
    sheet.Paragraph(QStringLiteral("Decision rule: ") + Q(check::RuleDescription(j.rule)) +
                        QStringLiteral(". Corrected deviation = deviation \u00f7 error scale; "
                                       "U = 2u (about 95 %); no decision when U \u2265 the "
                                       "tolerance."),
                    Font(8.5));
    sheet.Down(0.5);
    // Without a decision the reason replaces the interval sentence, which speaks only of lying
    // inside, outside or across the limits.
    if (j.decision == check::Decision::None) {
        sheet.Paragraph(Q(check::NoDecisionReason(j)), Font(8.5, true));
        return;
    }
    // Built from the printed, already rounded figures rather than the raw ones, so a reader who
    // adds and subtracts the numbers in the result table gets the same limits.
    const check::PrintedInterval interval =
        check::IntervalOf(check::PrintedValue(j.correctedDeviation),
                          check::PrintedUncertainty(j.expandedUncertainty));
    QString closeness = QStringLiteral("The interval corrected deviation \u00b1 U, from ") +
                        Q(interval.low) + QStringLiteral(" mm to ") + Q(interval.high) +
                        QStringLiteral(" mm");
    // The close call is tested first. Only when the interval crosses no limit is it worded as
    // lying inside or wholly outside.
    if (j.closeCall) {
        closeness = QStringLiteral("Close call. ") + closeness +
                    QStringLiteral(", reaches across a limit: ") + Q(check::CloseCallRisk(j)) +
                    QLatin1Char('.');
    } else {
        closeness += interval.insideTolerance
                         ? QStringLiteral(
                               ", lies inside the tolerance (its limits count as "
                               "outside).")
                         : QStringLiteral(", lies wholly outside the tolerance.");
    }
    sheet.Paragraph(closeness, Font(8.5, j.closeCall));
}

// The stands seen from above, drawn along the line of the targets. Positions follow the
// horizontal projections (A at 0, the inside stand at h0, B at s1, the outside stand at h2)
// as long as every gap stays wide enough to read; otherwise the drawing is only a scheme.
void DrawTarget(Sheet& sheet, double x, double lineY, const QString& name) {
    // The white disc is filled over the dotted line drawn earlier, and the small solid one marks
    // the centre, so targets must be drawn after the line.
    QPainter& p = sheet.Painter();
    p.setPen(QPen(kTargetColor, Sheet::Px(0.4)));
    p.setBrush(Qt::white);
    p.drawEllipse(Sheet::At(x, lineY), Sheet::Px(2.2), Sheet::Px(2.2));
    p.setBrush(kTargetColor);
    p.drawEllipse(Sheet::At(x, lineY), Sheet::Px(0.9), Sheet::Px(0.9));
    sheet.Text(x - 10, lineY - 7.2, 20, name, Font(9, true), Qt::AlignHCenter, kTargetColor);
}

void DrawTracker(Sheet& sheet, double x, double lineY, const QString& label) {
    QPainter& p = sheet.Painter();
    p.setPen(QPen(kStandColor, Sheet::Px(0.35)));
    p.setBrush(Qt::NoBrush);
    QPolygonF legs;
    for (int i = 0; i < 3; ++i) {
        // Three corners 120 degrees apart. Y grows down the page, so the first one, at 90 degrees,
        // points downwards and the other two lie above the line.
        const double angle = qDegreesToRadians(90.0 + 120.0 * i);
        legs << Sheet::At(x + 3.4 * std::cos(angle), lineY + 3.4 * std::sin(angle));
    }
    p.drawPolygon(legs);
    p.setBrush(kStandColor);
    p.drawEllipse(Sheet::At(x, lineY), Sheet::Px(1.4), Sheet::Px(1.4));
    sheet.Text(x - 30, lineY - 13, 60, label, Font(8, true), Qt::AlignHCenter, kStandColor);
}

void DrawSight(Sheet& sheet, double from, double to, double y, double labelY,
               const QString& label) {
    // The sight may run either way. From 100 to 40 the direction is -1, so the dashes start at 96,
    // clear of the tracker symbol, and the tip ends at 43, just short of the target; the
    // arrowhead's base lies at 44.6.
    const double dir = to > from ? 1 : -1;
    const double start = from + dir * 4.0;
    const double tip = to - dir * 3.0;
    sheet.Line(start, y, tip, y, 0.3, kBeam, Qt::DashLine);
    QPainter& p = sheet.Painter();
    p.setPen(Qt::NoPen);
    p.setBrush(kBeam);
    p.drawPolygon(QPolygonF{Sheet::At(tip, y), Sheet::At(tip - dir * 1.6, y - 0.7),
                            Sheet::At(tip - dir * 1.6, y + 0.7)});
    // The label is centred on the visible part of the sight, not on the distance between the two
    // symbols.
    const double middle = (start + tip) / 2;
    sheet.Text(middle - 25, labelY, 50, label, Font(7), Qt::AlignHCenter, kInk);
}

// Entries count from 0 but are numbered from 1 on paper, and the distance changes from millimetres
// to metres: entry 0 with 2500 gives "1: 2.500 m".
QString SightLabel(std::size_t entry, double horizontal) {
    return QString::number(entry + 1) + QStringLiteral(": ") +
           Q(check::FormatFixed(horizontal / 1000.0, 3)) + QStringLiteral(" m");
}

// Reads four horizontal projections from the evaluation, so it needs the four evaluated
// measurements; Draw calls it only when the series has them.
void Stands(Sheet& sheet, const CertificateInput& in) {
    const check::Evaluation& e = in.evaluation;
    sheet.Heading(QStringLiteral("Stands (plan view)"));
    sheet.Room(40);
    const double top = sheet.Y();
    const double lineY = top + 14.5;
    const double left = kMargin + 14;
    const double right = kMargin + kWidth - 14;

    // From the outside stand the far target is A, whichever of the two was measured first.
    const std::size_t far = e.h[3] > e.h[2] ? 3 : 2;
    const std::size_t near = far == 2 ? 3 : 2;
    // A, inside stand, B, outside stand as parts of the drawing's width.
    std::array<double, 4> at = {0, e.h[0] / e.h[far], e.s1 / e.h[far], 1};
    // A zero divisor shows up here as a value that is not finite. The strict order A, inside
    // stand, B, outside stand must hold as well. With h0 = 2000, s1 = 4000 and a far distance of
    // 6000 the parts are 0, 0.333, 0.667 and 1, which can be drawn to scale.
    bool toScale = std::all_of(at.begin(), at.end(), [](double v) { return std::isfinite(v); }) &&
                   at[1] > 0 && at[1] < at[2] && at[2] < 1;
    if (!toScale) {
        // Fixed places for a scheme when the measured geometry does not give the expected order;
        // the labels still show the measured distances.
        at = {0, 0.36, 0.72, 1};
    }
    constexpr double kLeast = 0.14;
    // Works from left to right, so a part that is pushed can push the next. With 0, 0.05, 0.5 and
    // 1 only the inside stand moves, to 0.14, but one move is enough to give up the scale.
    for (std::size_t i = 1; i < at.size(); ++i) {
        if (at[i] < at[i - 1] + kLeast) {
            at[i] = at[i - 1] + kLeast;
            toScale = false;
        }
    }
    std::array<double, 4> x{};
    for (std::size_t i = 0; i < at.size(); ++i) {
        // Divides by the last part because pushing can carry it past 1. For 0, 0.5, 0.95 and 1 the
        // outside stand moves to 1.09 and B lands at 0.95 / 1.09 = 0.872 of the width, so the
        // drawing still ends at its right edge.
        x[i] = left + (right - left) * at[i] / at[3];
    }
    sheet.Line(kMargin + 2, lineY, kMargin + kWidth - 2, lineY, 0.25, kRule, Qt::DotLine);

    // The second inside stand counts only with both its measurements, the fifth and the sixth.
    const bool second = in.series.Count() >= 6;
    // The inside stand's sights point away from each other and can share one height above the
    // line. The outside stand's both run to the left and overlap, so they go below the line at two
    // heights, the far one lower.
    DrawSight(sheet, x[1], x[0], lineY - 4.5, lineY - 8.6, SightLabel(0, e.h[0]));
    DrawSight(sheet, x[1], x[2], lineY - 4.5, lineY - 8.6, SightLabel(1, e.h[1]));
    DrawSight(sheet, x[3], x[2], lineY + 4.5, lineY + 5.2, SightLabel(near, e.h[near]));
    DrawSight(sheet, x[3], x[0], lineY + 9.5, lineY + 10.2, SightLabel(far, e.h[far]));
    // The symbols come after the sights and the dotted line, so that they lie on top of them.
    DrawTarget(sheet, x[0], lineY, QStringLiteral("A"));
    DrawTarget(sheet, x[2], lineY, QStringLiteral("B"));
    DrawTracker(
        sheet, x[1], lineY,
        second ? QStringLiteral("First and second inside stand") : QStringLiteral("Inside stand"));
    DrawTracker(sheet, x[3], lineY, QStringLiteral("Outside stand"));
    // The helpers draw at fixed offsets from the line and do not move the sheet; this one step
    // clears the whole drawing, down to the label of the lowest sight.
    sheet.Down(27.5);
    sheet.Paragraph(
        QStringLiteral("Sights numbered by measurement, with their horizontal distance "
                       "D\u00b7sin V") +
            (second ? QStringLiteral("; measurements 5 and 6 repeat 1 and 2") : QString()) +
            (toScale ? QStringLiteral(". Drawn to scale along the line.")
                     : QStringLiteral(". Not to scale.")),
        Font(7.5), kFaint);
}

// Every stored measurement, grouped by the stand it was taken from.
void Measurements(Sheet& sheet, const CertificateInput& in) {
    sheet.Heading(QStringLiteral("Measurements"));
    // The widths are in the same order as the cells of a row and add up to 174. Each cell uses 2
    // less than its column, which keeps neighbouring right-aligned figures apart.
    struct Column {
        const char* title;
        double width;
    };
    const Column columns[] = {{"No.", 12},          {"Hz [gon]", 28},       {"\u03c3 Hz [gon]", 24},
                              {"V [gon]", 28},      {"\u03c3 V [gon]", 24}, {"D [mm]", 34},
                              {"\u03c3 D [mm]", 24}};
    const double rowHeight = 3.5;
    auto row = [&](const std::array<QString, 7>& cells, bool bold) {
        // Room is asked for before Y is read, since making room may continue on a new page with a
        // new Y.
        sheet.Room(rowHeight);
        double x = kMargin;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            sheet.Text(x, sheet.Y() + 0.4, columns[i].width - 2, cells[i], Font(8, bold),
                       i == 0 ? Qt::AlignLeft : Qt::AlignRight);
            x += columns[i].width;
        }
        sheet.Down(rowHeight);
    };
    std::array<QString, 7> titles;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        titles[i] = QString::fromUtf8(columns[i].title);
    }
    row(titles, true);
    sheet.Line(kMargin, sheet.Y(), kMargin + kWidth, sheet.Y(), 0.2, kRule);

    auto group = [&](const QString& name) {
        // Asks for two rows, its own and the first one below, so that a group's name is not left
        // alone at the foot of a page.
        sheet.Room(rowHeight * 2);
        sheet.Painter().fillRect(Sheet::Box(kMargin, sheet.Y() + 0.3, kWidth, rowHeight - 0.3),
                                 kShade);
        sheet.Text(kMargin + 1, sheet.Y() + 0.5, kWidth - 2, name, Font(8, true));
        sheet.Down(rowHeight);
    };
    const std::size_t n = in.series.Count();
    // Each group starts at its index and ends where the next begins; the last one runs to the end
    // of the series. With 8 measurements the last group holds numbers 7 and 8; with 5 the second
    // inside stand shows number 5 alone.
    const std::pair<std::size_t, QString> stands[] = {
        {0, QStringLiteral("First inside stand")},
        {2, QStringLiteral("Outside stand")},
        {4, QStringLiteral("Second inside stand")},
        {6, QStringLiteral("Further measurements (not evaluated)")},
    };
    for (std::size_t s = 0; s < std::size(stands); ++s) {
        const std::size_t first = stands[s].first;
        const std::size_t end = s + 1 < std::size(stands) ? stands[s + 1].first : n;
        if (first >= n) {
            // Of the groups without measurements only the second inside stand is mentioned,
            // because its absence means that there is no stability control.
            if (first == 4) {
                group(stands[s].second + QStringLiteral(": not measured (no stability control)"));
            }
            continue;
        }
        group(stands[s].second);
        for (std::size_t i = first; i < std::min(end, n); ++i) {
            const MeasurementResult m = in.series.Entry(i);
            row({QString::number(i + 1), F4(m.hz), F4(m.hzSigma), F4(m.v), F4(m.vSigma),
                 F4(m.distance), F4(m.distanceSigma)},
                false);
        }
    }
    sheet.Down(1);
}

// The tracker's trend over its last checks: each check's corrected deviation with ±2u, the
// fitted line with its 95 % band and the tolerance, then the forecast in one sentence and the
// next check due.
void Trend(Sheet& sheet, const CertificateInput& in) {
    // The trend must be set, which Draw checks before the call. The points are taken as sorted by
    // day: the first and the last give the ends of the axis.
    const TrackerTrend& trend = *in.trend;
    const check::DriftModel& model = trend.model;
    // With no checks there is no axis to build, and front and back below would be invalid; the due
    // date is left out as well.
    if (trend.lastChecks.empty()) {
        return;
    }
    sheet.Heading(trend.lastChecks.size() == 1
                      ? QStringLiteral("Trend of this tracker (1 check)")
                      : QStringLiteral("Trend of this tracker (its last %1 checks)")
                            .arg(trend.lastChecks.size()));
    constexpr double kPlotHeight = 34;
    sheet.Room(kPlotHeight + 12);
    const double top = sheet.Y() + 1;
    const double left = kMargin + 16;
    const double width = kWidth - 18;
    // Days across: the first shown check to the crossing or the last check, with a margin.
    double first = static_cast<double>(trend.lastChecks.front().day);
    double last = static_cast<double>(trend.lastChecks.back().day);
    // Stretches the axis to the forecast crossing, so the place where the line meets the tolerance
    // is in view.
    if (model.crossing) {
        last = std::max(last, static_cast<double>(*model.crossing));
    }
    // Five per cent on each side, but at least 5 days: 200 days get 10, 60 days get 5 instead of
    // 3. With a single check the axis still spans 10 days, which keeps X from dividing by zero.
    const double margin = std::max((last - first) * 0.05, 5.0);
    first -= margin;
    last += margin;
    // Half the plot's height in millimetres: a quarter more than the tolerance, or the longest
    // error bar if that reaches further. A tolerance of 0.005 gives 0.00625, so both limits and
    // the bars fit.
    double reach = check::kTolerance * 1.25;
    for (const check::DriftPoint& p : trend.lastChecks) {
        reach = std::max(reach, std::abs(p.correctedDeviation) + 2 * p.standardUncertainty);
    }
    const auto X = [&](double day) { return left + (day - first) / (last - first) * width; };
    // Zero lies in the middle and positive deviations go up, against the page's Y: plus reach
    // gives the top edge and minus reach the bottom one.
    const auto Y = [&](double mm) { return top + kPlotHeight / 2 - mm / reach * kPlotHeight / 2; };
    QPainter& painter = sheet.Painter();
    // The tolerance band goes in first and is translucent; the limits, the fit and the points are
    // drawn over it.
    painter.fillRect(
        Sheet::Box(left, Y(check::kTolerance), width, Y(-check::kTolerance) - Y(check::kTolerance)),
        QColor(0x1e, 0x7a, 0x32, 0x22));
    for (const double limit : {check::kTolerance, -check::kTolerance}) {
        sheet.Line(left, Y(limit), left + width, Y(limit), 0.25, kOkColor);
        sheet.Text(kMargin, Y(limit) - 1.6, 15, F4(limit), Font(6.5), Qt::AlignRight, kFaint);
    }
    sheet.Line(left, Y(0), left + width, Y(0), 0.15, kRule, Qt::DashLine);
    sheet.Line(left, top, left, top + kPlotHeight, 0.25, kRule);
    if (model.slope) {
        // The band as a polygon through 40 steps, then the line.
        QPolygonF band;
        constexpr int kSteps = 40;
        // Follows the upper edge from left to right; the second loop returns along the lower edge,
        // so the points form one closed outline. Running both the same way would make the polygon
        // cross itself.
        for (int i = 0; i <= kSteps; ++i) {
            const double day = first + (last - first) * i / kSteps;
            band << Sheet::At(X(day), Y(model.LineAt(day) + model.BandAt(day)));
        }
        for (int i = kSteps; i >= 0; --i) {
            const double day = first + (last - first) * i / kSteps;
            band << Sheet::At(X(day), Y(model.LineAt(day) - model.BandAt(day)));
        }
        // The height was chosen from the bars and the tolerance alone, so the fitted line and its
        // band may leave the plot and are clipped to it. The restore lifts the clip again before
        // the points are drawn.
        painter.save();
        painter.setClipRect(Sheet::Box(left, top, width, kPlotHeight));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xe6, 0x51, 0x00, 0x30));
        painter.drawPolygon(band);
        sheet.Line(X(first), Y(model.LineAt(first)), X(last), Y(model.LineAt(last)), 0.35,
                   QColor(0xe6, 0x51, 0x00));
        painter.restore();
    }
    for (const check::DriftPoint& p : trend.lastChecks) {
        const double x = X(static_cast<double>(p.day));
        sheet.Line(x, Y(p.correctedDeviation + 2 * p.standardUncertainty), x,
                   Y(p.correctedDeviation - 2 * p.standardUncertainty), 0.2, kStandColor);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kStandColor);
        painter.drawEllipse(Sheet::At(x, Y(p.correctedDeviation)), Sheet::Px(0.7), Sheet::Px(0.7));
    }
    const QString from = Q(check::IsoDate(trend.lastChecks.front().day));
    // Taking the margin off again gives the later of the last check and the crossing, so the date
    // on the right may lie in the future.
    const QString to = Q(check::IsoDate(static_cast<check::DayNumber>(last - margin)));
    sheet.Text(left, top + kPlotHeight + 0.5, 40, from, Font(6.5), Qt::AlignLeft, kFaint);
    sheet.Text(left + width - 40, top + kPlotHeight + 0.5, 40, to, Font(6.5), Qt::AlignRight,
               kFaint);
    sheet.Down(kPlotHeight + 5);
    QString words;
    // The slope is kept in millimetres a year and shown in micrometres: 0.0012 prints as "+1.2". A
    // negative number brings its own sign, so only the plus is added. The slope's uncertainty is
    // read without a test and must be set whenever the slope is.
    if (model.slope) {
        words = QString::fromUtf8(
                    "Slope %1%2 \u00b1 %3 \u00b5m a year, \u03c4 %4 mm (each check's "
                    "corrected deviation with \u00b12u). ")
                    .arg(*model.slope >= 0 ? QStringLiteral("+") : QString(),
                         QString::number(*model.slope * 1000, 'f', 1),
                         QString::number(*model.slopeUncertainty * 1000, 'f', 1),
                         QString::number(model.tau, 'f', 4));
    }
    // The forecast and the due date are printed without a fitted slope too; only the sentence with
    // the figures drops out.
    sheet.Paragraph(words + Q(check::ForecastSentence(model)), Font(8));
    sheet.Paragraph(QStringLiteral("Next check due: ") + Q(check::IsoDate(model.nextDue)),
                    Font(8.5, true));
}

void Geometry(Sheet& sheet, const CertificateInput& in) {
    sheet.Heading(QStringLiteral("Geometry of the check"));
    // Takes the first four measurements in their stored order, so the series must hold at least
    // four; Draw checks this before the call.
    const check::GeometryIndicators g = check::Indicators(
        {in.series.Entry(0), in.series.Entry(1), in.series.Entry(2), in.series.Entry(3)},
        in.evaluation);
    for (const std::string& line : check::IndicatorLines(g)) {
        sheet.Paragraph(Q(line), Font(8.5));
    }
    for (const std::string& warning : check::GeometryWarnings(g)) {
        sheet.Down(1.2);
        const double y = sheet.Y();
        // The text is drawn first because its height decides the frame's. The 2.4 added is 1.2
        // above and 1.2 below: a text of 3.6 gives a frame of 6. The bar at the left edge is 1.6
        // wide and ends before the text, which starts at 4.
        const double height =
            sheet.Text(kMargin + 4, y + 1.2, kWidth - 6, Q(warning), Font(8.5, true)) + 2.4;
        sheet.Painter().fillRect(Sheet::Box(kMargin, y, 1.6, height), kNotOkColor);
        QPainter& p = sheet.Painter();
        p.setPen(QPen(kNotOkColor, Sheet::Px(0.3)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(Sheet::Box(kMargin, y, kWidth, height));
        sheet.Down(height);
    }
}

void Model(Sheet& sheet, const CertificateInput& in) {
    const check::Judgement& j = in.judgement;
    // A contribution left out of the model is named as such rather than printed as zero, which
    // would read as a value that had been considered.
    const auto term = [](bool included, double u) {
        return included ? Q(check::PrintedUncertainty(u).text) + QStringLiteral(" mm")
                        : QStringLiteral("not included");
    };
    sheet.Heading(QStringLiteral("Uncertainty model and assumptions"));
    sheet.Paragraph(
        QStringLiteral(
            "u: standard uncertainty of the corrected deviation, propagated over the twelve inputs "
            "(distance, Hz and V of the four evaluated measurements, the tracker's standard "
            "deviations taken as independent); a horizontal projection h = D sin V has u(h)\u00b2 "
            "= u(D)\u00b2 sin\u00b2V + (D cos V \u03c1 u(V))\u00b2. "
            "From the tracker: ") +
            Q(check::PrintedUncertainty(j.trackerUncertainty).text) +
            QStringLiteral(" mm. Reflector centring in the nests: ") +
            term(j.reflectorCentringIncluded,
                 j.Contribution(check::Contributor::ReflectorCentring)) +
            QStringLiteral(". Target stability between the stands: ") +
            term(j.targetStabilityIncluded, j.Contribution(check::Contributor::TargetStability)) +
            // With no decision the largest contributor is named above.
            (j.decision == check::Decision::None
                 ? QString()
                 : QStringLiteral(". Largest contributor: ") +
                       Q(std::string(check::ContributorName(j.largestContributor)))) +
            QStringLiteral(". Not included: the atmosphere (the meteo correction taken as "
                           "right). Stands evaluated as measured (off the line, off level) "
                           "through the error scale. ") +
            Q(check::PrintingRuleNote()),
        Font(7.5), kFaint);
}

}  // namespace

std::string SoftwareVersion() {
    return MORVANE_VERSION;
}

namespace {

// Draws the whole certificate; pages is the count that "Page N of M" gives (0 while the
// first drawing counts them). Returns the pages drawn, 0 when the writer cannot paint.
int Draw(QPdfWriter& writer, const CertificateInput& input, int pages) {
    Sheet sheet(writer);
    // Nothing can be drawn on a writer that did not start painting, for example when its target
    // cannot be opened; the 0 tells the caller.
    if (!sheet.Active()) {
        return 0;
    }
    // The continuation line and the footer are set before the first section, because a section may
    // turn the page while it draws.
    sheet.SetContinuation(QStringLiteral("Additive-constant check certificate, continued: ") +
                          Q(input.texts.productName) + QStringLiteral(" ") +
                          Q(input.texts.serialNumber) + QStringLiteral(", ") + Q(input.time));
    // The footer ties every page to the certificate and to the text report it goes with.
    sheet.SetFooter(NumberText(input.number) +
                        (input.reissue ? QStringLiteral(" (re-issue)") : QString()) +
                        QStringLiteral(" \u00b7 text report of ") + Q(input.time),
                    pages);
    Header(sheet, input);
    Identification(sheet, input);
    Verdict(sheet, input);
    DecisionRule(sheet, input);
    // The trend is optional, and the stands and the geometry need the four evaluated measurements.
    // The other sections are drawn for any series, so a short one still gets its verdict,
    // measurements and statements.
    if (input.trend) {
        Trend(sheet, input);
    }
    if (input.series.Count() >= check::kEvaluatedEntries) {
        Stands(sheet, input);
    }
    Measurements(sheet, input);
    if (input.series.Count() >= check::kEvaluatedEntries) {
        Geometry(sheet, input);
    }
    Model(sheet, input);
    Statements(sheet, input.frame);
    Signatures(sheet);
    EndMark(sheet);
    return sheet.Finish();
}

}  // namespace

QByteArray CertificatePdf(const CertificateInput& input) {
    // The first drawing finds the number of pages and the second prints it as the total. Draw must
    // therefore lay out the same input the same way each time; anything that varied between the
    // runs could make the total wrong.
    return PdfDrawnTwice(QStringLiteral("Additive-constant check certificate"),
                         input.softwareVersion,
                         [&](QPdfWriter& writer, int pages) { return Draw(writer, input, pages); });
}

CertificateFrame FrameFromSettings(const QString& iniFile) {
    CertificateFrame frame;
    // Without a settings file the frame keeps the defaults of its type.
    if (iniFile.isEmpty()) {
        return frame;
    }
    const QSettings settings(iniFile, QSettings::IniFormat);
    auto read = [&settings](const char* key, std::string& into) {
        const QString value = settings.value(QLatin1String(key)).toString().trimmed();
        // A missing key and a blank value are treated alike: the field keeps its default, so a
        // blank entry cannot wipe out a text such as the procedure's name.
        if (!value.isEmpty()) {
            into = value.toStdString();
        }
    };
    read("lab/name", frame.laboratory);
    read("lab/address", frame.address);
    read("lab/customer", frame.customer);
    read("lab/certificate_prefix", frame.numberPrefix);
    read("lab/procedure", frame.procedure);
    read("lab/procedure_version", frame.procedureVersion);
    read("lab/traceability", frame.traceability);
    return frame;
}

CertificateFrame UserCertificateFrame() {
    // Reads the same per-user settings file in which the remembered entries are kept, so the lab's
    // texts and the judgement settings share one place.
    return FrameFromSettings(platform::RememberedEntries::UserSettings().File());
}

std::optional<check::JudgementSettings> UserJudgementSettings(std::string* reason) {
    const platform::RememberedEntries::JudgementTexts kept =
        platform::RememberedEntries::UserSettings().Judgement();
    // The kept texts are handed on as they are, and a refusal is explained through reason. The
    // last two texts follow reason in the argument list, so the order matters: all of them are
    // plain strings and a swap would still compile.
    return check::ParseJudgementSettings(kept.rule.toStdString(),
                                         kept.reflectorCentringMm.toStdString(),
                                         kept.targetStabilityMm.toStdString(), reason,
                                         kept.stray.toStdString(), kept.unreadable.toStdString());
}

std::string CertificateNumber(const CertificateFrame& frame, qint64 checkId) {
    // Nothing is put between the two parts, so a separator has to belong to the prefix: "LAB-" and
    // check 42 give "LAB-42", while an empty prefix gives "42".
    return frame.numberPrefix + std::to_string(checkId);
}

std::string CertificatePathBeside(const std::string& reportPath) {
    const std::string suffix = ".txt";
    // Only a forward slash counts as a separator when the file name's start is looked for.
    const std::size_t slash = reportPath.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // The name must be longer than the suffix, so "out/report.txt" becomes "out/report.pdf" but
    // "out/.txt" becomes "out/.txt.pdf" instead of losing its whole name. The comparison respects
    // case: "a.TXT" becomes "a.TXT.pdf".
    if (reportPath.size() > nameStart + suffix.size() &&
        reportPath.compare(reportPath.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return reportPath.substr(0, reportPath.size() - suffix.size()) + ".pdf";
    }
    return reportPath + ".pdf";
}

bool WriteCertificate(const std::string& path, const CertificateInput& input, std::string* reason) {
    const QByteArray pdf = CertificatePdf(input);
    // Empty bytes mean that drawing failed. Returning here leaves a file already at that path
    // untouched; the reason is optional and written only if the caller passed a place for it.
    if (pdf.isEmpty()) {
        if (reason) {
            *reason = path + ": cannot draw the certificate";
        }
        return false;
    }
    // The length is passed along with the data because a PDF may contain zero bytes, at which a
    // plain C string would end.
    return check::WriteNamedFile(path, std::string_view(pdf.constData(), pdf.size()), reason);
}

}  // namespace records
