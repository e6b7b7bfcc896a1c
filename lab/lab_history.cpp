#include "lab/lab_history.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace records {
namespace {

// The columns of a CheckSummary, in the order ReadSummary reads them; %1 counts the
// measurements the check evaluated.
constexpr const char* kSummaryColumns =
    "c.uuid::text, c.created_at, s.tracker_serial, s.target, s.target_serial, %1,"
    " c.compensation, c.deviation, c.deviation_sd, c.new_compensation, c.tolerance_used,"
    " c.stability, c.verdict, r.laptop, s.product_name, c.kind, c.largest_error,"
    " c.largest_error_u, c.largest_error_tolerance, c.largest_error_target, c.targets,"
    " c.coverage_factor, ";
constexpr int kFiguresColumn = 22;
// Columns a query reads after them start here.
constexpr int kAfterSummary = kFiguresColumn + kFiguresColumnCount;

QString SummaryColumns() {
    return QString::fromLatin1(kSummaryColumns)
               .arg(QLatin1String("(SELECT count(*) FROM morvane.check_measurements cm"
                                  " WHERE cm.check_uuid = c.uuid)")) +
           FiguresSelection();
}

constexpr const char* kFrom =
    " FROM morvane.checks c JOIN morvane.series s ON s.uuid = c.series_uuid"
    " JOIN morvane.registers r ON r.uuid = c.register_uuid";

CheckSummary ReadSummary(const QSqlQuery& query) {
    CheckSummary c;
    c.uuid = query.value(0).toString();
    c.createdAt = query.value(1).toDateTime().toUTC();
    c.trackerSerial = query.value(2).toString();
    c.target = query.value(3).toString();
    c.targetSerial = query.value(4).toString();
    c.entries = query.value(5).toInt();
    c.compensation = query.value(6).toString();
    c.deviation = query.value(7).toDouble();
    c.deviationSd = query.value(8).toDouble();
    c.newCompensation = query.value(9).toDouble();
    c.toleranceUsed = query.value(10).toDouble();
    if (!query.value(11).isNull()) {
        c.stability = query.value(11).toDouble();
    }
    c.verdict = query.value(12).toString();
    c.laptop = query.value(13).toString();
    c.productName = query.value(14).toString();
    c.kind = query.value(15).toString();
    if (!query.value(16).isNull()) {
        c.twoFace = TwoFaceFigures{query.value(16).toDouble(), query.value(17).toDouble(),
                                   query.value(18).toDouble(), query.value(19).toString(),
                                   query.value(20).toInt(),    query.value(21).toDouble()};
    }
    c.figures = ReadFigures(query, kFiguresColumn);
    return c;
}

// EveryCheckOfKind reads each check as text: its uuid, its time in milliseconds since 1970
// (the times of checks are kept to the millisecond; the driver takes longer to make a date and
// time of the text of a timestamptz than to read all the rest) and FiguresSelection()'s
// columns, a null one as an empty field. Neither a uuid nor a number's text holds either
// separator.
constexpr char kFieldSeparator = ',';
constexpr char kCheckSeparator = ';';
constexpr std::size_t kBriefFields = 2 + kFigureColumns.size();

QString BriefOfCheck() {
    QStringList fields = {
        QStringLiteral("c.uuid::text"),
        QStringLiteral("round(extract(epoch FROM c.created_at) * 1000)::bigint"),
        QStringLiteral("CASE WHEN c.kind = '%1' THEN c.%2 END")
            .arg(QLatin1String(kAdditiveConstantKind), QLatin1String(kFigureColumns[0]))};
    for (std::size_t i = 1; i < kFigureColumns.size(); ++i) {
        fields << QStringLiteral("c.") + QLatin1String(kFigureColumns[i]);
    }
    // concat, unlike ||, takes a null for an empty text.
    return QStringLiteral("concat(%1)")
        .arg(fields.join(QStringLiteral(", '%1', ").arg(QLatin1Char(kFieldSeparator))));
}

// A number's text as PostgreSQL writes it (NaN, Infinity and -Infinity included): exactly the
// number it stands for. nullopt for an empty field.
std::optional<double> NumberOf(std::string_view field) {
    if (field.empty()) {
        return std::nullopt;
    }
    double value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
}

// Appends one tracker's checks of EveryCheckOfKind's text to checks, as
// SortByTrackerNewestFirst orders them.
void ReadBriefs(const QByteArray& text, const QString& serial, std::vector<CheckBrief>& checks) {
    struct Brief {
        std::string_view uuid;
        qint64 msecs = 0;
        std::optional<check::JudgementFigures> figures;
    };
    std::vector<Brief> read;
    const std::string_view all(text.constData(), static_cast<std::size_t>(text.size()));
    for (std::size_t start = 0; start <= all.size();) {
        std::size_t end = all.find(kCheckSeparator, start);
        if (end == std::string_view::npos) {
            end = all.size();
        }
        std::array<std::string_view, kBriefFields> fields{};
        std::size_t field = 0;
        for (std::size_t from = start; field < fields.size(); ++field) {
            const std::size_t to = std::min(all.find(kFieldSeparator, from), end);
            fields[field] = all.substr(from, to - from);
            if (to == end) {
                break;
            }
            from = to + 1;
        }
        Brief b;
        b.uuid = fields[0];
        std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), b.msecs);
        std::array<std::optional<double>, kFigureColumns.size()> figures;
        for (std::size_t i = 0; i < figures.size(); ++i) {
            figures[i] = NumberOf(fields[2 + i]);
        }
        b.figures = FiguresOfValues(figures);
        read.push_back(b);
        start = end + 1;
    }
    // The later time first, then the later uuid (a uuid's text is ASCII, so that bytes order
    // it as a QString's code units do).
    std::sort(read.begin(), read.end(), [](const Brief& a, const Brief& b) {
        return a.msecs != b.msecs ? a.msecs > b.msecs : a.uuid > b.uuid;
    });
    for (const Brief& b : read) {
        checks.push_back({0,
                          QString::fromLatin1(b.uuid.data(), static_cast<qsizetype>(b.uuid.size())),
                          serial, QDateTime::fromMSecsSinceEpoch(b.msecs, Qt::UTC), b.figures});
    }
}

