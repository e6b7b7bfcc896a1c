#include "register/register_schema.h"

namespace records {

const std::vector<QStringList>& Migrations() {
    static const std::vector<QStringList> migrations = {
        // 1: series, measurements, checks and the audit trail. Every row carries a uuid made
        // where it was written, so that copies of rows from several laptops never collide.
        {
            QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL)"),
            QStringLiteral(
                "CREATE TABLE register_info (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
            QStringLiteral(R"(CREATE TABLE series (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  started_at TEXT NOT NULL,
  tracker_address TEXT NOT NULL,
  product_name TEXT NOT NULL,
  tracker_serial TEXT NOT NULL,
  target TEXT NOT NULL,
  target_serial TEXT NOT NULL,
  stability_control INTEGER NOT NULL,
  state TEXT NOT NULL CHECK (state IN ('open','protocolled','discarded')),
  ended_at TEXT
))"),
            QStringLiteral(R"(CREATE TABLE measurements (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  series_id INTEGER NOT NULL REFERENCES series(id),
  entry INTEGER NOT NULL,
  distance REAL NOT NULL, distance_sd REAL NOT NULL,
  hz REAL NOT NULL, hz_sd REAL NOT NULL,
  v REAL NOT NULL, v_sd REAL NOT NULL,
  temperature TEXT, pressure TEXT, humidity TEXT,
  stored_at TEXT NOT NULL,
  removed_at TEXT
))"),
            QStringLiteral("CREATE UNIQUE INDEX measurements_live_entry ON "
                           "measurements(series_id, entry) WHERE removed_at IS NULL"),
            QStringLiteral(R"(CREATE TABLE checks (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  series_id INTEGER NOT NULL REFERENCES series(id),
  created_at TEXT NOT NULL,
  compensation TEXT NOT NULL,
  deviation REAL NOT NULL, deviation_sd REAL NOT NULL,
  new_compensation REAL NOT NULL, tolerance_used REAL NOT NULL,
  stability REAL,
  verdict TEXT NOT NULL CHECK (verdict IN ('OK','NOT OK')),
  report BLOB NOT NULL,
  program_version TEXT NOT NULL
))"),
            QStringLiteral(R"(CREATE TABLE events (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  series_id INTEGER NOT NULL REFERENCES series(id),
  at TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('started','stored','removed','protocolled','discarded','resumed')),
  measurement_uuid TEXT,
  check_uuid TEXT
))"),
            QStringLiteral("INSERT INTO schema_version (version) VALUES (0)"),
        },
        // 2: what a check needs to be composed again byte for byte: the texts its report
        // printed (which may differ from the series' first values: the operator can change
        // the target or its serial during a series, the weather changes) and which stored
        // measurements it evaluated (measuring can go on after a Protocol).
        {
            QStringLiteral("ALTER TABLE checks ADD COLUMN report_time TEXT"),
            QStringLiteral("ALTER TABLE checks ADD COLUMN ip_address TEXT"),
            QStringLiteral("ALTER TABLE checks ADD COLUMN product_name TEXT"),
            QStringLiteral("ALTER TABLE checks ADD COLUMN tracker_serial TEXT"),
            QStringLiteral("ALTER TABLE checks ADD COLUMN target TEXT"),
            QStringLiteral("ALTER TABLE checks ADD COLUMN target_serial TEXT"),
            QStringLiteral("ALTER TABLE checks ADD COLUMN temperature TEXT"),
            QStringLiteral("ALTER TABLE checks ADD COLUMN humidity TEXT"),
            QStringLiteral("ALTER TABLE checks ADD COLUMN pressure TEXT"),
            QStringLiteral(R"(CREATE TABLE check_measurements (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  check_id INTEGER NOT NULL REFERENCES checks(id),
  entry INTEGER NOT NULL,
  measurement_id INTEGER NOT NULL REFERENCES measurements(id),
  UNIQUE (check_id, entry)
))"),
            QStringLiteral("CREATE INDEX series_by_tracker ON series(tracker_serial)"),
            QStringLiteral("CREATE INDEX checks_by_series ON checks(series_id)"),
        },
        // 3: the weather of each Store as the numbers the tracker sent (°C, mbar, %), beside
        // the texts shown, which round them. Measurements stored before keep their texts only.
        {
            QStringLiteral("ALTER TABLE measurements ADD COLUMN temperature_c REAL"),
            QStringLiteral("ALTER TABLE measurements ADD COLUMN pressure_mbar REAL"),
            QStringLiteral("ALTER TABLE measurements ADD COLUMN humidity_percent REAL"),
        },
        // 4: the kind of check a series and a check belong to; every earlier one is an
        // additive-constant check. A two-face measurement keeps its target and face.
        {
            QStringLiteral("ALTER TABLE series ADD COLUMN kind TEXT NOT NULL DEFAULT "
                           "'additive-constant'"),
            QStringLiteral("ALTER TABLE checks ADD COLUMN kind TEXT NOT NULL DEFAULT "
                           "'additive-constant'"),
            QStringLiteral("ALTER TABLE measurements ADD COLUMN face_target TEXT"),
            QStringLiteral("ALTER TABLE measurements ADD COLUMN face INTEGER"),
        },
        // 5: a check of another kind than the additive constant is recorded too. Its row has
        // none of the additive constant's figures and may have no decision, so the table is
        // made anew with those columns required of an additive-constant check only (SQLite
        // changes no constraint in place: a new table, the rows copied, the old one dropped,
        // the new one renamed, run with foreign keys off and checked before the commit). A
        // two-face check keeps the target whose error is largest against its tolerance, the
        // angle system's errors split from them, and the settings it was judged under.
        {
            QStringLiteral(R"(CREATE TABLE checks_new (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  series_id INTEGER NOT NULL REFERENCES series(id),
  created_at TEXT NOT NULL,
  compensation TEXT,
  deviation REAL, deviation_sd REAL,
  new_compensation REAL, tolerance_used REAL,
  stability REAL,
  verdict TEXT NOT NULL CHECK (verdict IN ('OK','NOT OK','No decision')),
  report BLOB NOT NULL,
  program_version TEXT NOT NULL,
  report_time TEXT, ip_address TEXT, product_name TEXT, tracker_serial TEXT, target TEXT,
  target_serial TEXT, temperature TEXT, humidity TEXT, pressure TEXT,
  kind TEXT NOT NULL DEFAULT 'additive-constant',
  largest_error REAL, largest_error_u REAL, largest_error_tolerance REAL,
  largest_error_target TEXT, targets INTEGER,
  beam_offset REAL, beam_offset_u REAL, transit_tilt REAL, transit_tilt_u REAL,
  vertical_index REAL, vertical_index_u REAL,
  tolerance_a REAL, tolerance_b REAL, decision_rule TEXT, coverage_factor REAL,
  CHECK (kind <> 'additive-constant' OR (compensation IS NOT NULL AND deviation IS NOT NULL
         AND deviation_sd IS NOT NULL AND new_compensation IS NOT NULL
         AND tolerance_used IS NOT NULL AND verdict IN ('OK','NOT OK'))),
  CHECK (kind <> 'two-face' OR (largest_error IS NOT NULL AND largest_error_u IS NOT NULL
         AND largest_error_tolerance IS NOT NULL AND tolerance_a IS NOT NULL
         AND tolerance_b IS NOT NULL AND decision_rule IN ('simple','guarded')
         AND coverage_factor IS NOT NULL))
))"),
            QStringLiteral(
                "INSERT INTO checks_new (id, uuid, series_id, created_at, compensation, deviation, "
                "deviation_sd, new_compensation, tolerance_used, stability, verdict, report, "
                "program_version, report_time, ip_address, product_name, tracker_serial, target, "
                "target_serial, temperature, humidity, pressure, kind) "
                "SELECT id, uuid, series_id, created_at, compensation, deviation, deviation_sd, "
                "new_compensation, tolerance_used, stability, verdict, report, program_version, "
                "report_time, ip_address, product_name, tracker_serial, target, target_serial, "
                "temperature, humidity, pressure, kind FROM checks"),
            QStringLiteral("DROP TABLE checks"),
            QStringLiteral("ALTER TABLE checks_new RENAME TO checks"),
            QStringLiteral("CREATE INDEX checks_by_series ON checks(series_id)"),
            QStringLiteral("CREATE INDEX checks_by_kind ON checks(kind, created_at)"),
        },
        // 6: what an additive-constant check's judgement is made of that no lab setting
        // changes (check/judgement.h: the deviation, the error scale, the variances from the
        // tracker's standard deviations, the sum of squared sensitivities) and the version of
        // how they were worked out, so that every check can be judged without reading its
        // measurements. The checks recorded before get them from the measurements they
        // evaluated in the same migration; none where those are not kept.
        {
            QStringLiteral("ALTER TABLE checks ADD COLUMN figures_version INTEGER"),
            QStringLiteral("ALTER TABLE checks ADD COLUMN figure_deviation REAL"),
            QStringLiteral("ALTER TABLE checks ADD COLUMN figure_error_scale REAL"),
            QStringLiteral("ALTER TABLE checks ADD COLUMN figure_distances_variance REAL"),
            QStringLiteral("ALTER TABLE checks ADD COLUMN figure_zenith_variance REAL"),
            QStringLiteral("ALTER TABLE checks ADD COLUMN figure_inside_variance REAL"),
            QStringLiteral("ALTER TABLE checks ADD COLUMN figure_outside_variance REAL"),
            QStringLiteral("ALTER TABLE checks ADD COLUMN figure_sensitivity_squares REAL"),
        },
    };
    return migrations;
}

}  // namespace records
