/*
 * Shows the two-face checks of one tracker as a table and, in a build with Qt Charts, as a plot
 * over time of the deciding target's error with its ±U bars and tolerance. Load puts the checks of
 * a tracker into m_checks; the table, the plot and the buttons are then filled from that list, and
 * row n of the table stands for element n. Opening a result or saving a certificate takes a row,
 * fetches the full stored check through Detail, writes a file and reports its path to the owner
 * through the m_written callback. Until the first Load the table is empty and both buttons are
 * disabled.
 */
#include "dialogs/two_face_history.h"

#ifndef MORVANE_NO_CHARTS
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include "dialogs/check_plot.h"
#endif
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "check/number_format.h"
#include "check/report_file.h"
#include "documents/two_face_certificate.h"
#include "platform/desktop.h"
#include "platform/file_path.h"

namespace records {
namespace {

// The order is shared by the header labels and by TwoFaceRowTexts, whose list FillTable indexes
// with these values, so a new column has to go into all three at the same place. kColumns is the
// count and must stay last.
enum Column { kDate, kTargets, kError, kTolerance, kDecision, kLaptop, kColumns };

QString F4(double value) {
    return QString::fromStdString(check::FormatFixed(value, 4));
}

// U of the deciding target's error: the check's coverage factor times its standard
// uncertainty.
double Expanded(const TwoFaceFigures& f) {
    return f.coverageFactor * f.largestErrorU;
}

// A check's number, or the start of its uuid for one read from the lab.
QString CheckName(const CheckSummary& check) {
    return check.id > 0 ? QString::number(check.id) : check.uuid.left(8);
}

}  // namespace

// Gives one text for each Column, in that order. Without two-face figures the three figure columns
// show "-", while date, verdict and laptop are still filled. An error of 0.0042 on target T3 with
// coverage factor 2 and standard uncertainty 0.0015 reads "0.0042 ± 0.0030 (target T3)". The three
// values go into a single arg call, so a "%1" inside a target's name is not taken for a
// placeholder.
QStringList TwoFaceRowTexts(const CheckSummary& check) {
    const std::optional<TwoFaceFigures>& f = check.twoFace;
    return {check.createdAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
            f ? QString::number(f->targets) : QStringLiteral("-"),
            f ? QStringLiteral("%1 \u00b1 %2 (target %3)")
                    .arg(F4(f->largestError), F4(Expanded(*f)), f->largestErrorTarget)
              : QStringLiteral("-"),
            f ? F4(f->largestErrorTolerance) : QStringLiteral("-"),
            check.verdict,
            check.laptop};
}

TwoFaceHistory::TwoFaceHistory(CheckSource& source, Written written, Folder folder, QWidget* parent)
    : QWidget(parent),
      m_source(source),
      m_written(std::move(written)),
      m_folder(std::move(folder)) {
    auto* layout = new QVBoxLayout(this);
    m_table = new QTableWidget(0, kColumns);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Targets"),
                                        QString::fromUtf8("Largest error \u00b1 U (mm)"),
                                        QStringLiteral("Tolerance (mm)"),
                                        QStringLiteral("Decision"), QStringLiteral("Laptop")});
    // RowTexts leaves out hidden columns, so with the checks of a single laptop its list is one
    // text shorter.
    m_table->setColumnHidden(kLaptop, !m_source.FromEveryLaptop());
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 2);
#ifndef MORVANE_NO_CHARTS
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Two-face error of the target that decides, and its tolerance"));
    chart->legend()->setAlignment(Qt::AlignBottom);
    m_chartView = new QChartView(chart);
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumHeight(280);
    layout->addWidget(m_chartView, 3);
