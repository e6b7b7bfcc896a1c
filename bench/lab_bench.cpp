// The dialog's push of a new check to the lab database (a PostgreSQL cluster of its own on a
// Unix socket), beside the least any push costs: a connection made, one statement answered,
// the connection closed, against the same server in the same run. The push runs on its own
// thread, so this is how long a check waits to be "up to date", never how long the operator
// waits.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <memory>

#include "check/protocol_report.h"
#include "lab/lab_sync.h"
#include "register/register.h"
#include "tests/check/example_series.h"
#include "tests/support/pg_cluster.h"

namespace {

PgCluster* g_cluster = nullptr;
int g_databases = 0;

// A fresh database of the cluster, its connection string.
QString FreshLab() {
    const QString name = QStringLiteral("bench_%1").arg(++g_databases);
    QString output;
    g_cluster->Psql(QStringLiteral("postgres"),
                    {QStringLiteral("-c"), QStringLiteral("CREATE DATABASE %1").arg(name)},
                    &output);
    return g_cluster->ConnInfo(name);
}

bool RecordWholeCheck(records::Register& reg) {
    const records::SeriesStart start{
        QStringLiteral("127.0.0.1:7000"), QStringLiteral("morvane-sim laser tracker"),
        QStringLiteral("540123"),         QStringLiteral("CCR 1.5in"),
        QStringLiteral("TS-42"),          true};
    const MeasurementSeries series = check_test::SeriesOf(check_test::kSixEntries, 6);
    check::ReportTexts texts = check::DefaultReportTexts();
    texts.compensation = "0.0150";
    const auto report = check::ComposeReport(series, texts, std::time(nullptr), nullptr);
    const auto stored = [](int e) {
        return records::StoredMeasurement{check_test::kSixEntries[static_cast<std::size_t>(e - 1)],
                                          QStringLiteral("20.0"), QStringLiteral("1013.3"),
                                          QStringLiteral("45.0")};
    };
    const auto id = reg.StartSeriesWith(start, 1, stored(1));
    if (!report || !id) {
        return false;
    }
    for (int e = 2; e <= 6; ++e) {
        reg.StoreMeasurement(id.Value(), e, stored(e));
    }
    return static_cast<bool>(reg.RecordCheck(id.Value(), series, texts, *report, "bench"));
}

// One new check in the register (not timed), then the push that sends it.
void PushOneCheck(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("register.sqlite");
    auto reg = records::Register::Open(path);
    const QString lab = FreshLab();
    if (!reg || records::SetUpLab(lab).status != records::PushStatus::kUpToDate) {
        state.SkipWithError("no register or no lab");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const bool recorded = RecordWholeCheck(*reg.Value());
        state.ResumeTiming();
        const records::PushResult pushed = records::PushRegister(path, lab);
        if (!recorded || pushed.status != records::PushStatus::kUpToDate ||
            pushed.pushed.checks != 1) {
            state.SkipWithError(qPrintable(pushed.message));
            return;
        }
    }
    state.counters["checks_in_register"] = static_cast<double>(state.iterations());
}

// A push that finds the lab holding everything (the retry after a success, a start).
void PushNothingNew(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("register.sqlite");
    auto reg = records::Register::Open(path);
    const QString lab = FreshLab();
    if (!reg || !RecordWholeCheck(*reg.Value()) ||
        records::PushRegister(path, lab).status != records::PushStatus::kUpToDate) {
        state.SkipWithError("no register or no lab");
        return;
    }
    for (auto _ : state) {
        const records::PushResult pushed = records::PushRegister(path, lab);
        if (pushed.status != records::PushStatus::kUpToDate || pushed.pushed.checks != 0) {
            state.SkipWithError(qPrintable(pushed.message));
            return;
        }
    }
}

// Reference: connect, one statement, close.
void ConnectAndSelect(benchmark::State& state) {
    const QString lab = FreshLab();
    for (auto _ : state) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "reference");
            db.setConnectOptions(lab);
            QSqlQuery query(db);
            if (!db.open() || !query.exec(QStringLiteral("SELECT 1")) || !query.next()) {
                state.SkipWithError("the reference statement failed");
                return;
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reference"));
    }
}

}  // namespace

BENCHMARK(PushOneCheck)->Name("lab/push-one-check")->Unit(benchmark::kMillisecond);
BENCHMARK(PushNothingNew)->Name("lab/push-nothing-new")->Unit(benchmark::kMillisecond);
BENCHMARK(ConnectAndSelect)->Name("lab/reference-connect-select")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // Qt SQL loads its drivers through the application
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const QString missing = PgCluster::MissingReason();
    if (!missing.isEmpty()) {
        std::printf("lab benchmarks not run: %s\n", qPrintable(missing));
        return 0;
    }
    auto cluster = std::make_unique<PgCluster>();
    QString error;
    if (!cluster->Start(&error)) {
        std::printf("lab benchmarks not run: the cluster did not start: %s\n", qPrintable(error));
        return 1;
    }
    g_cluster = cluster.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
