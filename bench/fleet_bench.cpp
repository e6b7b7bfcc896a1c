// A lab's scale: 100,000 checks over 200 trackers (500 each, weekly), in a register and in a
// lab database of its own. The overview of every tracker (each check judged from the figures
// it keeps, each tracker's drift fitted) and one tracker's history with its forecast, each
// beside a plain SELECT of the same rows read through the same driver in the same run (goal:
// at most 3 times the plain SELECT): for the register's overview each check's uuid, tracker,
// time and figures; for the lab's, which reads them as one row of text per tracker, those rows
// too; for one tracker every column of its checks. A second plain SELECT reads the checks and
// their evaluated measurements, as both read them before the checks kept figures.
//
// The rows are made by SQL on the database itself, not through the register's writes, so that
// setting up takes seconds: every third tracker drifts 3 µm a year. Each check keeps the
// figures the program would have kept, worked out here for each week's entries.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "check/drift.h"
#include "check/judgement.h"
#include "lab/lab_history.h"
#include "lab/lab_sync.h"
#include "register/check_source.h"
#include "register/register.h"
#include "register/tracker_drift.h"
#include "tests/check/example_series.h"
#include "tests/support/pg_cluster.h"

namespace {

constexpr int kChecks = 100000;
constexpr int kTrackers = 200;
const QString kOneTracker = QStringLiteral("T-042");

// The four evaluated entries of a check of the given week, of a drifting tracker or not: those
// of the six-entry example series, the fourth distance shortened by twice the drift (the
// deviation grows by half a distance change).
std::array<MeasurementResult, check::kEvaluatedEntries> EntriesOf(int week, bool drifting) {
    std::array<MeasurementResult, check::kEvaluatedEntries> entries{};
    std::copy_n(check_test::kSixEntries.begin(), entries.size(), entries.begin());
    if (drifting) {
        entries[3].distance -= 2 * 0.003 * week * 7 / 365.25;
    }
    return entries;
}

constexpr int kWeeks = kChecks / kTrackers;

QString Real(double value) {
    return QString::number(value, 'g', 17);
}

// A table `weeks` (a temporary one of the connection) of every week and drift with the fourth
// distance and the figures of its checks, for the SQL that fills the rows to read from.
bool MakeWeeks(QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral(
            "CREATE TEMPORARY TABLE weeks (week integer, drifting integer, distance4 double "
            "precision, deviation double precision, figure_error_scale double precision, "
            "figure_distances_variance double precision, figure_zenith_variance double "
            "precision, figure_inside_variance double precision, figure_outside_variance double "
            "precision, figure_sensitivity_squares double precision)"))) {
        std::fprintf(stderr, "fleet bench: %s\n", qPrintable(query.lastError().text()));
        return false;
    }
    QStringList rows;
    for (int week = 0; week < kWeeks; ++week) {
        for (const bool drifting : {false, true}) {
            const auto entries = EntriesOf(week, drifting);
            const check::JudgementFigures f = check::FiguresOf(entries);
            rows << QStringLiteral("(%1, %2, %3, %4, %5, %6, %7, %8, %9, %10)")
                        .arg(week)
                        .arg(drifting ? 1 : 0)
                        .arg(Real(entries[3].distance), Real(f.deviation), Real(f.errorScale),
                             Real(f.distancesVariance), Real(f.zenithAnglesVariance),
                             Real(f.insideAnglesVariance), Real(f.outsideAnglesVariance),
                             Real(f.sensitivitySquares));
        }
    }
    if (!query.exec(QStringLiteral("INSERT INTO weeks VALUES ") +
                    rows.join(QStringLiteral(", ")))) {
        std::fprintf(stderr, "fleet bench: %s\n", qPrintable(query.lastError().text()));
        return false;
    }
    return true;
}