#endif
    auto* buttons = new QHBoxLayout;
    m_btnOpen = new QPushButton(QStringLiteral("Open result"));
    m_btnCertificate = new QPushButton(QStringLiteral("Save certificate (PDF)..."));
    for (QPushButton* button : {m_btnOpen, m_btnCertificate}) {
        // Push buttons in a dialog are auto-default otherwise, and Enter pressed elsewhere in the
        // window could then trigger one of them.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(m_btnOpen, &QPushButton::clicked, this, [this] { OpenRecord(SelectedRow()); });
    connect(m_btnCertificate, &QPushButton::clicked, this, [this] {
        const int row = SelectedRow();
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Save certificate"), ProposedCertificatePath(row),
            QStringLiteral("PDF files (*.pdf);;All files (*)"));
        if (row >= 0 && !path.isEmpty()) {
            SaveCertificate(row, path);
        }
    });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &TwoFaceHistory::UpdateButtons);
    // Passes on the row that was clicked and does not ask for the selection.
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { OpenRecord(row); });
    UpdateButtons();
}

QChart* TwoFaceHistory::Chart() const {
#ifdef MORVANE_NO_CHARTS
    return nullptr;
#else
    return m_chartView->chart();
#endif
}

// A failed query leaves the page empty, just like a tracker without checks. m_checks is replaced
// first because both fill steps read it. The buttons are updated explicitly at the end, since
// selecting row 0 emits no signal when the selection does not change, and nothing is selected when
// the list is empty.
void TwoFaceHistory::Load(const QString& trackerSerial) {
    const Result<std::vector<CheckSummary>> checks =
        m_source.ChecksOfKind(trackerSerial, QString::fromLatin1(kTwoFaceKind));
    m_checks = checks ? checks.Value() : std::vector<CheckSummary>{};
    FillTable();
    FillPlot();
    UpdateButtons();
}

QStringList TwoFaceHistory::RowTexts(int row) const {
    QStringList texts;
    for (int column = 0; column < kColumns; ++column) {
        const QTableWidgetItem* item = m_table->item(row, column);
        if (item != nullptr && !m_table->isColumnHidden(column)) {
            texts << item->text();
        }
    }
    return texts;
}

// Keeps the order in which the source returned the checks. Detail uses the table's row as an index
// into m_checks, so sorting in the widget would open the wrong check.
void TwoFaceHistory::FillTable() {
    m_table->setRowCount(static_cast<int>(m_checks.size()));
    for (int row = 0; row < static_cast<int>(m_checks.size()); ++row) {
        const CheckSummary& check = m_checks[static_cast<std::size_t>(row)];
        const QStringList texts = TwoFaceRowTexts(check);
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            if (column == kError || column == kTolerance || column == kTargets) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            // Anything but an exact "OK" is red here, including a check without a decision; the
            // plot tells these two cases apart.
            if (column == kDecision && check.verdict != QLatin1String("OK")) {
                item->setForeground(QColor(0xB0, 0x00, 0x00));
            }
            m_table->setItem(row, column, item);
        }
    }
    m_table->resizeColumnsToContents();
    if (!m_checks.empty()) {
        m_table->selectRow(0);
    }
}

