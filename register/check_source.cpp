#include "register/check_source.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

namespace records {

RegisterChecks::RegisterChecks(Register& reg, QString heading)
    : m_register(reg), m_heading(std::move(heading)) {}

Result<std::vector<CheckSummary>> RegisterChecks::SummariesOf(
    const std::vector<CheckBrief>& checks) {
    std::vector<qint64> ids;
    ids.reserve(checks.size());
    for (const CheckBrief& check : checks) {
        ids.push_back(check.id);
    }
    return m_register.Summaries(ids);
}

void SortByTrackerNewestFirst(std::vector<CheckBrief>& checks) {
    std::sort(checks.begin(), checks.end(), [](const CheckBrief& a, const CheckBrief& b) {
        if (const int serial = QString::compare(a.trackerSerial, b.trackerSerial); serial != 0) {
            return serial < 0;
        }
        if (a.createdAt != b.createdAt) {
            return a.createdAt > b.createdAt;
        }
        if (a.id != b.id) {
            return a.id > b.id;
        }
        return a.uuid > b.uuid;
    });
}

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

std::optional<check::JudgementFigures> FiguresOfValues(
    const std::array<std::optional<double>, kFigureColumns.size()>& values) {
    if (!std::all_of(values.begin(), values.end(),
                     [](const std::optional<double>& v) { return v.has_value(); }) ||
        *values[0] != check::kJudgementFiguresVersion) {
        return std::nullopt;
    }
    check::JudgementFigures f;
    f.deviation = *values[1];
    f.errorScale = *values[2];
    f.distancesVariance = *values[3];
    f.zenithAnglesVariance = *values[4];
    f.insideAnglesVariance = *values[5];
    f.outsideAnglesVariance = *values[6];
    f.sensitivitySquares = *values[7];
    return f;
}

std::optional<check::JudgementFigures> ReadFigures(const QSqlQuery& query, int first) {
    std::array<std::optional<double>, kFigureColumns.size()> values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const QVariant value = query.value(first + static_cast<int>(i));
        if (!value.isNull()) {
            values[i] = value.toDouble();
        }
    }
    return FiguresOfValues(values);
}

QVariantList FigureValues(const std::optional<check::JudgementFigures>& figures) {
    if (!figures || !figures->AllFinite()) {
        QVariantList none;
        for (int i = 0; i < kFiguresColumnCount; ++i) {
            none << QVariant();
        }
        return none;
    }
    const check::JudgementFigures& f = *figures;
    return {check::kJudgementFiguresVersion,
            f.deviation,
            f.errorScale,
            f.distancesVariance,
            f.zenithAnglesVariance,
            f.insideAnglesVariance,
            f.outsideAnglesVariance,
            f.sensitivitySquares};
}

QString FigureColumnList() {
    QStringList columns;
    for (const char* column : kFigureColumns) {
        columns << QLatin1String(column);
    }
    return columns.join(QStringLiteral(", "));
}

QString FiguresSelection() {
    QString selection = QStringLiteral("CASE WHEN c.kind = '%1' THEN c.%2 END")
                            .arg(QLatin1String(kAdditiveConstantKind), kFigureColumns[0]);
    for (std::size_t i = 1; i < kFigureColumns.size(); ++i) {
        selection += QStringLiteral(", c.%1").arg(QLatin1String(kFigureColumns[i]));
    }
    return selection;
}

QString WithoutCurrentFigures() {
    QString condition = QStringLiteral("(c.kind <> '%1' OR COALESCE(c.%2, 0) <> %3")
                            .arg(QLatin1String(kAdditiveConstantKind), kFigureColumns[0])
                            .arg(check::kJudgementFiguresVersion);
    for (const char* column : kFigureColumns) {
        condition += QStringLiteral(" OR c.%1 IS NULL").arg(QLatin1String(column));
    }
    return condition + QLatin1Char(')');
}

}  // namespace records
