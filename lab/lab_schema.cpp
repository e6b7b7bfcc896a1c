#include "lab/lab_schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <vector>

#include "lab/lab_conninfo.h"

namespace records {
namespace {

// Migration n brings the schema from version n-1 to n. A migration is never edited once it
// has shipped: a change is a new one.
const std::vector<std::vector<const char*>> kMigrations = {
    // 1: the tables, the refusal of changes, the state views.
    {
        "CREATE SCHEMA IF NOT EXISTS morvane",
        "CREATE TABLE morvane.schema_version (version integer NOT NULL)",
        "INSERT INTO morvane.schema_version (version) VALUES (0)",

        // One row per laptop register (its register_uuid), with the laptop's host name.
        "CREATE TABLE morvane.registers ("
        "  uuid uuid PRIMARY KEY,"
        "  laptop text NOT NULL,"
        "  pushed_at timestamptz NOT NULL DEFAULT now(),"
        "  pushed_by text NOT NULL DEFAULT current_user)",

        "CREATE TABLE morvane.series ("
        "  uuid uuid PRIMARY KEY,"
        "  register_uuid uuid NOT NULL REFERENCES morvane.registers(uuid),"
        "  started_at timestamptz NOT NULL,"
        "  tracker_address text NOT NULL,"
        "  product_name text NOT NULL,"
        "  tracker_serial text NOT NULL,"
        "  target text NOT NULL,"
        "  target_serial text NOT NULL,"
        "  stability_control boolean NOT NULL,"
        "  pushed_at timestamptz NOT NULL DEFAULT now(),"
        "  pushed_by text NOT NULL DEFAULT current_user)",
        "CREATE INDEX series_tracker ON morvane.series (tracker_serial, started_at)",

        "CREATE TABLE morvane.measurements ("
        "  uuid uuid PRIMARY KEY,"
        "  register_uuid uuid NOT NULL REFERENCES morvane.registers(uuid),"
        "  series_uuid uuid NOT NULL REFERENCES morvane.series(uuid),"
        "  entry integer NOT NULL CHECK (entry >= 1),"
        "  distance double precision NOT NULL,"
        "  distance_sd double precision NOT NULL,"
        "  hz double precision NOT NULL,"
        "  hz_sd double precision NOT NULL,"
        "  v double precision NOT NULL,"
        "  v_sd double precision NOT NULL,"
        "  temperature text,"
        "  pressure text,"
        "  humidity text,"
        "  stored_at timestamptz NOT NULL,"
        "  pushed_at timestamptz NOT NULL DEFAULT now(),"
        "  pushed_by text NOT NULL DEFAULT current_user)",
        "CREATE INDEX measurements_series ON morvane.measurements (series_uuid, entry)",

        "CREATE TABLE morvane.checks ("
        "  uuid uuid PRIMARY KEY,"
        "  register_uuid uuid NOT NULL REFERENCES morvane.registers(uuid),"
        "  series_uuid uuid NOT NULL REFERENCES morvane.series(uuid),"
        "  created_at timestamptz NOT NULL,"
        "  compensation text NOT NULL,"
        "  deviation double precision NOT NULL,"
        "  deviation_sd double precision NOT NULL,"
        "  new_compensation double precision NOT NULL,"
        "  tolerance_used double precision NOT NULL,"
        "  stability double precision,"
        "  verdict text NOT NULL CHECK (verdict IN ('OK', 'NOT OK')),"
        "  report bytea NOT NULL,"
        "  program_version text NOT NULL,"
        "  pushed_at timestamptz NOT NULL DEFAULT now(),"
        "  pushed_by text NOT NULL DEFAULT current_user)",
        "CREATE INDEX checks_series ON morvane.checks (series_uuid)",

        "CREATE TABLE morvane.events ("
        "  uuid uuid PRIMARY KEY,"
        "  register_uuid uuid NOT NULL REFERENCES morvane.registers(uuid),"
        "  series_uuid uuid NOT NULL REFERENCES morvane.series(uuid),"
        "  at timestamptz NOT NULL,"
        "  kind text NOT NULL CHECK (kind IN ('started', 'stored', 'removed', 'protocolled',"
        "                                     'discarded', 'resumed')),"
        "  measurement_uuid uuid REFERENCES morvane.measurements(uuid),"
        "  check_uuid uuid REFERENCES morvane.checks(uuid),"
        "  pushed_at timestamptz NOT NULL DEFAULT now(),"
        "  pushed_by text NOT NULL DEFAULT current_user)",
        "CREATE INDEX events_series ON morvane.events (series_uuid)",
        "CREATE INDEX events_measurement ON morvane.events (measurement_uuid)",

        // Kept as they arrived: no role, the owner's included, changes or removes a row
        // (an administrator who must would first disable the trigger, on purpose and visibly).
        "CREATE FUNCTION morvane.refuse_change() RETURNS trigger LANGUAGE plpgsql AS $$ "
        "BEGIN "
        "  RAISE EXCEPTION 'the rows of morvane.% are kept as they arrived: % refused',"
        "    TG_TABLE_NAME, TG_OP USING ERRCODE = 'restrict_violation'; "
        "END $$",
        "CREATE TRIGGER kept_as_arrived BEFORE UPDATE OR DELETE ON morvane.registers"
        "  FOR EACH ROW EXECUTE FUNCTION morvane.refuse_change()",
        "CREATE TRIGGER kept_as_arrived BEFORE UPDATE OR DELETE ON morvane.series"
        "  FOR EACH ROW EXECUTE FUNCTION morvane.refuse_change()",
        "CREATE TRIGGER kept_as_arrived BEFORE UPDATE OR DELETE ON morvane.measurements"
        "  FOR EACH ROW EXECUTE FUNCTION morvane.refuse_change()",
        "CREATE TRIGGER kept_as_arrived BEFORE UPDATE OR DELETE ON morvane.checks"
        "  FOR EACH ROW EXECUTE FUNCTION morvane.refuse_change()",
        "CREATE TRIGGER kept_as_arrived BEFORE UPDATE OR DELETE ON morvane.events"
        "  FOR EACH ROW EXECUTE FUNCTION morvane.refuse_change()",
        "CREATE TRIGGER kept_whole BEFORE TRUNCATE ON morvane.registers"
        "  FOR EACH STATEMENT EXECUTE FUNCTION morvane.refuse_change()",
        "CREATE TRIGGER kept_whole BEFORE TRUNCATE ON morvane.series"
        "  FOR EACH STATEMENT EXECUTE FUNCTION morvane.refuse_change()",
        "CREATE TRIGGER kept_whole BEFORE TRUNCATE ON morvane.measurements"
        "  FOR EACH STATEMENT EXECUTE FUNCTION morvane.refuse_change()",
        "CREATE TRIGGER kept_whole BEFORE TRUNCATE ON morvane.checks"
        "  FOR EACH STATEMENT EXECUTE FUNCTION morvane.refuse_change()",
        "CREATE TRIGGER kept_whole BEFORE TRUNCATE ON morvane.events"
        "  FOR EACH STATEMENT EXECUTE FUNCTION morvane.refuse_change()",

        // A series leaves 'open' with its first Protocol or its discard; a discard outranks
        // a Protocol, as on the laptop.
        "CREATE VIEW morvane.series_state AS"
        "  SELECT s.*,"
        "    CASE WHEN bool_or(e.kind = 'discarded') THEN 'discarded'"
        "         WHEN bool_or(e.kind = 'protocolled') THEN 'protocolled'"
        "         ELSE 'open' END AS state,"
        "    min(e.at) FILTER (WHERE e.kind IN ('protocolled', 'discarded')) AS ended_at"
        "  FROM morvane.series s LEFT JOIN morvane.events e ON e.series_uuid = s.uuid"
        "  GROUP BY s.uuid",
        "CREATE VIEW morvane.live_measurements AS"
        "  SELECT m.* FROM morvane.measurements m"
        "  WHERE NOT EXISTS (SELECT 1 FROM morvane.events e"
        "                    WHERE e.kind = 'removed' AND e.measurement_uuid = m.uuid)",
    },
    // 2: which measurements each check evaluated, entry by entry, as the laptop recorded it.
    {
        "CREATE TABLE morvane.check_measurements ("
        "  uuid uuid PRIMARY KEY,"
        "  register_uuid uuid NOT NULL REFERENCES morvane.registers(uuid),"
        "  check_uuid uuid NOT NULL REFERENCES morvane.checks(uuid),"
        "  entry integer NOT NULL CHECK (entry >= 1),"
        "  measurement_uuid uuid NOT NULL REFERENCES morvane.measurements(uuid),"
        "  pushed_at timestamptz NOT NULL DEFAULT now(),"
        "  pushed_by text NOT NULL DEFAULT current_user,"
        "  UNIQUE (check_uuid, entry))",
        "CREATE TRIGGER kept_as_arrived BEFORE UPDATE OR DELETE ON morvane.check_measurements"
        "  FOR EACH ROW EXECUTE FUNCTION morvane.refuse_change()",
        "CREATE TRIGGER kept_whole BEFORE TRUNCATE ON morvane.check_measurements"
        "  FOR EACH STATEMENT EXECUTE FUNCTION morvane.refuse_change()",
        // The laptops' group, where lab_roles.sql has made it, may add to the new table at
        // once (lab_roles.sql grants the same when run again).
        "DO $$ BEGIN"
        "  IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'morvane_laptop') THEN"
        "    GRANT SELECT, INSERT ON morvane.check_measurements TO morvane_laptop;"
        "  END IF; "
        "END $$",
    },
    // 3: the weather of each measurement as the numbers the tracker sent (°C, mbar, %),
    // beside the texts the laptop showed, which round them. Rows that came before keep their
    // texts only. The view of the live measurements shows the new columns too.
    {
        "ALTER TABLE morvane.measurements ADD COLUMN temperature_c double precision,"
        "  ADD COLUMN pressure_mbar double precision,"
        "  ADD COLUMN humidity_percent double precision",
        "CREATE OR REPLACE VIEW morvane.live_measurements AS"
        "  SELECT m.* FROM morvane.measurements m"
        "  WHERE NOT EXISTS (SELECT 1 FROM morvane.events e"
        "                    WHERE e.kind = 'removed' AND e.measurement_uuid = m.uuid)",
    },
    // 4: the kind of check of each series and check (every earlier one an additive-constant
    // check), and a two-face measurement's target and face. The view shows them too.
    {
        "ALTER TABLE morvane.series ADD COLUMN kind text NOT NULL DEFAULT 'additive-constant'",
        "ALTER TABLE morvane.checks ADD COLUMN kind text NOT NULL DEFAULT 'additive-constant'",
        "ALTER TABLE morvane.measurements ADD COLUMN face_target text, ADD COLUMN face integer",
        "CREATE OR REPLACE VIEW morvane.live_measurements AS"
        "  SELECT m.* FROM morvane.measurements m"
        "  WHERE NOT EXISTS (SELECT 1 FROM morvane.events e"
        "                    WHERE e.kind = 'removed' AND e.measurement_uuid = m.uuid)",
    },
    // 5: a check of another kind than the additive constant arrives too: the additive
    // constant's figures are required of an additive-constant check only, a decision may be
    // "No decision" (never for an additive-constant check), and a two-face check brings the
    // target whose error is largest against its tolerance, the split of the angle system's
    // errors and the settings it was judged under.
    {
        "ALTER TABLE morvane.checks ALTER COLUMN compensation DROP NOT NULL,"
        "  ALTER COLUMN deviation DROP NOT NULL, ALTER COLUMN deviation_sd DROP NOT NULL,"
        "  ALTER COLUMN new_compensation DROP NOT NULL,"
        "  ALTER COLUMN tolerance_used DROP NOT NULL,"
        "  DROP CONSTRAINT checks_verdict_check,"
        "  ADD CONSTRAINT checks_verdict_check"
        "    CHECK (verdict IN ('OK', 'NOT OK', 'No decision')),"
        "  ADD COLUMN largest_error double precision,"
        "  ADD COLUMN largest_error_u double precision,"
        "  ADD COLUMN largest_error_tolerance double precision,"
        "  ADD COLUMN largest_error_target text, ADD COLUMN targets integer,"
        "  ADD COLUMN beam_offset double precision, ADD COLUMN beam_offset_u double precision,"
        "  ADD COLUMN transit_tilt double precision, ADD COLUMN transit_tilt_u double precision,"
        "  ADD COLUMN vertical_index double precision,"
        "  ADD COLUMN vertical_index_u double precision,"
        "  ADD COLUMN tolerance_a double precision, ADD COLUMN tolerance_b double precision,"
        "  ADD COLUMN decision_rule text, ADD COLUMN coverage_factor double precision,"
        "  ADD CONSTRAINT checks_additive_constant_whole CHECK (kind <> 'additive-constant' OR"
        "    (compensation IS NOT NULL AND deviation IS NOT NULL AND deviation_sd IS NOT NULL"
        "     AND new_compensation IS NOT NULL AND tolerance_used IS NOT NULL"
        "     AND verdict IN ('OK', 'NOT OK'))),"
        "  ADD CONSTRAINT checks_two_face_whole CHECK (kind <> 'two-face' OR"
        "    (largest_error IS NOT NULL AND largest_error_u IS NOT NULL"
        "     AND largest_error_tolerance IS NOT NULL AND tolerance_a IS NOT NULL"
        "     AND tolerance_b IS NOT NULL AND decision_rule IN ('simple', 'guarded')"
        "     AND coverage_factor IS NOT NULL))",
        "CREATE INDEX checks_kind ON morvane.checks (kind, created_at)",
    },
    // 6: what a check's judgement is made of that no lab setting changes, as the laptop
    // worked it out, with the version of how (the laptop register's columns of the same
    // names). Rows that came before keep none: they are judged from their measurements.
    {
        "ALTER TABLE morvane.checks ADD COLUMN figures_version integer,"
        "  ADD COLUMN figure_deviation double precision,"
        "  ADD COLUMN figure_error_scale double precision,"
        "  ADD COLUMN figure_distances_variance double precision,"
        "  ADD COLUMN figure_zenith_variance double precision,"
        "  ADD COLUMN figure_inside_variance double precision,"
        "  ADD COLUMN figure_outside_variance double precision,"
        "  ADD COLUMN figure_sensitivity_squares double precision",
    },
};

// Any number: the key under which concurrent migrations of one lab database queue.
constexpr qint64 kMigrationLock = 0x6d6f7276616e65;  // "morvane"

// -1 when the connection failed; 0 when there is no schema yet.
int ReadVersion(QSqlDatabase& db, QSqlError* error) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT to_regclass('morvane.schema_version') IS NOT NULL")) ||
        !query.next()) {
        *error = query.lastError();
        return -1;
    }
    if (!query.value(0).toBool()) {
        return 0;
    }
    if (!query.exec(QStringLiteral("SELECT max(version) FROM morvane.schema_version")) ||
        !query.next()) {
        *error = query.lastError();
        return -1;
    }
    return query.value(0).toInt();
}