QString Describe(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) {
        text = error.text().trimmed();
    }
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

}  // namespace

std::unique_ptr<LabChecks> LabChecks::Open(const QString& conninfo, QString* error) {
    const std::optional<LabConnInfo> info = ParseLabConnInfo(conninfo, error);
    if (!info) {
        return nullptr;
    }
    if (ProbeLab(*info) != LabReachability::kAccepting) {
        *error = QStringLiteral("cannot reach %1").arg(info->label);
        return nullptr;
    }
    const QString name =
        QStringLiteral("morvane-lab-history-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Made here, so that a failure below removes the connection again.
    std::unique_ptr<LabChecks> checks(new LabChecks(name, info->label));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        if (!db.isValid()) {
            *error = QStringLiteral("Qt's PostgreSQL driver is missing (package libqt6sql6-psql)");
            return nullptr;
        }
        db.setConnectOptions(info->connectOptions);
        if (!db.open()) {
            *error = QStringLiteral("%1 refused the connection: %2")
                         .arg(info->label, Describe(db.lastError()));
            return nullptr;
        }
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT to_regclass('morvane.checks') IS NOT NULL")) ||
            !query.next()) {
            *error = Describe(query.lastError());
            return nullptr;
        }
        if (!query.value(0).toBool()) {
            *error = QStringLiteral("%1 holds no checks yet (its tables are not set up)")
                         .arg(info->label);
            return nullptr;
        }
    }
    return checks;
}

LabChecks::LabChecks(QString connection, QString label)
    : m_connection(std::move(connection)), m_label(std::move(label)) {}

LabChecks::~LabChecks() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QString LabChecks::Heading() const {
    return QStringLiteral("Checks of every laptop, from the lab register at %1").arg(m_label);
}

RegisterError LabChecks::ErrorOf(const QString& what, const QSqlError& error) const {
    return {Fault::Failed, QStringLiteral("The lab register at %1 could not give %2: %3")
                               .arg(m_label, what, Describe(error))};
}

Result<QStringList> LabChecks::TrackerSerials() {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT DISTINCT s.tracker_serial FROM morvane.checks c"
                                   " JOIN morvane.series s ON s.uuid = c.series_uuid"
                                   " ORDER BY 1"))) {
        return ErrorOf(QStringLiteral("its trackers"), query.lastError());
    }
    QStringList serials;
    while (query.next()) {
        serials << query.value(0).toString();
    }
    return serials;
}

