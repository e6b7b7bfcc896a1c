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
        // 5: what an additive-constant check's judgement is made of that no lab setting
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
