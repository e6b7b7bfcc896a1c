// A tracker's two-face checks in the history window, apart from its additive-constant checks:
// a table, newest first, with each check's decision and the error of the target that decides
// it against that target's tolerance, and a plot of that error with its ±U bars and the
// tolerance over time. A check's record (its judgement as JSON) can be opened and its
// certificate issued again from its stored readings.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "register/check_source.h"
#include "register/register.h"

class QChart;
class QChartView;
class QPushButton;
class QTableWidget;

namespace records {

// Names of the plot's series, by which tests find them.
inline constexpr const char* kTwoFaceErrorSeries = "Largest two-face error";
inline constexpr const char* kTwoFaceUncertaintySeries = "\u00b1U";
inline constexpr const char* kTwoFaceToleranceSeries = "Tolerance at that target";
inline constexpr const char* kTwoFaceNotOkSeries = "NOT OK";
inline constexpr const char* kTwoFaceNoDecisionSeries = "No decision";

// The table's texts of a two-face check, in column order: date (local time), targets, the
// deciding target's error ± U, its tolerance, the decision, laptop.
QStringList TwoFaceRowTexts(const CheckSummary& check);

class TwoFaceHistory : public QWidget {
  public:
    // Where a file went (what, full path); whether a file could be written is told here.
    using Written = std::function<void(const QString& what, const QString& path)>;
    // A folder to propose a save in.
    using Folder = std::function<QString()>;

    TwoFaceHistory(CheckSource& source, Written written, Folder folder, QWidget* parent = nullptr);

    void Load(const QString& trackerSerial);

    const std::vector<CheckSummary>& Checks() const { return m_checks; }
    QTableWidget* Table() const { return m_table; }
    // nullptr in a build without Qt Charts.
    QChart* Chart() const;
    QStringList RowTexts(int row) const;

    // What the buttons do once a file is chosen; false when it failed (the operator has been
    // told). Rows count from 0 at the top (the newest check).
    bool OpenRecord(int row);
    bool SaveCertificate(int row, const QString& path);
    QString ProposedCertificatePath(int row) const;

  private:
    void FillTable();
    void FillPlot();
    int SelectedRow() const;
    void UpdateButtons();
    std::optional<CheckDetail> Detail(int row);

    CheckSource& m_source;
    Written m_written;
    Folder m_folder;
    std::vector<CheckSummary> m_checks;
    QTableWidget* m_table = nullptr;
    QChartView* m_chartView = nullptr;
    QPushButton* m_btnOpen = nullptr;
    QPushButton* m_btnCertificate = nullptr;
};

}  // namespace records
