#include "tests/lab/test_register.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace records_test {
namespace {

const char* const kSchema[] = {
    "PRAGMA journal_mode=WAL",
    "PRAGMA foreign_keys=ON",
    "CREATE TABLE schema_version (version INTEGER NOT NULL)",
    "INSERT INTO schema_version VALUES (2)",
    "CREATE TABLE register_info (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE series (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE,"
    " started_at TEXT NOT NULL, tracker_address TEXT NOT NULL, product_name TEXT NOT NULL,"
    " tracker_serial TEXT NOT NULL, target TEXT NOT NULL, target_serial TEXT NOT NULL,"
    " stability_control INTEGER NOT NULL,"
    " state TEXT NOT NULL CHECK (state IN ('open','protocolled','discarded')), ended_at TEXT)",
    "CREATE TABLE measurements (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE,"
    " series_id INTEGER NOT NULL REFERENCES series(id), entry INTEGER NOT NULL,"
    " distance REAL NOT NULL, distance_sd REAL NOT NULL, hz REAL NOT NULL,"
    " hz_sd REAL NOT NULL, v REAL NOT NULL, v_sd REAL NOT NULL, temperature TEXT,"
    " pressure TEXT, humidity TEXT, stored_at TEXT NOT NULL, removed_at TEXT)",
    "CREATE UNIQUE INDEX measurements_live_entry ON measurements(series_id, entry)"
    " WHERE removed_at IS NULL",
    "CREATE TABLE checks (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE,"
    " series_id INTEGER NOT NULL REFERENCES series(id), created_at TEXT NOT NULL,"
    " compensation TEXT NOT NULL, deviation REAL NOT NULL, deviation_sd REAL NOT NULL,"
    " new_compensation REAL NOT NULL, tolerance_used REAL NOT NULL, stability REAL,"
    " verdict TEXT NOT NULL CHECK (verdict IN ('OK','NOT OK')), report BLOB NOT NULL,"
    " program_version TEXT NOT NULL)",
    "CREATE TABLE events (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE,"
    " series_id INTEGER NOT NULL REFERENCES series(id), at TEXT NOT NULL,"
    " kind TEXT NOT NULL CHECK (kind IN"
    " ('started','stored','removed','protocolled','discarded','resumed')),"
    " measurement_uuid TEXT, check_uuid TEXT)",
    // Version 2: which measurements each check evaluated.
    "CREATE TABLE check_measurements (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE,"
    " check_id INTEGER NOT NULL REFERENCES checks(id), entry INTEGER NOT NULL,"
    " measurement_id INTEGER NOT NULL REFERENCES measurements(id), UNIQUE (check_id, entry))",
};

QString NewUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
QString Now() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

}  // namespace

TestRegister::TestRegister(const QString& path)
    : m_path(path), m_connection(QStringLiteral("test-register-") + NewUuid()), m_uuid(NewUuid()) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        if (!db.open()) {
            ADD_FAILURE() << "cannot make the register " << path.toStdString() << ": "
                          << db.lastError().text().toStdString();
            return;
        }
    }
    for (const char* statement : kSchema) {
        Exec(QString::fromLatin1(statement), {});
    }
    Exec(QStringLiteral("INSERT INTO register_info VALUES ('register_uuid', ?)"), {m_uuid});
}

TestRegister::~TestRegister() {
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

QVariant TestRegister::Exec(const QString& sql, const QVariantList& values) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(sql);
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return {};
    }
    return query.next() ? query.value(0) : query.lastInsertId();
}

void TestRegister::Event(qint64 series, const QString& kind, const QVariant& measurement,
                         const QVariant& check) {
    Exec(QStringLiteral("INSERT INTO events (uuid, series_id, at, kind, measurement_uuid,"
                        " check_uuid) VALUES (?, ?, ?, ?, ?, ?)"),
         {NewUuid(), series, Now(), kind, measurement, check});
}

qint64 TestRegister::StartSeries(const SeriesFacts& facts) {
    const qint64 id =
        Exec(QStringLiteral("INSERT INTO series (uuid, started_at, tracker_address,"
                            " product_name, tracker_serial, target, target_serial,"
                            " stability_control, state) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'open')"),
             {NewUuid(), Now(), facts.trackerAddress, facts.productName, facts.trackerSerial,
              facts.target, facts.targetSerial, facts.stabilityControl ? 1 : 0})
            .toLongLong();
    Event(id, QStringLiteral("started"));
    return id;
}

