#include "lab/register_snapshot.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <utility>

#include "register/check_source.h"

namespace records {
namespace {

QString Reason(const QSqlError& error) {
    return error.text().trimmed();
}

template <typename Row, typename Fill>
bool ReadAll(QSqlDatabase& db, const char* sql, std::vector<Row>* rows, Fill fill, QString* error) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QString::fromLatin1(sql))) {
        *error = Reason(query.lastError());
        return false;
    }
    while (query.next()) {
        Row row;
        fill(query, row);
        rows->push_back(std::move(row));
    }
    if (query.lastError().isValid()) {
        *error = Reason(query.lastError());
        return false;
    }
    return true;
}

}  // namespace

const char* const kTwoFaceColumns =
    "largest_error, largest_error_u, largest_error_tolerance, largest_error_target, targets,"
    " beam_offset, beam_offset_u, transit_tilt, transit_tilt_u, vertical_index,"
    " vertical_index_u, tolerance_a, tolerance_b, decision_rule, coverage_factor";

RegisterSnapshot::RegisterSnapshot(QString connectionName)
    : m_connection(std::move(connectionName)) {}

RegisterSnapshot::RegisterSnapshot(RegisterSnapshot&& other) noexcept
    : m_connection(std::exchange(other.m_connection, QString())),
      m_registerUuid(std::move(other.m_registerUuid)),
      m_series(std::move(other.m_series)),
      m_measurements(std::move(other.m_measurements)),
      m_checks(std::move(other.m_checks)),
      m_checkMeasurements(std::move(other.m_checkMeasurements)),
      m_events(std::move(other.m_events)) {}

RegisterSnapshot::~RegisterSnapshot() {
    if (m_connection.isEmpty()) {
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen()) {
            db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connection);
}

std::optional<RegisterSnapshot> RegisterSnapshot::Read(const QString& path, QString* error) {
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("no register file %1").arg(path);
        return std::nullopt;
    }
    RegisterSnapshot snapshot(QStringLiteral("morvane-register-snapshot-") +
                              QUuid::createUuid().toString(QUuid::WithoutBraces));
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), snapshot.m_connection);
        if (!db.isValid()) {
            *error = QStringLiteral("Qt's SQLite driver is missing (package libqt6sql6-sqlite)");
            return std::nullopt;
        }
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            *error =
                QStringLiteral("cannot open the register %1: %2").arg(path, Reason(db.lastError()));
            return std::nullopt;
        }
    }
    QString reason;
    if (!snapshot.ReadRows(&reason)) {
        *error = QStringLiteral("cannot read the register %1: %2").arg(path, reason);
        return std::nullopt;
    }
    return snapshot;
}