// The columns of a measurement of entry (an SQL expression, 1 to 4) as SQL values; entry 4's
// distance from the weeks table w.
QString Columns(const QString& entry) {
    QStringList values;
    for (const char* column : {"distance", "distance_sd", "hz", "hz_sd", "v", "v_sd"}) {
        QString cases = QStringLiteral("CASE %1").arg(entry);
        for (int e = 0; e < 4; ++e) {
            const MeasurementResult& m = check_test::kSixEntries[static_cast<std::size_t>(e)];
            const std::string name = column;
            const double value = name == "distance"      ? m.distance
                                 : name == "distance_sd" ? m.distanceSigma
                                 : name == "hz"          ? m.hz
                                 : name == "hz_sd"       ? m.hzSigma
                                 : name == "v"           ? m.v
                                                         : m.vSigma;
            cases += name == "distance" && e == 3
                         ? QStringLiteral(" WHEN 4 THEN w.distance4")
                         : QStringLiteral(" WHEN %1 THEN %2").arg(e + 1).arg(Real(value));
        }
        values << cases + QStringLiteral(" END");
    }
    return values.join(QStringLiteral(", "));
}

// The weeks row of the check numbered by the SQL expression check (0 to kChecks - 1).
QString WeekOf(const QString& check) {
    return QStringLiteral(
               " JOIN weeks w ON w.week = (%1) / %2 AND w.drifting = CASE WHEN (%1) % %2 % 3 = 0 "
               "THEN 1 ELSE 0 END")
        .arg(check)
        .arg(kTrackers);
}

// The figure columns of the check's weeks row w, in the order of the checks' columns.
constexpr const char* kFigureValues =
    "1, w.deviation, w.figure_error_scale, w.figure_distances_variance, w.figure_zenith_variance, "
    "w.figure_inside_variance, w.figure_outside_variance, w.figure_sensitivity_squares";

bool Run(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        std::fprintf(stderr, "fleet bench: %s\n%s\n", qPrintable(query.lastError().text()),
                     qPrintable(sql.left(300)));
        return false;
    }
    return true;
}

bool FillRegister(const QString& path) {
    if (!records::Register::Open(path)) {
        return false;
    }
    bool filled = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "fill");
        db.setDatabaseName(path);
        const QString numbers = QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
        const QString at = QStringLiteral(
            "strftime('%Y-%m-%dT%H:%M:%fZ', '2017-01-02', printf('+%d days', (i / 200) * 7), "
            "printf('+%d minutes', i % 200))");
        filled =
            db.open() && MakeWeeks(db) && Run(db, QStringLiteral("BEGIN")) &&
            Run(db, numbers.arg(kChecks - 1) +
                        QStringLiteral(
                            "INSERT INTO series (id, uuid, started_at, tracker_address, "
                            "product_name, tracker_serial, target, target_serial, "
                            "stability_control, state) SELECT i + 1, printf('s-%d', i), %1, "
                            "'127.0.0.1', 'Bench tracker', printf('T-%03d', i % 200), 'CCR', "
                            "'R-1', 1, 'protocolled' FROM n")
                            .arg(at)) &&
            Run(db, numbers.arg(kChecks - 1) +
                        QStringLiteral(
                            "INSERT INTO checks (id, uuid, series_id, created_at, compensation, "
                            "deviation, deviation_sd, new_compensation, tolerance_used, verdict, "
                            "report, program_version, %2) SELECT i + 1, printf('c-%d', i), "
                            "i + 1, %1, '0.0150', w.deviation, 0.0024, 0.014, -20, 'OK', x'00', "
                            "'bench', %3 FROM n")
                            .arg(at, records::FigureColumnList(), QLatin1String(kFigureValues)) +
                        WeekOf(QStringLiteral("i"))) &&
            Run(db, numbers.arg(4 * kChecks - 1) +
                        QStringLiteral("INSERT INTO measurements (id, uuid, series_id, entry, "
                                       "distance, distance_sd, hz, hz_sd, v, v_sd, stored_at) "
                                       "SELECT i + 1, printf('m-%d', i), i / 4 + 1, i % 4 + 1, "
                                       "%1, '2017-01-02T00:00:00.000Z' FROM n")
                            .arg(Columns(QStringLiteral("(i % 4 + 1)"))) +
                        WeekOf(QStringLiteral("i / 4"))) &&
            Run(db, numbers.arg(4 * kChecks - 1) +
                        QStringLiteral("INSERT INTO check_measurements (id, uuid, check_id, entry, "
                                       "measurement_id) SELECT i + 1, printf('cm-%d', i), "
                                       "i / 4 + 1, i % 4 + 1, i + 1 FROM n")) &&
            Run(db, QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return filled;
}

