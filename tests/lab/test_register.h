// A laptop's check register for tests: an SQLite file with the register's tables, filled the
// way the dialog fills it (every change also an event, every check with the measurements it
// evaluated).
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

namespace records_test {

struct SeriesFacts {
    QString trackerAddress = QStringLiteral("127.0.0.1:700");
    QString productName = QStringLiteral("Simulated tracker");
    QString trackerSerial = QStringLiteral("SIM-0001");
    QString target = QStringLiteral("Reflector 1.5\"");
    QString targetSerial = QStringLiteral("R-17");
    bool stabilityControl = true;
};

class TestRegister {
  public:
    explicit TestRegister(const QString& path);
    ~TestRegister();
    TestRegister(const TestRegister&) = delete;
    TestRegister& operator=(const TestRegister&) = delete;

    QString Path() const { return m_path; }
    QString Uuid() const { return m_uuid; }

    qint64 StartSeries(const SeriesFacts& facts = {});
    QString SeriesUuid(qint64 series);
    // Stores the next entry (values that differ per series and entry, with digits to the
    // last bit); the measurement's uuid.
    QString Store(qint64 series);
    void Remove(qint64 series, const QString& measurementUuid);
    // A check of the series' live measurements; its uuid.
    QString Protocol(qint64 series, const QByteArray& report);
    void Discard(qint64 series);

    // A series of `entries` Stores ending in a Protocol with this report; the check's uuid.
    QString WholeCheck(const SeriesFacts& facts, int entries, const QByteArray& report);

  private:
    QVariant Exec(const QString& sql, const QVariantList& values);
    void Event(qint64 series, const QString& kind, const QVariant& measurement = {},
               const QVariant& check = {});

    QString m_path;
    QString m_connection;
    QString m_uuid;
};

// Report bytes as a check writes them: Latin-1 text (a degree sign), CR LF line ends.
QByteArray ReportBytes(int n);

}  // namespace records_test
