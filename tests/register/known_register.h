// A register with a known history, for the history window's test and its screenshot: tracker
// AT-1 drifting over a year (its last check NOT OK) and one check of tracker AT-2.
#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "tests/register/register_fixture.h"

namespace records_test {

struct KnownCheck {
    const char* trackerSerial;
    QDateTime at;  // UTC
    // Added to the fourth distance of the example series: the deviation moves by about
    // minus half of it.
    double shift;
    std::size_t entries;
};

inline std::vector<KnownCheck> KnownChecks() {
    auto utc = [](int y, int m, int d, int h) {
        return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::UTC);
    };
    return {
        {"AT-1", utc(2026, 1, 12, 9), 0.0, 6},      {"AT-1", utc(2026, 3, 3, 14), -0.0030, 4},
        {"AT-2", utc(2026, 4, 20, 10), 0.0010, 6},  {"AT-1", utc(2026, 5, 28, 8), -0.0062, 6},
        {"AT-1", utc(2026, 8, 17, 11), -0.0094, 6}, {"AT-1", utc(2026, 11, 30, 15), -0.0130, 6},
    };
}

// Records the known checks and gives their ids in KnownChecks() order.
inline std::vector<qint64> FillKnownRegister(records::Register& reg) {
    std::vector<qint64> ids;
    SecondConnection other(reg.Path());
    for (const KnownCheck& known : KnownChecks()) {
        std::vector<MeasurementResult> entries = kSixEntries;
        entries[3].distance += known.shift;
        const qint64 id =
            RecordCheck(reg, entries, known.entries, QString::fromLatin1(known.trackerSerial));
        // As if it had been recorded then.
        other.Rows(QStringLiteral("UPDATE checks SET created_at = ? WHERE id = ?"),
                   {known.at.toString(Qt::ISODateWithMs), id});
        ids.push_back(id);
    }
    return ids;
}

}  // namespace records_test