void TwoFaceHistory::FillPlot() {
#ifndef MORVANE_NO_CHARTS
    QChart* chart = Chart();
    ClearChart(chart);
    // Pointers into m_checks, which must not change while the plot is built. Checks without
    // figures or without a valid date are left out here, though the table still lists them.
    std::vector<const CheckSummary*> byTime;
    for (const CheckSummary& check : m_checks) {
        if (check.twoFace && check.createdAt.isValid()) {
            byTime.push_back(&check);
        }
    }
    // The lines join their points in the order they are appended, so the checks must go from
    // oldest to newest. The uuid settles equal times, so the same checks give the same plot
    // whatever order the source returned them in.
    std::sort(byTime.begin(), byTime.end(), [](const CheckSummary* a, const CheckSummary* b) {
        return a->createdAt != b->createdAt ? a->createdAt < b->createdAt : a->uuid < b->uuid;
    });
    // With no check to plot, both ends of the time axis start from the present moment.
    double first = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
    double last = first;
    if (!byTime.empty()) {
        first = static_cast<double>(byTime.front()->createdAt.toMSecsSinceEpoch());
        last = static_cast<double>(byTime.back()->createdAt.toMSecsSinceEpoch());
    }
    const PlotSpan span = SpanOf(first, last);

    auto* error = new QLineSeries;
    error->setName(QString::fromUtf8(kTwoFaceErrorSeries));
    auto* tolerance = new QLineSeries;
    tolerance->setName(QString::fromUtf8(kTwoFaceToleranceSeries));
    auto* notOk = new QScatterSeries;
    notOk->setName(QString::fromUtf8(kTwoFaceNotOkSeries));
    auto* none = new QScatterSeries;
    none->setName(QString::fromUtf8(kTwoFaceNoDecisionSeries));
    std::vector<QLineSeries*> bars;
    double top = 0;
    for (const CheckSummary* check : byTime) {
        const TwoFaceFigures& f = *check->twoFace;
        const double x = static_cast<double>(check->createdAt.toMSecsSinceEpoch());
        const double u = Expanded(f);
        // The bar is cut at 0, where the axis begins: an error of 0.0010 with U 0.0030 gets a bar
        // from 0 to 0.0040.
        const double low = std::max(0.0, f.largestError - u);
        const double high = f.largestError + u;
        bars.push_back(AddBar(chart, QString::fromUtf8(kTwoFaceUncertaintySeries),
                              QColor(0x1A, 0x3C, 0x7A), x, span, low, high));
        error->append(x, f.largestError);
        tolerance->append(x, f.largestErrorTolerance);
        // A verdict that is neither "OK" nor "NOT OK" gets the grey marker; an "OK" check has no
        // marker beyond its point on the line.
        if (check->verdict == QLatin1String("NOT OK")) {
            notOk->append(x, f.largestError);
        } else if (check->verdict != QLatin1String("OK")) {
            none->append(x, f.largestError);
        }
        // Covers bar ends and tolerances as well as the errors, so that the axis scaled from it
        // below cuts none of them off.
        top = std::max({top, high, f.largestErrorTolerance});
    }
    tolerance->setColor(QColor(0x2E, 0x7D, 0x32));
    tolerance->setPointsVisible(true);
    chart->addSeries(tolerance);
    error->setColor(QColor(0x15, 0x65, 0xC0));
    error->setPointsVisible(true);
    error->setMarkerSize(8);
    chart->addSeries(error);
    notOk->setMarkerSize(12);
    notOk->setColor(QColor(0xC6, 0x28, 0x28));
    notOk->setBorderColor(QColor(0xC6, 0x28, 0x28));
    chart->addSeries(notOk);
    none->setMarkerSize(12);
    none->setColor(QColor(0x75, 0x75, 0x75));
    none->setBorderColor(QColor(0x75, 0x75, 0x75));
    chart->addSeries(none);

    // From 0 up in steps of 1, 2 or 5 times a power of ten, at most five labels, so that each
    // label has the room it needs (as the additive constant's plot).
    double step = 0.001;
    // Stops once at most four steps cover the highest value plus 5 %. For top 0.012 that is
    // 0.0126: 12.6 steps of 0.001, 6.3 of 0.002, then 2.52 of 0.005, which is few enough. Rounded
    // up to 3 steps, the axis runs from 0 to 0.015 with four labels.
    for (int i = 0; top * 1.05 / step > 4.0; ++i) {
        step *= i % 3 == 1 ? 2.5 : 2.0;  // 0.001, 0.002, 0.005, 0.01, ...
    }
    // At least one step, because with nothing plotted top is 0 and the axis would have no length.
    const int steps = std::max(1, static_cast<int>(std::ceil(top * 1.05 / step)));
    auto* value = new QValueAxis;
    value->setTitleText(QStringLiteral("Error (mm)"));
    // As many decimals as the step needs; with fewer, neighbouring labels such as 0.005 and 0.010
    // would not show their true values.
    value->setLabelFormat(step >= 0.1    ? QStringLiteral("%.1f")
                          : step >= 0.01 ? QStringLiteral("%.2f")
                                         : QStringLiteral("%.3f"));
    value->setRange(0, steps * step);
    value->setTickCount(steps + 1);
    AttachAxes(chart, value, span);
    // Each bar is a series of its own under the same name, so the legend would otherwise repeat
    // that name for each check.
    OneLegendEntry(chart, bars);
#endif
}