Result<std::vector<CheckSummary>> LabChecks::ChecksOfKind(const QString& trackerSerial,
                                                          const QString& kind) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT ") + SummaryColumns() + QLatin1String(kFrom) +
                  QStringLiteral(" WHERE s.tracker_serial = ? AND c.kind = ?"
                                 " ORDER BY c.created_at DESC, c.uuid DESC"));
    query.addBindValue(trackerSerial);
    query.addBindValue(kind);
    if (!query.exec()) {
        return ErrorOf(QStringLiteral("the checks of tracker %1").arg(trackerSerial),
                       query.lastError());
    }
    std::vector<CheckSummary> checks;
    while (query.next()) {
        checks.push_back(ReadSummary(query));
    }
    return checks;
}

Result<std::vector<EvaluatedEntries>> LabChecks::EntriesWithoutFigures(
    const std::optional<QString>& trackerSerial) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral(
            "SELECT c.uuid::text, cm.entry, m.distance, m.distance_sd, m.hz, m.hz_sd, m.v, m.v_sd"
            " FROM morvane.checks c JOIN morvane.series s ON s.uuid = c.series_uuid"
            " JOIN morvane.check_measurements cm ON cm.check_uuid = c.uuid"
            " JOIN morvane.measurements m ON m.uuid = cm.measurement_uuid"
            " WHERE %1 %2 AND c.kind = '%3' AND cm.entry <= 4 ORDER BY c.uuid, cm.entry")
            .arg(trackerSerial ? QStringLiteral("s.tracker_serial = ? AND") : QString(),
                 WithoutCurrentFigures(), QLatin1String(kAdditiveConstantKind)));
    if (trackerSerial) {
        query.addBindValue(*trackerSerial);
    }
    if (!query.exec()) {
        return ErrorOf(trackerSerial
                           ? QStringLiteral("the measurements of tracker %1").arg(*trackerSerial)
                           : QStringLiteral("the measurements of its checks"),
                       query.lastError());
    }
    return ReadEvaluatedEntries(query);
}

Result<std::vector<CheckBrief>> LabChecks::EveryCheckOfKind(const QString& kind) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    // One row per tracker, not per check: at 100,000 checks the driver takes longer over its
    // work for each row than the database over the whole query.
    query.prepare(QStringLiteral("SELECT s.tracker_serial, string_agg(%1, '%2')"
                                 " FROM morvane.checks c JOIN morvane.series s"
                                 " ON s.uuid = c.series_uuid WHERE c.kind = ?"
                                 " GROUP BY s.tracker_serial")
                      .arg(BriefOfCheck())
                      .arg(QLatin1Char(kCheckSeparator)));
    query.addBindValue(kind);
    if (!query.exec()) {
        return ErrorOf(QStringLiteral("its checks"), query.lastError());
    }
    std::vector<std::pair<QString, QByteArray>> trackers;
    while (query.next()) {
        trackers.emplace_back(query.value(0).toString(), query.value(1).toString().toLatin1());
    }
    std::sort(trackers.begin(), trackers.end(),
              [](const auto& a, const auto& b) { return QString::compare(a.first, b.first) < 0; });
    std::vector<CheckBrief> checks;
    for (const auto& [serial, text] : trackers) {
        ReadBriefs(text, serial, checks);
    }
    return checks;
}

Result<std::vector<CheckSummary>> LabChecks::SummariesOf(const std::vector<CheckBrief>& checks) {
    std::vector<CheckSummary> summaries;
    // In parts, each well within the count of values a statement may bind.
    constexpr std::size_t kPart = 500;
    for (std::size_t first = 0; first < checks.size(); first += kPart) {
        const std::size_t end = std::min(checks.size(), first + kPart);
        QStringList marks;
        for (std::size_t i = first; i < end; ++i) {
            marks << QStringLiteral("?::uuid");
        }
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT ") + SummaryColumns() + QLatin1String(kFrom) +
                      QStringLiteral(" WHERE c.uuid IN (%1)").arg(marks.join(QLatin1Char(','))));
        for (std::size_t i = first; i < end; ++i) {
            query.addBindValue(checks[i].uuid);
        }
        if (!query.exec()) {
            return ErrorOf(QStringLiteral("its checks"), query.lastError());
        }
        while (query.next()) {
            summaries.push_back(ReadSummary(query));
        }
    }
    return summaries;
}

