#include "lab/lab_sync.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUuid>
#include <QVariant>
#include <map>
#include <optional>
#include <vector>

#include "lab/lab_conninfo.h"
#include "lab/lab_schema.h"
#include "lab/register_snapshot.h"
#include "register/check_source.h"

namespace records {
namespace {

// One connection to the lab, made and removed on the calling thread.
class LabConnection {
  public:
    explicit LabConnection(const LabConnInfo& info)
        : m_name(QStringLiteral("morvane-lab-") +
                 QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setConnectOptions(info.connectOptions);
    }
    ~LabConnection() {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    LabConnection(const LabConnection&) = delete;
    LabConnection& operator=(const LabConnection&) = delete;

    QSqlDatabase Db() const { return QSqlDatabase::database(m_name, false); }

  private:
    QString m_name;
};

QString Describe(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) {
        text = error.text().trimmed();
    }
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString Lowered(const QString& uuid) {
    return uuid.trimmed().toLower();
}

struct LabHolds {
    QSet<QString> series, measurements, checks, checkMeasurements, events;
};

bool ReadLabHolds(QSqlDatabase& db, const QString& registerUuid, LabHolds* holds,
                  QSqlError* error) {
    const std::pair<const char*, QSet<QString>*> tables[] = {
        {"SELECT uuid::text FROM morvane.series WHERE register_uuid = ?", &holds->series},
        {"SELECT uuid::text FROM morvane.measurements WHERE register_uuid = ?",
         &holds->measurements},
        {"SELECT uuid::text FROM morvane.checks WHERE register_uuid = ?", &holds->checks},
        {"SELECT uuid::text FROM morvane.check_measurements WHERE register_uuid = ?",
         &holds->checkMeasurements},
        {"SELECT uuid::text FROM morvane.events WHERE register_uuid = ?", &holds->events},
    };
    for (const auto& [sql, set] : tables) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QString::fromLatin1(sql));
        query.addBindValue(registerUuid);
        if (!query.exec()) {
            *error = query.lastError();
            return false;
        }
        while (query.next()) {
            set->insert(query.value(0).toString());
        }
    }
    return true;
}

// The rows of one series that the lab lacks.
struct SeriesWork {
    const LocalSeries* series = nullptr;
    bool seriesMissing = false;
    std::vector<const LocalMeasurement*> measurements;
    std::vector<const LocalCheck*> checks;
    // With the uuid of its check.
    std::vector<std::pair<const LocalCheckMeasurement*, QString>> checkMeasurements;
    std::vector<const LocalEvent*> events;

    bool Empty() const {
        return !seriesMissing && measurements.empty() && checks.empty() &&
               checkMeasurements.empty() && events.empty();
    }
};

std::vector<SeriesWork> WhatTheLabLacks(const RegisterSnapshot& local, const LabHolds& lab) {
    std::map<qint64, SeriesWork> bySeries;  // ordered by the local id: the order started
    for (const LocalSeries& s : local.Series()) {
        SeriesWork& work = bySeries[s.id];
        work.series = &s;
        work.seriesMissing = !lab.series.contains(Lowered(s.uuid));
    }
    for (const LocalMeasurement& m : local.Measurements()) {
        if (!lab.measurements.contains(Lowered(m.uuid))) {
            bySeries[m.seriesId].measurements.push_back(&m);
        }
    }
    std::map<qint64, const LocalCheck*> checkById;
    for (const LocalCheck& c : local.Checks()) {
        checkById[c.id] = &c;
        if (!lab.checks.contains(Lowered(c.uuid))) {
            bySeries[c.seriesId].checks.push_back(&c);
        }
    }
    for (const LocalCheckMeasurement& cm : local.CheckMeasurements()) {
        const auto check = checkById.find(cm.checkId);
        if (check != checkById.end() && !lab.checkMeasurements.contains(Lowered(cm.uuid))) {
            bySeries[check->second->seriesId].checkMeasurements.emplace_back(&cm,
                                                                             check->second->uuid);
        }
    }
    for (const LocalEvent& e : local.Events()) {
        if (!lab.events.contains(Lowered(e.uuid))) {
            bySeries[e.seriesId].events.push_back(&e);
        }
    }
    std::vector<SeriesWork> work;
    for (auto& [id, series] : bySeries) {
        if (series.series && !series.Empty()) {
            work.push_back(std::move(series));
        }
    }
    return work;
}

// "?, ?, ..., ?" with count marks.
std::string Placeholders(int count) {
    std::string marks;
    for (int i = 0; i < count; ++i) {
        marks += i == 0 ? "?" : ", ?";
    }
    return marks;
}

// The fixed insert statements, prepared once per connection.
struct Inserts {
    explicit Inserts(const QSqlDatabase& db)
        : series(db), measurement(db), check(db), checkMeasurement(db), event(db) {}