bool FillLab(const QString& conninfo) {
    if (records::SetUpLab(conninfo).status != records::PushStatus::kUpToDate) {
        return false;
    }
    bool filled = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "fill-lab");
        db.setConnectOptions(conninfo);
        const QString reg = QStringLiteral("'00000000-0000-0000-0000-000000000001'::uuid");
        const QString at = QStringLiteral(
            "timestamptz '2017-01-02 00:00:00+00' + (i / 200) * 7 * interval '1 day' + "
            "(i % 200) * interval '1 minute'");
        filled =
            db.open() && MakeWeeks(db) &&
            Run(db, QStringLiteral("INSERT INTO morvane.registers (uuid, laptop) VALUES (%1, "
                                   "'bench')")
                        .arg(reg)) &&
            Run(db, QStringLiteral(
                        "INSERT INTO morvane.series (uuid, register_uuid, started_at, "
                        "tracker_address, product_name, tracker_serial, target, target_serial, "
                        "stability_control) SELECT md5('s' || i)::uuid, %1, %2, '127.0.0.1', "
                        "'Bench tracker', 'T-' || lpad((i % 200)::text, 3, '0'), 'CCR', 'R-1', "
                        "true FROM generate_series(0, %3) i")
                        .arg(reg, at)
                        .arg(kChecks - 1)) &&
            Run(db, QStringLiteral(
                        "INSERT INTO morvane.checks (uuid, register_uuid, series_uuid, "
                        "created_at, compensation, deviation, deviation_sd, new_compensation, "
                        "tolerance_used, verdict, report, program_version, %4) SELECT md5('c' || "
                        "i)::uuid, %1, md5('s' || i)::uuid, %2, '0.0150', w.deviation, 0.0024, "
                        "0.014, -20, 'OK', '\\x00'::bytea, 'bench', %5 FROM generate_series(0, "
                        "%3) i")
                            .arg(reg, at)
                            .arg(kChecks - 1)
                            .arg(records::FigureColumnList(), QLatin1String(kFigureValues)) +
                        WeekOf(QStringLiteral("i"))) &&
            Run(db, QStringLiteral("INSERT INTO morvane.measurements (uuid, register_uuid, "
                                   "series_uuid, entry, distance, distance_sd, hz, hz_sd, v, "
                                   "v_sd, stored_at) SELECT md5('m' || i)::uuid, %1, md5('s' || "
                                   "(i / 4))::uuid, i % 4 + 1, %2, now() FROM generate_series(0, "
                                   "%3) i")
                            .arg(reg, Columns(QStringLiteral("(i % 4 + 1)")))
                            .arg(4 * kChecks - 1) +
                        WeekOf(QStringLiteral("i / 4"))) &&
            Run(db, QStringLiteral("INSERT INTO morvane.check_measurements (uuid, register_uuid, "
                                   "check_uuid, entry, measurement_uuid) SELECT md5('cm' || "
                                   "i)::uuid, %1, md5('c' || (i / 4))::uuid, i % 4 + 1, md5('m' "
                                   "|| i)::uuid FROM generate_series(0, %2) i")
                        .arg(reg)
                        .arg(4 * kChecks - 1)) &&
            Run(db, QStringLiteral("ANALYZE"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill-lab"));
    return filled;
}

// What a plain SELECT reads: each check's uuid, tracker, time and the figures it keeps (the
// rows the register's overview reads); the same as one row of text per tracker (those the
// lab's overview reads); the rows a tracker's history reads, every column of its checks with
// their series (and laptop); or, as both read them before the checks kept figures, the checks
// with their tracker and the evaluated measurements.
enum class Rows { kChecksWithFigures, kChecksOfEachTracker, kWholeChecks, kChecksAndMeasurements };

// Those rows selected plainly and every value read. where: an SQL condition on the tracker, or
// empty.
bool PlainSelect(QSqlDatabase db, bool lab, const QString& where, Rows rows) {
    const QString filter = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    QString figures;
    for (const char* column : records::kFigureColumns) {
        figures += QStringLiteral(", c.%1").arg(QLatin1String(column));
    }
    QString checks;
    switch (rows) {
        case Rows::kChecksWithFigures:
            // The time as the lab's overview reads it, in milliseconds since 1970.
            checks = (lab ? QStringLiteral("SELECT c.uuid::text, s.tracker_serial, "
                                           "round(extract(epoch FROM c.created_at) * 1000)::bigint"
                                           "%1 FROM morvane.checks c JOIN morvane.series s ON "
                                           "s.uuid = c.series_uuid")
                          : QStringLiteral("SELECT c.id, c.uuid, s.tracker_serial, c.created_at%1 "
                                           "FROM checks c JOIN series s ON s.id = c.series_id"))
                         .arg(figures);
            break;
        case Rows::kChecksOfEachTracker: {
            // Those of the lab's additive-constant checks, each check's fields joined by
            // commas, the checks by semicolons (a null field empty).
            QString fields = QStringLiteral(
                "c.uuid::text, ',', round(extract(epoch FROM c.created_at) * 1000)::bigint");
            for (const char* column : records::kFigureColumns) {
                fields += QStringLiteral(", ',', c.%1").arg(QLatin1String(column));
            }
            checks = QStringLiteral(
                         "SELECT s.tracker_serial, string_agg(concat(%1), ';') FROM "
                         "morvane.checks c JOIN morvane.series s ON s.uuid = "
                         "c.series_uuid WHERE c.kind = 'additive-constant' GROUP BY "
                         "s.tracker_serial")
                         .arg(fields);
            break;
        }
        case Rows::kWholeChecks:
            checks = lab ? QStringLiteral(
                               "SELECT c.*, s.tracker_serial, s.target, s.target_serial, "
                               "s.product_name, r.laptop FROM morvane.checks c JOIN morvane.series "
                               "s ON s.uuid = c.series_uuid JOIN morvane.registers r ON r.uuid = "
                               "c.register_uuid")
                         : QStringLiteral(
                               "SELECT c.*, s.tracker_serial, s.target, s.target_serial, "
                               "s.product_name FROM checks c JOIN series s ON s.id = c.series_id");
            break;
        case Rows::kChecksAndMeasurements:
            checks = lab ? QStringLiteral(
                               "SELECT c.uuid::text, c.created_at, s.tracker_serial, "
                               "s.product_name, c.compensation, c.deviation, c.deviation_sd, "
                               "c.verdict FROM morvane.checks c JOIN morvane.series s ON s.uuid = "
                               "c.series_uuid")
                         : QStringLiteral(
                               "SELECT c.uuid, c.created_at, s.tracker_serial, s.product_name, "
                               "c.compensation, c.deviation, c.deviation_sd, c.verdict FROM "
                               "checks c JOIN series s ON s.id = c.series_id");
            break;
    }
    const QString entries =
        lab ? QStringLiteral(
                  "SELECT c.uuid::text, cm.entry, m.distance, m.distance_sd, m.hz, "
                  "m.hz_sd, m.v, m.v_sd FROM morvane.checks c JOIN morvane.series s ON "
                  "s.uuid = c.series_uuid JOIN morvane.check_measurements cm ON "
                  "cm.check_uuid = c.uuid JOIN morvane.measurements m ON m.uuid = "
                  "cm.measurement_uuid")
            : QStringLiteral(
                  "SELECT c.uuid, cm.entry, m.distance, m.distance_sd, m.hz, m.hz_sd, "
                  "m.v, m.v_sd FROM checks c JOIN series s ON s.id = c.series_id JOIN "
                  "check_measurements cm ON cm.check_id = c.id JOIN measurements m ON "
                  "m.id = cm.measurement_id");
    QStringList queries = {checks + filter};
    if (rows == Rows::kChecksAndMeasurements) {
        queries << entries + filter;
    }
    double sum = 0;
    for (const QString& sql : queries) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(sql)) {
            return false;
        }
        const int columns = query.record().count();
        while (query.next()) {
            for (int i = 0; i < columns; ++i) {
                sum += query.value(i).isValid() ? 1 : 0;
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    return sum > 0;
}

PgCluster* g_cluster = nullptr;
QTemporaryDir* g_dir = nullptr;
QString g_register;
QString g_lab;

// What each row measures, on the checks of either source.
using Measure = void (*)(benchmark::State&, records::CheckSource&);

void Overview(benchmark::State& state, records::CheckSource& source) {
    for (auto _ : state) {
        const auto rows = records::Overview(source, 12, check::DayFromCivil(2026, 12, 31));
        if (!rows || rows.Value().size() != kTrackers) {
            state.SkipWithError("the overview failed");
            return;
        }
        benchmark::DoNotOptimize(rows.Value().front().model.nextDue);
    }
}

void OneTracker(benchmark::State& state, records::CheckSource& source) {
    for (auto _ : state) {
        const auto checks = records::JudgedChecksOf(source, kOneTracker);
        if (!checks || checks.Value().size() != kChecks / kTrackers) {
            state.SkipWithError("the history failed");
            return;
        }
        const check::DriftModel model = records::DriftOf(checks.Value());
        benchmark::DoNotOptimize(model.nextDue);
    }
}

void OnRegister(benchmark::State& state, Measure measure) {
    auto reg = records::Register::Open(g_register);
    if (!reg) {
        state.SkipWithError("no register");
        return;
    }
    records::RegisterChecks source(*reg.Value());
    measure(state, source);
}

void OnLab(benchmark::State& state, Measure measure) {
    QString error;
    std::unique_ptr<records::LabChecks> lab = records::LabChecks::Open(g_lab, &error);
    if (!lab) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    measure(state, *lab);
}

// The plain SELECT of rows from the register (lab false) or the lab, through the same driver.
void Reference(benchmark::State& state, bool lab, const QString& where, Rows rows) {
    const QString connection = lab ? QStringLiteral("reference-lab") : QStringLiteral("reference");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            lab ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), connection);
        if (lab) {
            db.setConnectOptions(g_lab);
        } else {
            db.setDatabaseName(g_register);
        }
        if (!db.open()) {
            state.SkipWithError(lab ? "no lab" : "no register");
            return;
        }
        for (auto _ : state) {
            if (!PlainSelect(db, lab, where, rows)) {
                state.SkipWithError("the plain select failed");
                return;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // Qt SQL loads its drivers through the application
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    QTemporaryDir dir;
    g_dir = &dir;
    g_register = dir.filePath(QStringLiteral("register.sqlite"));
    if (!FillRegister(g_register)) {
        std::printf("fleet benchmarks not run: the register could not be filled\n");
        return 1;
    }
    const QString where = QStringLiteral("s.tracker_serial = '%1'").arg(kOneTracker);
    benchmark::RegisterBenchmark("fleet/register-overview", OnRegister, Overview)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("fleet/register-reference-select-all", Reference, false, QString(),
                                 Rows::kChecksWithFigures)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("fleet/register-reference-select-all-measurements", Reference,
                                 false, QString(), Rows::kChecksAndMeasurements)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("fleet/register-one-tracker", OnRegister, OneTracker)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("fleet/register-reference-select-one", Reference, false, where,
                                 Rows::kWholeChecks)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("fleet/register-reference-select-one-measurements", Reference,
                                 false, where, Rows::kChecksAndMeasurements)
        ->Unit(benchmark::kMillisecond);

    std::unique_ptr<PgCluster> cluster;
    const QString missing = PgCluster::MissingReason();
    if (!missing.isEmpty()) {
        std::printf("lab benchmarks not run: %s\n", qPrintable(missing));
    } else {
        cluster = std::make_unique<PgCluster>();
        QString error;
        if (!cluster->Start(&error)) {
            std::printf("lab benchmarks not run: the cluster did not start: %s\n",
                        qPrintable(error));
            cluster.reset();
        }
    }
    if (cluster) {
        g_cluster = cluster.get();
        QString output;
        g_cluster->Psql(QStringLiteral("postgres"),
                        {QStringLiteral("-c"), QStringLiteral("CREATE DATABASE bench_fleet")},
                        &output);
        g_lab = g_cluster->ConnInfo(QStringLiteral("bench_fleet"));
        if (FillLab(g_lab)) {
            benchmark::RegisterBenchmark("fleet/lab-overview", OnLab, Overview)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("fleet/lab-reference-select-all", Reference, true,
                                         QString(), Rows::kChecksWithFigures)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("fleet/lab-reference-select-all-by-tracker", Reference,
                                         true, QString(), Rows::kChecksOfEachTracker)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("fleet/lab-reference-select-all-measurements", Reference,
                                         true, QString(), Rows::kChecksAndMeasurements)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("fleet/lab-one-tracker", OnLab, OneTracker)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("fleet/lab-reference-select-one", Reference, true, where,
                                         Rows::kWholeChecks)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("fleet/lab-reference-select-one-measurements", Reference,
                                         true, where, Rows::kChecksAndMeasurements)
                ->Unit(benchmark::kMillisecond);
        } else {
            std::printf("lab benchmarks not run: the lab could not be filled\n");
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
