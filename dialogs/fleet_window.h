// "All trackers": every tracker of the register, or of the lab when the history reads the lab,
// at a glance: its last check and decision, corrected deviation ± U, slope ± its uncertainty,
// the forecast crossing and the next check due, the most urgent first. An overdue tracker is
// marked in words ("OVERDUE") and in bold, not by colour alone. The list can be exported as
// CSV (the form of morvane-eval --fleet).
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

#include "register/check_source.h"
#include "register/tracker_drift.h"

class QLabel;
class QTableWidget;

namespace records {

class FleetWindow : public QDialog {
  public:
    // The source is used, not owned, and must outlive the window.
    FleetWindow(CheckSource& source, int longestIntervalMonths, QWidget* parent = nullptr);

    const std::vector<TrackerOverview>& Trackers() const { return m_trackers; }
    // The shown texts of a row (rows count from 0 at the top, the most urgent).
    QStringList RowTexts(int row) const;
    QTableWidget* Table() const { return m_table; }
    // Writes the list as CSV; false when it failed (the operator has been told).
    bool ExportCsv(const QString& path);

  private:
    void Fill();
    void AskAndExport();

    CheckSource& m_source;
    int m_longestIntervalMonths;
    std::vector<TrackerOverview> m_trackers;
    QLabel* m_txtState = nullptr;
    QTableWidget* m_table = nullptr;
};

}  // namespace records
