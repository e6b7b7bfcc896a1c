// Shared by the register's tests: a known series and check, a second connection that reads
// the file as another program would, and the file's bytes.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <ctime>
#include <vector>

#include "check/protocol_report.h"
#include "register/register.h"
#include "tests/check/example_series.h"

namespace records_test {

using check_test::kSixEntries;

inline records::SeriesStart ExampleStart(const QString& trackerSerial = QStringLiteral("AT-0815")) {
    records::SeriesStart start;
    start.trackerAddress = QStringLiteral("127.0.0.1");
    start.productName = QStringLiteral("Tracker simulator");
    start.trackerSerial = trackerSerial;
    start.target = QStringLiteral("CCR 1.5\"");
    start.targetSerial = QStringLiteral("R-17");
    start.stabilityControl = true;
    return start;
}

inline records::StoredMeasurement Stored(const MeasurementResult& values) {
    return {values,
            QString::fromUtf8("20.5\xC2\xB0"
                              "C"),
            QStringLiteral("1013.2 hPa"), QStringLiteral("45 %")};
}

inline check::ReportTexts ExampleTexts(const records::SeriesStart& start) {
    check::ReportTexts texts;
    texts.compensation = "0.0150";
    texts.ipAddress = start.trackerAddress.toStdString();
    texts.productName = start.productName.toStdString();
    texts.serialNumber = start.trackerSerial.toStdString();
    texts.target = start.target.toStdString();
    texts.targetSerial = start.targetSerial.toStdString();
    texts.temperature =
        "20.5\xC2\xB0"
        "C";
    texts.humidity = "45 %";
    texts.pressure = "1013.2 hPa";
    return texts;
}

// Starts a series, stores the given entries and protocols it as the dialog would; the id of
// the check.
inline qint64 RecordCheck(records::Register& reg, const std::vector<MeasurementResult>& entries,
                          std::size_t count, const QString& trackerSerial = "AT-0815",
                          std::time_t time = std::time(nullptr)) {
    const records::SeriesStart start = ExampleStart(trackerSerial);
    const auto series = reg.StartSeriesWith(start, 1, Stored(entries[0]));
    EXPECT_TRUE(series) << series.Error().message.toStdString();
    if (!series) {
        return 0;
    }
    for (std::size_t i = 1; i < count; ++i) {
        const auto stored =
            reg.StoreMeasurement(series.Value(), static_cast<int>(i + 1), Stored(entries[i]));
        EXPECT_TRUE(stored) << stored.Error().message.toStdString();
    }
    const MeasurementSeries measured = check_test::SeriesOf(entries, count);
    const check::ReportTexts texts = ExampleTexts(start);
    const auto report = check::ComposeReport(measured, texts, time, nullptr);
    EXPECT_TRUE(report.has_value());
    const auto check =
        reg.RecordCheck(series.Value(), measured, texts, *report, QStringLiteral("1.0.0"));
    EXPECT_TRUE(check) << check.Error().message.toStdString();
    return check ? check.Value() : 0;
}

// A connection of its own, as another program has: reads what is committed, nothing else.
class SecondConnection {
  public:
    explicit SecondConnection(const QString& path)
        : m_name(QStringLiteral("second-%1").arg(++Counter())) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~SecondConnection() {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // The rows of a query, each as its column values.
    std::vector<QVariantList> Rows(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        query.prepare(sql);
        for (const QVariant& value : values) {
            query.addBindValue(value);
        }
        std::vector<QVariantList> rows;
        if (!query.exec()) {
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
            return rows;
        }
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i) {
                row << query.value(i);
            }
            rows.push_back(row);
        }
        return rows;
    }
    QVariant One(const QString& sql, const QVariantList& values = {}) {
        const auto rows = Rows(sql, values);
        return rows.empty() || rows.front().isEmpty() ? QVariant() : rows.front().front();
    }
    // Whether the file takes the statement (a refusal is no failure of the test).
    bool Try(const QString& sql) {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        return query.exec(sql);
    }
    bool Exec(const QString& sql) {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        const bool ok = query.exec(sql);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return ok;
    }

  private:
    static int& Counter() {
        static int count = 0;
        return count;
    }
    QString m_name;
};

inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

}  // namespace records_test
