// The lab database's tables (PostgreSQL, schema "morvane"), created and migrated by the
// program. They mirror the local register's series, measurements, checks (with the
// measurements each one evaluated) and events, keyed by the uuids made on the laptop, and say
// which laptop register each row came from, when it arrived and which database role brought
// it.
//
// Rows are only ever inserted: a trigger refuses UPDATE, DELETE and TRUNCATE on every table of
// the check data, whoever asks, so a check's report bytes stay as they arrived. What changes on
// a laptop (a series protocolled or discarded, a measurement removed) arrives as an event; the
// views series_state and live_measurements give the current state from them.
//
// Laptop roles get INSERT and SELECT only, from lab_roles.sql (run by the lab's administrator).
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <vector>

namespace records {

inline constexpr int kLabSchemaVersion = 6;

enum class LabSchemaState {
    kReady,     // at this program's version (created or migrated now if it was older)
    kNotReady,  // missing or older, and this role may not create it; or newer than this program
    kLost,      // the connection failed while looking
};

// Brings the lab's schema to kLabSchemaVersion when it is missing or older (in one transaction,
// serialised against other laptops doing the same), and checks it otherwise. *message says what
// is wrong when it is not ready.
LabSchemaState EnsureLabSchema(QSqlDatabase& db, QString* message);

// LabMigrations()[n - 1] holds the statements of migration n (for tests of older tables).
const std::vector<std::vector<const char*>>& LabMigrations();

}  // namespace records