bool RegisterSnapshot::ReadRows(QString* error) {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) {
        *error = Reason(db.lastError());
        return false;
    }
    std::vector<QString> uuids;
    if (!ReadAll(
            db, "SELECT value FROM register_info WHERE key = 'register_uuid'", &uuids,
            [](QSqlQuery& q, QString& uuid) { uuid = q.value(0).toString(); }, error)) {
        return false;
    }
    if (uuids.empty() || uuids.front().isEmpty()) {
        *error = QStringLiteral("it has no register_uuid");
        return false;
    }
    m_registerUuid = uuids.front();
    // A register of version 2 or earlier kept the weather as texts only.
    std::vector<int> numbered;
    if (!ReadAll(
            db,
            "SELECT count(*) FROM pragma_table_info('measurements') WHERE name = 'temperature_c'",
            &numbered, [](QSqlQuery& q, int& n) { n = q.value(0).toInt(); }, error)) {
        return false;
    }
    const bool weatherNumbers = !numbered.empty() && numbered.front() > 0;
    // A register of version 3 or earlier knew one kind of check.
    std::vector<int> kinded;
    if (!ReadAll(
            db, "SELECT count(*) FROM pragma_table_info('series') WHERE name = 'kind'", &kinded,
            [](QSqlQuery& q, int& n) { n = q.value(0).toInt(); }, error)) {
        return false;
    }
    const bool kinds = !kinded.empty() && kinded.front() > 0;
    // A register of version 4 or earlier recorded additive-constant checks only.
    std::vector<int> figured;
    if (!ReadAll(
            db, "SELECT count(*) FROM pragma_table_info('checks') WHERE name = 'largest_error'",
            &figured, [](QSqlQuery& q, int& n) { n = q.value(0).toInt(); }, error)) {
        return false;
    }
    const bool twoFaceChecks = !figured.empty() && figured.front() > 0;
    // A register of version 5 or earlier kept no judgement figures.
    std::vector<int> judged;
    if (!ReadAll(
            db, "SELECT count(*) FROM pragma_table_info('checks') WHERE name = 'figures_version'",
            &judged, [](QSqlQuery& q, int& n) { n = q.value(0).toInt(); }, error)) {
        return false;
    }
    const bool figures = !judged.empty() && judged.front() > 0;
    const std::string checksSql =
        std::string(
            "SELECT id, uuid, series_id, created_at, compensation, deviation,"
            " deviation_sd, new_compensation, tolerance_used, stability, verdict,"
            " program_version, ") +
        (twoFaceChecks ? std::string("kind, ") + kTwoFaceColumns
                       : std::string(kinds ? "kind" : "'additive-constant'")) +
        (figures ? ", " + FigureColumnList().toStdString() : std::string()) +
        " FROM checks ORDER BY id";
    return ReadAll(
               db,
               kinds ? "SELECT id, uuid, started_at, tracker_address, product_name, tracker_serial,"
                       " target, target_serial, stability_control, kind FROM series ORDER BY id"
                     : "SELECT id, uuid, started_at, tracker_address, product_name, tracker_serial,"
                       " target, target_serial, stability_control, 'additive-constant'"
                       " FROM series ORDER BY id",
               &m_series,
               [](QSqlQuery& q, LocalSeries& s) {
                   s.id = q.value(0).toLongLong();
                   s.uuid = q.value(1).toString();
                   s.startedAt = q.value(2).toString();
                   s.trackerAddress = q.value(3).toString();
                   s.productName = q.value(4).toString();
                   s.trackerSerial = q.value(5).toString();
                   s.target = q.value(6).toString();
                   s.targetSerial = q.value(7).toString();
                   s.stabilityControl = q.value(8).toInt() != 0;
                   s.kind = q.value(9).toString();
               },
               error) &&
           ReadAll(
               db,
               kinds            ? "SELECT id, uuid, series_id, entry, distance, distance_sd, hz,"
                                  " hz_sd, v, v_sd, temperature, pressure, humidity, stored_at,"
                                  " temperature_c, pressure_mbar, humidity_percent, face_target, face"
                                  " FROM measurements ORDER BY id"
               : weatherNumbers ? "SELECT id, uuid, series_id, entry, distance, distance_sd, hz,"
                                  " hz_sd, v, v_sd, temperature, pressure, humidity, stored_at,"
                                  " temperature_c, pressure_mbar, humidity_percent, NULL, NULL"
                                  " FROM measurements ORDER BY id"
                                : "SELECT id, uuid, series_id, entry, distance, distance_sd, hz,"
                                  " hz_sd, v, v_sd, temperature, pressure, humidity, stored_at,"
                                  " NULL, NULL, NULL, NULL, NULL FROM measurements ORDER BY id",
               &m_measurements,
               [](QSqlQuery& q, LocalMeasurement& m) {
                   m.id = q.value(0).toLongLong();
                   m.uuid = q.value(1).toString();
                   m.seriesId = q.value(2).toLongLong();
                   m.entry = q.value(3).toInt();
                   m.distance = q.value(4).toDouble();
                   m.distanceSd = q.value(5).toDouble();
                   m.hz = q.value(6).toDouble();
                   m.hzSd = q.value(7).toDouble();
                   m.v = q.value(8).toDouble();
                   m.vSd = q.value(9).toDouble();
                   m.temperature = q.value(10);
                   m.pressure = q.value(11);
                   m.humidity = q.value(12);
                   m.storedAt = q.value(13).toString();
                   m.temperatureC = q.value(14);
                   m.pressureMbar = q.value(15);
                   m.humidityPercent = q.value(16);
                   m.faceTarget = q.value(17);
                   m.face = q.value(18);
               },
               error) &&
           ReadAll(
               db, checksSql.c_str(), &m_checks,
               [twoFaceChecks, figures](QSqlQuery& q, LocalCheck& c) {
                   c.id = q.value(0).toLongLong();
                   c.uuid = q.value(1).toString();
                   c.seriesId = q.value(2).toLongLong();
                   c.createdAt = q.value(3).toString();
                   c.compensation = q.value(4).toString();
                   c.deviation = q.value(5).toDouble();
                   c.deviationSd = q.value(6).toDouble();
                   c.newCompensation = q.value(7).toDouble();
                   c.toleranceUsed = q.value(8).toDouble();
                   c.stability = q.value(9);
                   c.verdict = q.value(10).toString();
                   c.programVersion = q.value(11).toString();
                   c.kind = q.value(12).toString();
                   c.twoFace.assign(kTwoFaceColumnCount, QVariant());
                   for (int i = 0; twoFaceChecks && i < kTwoFaceColumnCount; ++i) {
                       c.twoFace[static_cast<std::size_t>(i)] = q.value(13 + i);
                   }
                   // The judgement figures come last (registers that keep them keep the
                   // two-face columns too).
                   const int first = 13 + (twoFaceChecks ? kTwoFaceColumnCount : 0);
                   for (int i = 0; i < kFiguresColumnCount; ++i) {
                       c.figures << (figures ? q.value(first + i) : QVariant());
                   }
               },
               error) &&
           ReadAll(
               db,
               "SELECT id, uuid, series_id, at, kind, measurement_uuid, check_uuid"
               " FROM events ORDER BY id",
               &m_events,
               [](QSqlQuery& q, LocalEvent& e) {
                   e.id = q.value(0).toLongLong();
                   e.uuid = q.value(1).toString();
                   e.seriesId = q.value(2).toLongLong();
                   e.at = q.value(3).toString();
                   e.kind = q.value(4).toString();
                   e.measurementUuid = q.value(5);
                   e.checkUuid = q.value(6);
               },
               error) &&
           ReadCheckMeasurements(db, error);
}

