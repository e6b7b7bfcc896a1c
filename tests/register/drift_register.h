// A register of three trackers for the drift forecast and the overview of every tracker:
//   DR-3  drifting +3 µm a year over two years, checked monthly from 2024-12-02 (25 checks);
//   ST-1  steady, checked every three months through 2025 and 2026 (8 checks);
//   OD-1  one check on 2025-06-10, so overdue from 2026-06-11 on a 12-month interval.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

#include "tests/register/register_fixture.h"

namespace records_test {

struct DriftCheck {
    const char* trackerSerial;
    QDateTime at;  // UTC
    // Added to the fourth distance of the example series: the deviation moves by about
    // minus half of it.
    double shift;
};

// The shift that puts a check made at `at` on the line of a tracker drifting from about
// -0.0045 mm at `first` up at 3 µm a year.
inline double DriftShift(const QDateTime& first, const QDateTime& at) {
    const double years = static_cast<double>(first.daysTo(at)) / 365.25;
    return 0.007 - 2 * 0.003 * years;
}

// A tracker drifting 3 µm a year, checked monthly for two years from `first` (25 checks).
inline std::vector<DriftCheck> DriftingTracker(const char* trackerSerial, const QDateTime& first) {
    std::vector<DriftCheck> checks;
    for (int month = 0; month <= 24; ++month) {
        const QDateTime at = first.addMonths(month);
        checks.push_back({trackerSerial, at, DriftShift(first, at)});
    }
    return checks;
}

inline std::vector<DriftCheck> DriftChecks() {
    std::vector<DriftCheck> checks =
        DriftingTracker("DR-3", QDateTime(QDate(2024, 12, 2), QTime(9, 0), Qt::UTC));
    for (int quarter = 0; quarter < 8; ++quarter) {
        checks.push_back(
            {"ST-1", QDateTime(QDate(2025, 1, 20).addMonths(3 * quarter), QTime(14, 0), Qt::UTC),
             0.0});
    }
    checks.push_back({"OD-1", QDateTime(QDate(2025, 6, 10), QTime(10, 30), Qt::UTC), 0.001});
    return checks;
}

// Records the checks (those whose index `keep` takes), each as if it had been made at its time.
inline void RecordDriftChecks(records::Register& reg, const std::vector<DriftCheck>& checks,
                              const std::function<bool(std::size_t)>& keep = {}) {
    SecondConnection other(reg.Path());
    for (std::size_t i = 0; i < checks.size(); ++i) {
        if (keep && !keep(i)) {
            continue;
        }
        const DriftCheck& known = checks[i];
        std::vector<MeasurementResult> entries = kSixEntries;
        entries[3].distance += known.shift;
        const qint64 id = RecordCheck(reg, entries, 6, QString::fromLatin1(known.trackerSerial),
                                      known.at.toSecsSinceEpoch());
        other.Rows(QStringLiteral("UPDATE checks SET created_at = ? WHERE id = ?"),
                   {known.at.toString(Qt::ISODateWithMs), id});
    }
}

// Records the checks of DriftChecks() (those whose index `keep` takes).
inline void FillDriftRegister(records::Register& reg,
                              const std::function<bool(std::size_t)>& keep = {}) {
    RecordDriftChecks(reg, DriftChecks(), keep);
}

}  // namespace records_test
