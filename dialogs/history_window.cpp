#include "dialogs/history_window.h"

#ifndef MORVANE_NO_CHARTS
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include "dialogs/check_plot.h"
#endif
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "check/evaluation.h"
#include "check/number_format.h"
#include "check/printed_figures.h"
#include "check/report_file.h"
#include "dialogs/fleet_window.h"
#include "documents/certificate.h"
#include "documents/stored_certificate.h"
#include "platform/desktop.h"
#include "platform/file_path.h"
#include "register/stored_check.h"
#include "register/tracker_drift.h"

namespace records {
namespace {

enum Column {
    kDate,
    kTarget,
    kEntries,
    kDeviation,
    kVerdict,
    kDecision,
    kCorrected,
    kLaptop,
    kColumns
};
// The columns of HistoryRowTexts, in its order.
constexpr Column kReportColumns[] = {kDate, kTarget, kEntries, kDeviation, kVerdict, kLaptop};

QString F4(double value) {
    return QString::fromStdString(check::FormatFixed(value, 4));
}

// Utf8 and TickStep serve the plot alone, which a build without Qt Charts leaves out.
[[maybe_unused]] QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// A file name made of the characters that are safe in any folder.
QString SafeFileName(const QString& text) {
    QString name;
    for (const QChar c : text) {
        name += (c.isLetterOrNumber() && c.unicode() < 128) || c == '-' || c == '.' ? c : '_';
    }
    return name.isEmpty() ? QStringLiteral("_") : name;
}

// A step of 1, 2 or 5 times a power of ten that cuts the half range into at most two: at
// most five labels along the value axis. The plot gives each label an equal share of the
// axis's height and elides a label that does not fit its share, so more labels would all read
// "..." in the window's own size (and at any display scale, which scales the font with it).
[[maybe_unused]] double TickStep(double halfRange) {
    double step = 0.001;
    for (int i = 0; halfRange / step > 2.0; ++i) {
        step *= i % 3 == 1 ? 2.5 : 2.0;  // 0.001, 0.002, 0.005, 0.01, ...
    }
    return step;
}

// How a check is named in file and folder names: its number in this laptop's register, else
// the start of its uuid (a check read from the lab).
QString CheckName(const CheckSummary& check) {
    return check.id > 0 ? QString::number(check.id) : SafeFileName(check.uuid.left(8));
}

}  // namespace

QStringList HistoryRowTexts(const CheckSummary& check) {
    QString target = check.target;
    if (!check.targetSerial.isEmpty()) {
        target += QStringLiteral("  (%1)").arg(check.targetSerial);
    }
    return {check.createdAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
            target,
            QString::number(check.entries),
            F4(check.deviation) + QString::fromUtf8(" \u00b1 ") + F4(check.deviationSd),
            check.verdict,
            check.laptop};
}

QStringList HistoryJudgementTexts(const JudgedCheck& check) {
    if (!check.judgement) {
        return {QStringLiteral("-"), QStringLiteral("-")};
    }
    const check::Judgement& j = *check.judgement;
    return {QString::fromStdString(std::string(check::DecisionName(j.decision))),
            // Printed as the window's result and the certificate print them.
            QString::fromStdString(check::PrintedValue(j.correctedDeviation).text) +
                QString::fromUtf8(" \u00b1 ") +
                QString::fromStdString(check::PrintedUncertainty(j.expandedUncertainty).text)};
}

QString NoJudgementReason() {
    return QStringLiteral(
        "No judgement: this check was recorded without the measurements it evaluated (a register "
        "of an older version), so its corrected deviation and U cannot be computed.");
}

HistoryWindow::HistoryWindow(Register& reg, const QString& trackerSerial, QWidget* parent)
    : HistoryWindow(std::make_unique<RegisterChecks>(reg), nullptr, trackerSerial, parent) {}

HistoryWindow::HistoryWindow(CheckSource& source, const QString& trackerSerial, QWidget* parent)
    : HistoryWindow(nullptr, &source, trackerSerial, parent) {}

HistoryWindow::HistoryWindow(std::unique_ptr<CheckSource> own, CheckSource* source,
                             const QString& trackerSerial, QWidget* parent)
    : QDialog(parent),
      m_ownSource(std::move(own)),
      m_source(source != nullptr ? *source : *m_ownSource) {
    setWindowTitle(QStringLiteral("History of checks"));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Tracker serial number:")));
    m_comboSerial = new QComboBox;
    m_comboSerial->setMinimumContentsLength(16);
    top->addWidget(m_comboSerial);
    top->addStretch();
    m_txtState = new QLabel;
    top->addWidget(m_txtState);
    layout->addLayout(top);
    m_txtSource = new QLabel(m_source.Heading());
    m_txtSource->setTextFormat(Qt::PlainText);
    m_txtSource->setWordWrap(true);
    layout->addWidget(m_txtSource);

    m_table = new QTableWidget(0, kColumns);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Date"), QStringLiteral("Target"), QStringLiteral("Entries"),
         QString::fromUtf8("Deviation \u00b1 SD (mm)"), QStringLiteral("Verdict"),
         QStringLiteral("Decision"), QString::fromUtf8("Corrected \u00b1 U (mm)"),
         QStringLiteral("Laptop")});
    m_table->setColumnHidden(kLaptop, !m_source.FromEveryLaptop());
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Each kind of check on a page of its own: the additive constant's checks, their plot and
    // drift as they have always been; the two-face checks apart, never in that drift.
    m_tabs = new QTabWidget;
    m_tabs->setDocumentMode(true);  // no frame: the pages keep the width the plot needs
    auto* additive = new QWidget;
    auto* page = new QVBoxLayout(additive);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_table, 2);