    bool Prepare(QSqlError* error) {
        const std::pair<QSqlQuery*, const char*> statements[] = {
            {&series,
             "INSERT INTO morvane.series (uuid, register_uuid, started_at, tracker_address,"
             " product_name, tracker_serial, target, target_serial, stability_control, kind)"
             " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (uuid) DO NOTHING"},
            {&measurement,
             "INSERT INTO morvane.measurements (uuid, register_uuid, series_uuid, entry,"
             " distance, distance_sd, hz, hz_sd, v, v_sd, temperature, pressure, humidity,"
             " stored_at, temperature_c, pressure_mbar, humidity_percent, face_target, face)"
             " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
             " ON CONFLICT (uuid) DO NOTHING"},
            {&check, nullptr},
            {&checkMeasurement,
             "INSERT INTO morvane.check_measurements (uuid, register_uuid, check_uuid, entry,"
             " measurement_uuid) VALUES (?, ?, ?, ?, ?) ON CONFLICT (uuid) DO NOTHING"},
            {&event,
             "INSERT INTO morvane.events (uuid, register_uuid, series_uuid, at, kind,"
             " measurement_uuid, check_uuid) VALUES (?, ?, ?, ?, ?, ?, ?)"
             " ON CONFLICT (uuid) DO NOTHING"},
        };
        // A check's columns: the additive constant's, its kind, a two-face check's figures,
        // the additive constant's judgement figures.
        const std::string checkSql =
            std::string(
                "INSERT INTO morvane.checks (uuid, register_uuid, series_uuid, created_at,"
                " compensation, deviation, deviation_sd, new_compensation, tolerance_used,"
                " stability, verdict, report, program_version, kind, ") +
            kTwoFaceColumns + ", " + FigureColumnList().toStdString() + ") VALUES (" +
            Placeholders(14 + kTwoFaceColumnCount + kFiguresColumnCount) +
            ") ON CONFLICT (uuid) DO NOTHING";
        for (const auto& [query, sql] : statements) {
            if (!query->prepare(QString::fromLatin1(sql != nullptr ? sql : checkSql.c_str()))) {
                *error = query->lastError();
                return false;
            }
        }
        return true;
    }

    QSqlQuery series, measurement, check, checkMeasurement, event;
};

// Runs a prepared insert with these values; the rows it added (0 when the lab had it).
std::optional<int> Run(QSqlQuery& query, std::initializer_list<QVariant> values, QSqlError* error,
                       const std::vector<QVariant>& more = {}) {
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    for (const QVariant& value : more) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        *error = query.lastError();
        return std::nullopt;
    }
    return query.numRowsAffected();
}

enum class Outcome { kDone, kLost, kRowRefused, kRefused };

Outcome Classify(const QSqlError& error) {
    if (IsLostConnection(error)) {
        return Outcome::kLost;
    }
    const QString state = error.nativeErrorCode();
    // Class 22 (a value the lab cannot take) and 23 (a key or check it refuses) concern the
    // rows of this series only.
    if (state.startsWith(QLatin1String("22")) || state.startsWith(QLatin1String("23"))) {
        return Outcome::kRowRefused;
    }
    return Outcome::kRefused;
}

struct SeriesPush {
    Outcome outcome = Outcome::kDone;
    QString message;
    PushCounts added;
};

