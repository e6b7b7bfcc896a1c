// What a local register holds, read from its SQLite file in one read transaction, so that a
// push sees a consistent state while the dialog goes on writing (WAL lets both run at once).
// The file is opened read-only: a push never changes the laptop's register.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace records {

struct LocalSeries {
    qint64 id = 0;
    QString uuid;
    QString startedAt;
    QString trackerAddress;
    QString productName;
    QString trackerSerial;
    QString target;
    QString targetSerial;
    bool stabilityControl = false;
    QString kind = QStringLiteral("additive-constant");
};

struct LocalMeasurement {
    qint64 id = 0;
    QString uuid;
    qint64 seriesId = 0;
    int entry = 0;
    double distance = 0, distanceSd = 0, hz = 0, hzSd = 0, v = 0, vSd = 0;
    QVariant temperature, pressure, humidity;  // text or null
    // The numbers behind the texts (°C, mbar, %): real, or null in a measurement stored
    // before the register kept them.
    QVariant temperatureC, pressureMbar, humidityPercent;
    QString storedAt;
    // A two-face measurement's target and face; null in any other.
    QVariant faceTarget, face;
};

struct LocalCheck {
    qint64 id = 0;
    QString uuid;
    qint64 seriesId = 0;
    QString createdAt;
    QString compensation;
    double deviation = 0, deviationSd = 0, newCompensation = 0, toleranceUsed = 0;
    QVariant stability;  // real or null
    QString verdict;
    QString programVersion;
    QString kind = QStringLiteral("additive-constant");
    // A two-face check's figures and settings (null in any other), in the order of
    // kTwoFaceColumns (lab/register_snapshot.cpp).
    std::vector<QVariant> twoFace;
    // Its judgement figures in the order of the columns they are kept in (check_source.h):
    // all null in a check that keeps none, or of a register from before they were kept.
    QVariantList figures;
};

// The columns of a two-face check's figures and settings, as the register and the lab name
// them, in the order of LocalCheck::twoFace.
extern const char* const kTwoFaceColumns;
inline constexpr int kTwoFaceColumnCount = 15;

// One measurement a check evaluated (registers of version 2 on; older ones have none).
struct LocalCheckMeasurement {
    qint64 id = 0;
    QString uuid;
    qint64 checkId = 0;
    int entry = 0;
    QString measurementUuid;
};

struct LocalEvent {
    qint64 id = 0;
    QString uuid;
    qint64 seriesId = 0;
    QString at;
    QString kind;
    QVariant measurementUuid, checkUuid;  // text or null
};

class RegisterSnapshot {
  public:
    // Opens the register file and reads every row but the reports. nullopt, with the reason in
    // *error, when the file is missing, unreadable, locked past the busy time-out or no register.
    static std::optional<RegisterSnapshot> Read(const QString& path, QString* error);

    RegisterSnapshot(RegisterSnapshot&& other) noexcept;
    RegisterSnapshot& operator=(RegisterSnapshot&&) = delete;
    RegisterSnapshot(const RegisterSnapshot&) = delete;
    ~RegisterSnapshot();

    // The register's own uuid (register_info 'register_uuid'): which laptop register it is.
    const QString& RegisterUuid() const { return m_registerUuid; }
    const std::vector<LocalSeries>& Series() const { return m_series; }
    const std::vector<LocalMeasurement>& Measurements() const { return m_measurements; }
    const std::vector<LocalCheck>& Checks() const { return m_checks; }
    const std::vector<LocalCheckMeasurement>& CheckMeasurements() const {
        return m_checkMeasurements;
    }
    const std::vector<LocalEvent>& Events() const { return m_events; }

    // A check's report bytes, from the same snapshot; nullopt when they cannot be read.
    std::optional<QByteArray> Report(qint64 checkId, QString* error) const;

  private:
    explicit RegisterSnapshot(QString connectionName);
    bool ReadRows(QString* error);
    bool ReadCheckMeasurements(QSqlDatabase& db, QString* error);

    QString m_connection;  // empty once moved from
    QString m_registerUuid;
    std::vector<LocalSeries> m_series;
    std::vector<LocalMeasurement> m_measurements;
    std::vector<LocalCheck> m_checks;
    std::vector<LocalCheckMeasurement> m_checkMeasurements;
    std::vector<LocalEvent> m_events;
};

}  // namespace records