#ifndef MORVANE_NO_CHARTS
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Deviation of the additive constant"));
    chart->legend()->setAlignment(Qt::AlignBottom);
    m_chartView = new QChartView(chart);
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumHeight(280);
    page->addWidget(m_chartView, 3);
#endif
    m_txtTrend = new QLabel;
    m_txtTrend->setTextFormat(Qt::PlainText);
    m_txtTrend->setWordWrap(true);
    page->addWidget(m_txtTrend);

    auto* kindButtons = new QHBoxLayout;
    auto* buttons = new QHBoxLayout;
    m_btnOpen = new QPushButton(QStringLiteral("Open report"));
    m_btnSave = new QPushButton(QStringLiteral("Save report..."));
    m_btnCertificate = new QPushButton(QStringLiteral("Save certificate (PDF)..."));
    m_btnExportChecks = new QPushButton(QStringLiteral("Export checks (CSV)..."));
    m_btnExportMeasurements = new QPushButton(QStringLiteral("Export measurements (CSV)..."));
    m_btnAllTrackers = new QPushButton(QStringLiteral("All trackers..."));
    auto* close = new QPushButton(QStringLiteral("Close"));
    for (QPushButton* button :
         {m_btnOpen, m_btnSave, m_btnCertificate, m_btnExportChecks, m_btnExportMeasurements}) {
        button->setAutoDefault(false);
        kindButtons->addWidget(button);
    }
    kindButtons->addStretch();
    page->addLayout(kindButtons);
    m_tabs->addTab(additive, QStringLiteral("Additive constant"));
    m_twoFace = new TwoFaceHistory(
        m_source, [this](const QString& what, const QString& path) { ConfirmWritten(what, path); },
        [this] { return m_saveFolder; });
    m_tabs->addTab(m_twoFace, QStringLiteral("Two-face check"));
    layout->addWidget(m_tabs, 1);
    m_btnAllTrackers->setAutoDefault(false);
    buttons->addWidget(m_btnAllTrackers);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    m_txtWritten = new QLabel;
    m_txtWritten->setTextFormat(Qt::PlainText);
    m_txtWritten->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_txtWritten);
    m_saveFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (m_saveFolder.isEmpty() || !QDir(m_saveFolder).exists()) {
        m_saveFolder = QDir::homePath();
    }
    resize(840, 700);
    if (!m_source.ComposesCertificates()) {
        m_btnCertificate->setToolTip(QStringLiteral(
            "The lab register keeps each check's report, not the texts it was made of: open "
            "or save the report instead, or make the certificate on the laptop that did the "
            "check"));
    }

    connect(m_btnOpen, &QPushButton::clicked, this, [this] { OpenReport(SelectedRow()); });
    connect(m_btnSave, &QPushButton::clicked, this, &HistoryWindow::AskAndSaveReport);
    connect(m_btnCertificate, &QPushButton::clicked, this, &HistoryWindow::AskAndSaveCertificate);
    connect(m_btnExportChecks, &QPushButton::clicked, this, &HistoryWindow::AskAndExportChecks);
    connect(m_btnExportMeasurements, &QPushButton::clicked, this,
            &HistoryWindow::AskAndExportMeasurements);
    connect(m_btnAllTrackers, &QPushButton::clicked, this, [this] { OpenAllTrackers(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &HistoryWindow::UpdateButtons);
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { OpenReport(row); });

    FillSerials(trackerSerial);
    Load(m_comboSerial->currentText());
    connect(m_comboSerial, &QComboBox::currentIndexChanged, this,
            [this] { Load(m_comboSerial->currentText()); });
}