SeriesPush PushSeries(QSqlDatabase& db, Inserts& inserts, const RegisterSnapshot& local,
                      const SeriesWork& work, const PushOptions& options) {
    SeriesPush push;
    QSqlError error;
    const QString reg = local.RegisterUuid();
    const QString seriesUuid = work.series->uuid;
    auto fail = [&](const QSqlError& cause) {
        db.rollback();
        push.outcome = Classify(cause);
        push.message = QStringLiteral("series %1: ").arg(seriesUuid) + Describe(cause);
        push.added = {};
        return push;
    };
    if (!db.transaction()) {
        return fail(db.lastError());
    }
    if (work.seriesMissing) {
        const LocalSeries& s = *work.series;
        const auto n = Run(inserts.series,
                           {s.uuid, reg, s.startedAt, s.trackerAddress, s.productName,
                            s.trackerSerial, s.target, s.targetSerial, s.stabilityControl, s.kind},
                           &error);
        if (!n) {
            return fail(error);
        }
        push.added.series += *n;
    }
    for (const LocalMeasurement* m : work.measurements) {
        const auto n =
            Run(inserts.measurement,
                {m->uuid, reg, seriesUuid, m->entry, m->distance, m->distanceSd, m->hz, m->hzSd,
                 m->v, m->vSd, m->temperature, m->pressure, m->humidity, m->storedAt,
                 m->temperatureC, m->pressureMbar, m->humidityPercent, m->faceTarget, m->face},
                &error);
        if (!n) {
            return fail(error);
        }
        push.added.measurements += *n;
    }
    for (const LocalCheck* c : work.checks) {
        QString reason;
        const std::optional<QByteArray> report = local.Report(c->id, &reason);
        if (!report) {
            db.rollback();
            push.outcome = Outcome::kRefused;
            push.message = QStringLiteral("the register's report of check %1 cannot be read: %2")
                               .arg(c->uuid, reason);
            push.added = {};
            return push;
        }
        // A two-face check has none of the additive constant's figures.
        const bool additive = c->kind == QLatin1String("additive-constant");
        const auto figure = [additive](const QVariant& value) {
            return additive ? value : QVariant();
        };
        std::vector<QVariant> more = c->twoFace;
        more.insert(more.end(), c->figures.begin(), c->figures.end());
        const auto n = Run(
            inserts.check,
            {c->uuid, reg, seriesUuid, c->createdAt, figure(c->compensation), figure(c->deviation),
             figure(c->deviationSd), figure(c->newCompensation), figure(c->toleranceUsed),
             c->stability, c->verdict, *report, c->programVersion, c->kind},
            &error, more);
        if (!n) {
            return fail(error);
        }
        push.added.checks += *n;
    }
    for (const auto& [cm, checkUuid] : work.checkMeasurements) {
        const auto n = Run(inserts.checkMeasurement,
                           {cm->uuid, reg, checkUuid, cm->entry, cm->measurementUuid}, &error);
        if (!n) {
            return fail(error);
        }
        push.added.checkMeasurements += *n;
    }
    for (const LocalEvent* e : work.events) {
        const auto n = Run(
            inserts.event,
            {e->uuid, reg, seriesUuid, e->at, e->kind, e->measurementUuid, e->checkUuid}, &error);
        if (!n) {
            return fail(error);
        }
        push.added.events += *n;
    }
    if (options.onSeries) {
        options.onSeries(seriesUuid, false);
    }
    if (!db.commit()) {
        return fail(db.lastError());
    }
    if (options.onSeries) {
        options.onSeries(seriesUuid, true);
    }
    return push;
}

int ChecksNotIn(const RegisterSnapshot& local, const QSet<QString>& held) {
    int waiting = 0;
    for (const LocalCheck& c : local.Checks()) {
        waiting += held.contains(Lowered(c.uuid)) ? 0 : 1;
    }
    return waiting;
}

// Connects and brings the lab's tables to this program's version. On success the connection
// is open; otherwise *result says why.
bool Connect(const LabConnInfo& info, LabConnection& connection, PushResult* result) {
    const auto unreachable = [&](const QString& message) {
        result->status = PushStatus::kUnreachable;
        result->message = message;
        return false;
    };
    const auto refused = [&](const QString& message) {
        result->status = PushStatus::kFailed;
        result->message = message;
        return false;
    };
    QSqlDatabase db = connection.Db();
    if (!db.isValid()) {
        return refused(
            QStringLiteral("Qt's PostgreSQL driver is missing (package libqt6sql6-psql)"));
    }
    switch (ProbeLab(info)) {
        case LabReachability::kUnreachable:
            return unreachable(QStringLiteral("cannot reach %1").arg(info.label));
        case LabReachability::kBadSettings:
            return refused(
                QStringLiteral("the connection settings for %1 are not usable").arg(info.label));
        case LabReachability::kAccepting:
            break;
    }
    if (!db.open()) {
        // The server answered a moment ago: a failed login is its refusal, unless it has
        // gone since.
        if (ProbeLab(info) == LabReachability::kUnreachable) {
            return unreachable(QStringLiteral("cannot reach %1").arg(info.label));
        }
        return refused(QStringLiteral("%1 refused the connection: %2")
                           .arg(info.label, Describe(db.lastError())));
    }
    RouteServerNotices(db);
    QString message;
    switch (EnsureLabSchema(db, &message)) {
        case LabSchemaState::kReady:
            return true;
        case LabSchemaState::kLost:
            return unreachable(
                QStringLiteral("lost the connection to %1: %2").arg(info.label, message));
        case LabSchemaState::kNotReady:
            break;
    }
    return refused(message);
}

}  // namespace