QString Describe(const QSqlError& error) {
    return error.databaseText().trimmed().isEmpty() ? error.text().trimmed()
                                                    : error.databaseText().trimmed();
}

QString NewerMessage(int version) {
    return QStringLiteral(
               "the lab database's tables are of a newer version (%1) than this program "
               "knows (%2); update Morvane on this laptop")
        .arg(version)
        .arg(kLabSchemaVersion);
}

}  // namespace

const std::vector<std::vector<const char*>>& LabMigrations() {
    return kMigrations;
}

LabSchemaState EnsureLabSchema(QSqlDatabase& db, QString* message) {
    QSqlError error;
    int version = ReadVersion(db, &error);
    if (version < 0) {
        *message = Describe(error);
        return IsLostConnection(error) ? LabSchemaState::kLost : LabSchemaState::kNotReady;
    }
    if (version == kLabSchemaVersion) {
        return LabSchemaState::kReady;
    }
    if (version > kLabSchemaVersion) {
        *message = NewerMessage(version);
        return LabSchemaState::kNotReady;
    }

    QSqlQuery query(db);
    auto fail = [&](const QSqlError& cause) {
        db.rollback();
        if (IsLostConnection(cause)) {
            *message = Describe(cause);
            return LabSchemaState::kLost;
        }
        *message =
            cause.nativeErrorCode() == QLatin1String("42501")
                ? QStringLiteral(
                      "the lab database has no tables of version %1 yet and this role "
                      "may not make them; the lab's administrator sets them up once "
                      "with morvane-sync --setup-lab")
                      .arg(kLabSchemaVersion)
                : QStringLiteral("the lab database's tables cannot be set up: ") + Describe(cause);
        return LabSchemaState::kNotReady;
    };
    if (!db.transaction()) {
        return fail(db.lastError());
    }
    query.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
    query.addBindValue(kMigrationLock);
    if (!query.exec()) {
        return fail(query.lastError());
    }
    version = ReadVersion(db, &error);  // another laptop may have done it meanwhile
    if (version < 0) {
        return fail(error);
    }
    if (version > kLabSchemaVersion) {
        db.rollback();
        *message = NewerMessage(version);
        return LabSchemaState::kNotReady;
    }
    for (int next = version + 1; next <= kLabSchemaVersion; ++next) {
        for (const char* statement : kMigrations[next - 1]) {
            if (!query.exec(QString::fromUtf8(statement))) {
                return fail(query.lastError());
            }
        }
        query.prepare(QStringLiteral("UPDATE morvane.schema_version SET version = ?"));
        query.addBindValue(next);
        if (!query.exec()) {
            return fail(query.lastError());
        }
    }
    if (!db.commit()) {
        return fail(db.lastError());
    }
    return LabSchemaState::kReady;
}

}  // namespace records