QChart* HistoryWindow::Chart() const {
#ifdef MORVANE_NO_CHARTS
    return nullptr;
#else
    return m_chartView->chart();
#endif
}

QString HistoryWindow::SourceText() const {
    return m_txtSource->text();
}

QStringList HistoryWindow::RowTexts(int row) const {
    QStringList texts;
    for (const Column column : kReportColumns) {
        const QTableWidgetItem* item = m_table->item(row, column);
        if (item != nullptr && !m_table->isColumnHidden(column)) {
            texts << item->text();
        }
    }
    return texts;
}

QStringList HistoryWindow::JudgementTexts(int row) const {
    QStringList texts;
    for (const Column column : {kDecision, kCorrected}) {
        if (const QTableWidgetItem* item = m_table->item(row, column)) {
            texts << item->text();
        }
    }
    return texts;
}

QString HistoryWindow::JudgementToolTip(int row) const {
    const QTableWidgetItem* item = m_table->item(row, kDecision);
    return item != nullptr ? item->toolTip() : QString();
}

void HistoryWindow::FillSerials(const QString& first) {
    QStringList serials;
    const Result<QStringList> known = m_source.TrackerSerials();
    if (known) {
        serials = known.Value();
    } else {
        m_txtState->setText(known.Error().message);
    }
    if (!first.isEmpty() && !serials.contains(first)) {
        serials.prepend(first);
    }
    m_comboSerial->addItems(serials);
    if (!first.isEmpty()) {
        m_comboSerial->setCurrentText(first);
    }
}

void HistoryWindow::ShowTracker(const QString& trackerSerial) {
    int index = m_comboSerial->findText(trackerSerial);
    if (index < 0) {
        m_comboSerial->addItem(trackerSerial);
        index = m_comboSerial->count() - 1;
    }
    if (index != m_comboSerial->currentIndex()) {
        m_comboSerial->setCurrentIndex(index);  // loads through the combo's signal
        return;
    }
    Load(trackerSerial);
}

void HistoryWindow::Load(const QString& trackerSerial) {
    const Result<std::vector<CheckSummary>> checks = m_source.ChecksOf(trackerSerial);
    if (checks) {
        m_checks = checks.Value();
        m_txtState->setText(m_checks.size() == 1
                                ? QStringLiteral("1 check")
                                : QStringLiteral("%1 checks").arg(m_checks.size()));
    } else {
        m_checks.clear();
        m_txtState->setText(checks.Error().message);
    }
    // The trend from the checks' judgements, made from the figures each keeps or from the
    // measurements it evaluated.
    const Result<std::vector<JudgedCheck>> judged = JudgeChecks(m_source, m_checks, trackerSerial);
    m_judged = judged ? judged.Value() : Judged(m_checks, {});
    m_drift = DriftOf(m_judged, m_longestIntervalMonths);
    FillTable();
    FillPlot();
    FillTrendText();
    UpdateButtons();
    m_twoFace->Load(trackerSerial);
    if (const std::size_t twoFace = m_twoFace->Checks().size(); checks && twoFace > 0) {
        m_txtState->setText(m_txtState->text() +
                            (twoFace == 1
                                 ? QStringLiteral(" and 1 two-face check")
                                 : QStringLiteral(" and %1 two-face checks").arg(twoFace)));
    }
    m_tabs->setTabText(0, QStringLiteral("Additive constant (%1)").arg(m_checks.size()));
    m_tabs->setTabText(1, QStringLiteral("Two-face check (%1)").arg(m_twoFace->Checks().size()));
}

