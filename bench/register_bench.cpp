// The check register: a Store committed to disk (WAL, synchronous FULL) and a check recorded
// with its report, each beside the report file's own durable write (check::ReplaceFile: a
// temporary file synced and renamed) in the same folder of the same disk. A Store must not
// hold up the operator; the counter bytes_per_check says what a year of checks costs.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <ctime>
#include <string>

#include "check/protocol_report.h"
#include "check/report_file.h"
#include "register/register.h"
#include "tests/check/example_series.h"

namespace {

records::SeriesStart Start() {
    return {QStringLiteral("127.0.0.1:7000"), QStringLiteral("morvane-sim laser tracker"),
            QStringLiteral("540123"),         QStringLiteral("CCR 1.5in"),
            QStringLiteral("TS-42"),          true};
}

records::StoredMeasurement Stored(int entry) {
    return {check_test::kSixEntries[static_cast<std::size_t>(entry - 1) % 6],
            QString::fromUtf8("20.0\xC2\xB0"
                              "C"),
            QStringLiteral("1013.3mBar"), QStringLiteral("45.0%")};
}

void StoreCommitted(benchmark::State& state) {
    QTemporaryDir dir;
    auto reg = records::Register::Open(dir.filePath("register.sqlite"));
    if (!reg) {
        state.SkipWithError(qPrintable(reg.Error().message));
        return;
    }
    // The series starts with its first entry, as the check run's first Store does.
    qint64 series = reg.Value()->StartSeriesWith(Start(), 1, Stored(1)).Value();
    for (int entry = 1; auto _ : state) {
        if (!reg.Value()->StoreMeasurement(series, entry + 1, Stored(entry + 1))) {
            state.SkipWithError("Store failed");
            return;
        }
        ++entry;
    }
}

// Reference: one durable write of a measurement's worth of bytes.
void ReplaceFileReference(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("line.txt").toStdString();
    const std::string bytes(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        if (!check::ReplaceFile(path, bytes, nullptr)) {
            state.SkipWithError("ReplaceFile failed");
            return;
        }
    }
}

// A whole check: the series started, six Stores and the check with its report.
void WholeCheckRecorded(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("register.sqlite");
    const MeasurementSeries series = check_test::SeriesOf(check_test::kSixEntries, 6);
    check::ReportTexts texts = check::DefaultReportTexts();
    texts.compensation = "0.0150";
    const auto report = check::ComposeReport(series, texts, std::time(nullptr), nullptr);
    qint64 checks = 0;
    {
        auto reg = records::Register::Open(path);
        if (!reg || !report) {
            state.SkipWithError("no register");
            return;
        }
        for (auto _ : state) {
            const qint64 id = reg.Value()->StartSeriesWith(Start(), 1, Stored(1)).Value();
            for (int e = 2; e <= 6; ++e) {
                reg.Value()->StoreMeasurement(id, e, Stored(e));
            }
            const auto check = reg.Value()->RecordCheck(id, series, texts, *report, "bench");
            if (!check) {
                state.SkipWithError(qPrintable(check.Error().message));
                return;
            }
            ++checks;
        }
    }
    // The register closed (its journal folded in): what each check added to the file.
    state.counters["bytes_per_check"] =
        checks > 0 ? static_cast<double>(QFileInfo(path).size() - 73728) / checks : 0;
}

}  // namespace

BENCHMARK(StoreCommitted)->Name("register/store")->Unit(benchmark::kMicrosecond);
BENCHMARK(ReplaceFileReference)
    ->Name("register/reference-durable-write")
    ->Arg(120)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeCheckRecorded)->Name("register/whole-check")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // Qt SQL loads its driver through the application
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
