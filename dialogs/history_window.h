// The history of a tracker's checks, a page for each kind. Its additive-constant checks: a
// table, newest first, and a plot of the deviation over
// time with its ±1σ bars and the tolerance band. Beside the text report's verdict and deviation
// each check shows the tool's own judgement (check/judgement.h), made again from the
// measurements it evaluated: its decision and its corrected deviation ± U, plotted with ±U bars
// as the trend line is fitted to them. A line above the table says where the checks
// come from (this laptop's register, or the lab database with every laptop's checks). Any past
// check's report can be opened or saved again byte for byte, its certificate made again from
// the stored values (where they are kept), and the shown checks or a check's measurements
// exported as CSV. Its two-face checks apart, on a page of their own (dialogs/two_face_history.h),
// never in the additive constant's plot or drift.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include <memory>

#include "check/drift.h"
#include "dialogs/two_face_history.h"
#include "register/check_source.h"
#include "register/register.h"
#include "register/tracker_drift.h"

class QChart;
namespace records {
class FleetWindow;
}
class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace records {

// Names of the plot's series, by which tests find them.
inline constexpr const char* kDeviationSeries = "Deviation";
inline constexpr const char* kErrorBarSeries = "\u00b11\u03c3";
inline constexpr const char* kCorrectedSeries = "Corrected deviation";
inline constexpr const char* kUncertaintyBarSeries = "\u00b1U";
inline constexpr const char* kNotOkSeries = "NOT OK";
inline constexpr const char* kToleranceSeries = "Tolerance \u00b10.005 mm";
inline constexpr const char* kTrendSeries = "Trend";
inline constexpr const char* kTrendBandSeries = "Trend, 95 % band";

class HistoryWindow : public QDialog {
  public:
    // The source is used, not owned, and must outlive the window. trackerSerial is shown
    // first (the connected tracker's); the combo offers every serial that has checks.
    HistoryWindow(CheckSource& source, const QString& trackerSerial, QWidget* parent = nullptr);
    // The checks of this laptop's register.
    HistoryWindow(Register& reg, const QString& trackerSerial, QWidget* parent = nullptr);

    // The lab's longest interval between checks, for the next check due (default 12 months).
    void SetLongestInterval(int months);
    // The drift model of the shown checks, and the line below the plot that tells it: τ, the
    // slope in µm a year and the forecast or why there is none.
    const check::DriftModel& Drift() const { return m_drift; }
    QString TrendText() const;
    // "All trackers": opens the overview of every tracker of this window's source (the
    // register or the lab); the window it opened, owned by this one.
    FleetWindow* OpenAllTrackers();

    // Chooses this tracker serial in the combo and shows its checks.
    void ShowTracker(const QString& trackerSerial);

    // What the buttons do once a file is chosen; false when it failed (the operator has been
    // told). Rows count from 0 at the top (the newest check).
    bool OpenReport(int row);
    bool SaveReport(int row, const QString& path);
    bool SaveCertificate(int row, const QString& path);
    bool ExportChecks(const QString& path);
    bool ExportMeasurements(int row, const QString& path);

    // What a save proposes for the check of a row: a name of that check (never the current
    // check's protocol_file.*), in the folder of the last save, else the documents folder.
    enum class FileKind { Report, Certificate, Measurements };
    QString ProposedPath(FileKind kind, int row) const;
    // The line under the buttons: where the last file went, as a full path.
    QString WrittenText() const;

    const std::vector<CheckSummary>& Checks() const { return m_checks; }
    // The line above the table: where the checks come from.
    QString SourceText() const;
    // The shown texts of the table's row (as HistoryRowTexts, the laptop only when the
    // checks come from every laptop).
    QStringList RowTexts(int row) const;
    // The row's judgement columns (as HistoryJudgementTexts) and their tool tip: why there is
    // no judgement, why no decision, or how the decision differs from the report's verdict.
    QStringList JudgementTexts(int row) const;
    QString JudgementToolTip(int row) const;
    // The shown checks with their judgements, in the table's order.
    const std::vector<JudgedCheck>& JudgedChecks() const { return m_judged; }
    QComboBox* SerialCombo() const { return m_comboSerial; }
    QTableWidget* Table() const { return m_table; }
    // The plot; nullptr in a build without Qt Charts (MORVANE_NO_CHARTS), which shows the
    // table alone.
    QChart* Chart() const;
    // The pages of the kinds of check: the additive constant's first, then the two-face check's.
    QTabWidget* Tabs() const { return m_tabs; }
    TwoFaceHistory* TwoFace() const { return m_twoFace; }

  private:
    // source nullptr: the own one.
    HistoryWindow(std::unique_ptr<CheckSource> own, CheckSource* source,
                  const QString& trackerSerial, QWidget* parent);
    void FillSerials(const QString& first);
    void Load(const QString& trackerSerial);
    void FillTable();
    void FillPlot();
    // The trend line and its band on the plot, from left to right (ms since the epoch).
    void AddTrendToPlot(QChart* chart, double left, double right);
    void FillTrendText();
    int SelectedRow() const;
    void UpdateButtons();
    // The stored check of a row, or nullopt (the operator has been told).
    std::optional<CheckDetail> Detail(int row);
    bool Written(const QString& path, const std::string& bytes, const QString& what);
    // Tells where a file went and remembers its folder for the next save.
    void ConfirmWritten(const QString& what, const QString& path);
    void AskAndSaveReport();
    void AskAndSaveCertificate();
    void AskAndExportChecks();
    void AskAndExportMeasurements();

    std::unique_ptr<CheckSource> m_ownSource;
    CheckSource& m_source;
    std::vector<CheckSummary> m_checks;
    std::vector<JudgedCheck> m_judged;  // m_checks with their judgements
    check::DriftModel m_drift;
    int m_longestIntervalMonths = check::kDefaultLongestIntervalMonths;
    QLabel* m_txtTrend = nullptr;
    QLabel* m_txtSource = nullptr;
    QComboBox* m_comboSerial = nullptr;
    QTableWidget* m_table = nullptr;
    QChartView* m_chartView = nullptr;
    QLabel* m_txtState = nullptr;
    QLabel* m_txtWritten = nullptr;
    QString m_saveFolder;
    QPushButton* m_btnOpen = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnCertificate = nullptr;
    QPushButton* m_btnExportChecks = nullptr;
    QPushButton* m_btnExportMeasurements = nullptr;
    QPushButton* m_btnAllTrackers = nullptr;
    QTabWidget* m_tabs = nullptr;
    TwoFaceHistory* m_twoFace = nullptr;
};

// The table's texts of a check, in column order: date (local time), target, entries,
// deviation ± standard deviation, verdict, laptop.
QStringList HistoryRowTexts(const CheckSummary& check);
// The judgement's columns of a check: its decision and corrected deviation ± U; "-" in both
// where it has no judgement.
QStringList HistoryJudgementTexts(const JudgedCheck& check);
// Why a check has no judgement, for the tool tip of its "-".
QString NoJudgementReason();
}  // namespace records