void HistoryWindow::SetLongestInterval(int months) {
    m_longestIntervalMonths = months;
    Load(m_comboSerial->currentText());
}

FleetWindow* HistoryWindow::OpenAllTrackers() {
    auto* window = new FleetWindow(m_source, m_longestIntervalMonths, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->open();
    return window;
}

QString HistoryWindow::TrendText() const {
    return m_txtTrend->text();
}

void HistoryWindow::FillTrendText() {
    if (m_drift.n == 0) {
        m_txtTrend->clear();
        return;
    }
    QString text;
    if (m_drift.slope) {
        const QString sign = *m_drift.slope >= 0 ? QStringLiteral("+") : QString();
        text = QString::fromUtf8("Trend: %1%2 \u00b1 %3 \u00b5m a year, \u03c4 %4 mm. ")
                   .arg(sign, QString::number(*m_drift.slope * 1000, 'f', 1),
                        QString::number(*m_drift.slopeUncertainty * 1000, 'f', 1),
                        QString::number(m_drift.tau, 'f', 4));
    }
    text += QString::fromStdString(check::ForecastSentence(m_drift));
    const QDate today = QDate::currentDate();
    if (m_drift.Overdue(check::DayFromCivil(today.year(), today.month(), today.day()))) {
        text += QStringLiteral(" OVERDUE.");
    }
    m_txtTrend->setText(text);
}

void HistoryWindow::FillTable() {
    m_table->setRowCount(static_cast<int>(m_checks.size()));
    for (int row = 0; row < static_cast<int>(m_checks.size()); ++row) {
        const JudgedCheck& judged = m_judged[static_cast<std::size_t>(row)];
        const CheckSummary& check = judged.summary;
        const QStringList report = HistoryRowTexts(check);
        const QStringList judgement = HistoryJudgementTexts(judged);
        for (std::size_t i = 0; i < std::size(kReportColumns); ++i) {
            auto* item = new QTableWidgetItem(report[static_cast<int>(i)]);
            const Column column = kReportColumns[i];
            if (column == kEntries || column == kDeviation) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            if (column == kVerdict && check.verdict != QLatin1String("OK")) {
                item->setForeground(QColor(0xB0, 0x00, 0x00));
            }
            m_table->setItem(row, column, item);
        }
        // The judgement's tool tip: why it is missing, why it cannot decide, or where it
        // differs from the report's verdict.
        QString tip = NoJudgementReason();
        if (judged.judgement) {
            const std::string why = judged.judgement->decision == check::Decision::None
                                        ? check::NoDecisionReason(*judged.judgement)
                                        : check::DifferenceFromReport(*judged.judgement);
            tip = QString::fromStdString(why);
        }
        auto* decision = new QTableWidgetItem(judgement[0]);
        auto* corrected = new QTableWidgetItem(judgement[1]);
        corrected->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (judged.judgement && judged.judgement->decision != check::Decision::Ok) {
            decision->setForeground(QColor(0xB0, 0x00, 0x00));
        }
        for (QTableWidgetItem* item : {decision, corrected}) {
            item->setToolTip(tip);
        }
        m_table->setItem(row, kDecision, decision);
        m_table->setItem(row, kCorrected, corrected);
    }
    m_table->resizeColumnsToContents();
    if (!m_checks.empty()) {
        m_table->selectRow(0);
    }
}

void HistoryWindow::FillPlot() {
#ifndef MORVANE_NO_CHARTS
    QChart* chart = Chart();
    ClearChart(chart);

    // Oldest first along the time axis.
    std::vector<const JudgedCheck*> byTime;
    for (const JudgedCheck& check : m_judged) {
        byTime.push_back(&check);
    }
    std::sort(byTime.begin(), byTime.end(), [](const JudgedCheck* ja, const JudgedCheck* jb) {
        const CheckSummary* a = &ja->summary;
        const CheckSummary* b = &jb->summary;
        if (a->createdAt != b->createdAt) {
            return a->createdAt < b->createdAt;
        }
        return a->id != b->id ? a->id < b->id : a->uuid < b->uuid;
    });

    constexpr double kHourMs = 3600.0 * 1000.0;
    double first = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
    double last = first;
    if (!byTime.empty()) {
        first = static_cast<double>(byTime.front()->summary.createdAt.toMSecsSinceEpoch());
        last = static_cast<double>(byTime.back()->summary.createdAt.toMSecsSinceEpoch());
    }
    // Checks minutes apart (a repeated check, the first checks of a tracker) are spread out
    // and told apart by their time of day; a history of months by date.
    // A forecast date is shown on the plot too.
    if (m_drift.crossing) {
        last = std::max(last, static_cast<double>(*m_drift.crossing) * 24 * kHourMs);
    }
    const PlotSpan span = SpanOf(first, last);
    const double left = span.left;
    const double right = span.right;

    auto* upper = new QLineSeries;
    auto* lower = new QLineSeries;
    upper->append({{left, check::kTolerance}, {right, check::kTolerance}});
    lower->append({{left, -check::kTolerance}, {right, -check::kTolerance}});
    auto* band = new QAreaSeries(upper, lower);
    // The area does not own its edges.
    upper->setParent(band);
    lower->setParent(band);
    band->setName(Utf8(kToleranceSeries));
    band->setColor(QColor(0x4C, 0xAF, 0x50, 0x38));
    band->setBorderColor(QColor(0x2E, 0x7D, 0x32));
    chart->addSeries(band);

    double reach = check::kTolerance;
    auto addBar = [&](const char* name, const QColor& color, double x, double bottom, double top) {
        reach = std::max({reach, std::fabs(top), std::fabs(bottom)});
        return AddBar(chart, Utf8(name), color, x, span, bottom, top);
    };
    // The report's deviation ± its standard deviation, drawn light behind the judgement.
    const QColor reportColor(0x90, 0xA4, 0xC8);
    std::vector<QLineSeries*> bars;
    for (const JudgedCheck* check : byTime) {
        const CheckSummary& c = check->summary;
        const double x = static_cast<double>(c.createdAt.toMSecsSinceEpoch());
        bars.push_back(addBar(kErrorBarSeries, reportColor, x, c.deviation - c.deviationSd,
                              c.deviation + c.deviationSd));
    }
    // The judgement's corrected deviation ± U, where the check has one with finite figures.
    const QColor judgedColor(0x1A, 0x3C, 0x7A);
    std::vector<QLineSeries*> uBars;
    auto* corrected = new QLineSeries;
    corrected->setName(Utf8(kCorrectedSeries));
    for (const JudgedCheck* check : byTime) {
        if (!check->judgement) {
            continue;
        }
        const double k = check->judgement->correctedDeviation;
        const double u = check->judgement->expandedUncertainty;
        if (!std::isfinite(k) || !std::isfinite(u)) {
            continue;
        }
        const double x = static_cast<double>(check->summary.createdAt.toMSecsSinceEpoch());
        uBars.push_back(addBar(kUncertaintyBarSeries, judgedColor, x, k - u, k + u));
        corrected->append(x, k);
    }

    auto* deviation = new QLineSeries;
    deviation->setName(Utf8(kDeviationSeries));
    auto* notOk = new QScatterSeries;
    notOk->setName(Utf8(kNotOkSeries));
    for (const JudgedCheck* check : byTime) {
        const CheckSummary& c = check->summary;
        const QPointF point(static_cast<double>(c.createdAt.toMSecsSinceEpoch()), c.deviation);
        deviation->append(point);
        // Marked as the row's Decision says: the judgement's decision where the check has one
        // (a close deviation may be NOT OK in the report and without a decision here), the
        // report's verdict where it has none.
        const bool judgedNotOk = check->judgement
                                     ? check->judgement->decision == check::Decision::NotOk
                                     : c.verdict != QLatin1String("OK");
        if (judgedNotOk) {
            notOk->append(point);
        }
    }
    deviation->setPointsVisible(true);
    deviation->setMarkerSize(6);
    deviation->setColor(reportColor);
    chart->addSeries(deviation);
    notOk->setMarkerSize(12);
    notOk->setColor(QColor(0xC6, 0x28, 0x28));
    notOk->setBorderColor(QColor(0xC6, 0x28, 0x28));
    chart->addSeries(notOk);
    corrected->setPointsVisible(true);
    corrected->setMarkerSize(8);
    corrected->setColor(QColor(0x15, 0x65, 0xC0));
    chart->addSeries(corrected);

    AddTrendToPlot(chart, left, right);

    auto* value = new QValueAxis;
    value->setTitleText(QStringLiteral("Deviation (mm)"));
    value->setLabelFormat(QStringLiteral("%.4f"));
    const double step = TickStep(reach * 1.1);
    const double half = std::ceil(reach * 1.1 / step) * step;
    value->setRange(-half, half);
    value->setTickCount(static_cast<int>(std::lround(2.0 * half / step)) + 1);
    AttachAxes(chart, value, span);
    OneLegendEntry(chart, bars);
    OneLegendEntry(chart, uBars);
#endif
}

void HistoryWindow::AddTrendToPlot(QChart* chart, double left, double right) {
#ifndef MORVANE_NO_CHARTS
    if (!m_drift.slope) {
        return;
    }
    constexpr double kDayMs = 24.0 * 3600.0 * 1000.0;
    auto* line = new QLineSeries;
    line->setName(Utf8(kTrendSeries));
    line->append({{left, m_drift.LineAt(left / kDayMs)}, {right, m_drift.LineAt(right / kDayMs)}});
    line->setColor(QColor(0xE6, 0x51, 0x00));
    if (m_drift.quantile > 0) {
        // The band is curved (narrowest at the weighted mean time): drawn through 48 points.
        auto* upper = new QLineSeries;
        auto* lower = new QLineSeries;
        constexpr int kSteps = 48;
        for (int i = 0; i <= kSteps; ++i) {
            const double x = left + (right - left) * i / kSteps;
            const double day = x / kDayMs;
            upper->append(x, m_drift.LineAt(day) + m_drift.BandAt(day));
            lower->append(x, m_drift.LineAt(day) - m_drift.BandAt(day));
        }
        auto* band = new QAreaSeries(upper, lower);
        upper->setParent(band);
        lower->setParent(band);
        band->setName(Utf8(kTrendBandSeries));
        band->setColor(QColor(0xFF, 0x98, 0x00, 0x40));
        band->setBorderColor(QColor(0xFF, 0x98, 0x00, 0x90));
        chart->addSeries(band);
    }
    chart->addSeries(line);
#else
    (void)chart;
    (void)left;
    (void)right;
#endif
}

int HistoryWindow::SelectedRow() const {
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    return selected.isEmpty() ? -1 : selected.front()->row();
}

void HistoryWindow::UpdateButtons() {
    const bool one = SelectedRow() >= 0;
    m_btnOpen->setEnabled(one);
    m_btnSave->setEnabled(one);
    m_btnCertificate->setEnabled(one && m_source.ComposesCertificates());
    m_btnExportMeasurements->setEnabled(one);
    m_btnExportChecks->setEnabled(!m_checks.empty());
}

std::optional<CheckDetail> HistoryWindow::Detail(int row) {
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

bool HistoryWindow::Written(const QString& path, const std::string& bytes, const QString& what) {
    std::string reason;
    if (!check::ReplaceFile(platform::Utf8FileName(path), bytes, &reason)) {
        platform::TheDesktop().MessageBox(
            QStringLiteral("The %1 could not be written.\n").arg(what) +
            QString::fromStdString(reason));
        return false;
    }
    ConfirmWritten(what, path);
    return true;
}

void HistoryWindow::ConfirmWritten(const QString& what, const QString& path) {
    const QFileInfo file(path);
    QString text = QStringLiteral("The %1 was written to %2").arg(what, file.absoluteFilePath());
    m_txtWritten->setText(text);
    m_txtWritten->setToolTip(text);
    m_saveFolder = file.absolutePath();
}

QString HistoryWindow::WrittenText() const {
    return m_txtWritten->text();
}

QString HistoryWindow::ProposedPath(FileKind kind, int row) const {
    const QString check = row >= 0 && row < static_cast<int>(m_checks.size())
                              ? CheckName(m_checks[static_cast<std::size_t>(row)])
                              : QStringLiteral("check");
    QString name;
    switch (kind) {
        case FileKind::Report:
            name = QStringLiteral("check-%1.txt").arg(check);
            break;
        case FileKind::Certificate:
            name = QStringLiteral("check-%1.pdf").arg(check);
            break;
        case FileKind::Measurements:
            name = QStringLiteral("check-%1-series.csv").arg(check);
            break;
    }
    return QDir(m_saveFolder).filePath(name);
}

bool HistoryWindow::OpenReport(int row) {
    const std::optional<CheckDetail> detail = Detail(row);
    if (!detail) {
        return false;
    }
    // Under its own name, in a folder of the check's number, so that it opens like the
    // report the Protocol button wrote.
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
            .filePath(QStringLiteral("morvane-reports/check-%1").arg(CheckName(detail->summary)));
    const QString path = QDir(folder).filePath(QString::fromLatin1(check::kReportFileName));
    if (!QDir().mkpath(folder) ||
        !Written(path, detail->report.toStdString(), QStringLiteral("report"))) {
        return false;
    }
    if (!platform::TheDesktop().OpenFile(path)) {
        platform::TheDesktop().MessageBox(
            QStringLiteral("The report is written to %1, but no program could be started to "
                           "show it. Open it from there.")
                .arg(path));
        return false;
    }
    return true;
}

bool HistoryWindow::SaveReport(int row, const QString& path) {
    const std::optional<CheckDetail> detail = Detail(row);
    return detail && Written(path, detail->report.toStdString(), QStringLiteral("report"));
}

bool HistoryWindow::SaveCertificate(int row, const QString& path) {
    const std::optional<CheckDetail> detail = Detail(row);
    if (!detail) {
        return false;
    }
    std::string reason;
    // Judged as the dialog judges now, under the lab's settings.
    const std::optional<check::JudgementSettings> settings = UserJudgementSettings(&reason);
    std::optional<CertificateInput> certificate =
        settings ? StoredCertificate(*detail, &reason, UserCertificateFrame(), *settings,
                                     TrendFrom{m_source, m_longestIntervalMonths})
                 : std::nullopt;
    if (!settings) {
        reason = "the [judgement] settings are refused: " + reason;
    }
    if (!certificate || !WriteCertificate(platform::Utf8FileName(path), *certificate, &reason)) {
        platform::TheDesktop().MessageBox(
            QStringLiteral("The certificate could not be written.\n") +
            QString::fromStdString(reason));
        return false;
    }
    ConfirmWritten(QStringLiteral("certificate"), path);
    return true;
}

bool HistoryWindow::ExportChecks(const QString& path) {
    return Written(path, ChecksCsv(m_judged), QStringLiteral("list of checks"));
}

bool HistoryWindow::ExportMeasurements(int row, const QString& path) {
    const std::optional<CheckDetail> detail = Detail(row);
    return detail && Written(path, MeasurementsCsv(*detail), QStringLiteral("measurements"));
}

void HistoryWindow::AskAndSaveReport() {
    const int row = SelectedRow();
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save report"), ProposedPath(FileKind::Report, row),
        QStringLiteral("Text files (*.txt);;All files (*)"));
    if (row >= 0 && !path.isEmpty()) {
        SaveReport(row, path);
    }
}

void HistoryWindow::AskAndSaveCertificate() {
    const int row = SelectedRow();
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save certificate"), ProposedPath(FileKind::Certificate, row),
        QStringLiteral("PDF files (*.pdf);;All files (*)"));
    if (row >= 0 && !path.isEmpty()) {
        SaveCertificate(row, path);
    }
}

void HistoryWindow::AskAndExportChecks() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export checks"),
        QDir(m_saveFolder)
            .filePath(
                QStringLiteral("checks-%1.csv").arg(SafeFileName(m_comboSerial->currentText()))),
        QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (!path.isEmpty()) {
        ExportChecks(path);
    }
}

void HistoryWindow::AskAndExportMeasurements() {
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export measurements"), ProposedPath(FileKind::Measurements, row),
        QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (!path.isEmpty()) {
        ExportMeasurements(row, path);
    }
}

}  // namespace records