bool RegisterSnapshot::ReadCheckMeasurements(QSqlDatabase& db, QString* error) {
    std::vector<int> present;
    if (!ReadAll(
            db,
            "SELECT count(*) FROM sqlite_master WHERE type = 'table'"
            " AND name = 'check_measurements'",
            &present, [](QSqlQuery& q, int& n) { n = q.value(0).toInt(); }, error)) {
        return false;
    }
    if (present.empty() || present.front() == 0) {
        return true;  // a register of version 1 kept no such rows
    }
    return ReadAll(
        db,
        "SELECT cm.id, cm.uuid, cm.check_id, cm.entry, m.uuid FROM check_measurements cm"
        " JOIN measurements m ON m.id = cm.measurement_id ORDER BY cm.id",
        &m_checkMeasurements,
        [](QSqlQuery& q, LocalCheckMeasurement& cm) {
            cm.id = q.value(0).toLongLong();
            cm.uuid = q.value(1).toString();
            cm.checkId = q.value(2).toLongLong();
            cm.entry = q.value(3).toInt();
            cm.measurementUuid = q.value(4).toString();
        },
        error);
}

std::optional<QByteArray> RegisterSnapshot::Report(qint64 checkId, QString* error) const {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT report FROM checks WHERE id = ?"));
    query.addBindValue(checkId);
    if (!query.exec() || !query.next()) {
        *error = query.lastError().isValid() ? Reason(query.lastError())
                                             : QStringLiteral("check %1 is gone").arg(checkId);
        return std::nullopt;
    }
    return query.value(0).toByteArray();
}

}  // namespace records
