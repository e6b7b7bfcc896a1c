// morvane-eval --trend on history files: the JSON it writes, the sentence it prints and the
// histories it refuses.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <fstream>
#include <sstream>

#include "example_series.h"

namespace {

using check_test::TempDir;

struct TrendRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

TrendRun RunEval(const TempDir& dir, const QStringList& args, const QStringList& environment = {}) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdU16String(dir.Path().u16string()));
    if (!environment.isEmpty()) {
        process.setEnvironment(QProcess::systemEnvironment() + environment);
    }
    process.start(QStringLiteral(MORVANE_EVAL_PATH), args);
    TrendRun run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "morvane-eval did not finish";
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

void Put(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

QJsonObject ReadJson(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return QJsonDocument::fromJson(QByteArray::fromStdString(text.str())).object();
}

// Eight checks 91 days apart from 2025-01-01 on a line of +3 µm a year that reaches
// +0.005 mm on 2027-03-12 (the hand-worked clear drift of the model's tests), in shuffled order.
const char kClearDrift[] =
    "# tracker 4711, corrected deviations\n"
    "date,corrected_deviation,standard_uncertainty\n"
    "2025-04-02,-0.0008234086,0.0005\n"
    "2025-01-01T09:30:00+01:00,-0.0015708419,0.0005\n"
    "2025-07-02,-0.0000759754,0.0005\n"
    "2025-10-01,0.0006714579,0.0005\n"
    "2025-12-31,0.0014188912,0.0005\n"
    "2026-04-01,0.0021663244,0.0005\n"
    "2026-07-01,0.0029137577,0.0005\n"
    "2026-09-30,0.0036611910,0.0005\n";

TEST(EvalTrend, ClearDriftGivesTheDateInJsonAndInWords) {
    TempDir dir;
    Put(dir / "history.csv", kClearDrift);
    const TrendRun run = RunEval(dir, {"--trend", "history.csv", "--json", "trend.json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QJsonObject json = ReadJson(dir / "trend.json");
    EXPECT_EQ(json.value("n").toInt(), 8);
    EXPECT_EQ(json.value("tau").toDouble(-1), 0.0);
    EXPECT_NEAR(json.value("slope_mm_per_year").toDouble(), 0.003, 1e-8);
    EXPECT_NEAR(json.value("slope_uncertainty").toDouble(), 0.0003096664757, 1e-9);
    EXPECT_NEAR(json.value("intercept_at_last").toDouble(), 0.0036611910, 1e-9);
    EXPECT_EQ(json.value("crossing").toString(), "2027-03-12");
    EXPECT_EQ(json.value("crossing_low").toString(), "2026-11-23");
    EXPECT_EQ(json.value("crossing_high").toString(), "2027-09-02");
    EXPECT_EQ(json.value("next_due").toString(), "2026-11-23");
    EXPECT_TRUE(json.value("overdue").toBool());  // it was due before these tests were written
    EXPECT_TRUE(json.value("reason").isNull());
    EXPECT_EQ(run.out,
              "At +3.0 µm a year the deviation reaches +0.0050 mm on 2027-03-12 (95 %: 2026-11-23 "
              "to 2027-09-02); next check due 2026-11-23. Overdue.\n");
}

TEST(EvalTrend, ALongerIntervalOrNoDriftLeavesTheDateOut) {
    TempDir dir;
    Put(dir / "level.csv",
        "date,corrected_deviation,standard_uncertainty\n"
        "2025-01-01,0.0012,0.0005\n2025-03-03,0.0008,0.0005\n2025-05-03,0.0011,0.0005\n"
        "2025-07-03,0.0009,0.0005\n2025-09-02,0.0010,0.0005\n2025-11-02,0.0010,0.0005\n");
    const TrendRun run =
        RunEval(dir, {"--trend", "level.csv", "--json", "level.json", "--interval-months", "24"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QJsonObject json = ReadJson(dir / "level.json");
    EXPECT_EQ(json.value("reason").toString(), "slope not significant");
    EXPECT_TRUE(json.value("crossing").isNull());
    EXPECT_TRUE(json.value("crossing_low").isNull());
    EXPECT_TRUE(json.value("crossing_high").isNull());
    EXPECT_EQ(json.value("next_due").toString(), "2027-11-02");
    EXPECT_NE(run.out.find("No significant drift: the deviation stays at +0.0010 ± 0.0005 mm"),
              std::string::npos)
        << run.out;
}

struct Refusal {
    const char* name;
    std::string csv;
    QStringList args;  // after --trend history.csv
    std::string error;
};

TEST(EvalTrend, HistoriesAndOptionsItRefuses) {
    const std::string header = "date,corrected_deviation,standard_uncertainty\n";
    const Refusal rows[] = {
        {"no header", "2025-01-01,0.001,0.0005\n", {}, "line 1: expected the header"},
        {"a day that does not exist",
         header + "2025-02-29,0.001,0.0005\n",
         {},
         "line 2: date: \"2025-02-29\" is not a date"},
        {"a deviation that is no number",
         header + "2025-02-28,0.001mm,0.0005\n",
         {},
         "line 2: corrected_deviation"},
        {"no uncertainty", header + "2025-02-28,0.001,0\n", {}, "line 2: standard_uncertainty"},
        {"no checks", header, {}, "no checks after the header"},
        {"a series besides",
         header + "2025-02-28,0.001,0.0005\n",
         {"series.csv"},
         "--trend takes no SERIES.csv"},
        {"no interval",
         header + "2025-02-28,0.001,0.0005\n",
         {"--interval-months", "0"},
         "expected whole months"},
        {"the JSON over the history",
         header + "2025-02-28,0.001,0.0005\n",
         {"--json", "history.csv"},
         "is the history file itself"},
    };
    for (const Refusal& row : rows) {
        TempDir dir;
        Put(dir / "history.csv", row.csv);
        const TrendRun run = RunEval(dir, QStringList{"--trend", "history.csv"} + row.args);
        EXPECT_EQ(run.exitCode, 2) << row.name;
        EXPECT_NE(run.err.find(row.error), std::string::npos) << row.name << ": " << run.err;
        EXPECT_EQ(dir.Entries().size(), 1u) << row.name << ": nothing else is written";
    }
}

// The next check due is never reckoned from the default interval in place of the lab's when
// the settings file is there but cannot be read: refused, naming the file, unless the
// interval is given.
TEST(EvalTrend, ASettingsFileThatCannotBeReadIsToldUnlessTheIntervalIsGiven) {
#ifdef _WIN32
    // There the settings file is the user's roaming application data folder, which the
    // program finds through the shell, not through the environment: it cannot be moved into
    // the test's folder. The reading is the same code as here on Linux.
    GTEST_SKIP() << "the settings file cannot be moved into the test's folder on Windows";
#endif
    TempDir dir;
    Put(dir / "history.csv", kClearDrift);
    std::filesystem::create_directories(dir / "settings" / "morvane" / "morvane.ini");
    const QStringList environment = {"XDG_CONFIG_HOME=" +
                                     QString::fromStdU16String((dir / "settings").u16string())};
    TrendRun run = RunEval(dir, {"--trend", "history.csv"}, environment);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("/settings/morvane/morvane.ini cannot be read: it is a folder"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
    run = RunEval(dir, {"--trend", "history.csv", "--interval-months", "12"}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("next check due 2026-11-23"), std::string::npos) << run.out;
}

}  // namespace