// Selection is by whole rows and one at a time, so any selected item gives the row; -1 when
// nothing is selected.
int TwoFaceHistory::SelectedRow() const {
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    return selected.isEmpty() ? -1 : selected.front()->row();
}

void TwoFaceHistory::UpdateButtons() {
    const bool one = SelectedRow() >= 0;
    m_btnOpen->setEnabled(one);
    m_btnCertificate->setEnabled(one);
}

// Loads the full check behind a row. A row outside the list gives nullopt silently, a failed load
// gives it after a message, so callers just return false without another message.
std::optional<CheckDetail> TwoFaceHistory::Detail(int row) {
    if (row < 0 || row >= static_cast<int>(m_checks.size())) {
        return std::nullopt;
    }
    Result<CheckDetail> detail = m_source.LoadCheck(m_checks[static_cast<std::size_t>(row)]);
    if (!detail) {
        platform::TheDesktop().MessageBox(detail.Error().message);
        return std::nullopt;
    }
    return std::move(detail).Value();
}

// The check with number 42 is proposed as two-face-check-42.pdf. A row outside the list still gets
// a usable path, with a general word in place of the number. The folder is asked for at each call,
// so a change since the last save is taken up.
QString TwoFaceHistory::ProposedCertificatePath(int row) const {
    const QString check = row >= 0 && row < static_cast<int>(m_checks.size())
                              ? CheckName(m_checks[static_cast<std::size_t>(row)])
                              : QStringLiteral("check");
    return QDir(m_folder()).filePath(QStringLiteral("two-face-check-%1.pdf").arg(check));
}

// Writes the stored report to a temporary folder and hands it to the desktop's program for such
// files. The file name is always the same, so the folder named after the check keeps two opened
// results apart; opening the same check again replaces its file.
bool TwoFaceHistory::OpenRecord(int row) {
    const std::optional<CheckDetail> detail = Detail(row);
    if (!detail) {
        return false;
    }
    // In a folder of the check's number, as the history opens a report.
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                               .filePath(QStringLiteral("morvane-reports/two-face-check-%1")
                                             .arg(CheckName(detail->summary)));
    const QString path = QDir(folder).filePath(QStringLiteral("two_face_check.json"));
    std::string reason;
    if (!QDir().mkpath(folder) ||
        !check::ReplaceFile(platform::Utf8FileName(path), detail->report.toStdString(), &reason)) {
        platform::TheDesktop().MessageBox(QStringLiteral("The result could not be written.\n") +
                                          QString::fromStdString(reason));
        return false;
    }
    // Told before the program is started, so the path is known even if no program opens it. In
    // that case the result is false although the file stays in place.
    m_written(QStringLiteral("result"), path);
    if (!platform::TheDesktop().OpenFile(path)) {
        platform::TheDesktop().MessageBox(
            QStringLiteral("The result is written to %1, but no program could be started to "
                           "show it. Open it from there.")
                .arg(path));
        return false;
    }
    return true;
}

// Makes the certificate again from the stored check, not from a saved PDF. Rebuilding its input
// and writing the file share one reason text and one message, and the second is tried only if the
// first succeeded. The owner hears of the path only after the file is written.
bool TwoFaceHistory::SaveCertificate(int row, const QString& path) {
    const std::optional<CheckDetail> detail = Detail(row);
    if (!detail) {
        return false;
    }
    std::string reason;
    const std::optional<TwoFaceCertificateInput> certificate =
        StoredTwoFaceCertificate(*detail, &reason, UserCertificateFrame());
    if (!certificate ||
        !WriteTwoFaceCertificate(platform::Utf8FileName(path), *certificate, &reason)) {
        platform::TheDesktop().MessageBox(
            QStringLiteral("The certificate could not be written.\n") +
            QString::fromStdString(reason));
        return false;
    }
    m_written(QStringLiteral("certificate"), path);
    return true;
}

}  // namespace records