Result<CheckDetail> LabChecks::LoadCheck(const CheckSummary& check) {
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT ") + SummaryColumns() +
                  QStringLiteral(", c.report, c.program_version, c.tolerance_a, c.tolerance_b,"
                                 " c.decision_rule, c.coverage_factor, s.tracker_address") +
                  QLatin1String(kFrom) + QStringLiteral(" WHERE c.uuid = ?"));
    query.addBindValue(check.uuid);
    const QString what = QStringLiteral("check %1").arg(check.uuid);
    if (!query.exec()) {
        return ErrorOf(what, query.lastError());
    }
    if (!query.next()) {
        return RegisterError{
            Fault::NotFound,
            QStringLiteral("The lab register at %1 holds no %2.").arg(m_label, what)};
    }
    CheckDetail detail;
    detail.summary = ReadSummary(query);
    detail.report = query.value(kAfterSummary).toByteArray();
    detail.programVersion = query.value(kAfterSummary + 1).toString();
    detail.trackerAddress = query.value(kAfterSummary + 6).toString();
    if (detail.summary.kind == QLatin1String(kTwoFaceKind) &&
        !query.value(kAfterSummary + 2).isNull()) {
        check::two_face::Settings judged;
        judged.toleranceAMm = query.value(kAfterSummary + 2).toDouble();
        judged.toleranceBMmPerM = query.value(kAfterSummary + 3).toDouble();
        judged.rule = query.value(kAfterSummary + 4).toString() == QLatin1String("guarded")
                          ? check::two_face::Rule::Guarded
                          : check::two_face::Rule::Simple;
        judged.coverageFactor = query.value(kAfterSummary + 5).toDouble();
        detail.twoFaceSettings = judged;
    }

    QSqlQuery measurements(db);
    measurements.setForwardOnly(true);
    measurements.prepare(
        QStringLiteral("SELECT m.distance, m.distance_sd, m.hz, m.hz_sd, m.v, m.v_sd,"
                       " m.temperature, m.pressure, m.humidity, m.face_target, m.face"
                       " FROM morvane.check_measurements cm"
                       " JOIN morvane.measurements m ON m.uuid = cm.measurement_uuid"
                       " WHERE cm.check_uuid = ? ORDER BY cm.entry"));
    measurements.addBindValue(check.uuid);
    if (!measurements.exec()) {
        return ErrorOf(what, measurements.lastError());
    }
    while (measurements.next()) {
        StoredMeasurement m;
        m.values.distance = measurements.value(0).toDouble();
        m.values.distanceSigma = measurements.value(1).toDouble();
        m.values.hz = measurements.value(2).toDouble();
        m.values.hzSigma = measurements.value(3).toDouble();
        m.values.v = measurements.value(4).toDouble();
        m.values.vSigma = measurements.value(5).toDouble();
        m.temperature = measurements.value(6).toString();
        m.pressure = measurements.value(7).toString();
        m.humidity = measurements.value(8).toString();
        if (!measurements.value(10).isNull()) {
            m.faceTarget = measurements.value(9).toString();
            m.face = measurements.value(10).toInt();
        }
        detail.measurements.push_back(m);
    }
    return detail;
}

std::unique_ptr<CheckSource> HistorySource(Register& local, const QString& conninfo,
                                           const QString& labLabel, LabContact contact) {
    const QString only = QStringLiteral("Checks kept on this laptop only: ");
    switch (contact) {
        case LabContact::kNotReached:
            return std::make_unique<RegisterChecks>(
                local, only + QStringLiteral("cannot reach the lab register at %1").arg(labLabel));
        case LabContact::kNotYet:
            return std::make_unique<RegisterChecks>(
                local,
                only + QStringLiteral("the lab register at %1 has not answered yet").arg(labLabel));
        case LabContact::kReached:
            break;
    }
    QString error;
    std::unique_ptr<LabChecks> lab = LabChecks::Open(conninfo, &error);
    if (!lab) {
        return std::make_unique<RegisterChecks>(
            local, only + QStringLiteral("the lab register cannot be read: ") + error);
    }
    return lab;
}

}  // namespace records