PushResult SetUpLab(const QString& conninfo) {
    PushResult result;
    QString error;
    const std::optional<LabConnInfo> info = ParseLabConnInfo(conninfo, &error);
    if (!info) {
        result.message = QStringLiteral("lab connection string: ") + error;
        return result;
    }
    result.labLabel = info->label;
    LabConnection connection(*info);
    if (Connect(*info, connection, &result)) {
        result.status = PushStatus::kUpToDate;
    }
    return result;
}

PushResult PushRegister(const QString& registerPath, const QString& conninfo,
                        const PushOptions& options) {
    PushResult result;
    QString error;
    const std::optional<LabConnInfo> info = ParseLabConnInfo(conninfo, &error);
    if (!info) {
        result.message = QStringLiteral("lab connection string: ") + error;
        return result;
    }
    result.labLabel = info->label;
    std::optional<RegisterSnapshot> local = RegisterSnapshot::Read(registerPath, &error);
    if (!local) {
        result.message = error;
        return result;
    }
    result.localChecks = static_cast<int>(local->Checks().size());

    LabConnection connection(*info);
    if (!Connect(*info, connection, &result)) {
        return result;
    }
    QSqlDatabase db = connection.Db();
    const auto stop = [&](const QSqlError& cause) {
        const bool lost = IsLostConnection(cause);
        result.status = lost ? PushStatus::kUnreachable : PushStatus::kFailed;
        result.message =
            (lost ? QStringLiteral("lost the connection to %1: ").arg(info->label) : QString()) +
            Describe(cause);
        return result;
    };

    LabHolds lab;
    QSqlError sqlError;
    if (!ReadLabHolds(db, local->RegisterUuid(), &lab, &sqlError)) {
        return stop(sqlError);
    }
    QSqlQuery registerRow(db);
    registerRow.prepare(QStringLiteral(
        "INSERT INTO morvane.registers (uuid, laptop) VALUES (?, ?) ON CONFLICT (uuid) DO "
        "NOTHING"));
    registerRow.addBindValue(local->RegisterUuid());
    registerRow.addBindValue(QSysInfo::machineHostName());
    if (!registerRow.exec()) {
        return stop(registerRow.lastError());
    }
    Inserts inserts(db);
    if (!inserts.Prepare(&sqlError)) {
        return stop(sqlError);
    }

    QString firstRefusal;
    for (const SeriesWork& work : WhatTheLabLacks(*local, lab)) {
        const SeriesPush push = PushSeries(db, inserts, *local, work, options);
        if (push.outcome == Outcome::kDone) {
            result.pushed.series += push.added.series;
            result.pushed.measurements += push.added.measurements;
            result.pushed.checks += push.added.checks;
            result.pushed.checkMeasurements += push.added.checkMeasurements;
            result.pushed.events += push.added.events;
            for (const LocalCheck* c : work.checks) {
                lab.checks.insert(Lowered(c->uuid));
            }
            continue;
        }
        result.checksWaiting = ChecksNotIn(*local, lab.checks);
        if (push.outcome == Outcome::kLost) {
            result.status = PushStatus::kUnreachable;
            result.message =
                QStringLiteral("lost the connection to %1: ").arg(info->label) + push.message;
            return result;
        }
        if (push.outcome == Outcome::kRefused) {
            result.status = PushStatus::kFailed;
            result.message = push.message;
            return result;
        }
        if (firstRefusal.isEmpty()) {
            firstRefusal = push.message;
        }
    }
    result.checksWaiting = ChecksNotIn(*local, lab.checks);
    result.status = firstRefusal.isEmpty() ? PushStatus::kUpToDate : PushStatus::kFailed;
    result.message = firstRefusal;
    return result;
}

}  // namespace records
