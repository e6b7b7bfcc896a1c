#include "register/check_source.h"

#include <QSqlQuery>
#include <QVariant>

namespace records {

RegisterChecks::RegisterChecks(Register& reg, QString heading)
    : m_register(reg), m_heading(std::move(heading)) {}

std::vector<EvaluatedEntries> ReadEvaluatedEntries(QSqlQuery& query) {
    std::vector<EvaluatedEntries> checks;
    std::size_t filled = 0;  // entries read of the last check
    while (query.next()) {
        const QString uuid = query.value(0).toString();
        if (checks.empty() || checks.back().checkUuid != uuid) {
            if (!checks.empty() && filled != check::kEvaluatedEntries) {
                checks.pop_back();
            }
            checks.push_back({uuid, {}});
            filled = 0;
        }
        const int entry = query.value(1).toInt();
        if (entry < 1 || entry > static_cast<int>(check::kEvaluatedEntries)) {
            continue;
        }
        MeasurementResult& m = checks.back().entries[static_cast<std::size_t>(entry - 1)];
        m.distance = query.value(2).toDouble();
        m.distanceSigma = query.value(3).toDouble();
        m.hz = query.value(4).toDouble();
        m.hzSigma = query.value(5).toDouble();
        m.v = query.value(6).toDouble();
        m.vSigma = query.value(7).toDouble();
        ++filled;
    }
    if (!checks.empty() && filled != check::kEvaluatedEntries) {
        checks.pop_back();
    }
    return checks;
}

}  // namespace records
