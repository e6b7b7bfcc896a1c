#include "dialogs/fleet_window.h"

#include <QDate>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "check/number_format.h"
#include "check/report_file.h"
#include "platform/desktop.h"
#include "platform/file_path.h"

namespace records {
namespace {

enum Column {
    kSerial,
    kProduct,
    kLastCheck,
    kDecision,
    kDeviation,
    kSlope,
    kCrossing,
    kNextDue,
    kStatus,
    kTwoFace,
    kColumns
};

check::DayNumber Today() {
    const QDate today = QDate::currentDate();
    return check::DayFromCivil(today.year(), today.month(), today.day());
}

QString Date(const std::optional<check::DayNumber>& day) {
    return day ? QString::fromStdString(check::IsoDate(*day)) : QStringLiteral("-");
}

QString Signed(double value, int decimals) {
    return QString::fromStdString((value >= 0 ? "+" : "") + check::FormatFixed(value, decimals));
}

QStringList RowOf(const TrackerOverview& t) {
    const check::DriftModel& m = t.model;
    const std::optional<check::Judgement>& j = t.last.judgement;
    const QDate last = t.last.summary.createdAt.toUTC().date();
    // The newest two-face check: its day and decision.
    const QString twoFace = t.lastTwoFace
                                ? t.lastTwoFace->createdAt.toUTC().date().toString(Qt::ISODate) +
                                      QStringLiteral("  ") + t.lastTwoFace->verdict
                                : QStringLiteral("-");
    return {
        t.serial,
        t.product,
        last.isValid() ? last.toString(Qt::ISODate) : QStringLiteral("-"),
        j ? QString::fromUtf8(check::DecisionName(j->decision)) : QStringLiteral("-"),
        j ? QString::fromUtf8("%1 \u00b1 %2")
                .arg(Signed(j->correctedDeviation, 4),
                     QString::fromStdString(check::FormatFixed(j->expandedUncertainty, 4)))
          : QStringLiteral("-"),
        m.slope ? QString::fromUtf8("%1 \u00b1 %2")
                      .arg(Signed(*m.slope * 1000, 1), QString::fromStdString(check::FormatFixed(
                                                           *m.slopeUncertainty * 1000, 1)))
                : QStringLiteral("-"),
        m.crossing ? Date(m.crossing) : QString::fromStdString(check::ReasonKey(m.reason)),
        Date(m.nextDue),
        t.overdue ? QString::fromUtf8("\u26a0 OVERDUE") : QString(),
        twoFace,
    };
}

}  // namespace

FleetWindow::FleetWindow(CheckSource& source, int longestIntervalMonths, QWidget* parent)
    : QDialog(parent), m_source(source), m_longestIntervalMonths(longestIntervalMonths) {
    setWindowTitle(QStringLiteral("All trackers"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(m_source.Heading());
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    m_txtState = new QLabel;
    m_txtState->setTextFormat(Qt::PlainText);
    m_txtState->setWordWrap(true);
    layout->addWidget(m_txtState);

    m_table = new QTableWidget(0, kColumns);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Serial"), QStringLiteral("Product"), QStringLiteral("Last check"),
         QStringLiteral("Decision"), QString::fromUtf8("Corrected deviation \u00b1 U (mm)"),
         QString::fromUtf8("Slope \u00b1 u (\u00b5m a year)"), QStringLiteral("Forecast crossing"),
         QStringLiteral("Next check due"), QStringLiteral("Status"),
         QStringLiteral("Last two-face check")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table);

    auto* buttons = new QHBoxLayout;
    auto* exportCsv = new QPushButton(QStringLiteral("Export (CSV)..."));
    auto* close = new QPushButton(QStringLiteral("Close"));
    exportCsv->setAutoDefault(false);
    buttons->addWidget(exportCsv);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(1100, 420);
    connect(exportCsv, &QPushButton::clicked, this, &FleetWindow::AskAndExport);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    Fill();
}

void FleetWindow::Fill() {
    const Result<std::vector<TrackerOverview>> trackers =
        Overview(m_source, m_longestIntervalMonths, Today());
    if (!trackers) {
        m_trackers.clear();
        m_txtState->setText(trackers.Error().message);
    } else {
        m_trackers = trackers.Value();
        int overdue = 0;
        for (const TrackerOverview& t : m_trackers) {
            overdue += t.overdue ? 1 : 0;
        }
        m_txtState->setText(QStringLiteral("%1 trackers, %2 overdue; the most urgent first")
                                .arg(m_trackers.size())
                                .arg(overdue));
    }
    m_table->setRowCount(static_cast<int>(m_trackers.size()));
    for (int row = 0; row < static_cast<int>(m_trackers.size()); ++row) {
        const TrackerOverview& t = m_trackers[static_cast<std::size_t>(row)];
        const QStringList texts = RowOf(t);
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            if (t.overdue) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
                if (column == kStatus || column == kNextDue) {
                    item->setForeground(QColor(0xB0, 0x00, 0x00));
                }
            }
            m_table->setItem(row, column, item);
        }
    }
    m_table->resizeColumnsToContents();
}

QStringList FleetWindow::RowTexts(int row) const {
    QStringList texts;
    for (int column = 0; column < kColumns; ++column) {
        const QTableWidgetItem* item = m_table->item(row, column);
        texts << (item != nullptr ? item->text() : QString());
    }
    return texts;
}

bool FleetWindow::ExportCsv(const QString& path) {
    std::string reason;
    if (!check::ReplaceFile(platform::Utf8FileName(path), OverviewCsv(m_trackers), &reason)) {
        platform::TheDesktop().MessageBox(QStringLiteral("The list could not be written.\n") +
                                          QString::fromStdString(reason));
        return false;
    }
    return true;
}

void FleetWindow::AskAndExport() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export all trackers"), QStringLiteral("trackers.csv"),
        QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (!path.isEmpty()) {
        ExportCsv(path);
    }
}

}  // namespace records
