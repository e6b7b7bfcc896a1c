// The history of a tracker's checks: a table, newest first, and a plot of the deviation over
// time with its ±1σ bars and the tolerance band. A line above the table says where the checks
// come from (this laptop's register, or the lab database with every laptop's checks). Any past
// check's report can be opened or saved again byte for byte, its certificate made again from
// the stored values (where they are kept), and the shown checks or a check's measurements
// exported as CSV.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include <memory>

#include "register/check_source.h"
#include "register/register.h"

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace records {

// Names of the plot's series, by which tests find them.
inline constexpr const char* kDeviationSeries = "Deviation";
inline constexpr const char* kErrorBarSeries = "\u00b11\u03c3";
inline constexpr const char* kNotOkSeries = "NOT OK";
inline constexpr const char* kToleranceSeries = "Tolerance \u00b10.005 mm";

class HistoryWindow : public QDialog {
  public:
    // The source is used, not owned, and must outlive the window. trackerSerial is shown
    // first (the connected tracker's); the combo offers every serial that has checks.
    HistoryWindow(CheckSource& source, const QString& trackerSerial, QWidget* parent = nullptr);
    // The checks of this laptop's register.
    HistoryWindow(Register& reg, const QString& trackerSerial, QWidget* parent = nullptr);

    // Chooses this tracker serial in the combo and shows its checks.
    void ShowTracker(const QString& trackerSerial);

    // What the buttons do once a file is chosen; false when it failed (the operator has been
    // told). Rows count from 0 at the top (the newest check).
    bool OpenReport(int row);
    bool SaveReport(int row, const QString& path);
    bool SaveCertificate(int row, const QString& path);
    bool ExportChecks(const QString& path);
    bool ExportMeasurements(int row, const QString& path);

    const std::vector<CheckSummary>& Checks() const { return m_checks; }
    // The line above the table: where the checks come from.
    QString SourceText() const;
    // The shown texts of the table's row (as HistoryRowTexts, the laptop only when the
    // checks come from every laptop).
    QStringList RowTexts(int row) const;
    QComboBox* SerialCombo() const { return m_comboSerial; }
    QTableWidget* Table() const { return m_table; }
    // The plot; nullptr in a build without Qt Charts (MORVANE_NO_CHARTS), which shows the
    // table alone.
    QChart* Chart() const;

  private:
    // source nullptr: the own one.
    HistoryWindow(std::unique_ptr<CheckSource> own, CheckSource* source,
                  const QString& trackerSerial, QWidget* parent);
    void FillSerials(const QString& first);
    void Load(const QString& trackerSerial);
    void FillTable();
    void FillPlot();
    int SelectedRow() const;
    void UpdateButtons();
    // The stored check of a row, or nullopt (the operator has been told).
    std::optional<CheckDetail> Detail(int row);
    bool Written(const QString& path, const std::string& bytes, const QString& what);
    void AskAndSaveReport();
    void AskAndSaveCertificate();
    void AskAndExportChecks();
    void AskAndExportMeasurements();

    std::unique_ptr<CheckSource> m_ownSource;
    CheckSource& m_source;
    std::vector<CheckSummary> m_checks;
    QLabel* m_txtSource = nullptr;
    QComboBox* m_comboSerial = nullptr;
    QTableWidget* m_table = nullptr;
    QChartView* m_chartView = nullptr;
    QLabel* m_txtState = nullptr;
    QPushButton* m_btnOpen = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnCertificate = nullptr;
    QPushButton* m_btnExportChecks = nullptr;
    QPushButton* m_btnExportMeasurements = nullptr;
};

// The table's texts of a check, in column order: date (local time), target, entries,
// deviation ± standard deviation, verdict, laptop.
QStringList HistoryRowTexts(const CheckSummary& check);

}  // namespace records