QString TestRegister::SeriesUuid(qint64 series) {
    return Exec(QStringLiteral("SELECT uuid FROM series WHERE id = ?"), {series}).toString();
}

QString TestRegister::Store(qint64 series) {
    const int entry = Exec(QStringLiteral("SELECT count(*) + 1 FROM measurements"
                                          " WHERE series_id = ? AND removed_at IS NULL"),
                           {series})
                          .toInt();
    const double k = series * 100.0 + entry;
    const QString uuid = NewUuid();
    Exec(QStringLiteral("INSERT INTO measurements (uuid, series_id, entry, distance,"
                        " distance_sd, hz, hz_sd, v, v_sd, temperature, pressure, humidity,"
                        " stored_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {uuid, series, entry, 2512.3456 + k / 3.0, 0.0021 + k / 7e6, 12.3456 + k / 9.0,
          0.0003 + k / 11e6, 100.0123 - k / 13.0, 0.0004 + k / 17e6,
          QStringLiteral("20.1\xb0"
                         "C"),
          QStringLiteral("1013.2 hPa"), entry % 2 ? QVariant(QStringLiteral("45 %")) : QVariant(),
          Now()});
    Event(series, QStringLiteral("stored"), uuid);
    return uuid;
}

void TestRegister::Remove(qint64 series, const QString& measurementUuid) {
    Exec(QStringLiteral("UPDATE measurements SET removed_at = ? WHERE uuid = ?"),
         {Now(), measurementUuid});
    Event(series, QStringLiteral("removed"), measurementUuid);
}

QString TestRegister::Protocol(qint64 series, const QByteArray& report) {
    const QString uuid = NewUuid();
    const double k = static_cast<double>(series);
    Exec(QStringLiteral("INSERT INTO checks (uuid, series_id, created_at, compensation,"
                        " deviation, deviation_sd, new_compensation, tolerance_used,"
                        " stability, verdict, report, program_version)"
                        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {uuid, series, Now(), QStringLiteral("0.0150"), -0.001 / (k + 2), 0.0024 / (k + 2),
          0.014 + k / 3e4, -20.0 / (k + 2), series % 2 ? QVariant(-0.0001 * k) : QVariant(),
          series % 3 ? QStringLiteral("OK") : QStringLiteral("NOT OK"), report,
          QStringLiteral("1.0.0")});
    // The check evaluated the series' live measurements, entry by entry.
    const QVariant checkId = Exec(QStringLiteral("SELECT id FROM checks WHERE uuid = ?"), {uuid});
    QSqlQuery live(QSqlDatabase::database(m_connection, false));
    live.prepare(
        QStringLiteral("SELECT id FROM measurements WHERE series_id = ?"
                       " AND removed_at IS NULL ORDER BY entry"));
    live.addBindValue(series);
    EXPECT_TRUE(live.exec()) << live.lastError().text().toStdString();
    QVariantList measurements;
    while (live.next()) {
        measurements << live.value(0);
    }
    live.finish();
    for (int entry = 1; entry <= measurements.size(); ++entry) {
        Exec(QStringLiteral("INSERT INTO check_measurements (uuid, check_id, entry,"
                            " measurement_id) VALUES (?, ?, ?, ?)"),
             {NewUuid(), checkId, entry, measurements[entry - 1]});
    }
    Exec(QStringLiteral("UPDATE series SET state = 'protocolled', ended_at = ? WHERE id = ?"),
         {Now(), series});
    Event(series, QStringLiteral("protocolled"), {}, uuid);
    return uuid;
}

void TestRegister::Discard(qint64 series) {
    Exec(QStringLiteral("UPDATE series SET state = 'discarded', ended_at = ? WHERE id = ?"),
         {Now(), series});
    Event(series, QStringLiteral("discarded"));
}

QString TestRegister::WholeCheck(const SeriesFacts& facts, int entries, const QByteArray& report) {
    const qint64 series = StartSeries(facts);
    for (int i = 0; i < entries; ++i) {
        Store(series);
    }
    return Protocol(series, report);
}

QByteArray ReportBytes(int n) {
    QByteArray report(
        "Additive constant check\r\nTemperature: 20.1\xb0"
        "C\r\n");
    report += "Check " + QByteArray::number(n) + "\r\n";
    report += QByteArray(1, '\0') + "\x01\xff\r\n";
    return report;
}

}  // namespace records_test
