#include "documents/two_face_certificate.h"

#include <QStringList>
#include <algorithm>
#include <utility>
#include <vector>

#include "check/number_format.h"
#include "check/report_file.h"
#include "documents/certificate_sheet.h"

namespace records {
namespace {

namespace tf = check::two_face;
using namespace certificate_sheet;

QString Fixed(double value, int decimals) {
    return Q(check::FormatFixed(value, decimals));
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

using Column = std::pair<double, double>;  // x and width, mm

// One row of a table at the running position: the first cell left, the others right.
void Row(Sheet& sheet, const std::vector<Column>& columns, const QStringList& cells,
         const QFont& font) {
    sheet.Room(5);
    const double y = sheet.Y();
    double height = 0;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        height = std::max(height, sheet.Text(columns[i].first, y, columns[i].second, cells[i], font,
                                             i == 0 ? Qt::AlignLeft : Qt::AlignRight));
    }
    sheet.Down(height + 0.4);
}

// The date the check is known by: measured where known, otherwise evaluated.
std::pair<QString, QString> CheckDate(const TwoFaceCertificateInput& in) {
    return in.measuredAt ? std::pair{QStringLiteral("Measured"), DateText(*in.measuredAt)}
                         : std::pair{QStringLiteral("Evaluated on"), DateText(in.evaluatedAt)};
}

void Header(Sheet& sheet, const TwoFaceCertificateInput& in) {
    IssuerAndNumber(
        sheet, in.frame,
        NumberText(in.number) + (in.reissue ? QStringLiteral(" \u00b7 Re-issue") : QString()));
    const double title = sheet.Y();
    sheet.Text(kMargin + kWidth - 50, title + 1.5, 50,
               QStringLiteral("Morvane ") + Q(in.softwareVersion), Font(8), Qt::AlignRight, kFaint);
    sheet.Down(sheet.Text(kMargin, title, kWidth - 50, QStringLiteral("Two-face check certificate"),
                          Font(17, true)));
    sheet.Paragraph(QStringLiteral("Angle system of a laser tracker, checked by measuring "
                                   "targets in the front and the back face"),
                    Font(8), kFaint);
    sheet.Down(1.5);
    sheet.Line(kMargin, sheet.Y(), kMargin + kWidth, sheet.Y(), 0.5, kInk);
    sheet.Down(3);
}

void Identification(Sheet& sheet, const TwoFaceCertificateInput& in) {
    const double y = sheet.Y();
    const double column = (kWidth - 8) / 2;
    double left = ColumnBlock(sheet, kMargin, y, column, QStringLiteral("Tracker"),
                              {{QStringLiteral("Product name"), Given(in.productName)},
                               {QStringLiteral("Serial number"), Given(in.serialNumber)},
                               {QStringLiteral("Address"), Given(in.trackerAddress)}});
    const double x = kMargin + column + 8;
    double right =
        ColumnBlock(sheet, x, y, column, QStringLiteral("Check"),
                    {CheckDate(in),
                     {in.reissue ? QStringLiteral("Re-issued") : QStringLiteral("Issued"),
                      DateText(in.issuedAt)},
                     {QStringLiteral("Target"), Given(in.reflector)},
                     {QStringLiteral("Targets"), QString::number(in.result.targets.size())}});
    sheet.Down(std::max(left, right) + 2);
}

// Draws the whole certificate; pages is the count that "Page N of M" gives (0 while the
// first drawing counts them). Returns the pages drawn, 0 when the writer cannot paint.
int Draw(QPdfWriter& writer, const TwoFaceCertificateInput& in, int pages) {
    Sheet sheet(writer);
    if (!sheet.Active()) {
        return 0;
    }
    const tf::Result& r = in.result;
    const QString date = CheckDate(in).second;
    sheet.SetContinuation(QStringLiteral("Two-face check certificate, continued: ") +
                          Q(in.productName) + QStringLiteral(" ") + Q(in.serialNumber) +
                          QStringLiteral(", ") + date);
    sheet.SetFooter(NumberText(in.number) +
                        (in.reissue ? QStringLiteral(" (re-issue)") : QString()) +
                        QStringLiteral(" \u00b7 two-face check of ") + date,
                    pages);
    Header(sheet, in);
    Identification(sheet, in);

    sheet.Heading(QStringLiteral("Result"));
    sheet.Down(
        sheet.Text(kMargin, sheet.Y(), kWidth,
                   QStringLiteral("Decision: ") + Q(std::string(tf::DecisionText(r.decision))),
                   Font(14, true), Qt::AlignLeft, DecisionColor(r.decision)) +
        1.5);

    sheet.Heading(QStringLiteral("Targets (lengths in mm, back point minus front point)"));
    const std::vector<Column> columns = {
        {kMargin, 22},       {kMargin + 22, 20}, {kMargin + 42, 16},  {kMargin + 58, 19},
        {kMargin + 77, 19},  {kMargin + 96, 19}, {kMargin + 115, 19}, {kMargin + 134, 16},
        {kMargin + 150, 16}, {kMargin + 166, 16}};
    Row(sheet, columns,
        {QStringLiteral("Target"), QStringLiteral("D"), QStringLiteral("V (gon)"),
         QStringLiteral("Error"), QStringLiteral("Horizontal"), QStringLiteral("Vertical"),
         QStringLiteral("Radial"), QStringLiteral("u"), QStringLiteral("Tolerance"),
         QStringLiteral("Decision")},
        Font(7.5, true));
    for (const tf::TargetResult& t : r.targets) {
        Row(sheet, columns,
            {Q(t.target), Fixed(t.front.distance, 1), Fixed(t.front.v, 2), Fixed(t.twoFaceError, 4),
             Fixed(t.horizontal, 4), Fixed(t.vertical, 4), Fixed(t.radial, 4),
             Fixed(t.standardUncertainty, 4), Fixed(t.tolerance, 4),
             Q(std::string(tf::DecisionText(t.decision)))},
            Font(7.5));
    }

    sheet.Heading(QStringLiteral("Angle system's errors (gon)"));
    if (r.split) {
        const std::pair<const char*, tf::Estimate> estimates[] = {
            {"Beam offset", r.split->beamOffset},
            {"Transit tilt", r.split->transitTilt},
            {"Vertical index", r.split->verticalIndex}};
        Rows rows;
        for (const auto& [name, e] : estimates) {
            rows.emplace_back(QString::fromLatin1(name),
                              Fixed(e.value, 6) + QStringLiteral(" gon, standard uncertainty ") +
                                  Fixed(e.uncertainty, 6) + QStringLiteral(" gon"));
        }
        sheet.Room(16);
        sheet.Down(LabelledRows(sheet, kMargin, sheet.Y(), kWidth, 40, rows));
        sheet.Paragraph(QStringLiteral("Dominant: ") + Q(r.split->dominant), Font(8.5));
    } else {
        sheet.Paragraph(QStringLiteral("Not split: ") + Q(r.noSplitReason), Font(8.5));
    }

    sheet.Heading(QStringLiteral("Decision rule"));
    sheet.Paragraph(
        QStringLiteral("Tolerance per target: %1 mm + %2 mm/m x D. Expanded uncertainty U = %3 x u "
                       "from the tracker's standard deviations (faces independent). Rule: %4 "
                       "acceptance%5. No decision where U is the tolerance or more. The check "
                       "is NOT OK when a target is, without a decision when a target has none.")
            .arg(Fixed(r.settings.toleranceAMm, 4), Fixed(r.settings.toleranceBMmPerM, 4),
                 Fixed(r.settings.coverageFactor, 1), Q(std::string(tf::RuleText(r.settings.rule))),
                 r.settings.rule == tf::Rule::Guarded ? QStringLiteral(" (guard band U)")
                                                      : QString()),
        Font(8));
    Statements(sheet, in.frame);
    Signatures(sheet);
    EndMark(sheet);
    return sheet.Finish();
}

}  // namespace

std::optional<TwoFaceCertificateInput> StoredTwoFaceCertificate(const CheckDetail& check,
                                                                std::string* refusal,
                                                                const CertificateFrame& frame) {
    const std::string name = "check " + (check.summary.id > 0 ? std::to_string(check.summary.id)
                                                              : check.summary.uuid.toStdString());
    if (check.summary.kind != QLatin1String(kTwoFaceKind) || !check.twoFaceSettings) {
        if (refusal) {
            *refusal = name + " is no two-face check";
        }
        return std::nullopt;
    }
    std::string why;
    std::optional<tf::Result> result =
        tf::Evaluate(check.TwoFaceReadings(), *check.twoFaceSettings, &why);
    if (!result) {
        if (refusal) {
            *refusal = name + ": " + why;
        }
        return std::nullopt;
    }
    TwoFaceCertificateInput input;
    input.result = std::move(*result);
    const CheckSummary& c = check.summary;
    const auto given = [](const QString& text) {
        return text.isEmpty() ? std::string("-") : text.toStdString();
    };
    input.productName = given(c.productName);
    input.serialNumber = given(c.trackerSerial);
    input.trackerAddress = check.trackerAddress.toStdString();
    input.reflector = c.target.toStdString();
    if (!check.programVersion.isEmpty()) {
        input.softwareVersion = check.programVersion.toStdString();
    }
    input.frame = frame;
    if (c.id > 0) {
        input.number = CertificateNumber(frame, c.id);
    }
    input.measuredAt = c.createdAt.toLocalTime();
    input.reissue = true;
    return input;
}

QByteArray TwoFaceCertificatePdf(const TwoFaceCertificateInput& input) {
    TwoFaceCertificateInput in = input;
    if (in.softwareVersion.empty()) {
        in.softwareVersion = SoftwareVersion();
    }
    return PdfDrawnTwice(QStringLiteral("Two-face check certificate"), in.softwareVersion,
                         [&](QPdfWriter& writer, int pages) { return Draw(writer, in, pages); });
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
