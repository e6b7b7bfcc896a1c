// morvane-eval run as the operator would: on a series file in a fresh directory, its exit
// status, what it prints, and the report it leaves (or does not leave).
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "check/report_file.h"
#include "check/series_csv.h"
#include "comma_locale.h"
#include "example_series.h"
#include "report_lines.h"

namespace {

using check_test::TempDir;

std::string SeriesCsv(const std::vector<MeasurementResult>& entries, std::size_t n) {
    std::string text = "# stored by the test\ndistance,distance_sd,hz,hz_sd,v,v_sd\n";
    char line[256];
    for (std::size_t i = 0; i < n; ++i) {
        const MeasurementResult& m = entries[i];
        // Four decimals, so a change smaller than 0.00005 made to an entry would be lost on the
        // way to the file. The decimal sign follows this process's own C locale, which must stay
        // one with a point, because the comma separates the fields.
        std::snprintf(line, sizeof line, "%.4f,%.4f,%.4f,%.4f,%.4f,%.4f\n", m.distance,
                      m.distanceSigma, m.hz, m.hzSigma, m.v, m.vSigma);
        text += line;
    }
    return text;
}

// Gives a copy of the six example entries after change has worked on it. The callable must take
// the vector by reference, as the auto& lambdas below do; one taking it by value would leave the
// result unaltered. The shared kSixEntries is not touched, so the rows of a table do not affect
// each other.
template <typename Change>
std::vector<MeasurementResult> Changed(Change change) {
    std::vector<MeasurementResult> entries = check_test::kSixEntries;
    change(entries);
    return entries;
}

struct EvalRun {
    // Stays -1 when the program did not end normally. No test expects that value, so the caller's
    // comparison of the exit code fails too.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program to its end with dir as working directory, so relative names in args and the
// default report land there. Each env entry is NAME=value, laid over the environment of the test
// itself. A program that does not start, crashes or takes longer than 30 seconds is recorded as a
// test failure. That is done with ADD_FAILURE, since the fatal assertions need a function
// returning void.
EvalRun RunEval(const TempDir& dir, const QStringList& args, const QStringList& env = {}) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdU16String(dir.Path().u16string()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& setting : env) {
        // Split at the first equals sign only: "A=b=c" sets A to "b=c", and "A=" sets A to an
        // empty value.
        environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(MORVANE_EVAL_PATH), args);
    EvalRun run;
    // Waiting also collects what the program prints, so a long output does not block it on a full
    // pipe. Both conditions are needed: a crashed program has finished as well, but its exit code
    // means nothing.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "morvane-eval did not finish: " << process.errorString().toStdString();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

// Reads in binary mode, so that the CR LF line ends of a report reach the comparison unaltered on
// Windows too. A file that cannot be opened gives an empty string; tests that need to know whether
// a file is there ask exists() instead.
std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces whatever the file held. The folder must be there already, as none is made here. The
// stream is a temporary, closed at the end of the statement, so the bytes are in the file before a
// following RunEval starts the program.
void Put(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Report lines for the six example entries with a current compensation of 0.0150, keyed by line
// number counted from 1. Lines left out are not compared, and the blanks at the line ends are part
// of the expected text. The figures hang together: 0.0140 - 0.0150 = -0.0010, and -20% is that
// deviation over 0.0050.
const std::map<int, std::string> kSixEntryLines = {
    {3, "RESULT:----Check is OK---- "},
    {4, "Total measurements: 6"},
    {5, "Stability control: -0.0001mm"},
    {6, "New compensation: 0.0140mm "},
    {7, "Standart deviation: 0.0024mm"},
    {8, "Current compensation: 0.0150mm"},
    {9, "Deviation: -0.0010mm"},
    {10, "Tolerance used:-20% "},
    {21, "First inside stand:"},
    {22, "Hz:12.3456 +- 0.0003g  Z:100.0123 +- 0.0004g  dis:2512.3456 +- 0.0021mm"},
    {23, "Hz:212.3391 +- 0.0003g  Z:99.9871 +- 0.0004g  dis:3104.5690 +- 0.0024mm"},
};

// Compares only the lines listed in expected, whose keys count from 1 and must lie within 1 to 29.
// A failed ASSERT leaves this helper alone, not the test that called it, so a loop over rows goes
// on to its next row.
void ExpectLines(const std::string& bytes, const std::map<int, std::string>& expected,
                 const std::string& name) {
    const std::vector<std::string> lines = check_test::SplitCrLf(bytes);
    // Has to come before the loop: it is what keeps lines[number - 1] inside the vector when the
    // report is short or missing.
    ASSERT_EQ(lines.size(), 29u) << name;
    for (const auto& [number, text] : expected) {
        EXPECT_EQ(lines[number - 1], text) << name << ", line " << number;
    }
}

// One run of the program with its expected outcome, shared by the table of mixed outcomes and the
// table of refusals.
struct CliCase {
    const char* name;
    // The whole text of the file, header included, so that a row can also hold a malformed one.
    std::string csv;
    QStringList args;  // after the series file
    // 0 for a series judged OK, 1 for one judged NOT OK, 2 when the series or the arguments are
    // refused.
    int exitCode;
    std::string printed;  // expected in standard output, or in standard error on a refusal
    std::map<int, std::string> lines;  // of the report; empty: no report may be written
};

// Covers verdicts and refusals in one table. Exit 1 is a verdict like exit 0 and leaves a report
// too; only the rows with exit 2 expect none.
TEST(EvalCli, SeriesFilesAreEvaluated) {
    const std::string six = SeriesCsv(check_test::kSixEntries, 6);
    const QStringList comp = {"--compensation", "0.0150"};
    const CliCase rows[] = {
        {"six-entry series", six, comp, 0, "RESULT:----Check is OK----\nDeviation: -0.0010mm\n",
         kSixEntryLines},
        {"longer fourth distance",
         SeriesCsv(check_test::NotOkEntries(), 6),
         comp,
         1,
         "RESULT:----Check is NOT OK,please use the tracker software to set new "
         "compensation----\nDeviation: -0.0065mm\n",
         {{6, "New compensation: 0.0085mm "}, {10, "Tolerance used:-130% "}}},
        {"dialog texts",
         six,
         {"--compensation", "0,0150", "--ip", "127.0.0.1", "--product", "Demo tracker", "--serial",
          "4711", "--target", "Ball", "--target-serial", "R-17", "--temperature", "21.5 \u00B0C",
          "--humidity", "45 %", "--pressure", "1013.2 hPa"},
         0,
         "Deviation: -0.0010mm",
         {{6, "New compensation: 0.0140mm "},
          {8, "Current compensation: 0,0150mm"},
          {12, "Product name:Demo tracker"},
          {13, "Serial Number:4711"},
          {14, "IP adress: 127.0.0.1"},
          {15, "Target:Ball   serial number: R-17 "},
          {17,
           "Temperature:21.5 \xB0"
           "C"},
          {18, "Humidity:45 %"},
          {19, "Pressure:1013.2 hPa"}}},
        {"defaults",
         SeriesCsv(check_test::kSixEntries, 4),
         comp,
         0,
         "Deviation: -0.0010mm",
         {{4, "Total measurements: 4"},
          {5, "Stability control: not included"},
          {12, "Product name:-"},
          {14, "IP adress: "},
          {15, "Target:   serial number:  "},
          {19, "Pressure:-"}}},
        {"no compensation", six, {}, 2, "pass --compensation", {}},
        {"empty compensation",
         six,
         {"--compensation", ""},
         2,
         "enter the current compensation",
         {}},
        {"compensation with unit", six, {"--compensation", "0.015mm"}, 2, "is not a number", {}},
        {"bad value",
         "distance,distance_sd,hz,hz_sd,v,v_sd\n1,2,3,4,5,6\n1,2,x,4,5,6\n",
         comp,
         2,
         "series.csv: line 3: field hz: \"x\" is not a finite number",
         {}},
        {"three entries", SeriesCsv(check_test::kSixEntries, 3), comp, 2, "at least four", {}},
        // No verdict, and so no advised compensation, from a series the check cannot judge.
        {"forgotten rotate",
         SeriesCsv(Changed([](auto& e) { e[1] = e[0]; }), 6),
         comp,
         2,
         "measurement 2 does not fit the check",
         {}},
        {"no standard deviation",
         SeriesCsv(Changed([](auto& e) { e[0].v = e[1].v = 0.0; }), 6),
         comp,
         2,
         "its standard deviation is not a number",
         {}},
        {"unknown option", six, {"--compensaton", "0.0150"}, 2, "compensaton", {}},
        {"a spreadsheet's byte-order mark", "\xEF\xBB\xBF" + six, comp, 0, "Deviation: -0.0010mm",
         kSixEntryLines},
    };
    for (const CliCase& row : rows) {
        // A new folder for each row, so a report found afterwards can only come from this run.
        TempDir dir;
        Put(dir / "series.csv", row.csv);
        // The series is named relative to the working directory, so messages begin with
        // "series.csv:" and do not vary with the temporary folder's path.
        const EvalRun run = RunEval(dir, QStringList{"series.csv"} + row.args);
        EXPECT_EQ(run.exitCode, row.exitCode) << row.name << "\n" << run.err;
        // Verdicts go to standard output and refusals to standard error; looking in the right one
        // also checks that the text was sent there.
        const std::string& printed = row.exitCode == 2 ? run.err : run.out;
        EXPECT_NE(printed.find(row.printed), std::string::npos) << row.name << ": " << printed;
        // Without --out the report takes this name in the working directory.
        const auto report = dir / check::kReportFileName;
        if (row.lines.empty()) {
            EXPECT_FALSE(std::filesystem::exists(report)) << row.name;
        } else {
            ExpectLines(Contents(report), row.lines, row.name);
        }
    }
}

// Values no tracker sends, and more rows than the check takes, are refused where they
// stand: exit 2, the line named, no report.
TEST(EvalCli, ImpossibleValuesAndExtraRowsAreRefusedNamingTheLine) {
    const QStringList comp = {"--compensation", "0.0150"};
    std::string manyRows = SeriesCsv(check_test::kSixEntries, 6);
    for (int i = 0; i < 100000; ++i) {
        manyRows += "2512.3456,0.0021,12.3456,0.0003,100.0123,0.0004\n";
    }
    const CliCase rows[] = {
        {"a negative distance",
         SeriesCsv(Changed([](auto& e) { e[3].distance = -2250.0; }), 6),
         comp,
         2,
         "series.csv: line 6: the distance is -2250 mm; a distance is from 1 to 200000 mm",
         {}},
        {"the smallest positive distance",
         "distance,distance_sd,hz,hz_sd,v,v_sd\n5e-324,0.0021,12.3456,0.0003,100.0123,0.0004\n",
         comp,
         2,
         "series.csv: line 2: the distance is 5e-324 mm",
         {}},
        {"all six values astronomical",
         "distance,distance_sd,hz,hz_sd,v,v_sd\n1e308,1e308,1e308,1e308,1e308,1e308\n",
         comp,
         2,
         "series.csv: line 2: the distance is 1e+308 mm",
         {}},
        {"a negative standard deviation",
         SeriesCsv(Changed([](auto& e) { e[1].distanceSigma = -0.002; }), 6),
         comp,
         2,
         "series.csv: line 4: the distance deviation is -0.002 mm; a standard deviation is 0 or "
         "more",
         {}},
        {"a zenith angle beyond its turn",
         SeriesCsv(Changed([](auto& e) { e[5].v = 412.5; }), 6),
         comp,
         2,
         "series.csv: line 8: the V is 412.5 gon",
         {}},
        {"a seventh row",
         SeriesCsv(Changed([](auto&) {}), 6) + "2512.3456,0.0021,12.3456,0.0003,100.0123,0.0004\n",
         comp,
         2,
         "series.csv: line 9: measurement 7: a check takes at most 6 measurements",
         {}},
        {"a hundred thousand rows more",
         manyRows,
         comp,
         2,
         "series.csv: line 9: measurement 7: a check takes at most 6 measurements",
         {}},
        {"a line beyond its bound",
         SeriesCsv(check_test::kSixEntries, 6) + std::string(5000, '#'),
         comp,
         2,
         "series.csv: line 9: longer than 1024 bytes",
         {}},
    };
    for (const CliCase& row : rows) {
        TempDir dir;
        Put(dir / "series.csv", row.csv);
        const EvalRun run = RunEval(dir, QStringList{"series.csv"} + row.args);
        EXPECT_EQ(run.exitCode, row.exitCode) << row.name << "\n" << run.err;
        // Each row here exits with 2, so the text is looked for in standard error alone.
        EXPECT_NE(run.err.find(row.printed), std::string::npos) << row.name << ": " << run.err;
        // Nothing on standard output, so a caller who reads only that finds no verdict to mistake
        // for a result.
        EXPECT_EQ(run.out, "") << row.name;
        EXPECT_FALSE(std::filesystem::exists(dir / check::kReportFileName)) << row.name;
    }
}

// Devices, FIFOs and the links to them are a POSIX system's; on Windows every --out is a file.
#ifndef _WIN32
// A device that never ends is read up to the first bound, not on and on.
TEST(EvalCli, AnEndlessDeviceAsTheSeriesEndsAtOnce) {
    TempDir dir;
    const EvalRun run = RunEval(dir, {"/dev/zero", "--compensation", "0.0150"});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    // Compared whole, not searched, so any further message after the refusal would fail the test.
    EXPECT_EQ(run.err,
              "morvane-eval: /dev/zero: line 1: longer than 1024 bytes; a series file is not read "
              "on\n");
    EXPECT_FALSE(std::filesystem::exists(dir / check::kReportFileName));
}

// What --out names decides how the report gets there. Devices are met only through links in
// the test's own folder, so that a program that replaced what the name names would replace
// the link, never the device.
struct OutKind {
    const char* name;
    // Called with the test's folder before the program runs. It sets up what --out will name and
    // returns that name relative to the folder.
    std::function<std::string(const std::filesystem::path&)> make;  // gives --out
    // 3 stands for a report that could not be written, apart from the 2 of a refused series or
    // argument.
    int exitCode;
    const char* told;  // in standard error; empty when nothing is said
    // Called after the run with the same folder, to check what has become of the target and, where
    // it matters, what was printed.
    std::function<void(const std::filesystem::path&, const EvalRun&)> after;
};

// Looks at the name itself without following it. An ordinary status() would describe the target,
// so a link to /dev/null would appear as a character device and a dangling one as not found.
bool IsLink(const std::filesystem::path& path) {
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path));
}

// Each row goes through the same steps: make prepares the target, the program runs with --out
// naming it, and after inspects the folder. A regular file is replaced by a new one, whereas
// devices and FIFOs have to remain what they were.
TEST(EvalCli, OutReplacesOnlyAFileAndWritesThroughADeviceOrFifo) {
    // Differs from a report, so that ExpectLines fails if the old content is left in place or only
    // added to.
    const std::string old = "an older report\r\n";
    const auto reportIn = [](const std::filesystem::path& file, const char* name) {
        ExpectLines(Contents(file), kSixEntryLines, name);
    };
    const OutKind rows[] = {
        {"a regular file: replaced whole, as a new file",
         [&](const std::filesystem::path& dir) {
             Put(dir / "r.txt", old);
             return std::string("r.txt");
         },
         0, "",
         [&](const std::filesystem::path& dir, const EvalRun&) {
             EXPECT_TRUE(std::filesystem::is_regular_file(dir / "r.txt"));
             // The count that follows is 2 for series.csv and r.txt.
             reportIn(dir / "r.txt", "regular");
             // Written beside and renamed over it: no temporary file is left.
             EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                                     std::filesystem::directory_iterator()),
                       2);
         }},
        {"nothing yet: made", [](const std::filesystem::path&) { return std::string("new.txt"); },
         0, "",
         [&](const std::filesystem::path& dir, const EvalRun&) {
             reportIn(dir / "new.txt", "missing");
         }},
        {"a directory: refused",
         [](const std::filesystem::path& dir) {
             std::filesystem::create_directory(dir / "folder");
             return std::string("folder");
         },
         3, "report not written: folder: cannot replace",
         [](const std::filesystem::path& dir, const EvalRun& run) {
             EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
             // The report must not be put inside the folder either, under whatever name.
             EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
             // The verdict is held back when the report fails, as the report is written first.
             EXPECT_EQ(run.out, "");
         }},
        {"a FIFO nobody reads: refused at once, not waited on",
         [](const std::filesystem::path& dir) {
             // Opening a FIFO for writing normally waits until somebody opens it for reading.
             // Nobody does here, so a program that waited would run into RunEval's time limit.
             EXPECT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
             return std::string("fifo");
         },
         3, "report not written: fifo: a FIFO that nobody reads; nothing written",
         [](const std::filesystem::path& dir, const EvalRun&) {
             EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
         }},
        {"a link to /dev/null: written through, the device and the link stay",
         [](const std::filesystem::path& dir) {
             std::filesystem::create_symlink("/dev/null", dir / "null");
             return std::string("null");
         },
         0, "",
         [](const std::filesystem::path& dir, const EvalRun& run) {
             // Had the program renamed a new file over the name, the link would be gone and a
             // regular file would stand in its place.
             EXPECT_TRUE(IsLink(dir / "null"));
             EXPECT_EQ(std::filesystem::read_symlink(dir / "null"), "/dev/null");
             EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
             EXPECT_EQ(run.out, "RESULT:----Check is OK----\nDeviation: -0.0010mm\n");
         }},
        {"a link to /dev/full: the device's refusal is told",
         [](const std::filesystem::path& dir) {
             // /dev/full can be opened, but each write to it fails for lack of space. The row
             // therefore checks that the result of writing is looked at, not just that of opening.
             std::filesystem::create_symlink("/dev/full", dir / "full");
             return std::string("full");
         },
         3, "report not written: full: cannot write: No space left on device",
         [](const std::filesystem::path& dir, const EvalRun&) {
             EXPECT_TRUE(IsLink(dir / "full"));
             EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
         }},
        {"a link to /dev/stdout, here a pipe: the report goes down it before the result",
         [](const std::filesystem::path& dir) {
             // In the program /dev/stdout is its own standard output, the pipe that RunEval reads.
             // Report and verdict therefore arrive one after the other in run.out.
             std::filesystem::create_symlink("/dev/stdout", dir / "stdout");
             return std::string("stdout");
         },
         0, "",
         [&](const std::filesystem::path& dir, const EvalRun& run) {
             EXPECT_TRUE(IsLink(dir / "stdout"));
             const std::string result = "RESULT:----Check is OK----\nDeviation: -0.0010mm\n";
             // Guards the subtraction below: the sizes are unsigned, so with a shorter output it
             // would wrap round and substr would throw.
             ASSERT_GT(run.out.size(), result.size());
             EXPECT_EQ(run.out.substr(run.out.size() - result.size()), result);
             // What precedes the verdict must be the report and nothing else, since ExpectLines
             // checks the number of lines too.
             ExpectLines(run.out.substr(0, run.out.size() - result.size()), kSixEntryLines,
                         "stdout");
         }},
        {"a link to a file: followed, the file replaced, the link kept",
         [&](const std::filesystem::path& dir) {
             std::filesystem::create_directory(dir / "reports");
             Put(dir / "reports" / "r.txt", old);
             // A relative target is resolved from the folder the link is in, here the test's
             // folder, so it leads to reports/r.txt.
             std::filesystem::create_symlink("reports/r.txt", dir / "link.txt");
             return std::string("link.txt");
         },
         0, "",
         [&](const std::filesystem::path& dir, const EvalRun&) {
             EXPECT_TRUE(IsLink(dir / "link.txt"));
             EXPECT_EQ(std::filesystem::read_symlink(dir / "link.txt"), "reports/r.txt");
             reportIn(dir / "reports" / "r.txt", "link");
         }},
        {"a link to nothing: refused, nothing made where it points",
         [](const std::filesystem::path& dir) {
             std::filesystem::create_symlink("elsewhere.txt", dir / "dangling.txt");
             return std::string("dangling.txt");
         },
         3, "report not written: dangling.txt: a symbolic link to a file that does not exist",
         [](const std::filesystem::path& dir, const EvalRun&) {
             EXPECT_TRUE(IsLink(dir / "dangling.txt"));
             EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.txt"));
         }},
    };
    for (const OutKind& row : rows) {
        // The checks inside the make and after functions do not name their row; the trace adds it
        // to their failures.
        SCOPED_TRACE(row.name);
        TempDir dir;
        Put(dir / "series.csv", SeriesCsv(check_test::kSixEntries, 6));
        // Must precede RunEval, because the target has to be in place before the program looks at
        // it.
        const std::string out = row.make(dir.Path());
        const EvalRun run = RunEval(
            dir, {"series.csv", "--compensation", "0.0150", "--out", QString::fromStdString(out)});
        EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
        // An empty text needs its own branch: find("") succeeds in any string, so the search below
        // would accept unexpected messages.
        if (*row.told == '\0') {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(row.told), std::string::npos) << run.err;
        }
        row.after(dir.Path(), run);
        // With --out the report goes to the named place alone; the default file must not appear as
        // well, even when writing failed.
        EXPECT_FALSE(std::filesystem::exists(dir / check::kReportFileName));
    }
}

// A FIFO with a reader gets the report's bytes, as a pipe to another program would.
TEST(EvalCli, OutWritesThroughAFifoThatIsRead) {
    TempDir dir;
    Put(dir / "series.csv", SeriesCsv(check_test::kSixEntries, 6));
    const std::filesystem::path fifo = dir / "fifo";
    // Fatal, because without the FIFO the program would make a regular file of that name and the
    // rest would test something else.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened for reading first and without waiting, so that the writer finds a reader; the
    // report is far smaller than the pipe's buffer.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Fatal too: with no reader the program would refuse the FIFO, and the reads below would have
    // no descriptor.
    ASSERT_GE(reader, 0);
    const EvalRun run = RunEval(dir, {"series.csv", "--compensation", "0.0150", "--out", "fifo"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string received;
    char buffer[4096];
    // The program has ended by now, so nobody holds the writing end and read gives 0 once the
    // stored bytes are used up. They have lasted until then because the reader stayed open all the
    // while. An error, -1, ends the loop as well, and the line count then shows what is missing.
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(reader);
    ExpectLines(received, kSixEntryLines, "fifo");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}
#endif

TEST(EvalCli, OutChoosesTheFileAndAFailedWriteIsReported) {
    TempDir dir;
    Put(dir / "series.csv", SeriesCsv(check_test::kSixEntries, 6));
    // The folder r is not there yet, so the report cannot be written: exit 3, with the path told
    // as it was given.
    EvalRun run = RunEval(dir, {"series.csv", "--compensation", "0.0150", "--out", "r/report.txt"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("r/report.txt"), std::string::npos) << run.err;

    // The same command succeeds once the folder exists, which shows that the missing folder was
    // the cause before.
    std::filesystem::create_directory(dir / "r");
    run = RunEval(dir, {"series.csv", "--compensation", "0.0150", "--out", "r/report.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectLines(Contents(dir / "r" / "report.txt"), kSixEntryLines, "--out");
    EXPECT_FALSE(std::filesystem::exists(dir / check::kReportFileName));
}

// The report never replaces the measurements it was made from, whatever the name says.
TEST(EvalCli, RefusesToWriteTheReportOverItsOwnSeries) {
    TempDir dir;
    // Kept to compare with the file after each run.
    const std::string csv = SeriesCsv(check_test::kSixEntries, 6);
    Put(dir / "series.csv", csv);
    // Needed for the name sub/../series.csv below: POSIX systems resolve it step by step, so sub
    // has to exist.
    std::filesystem::create_directory(dir / "sub");
    // A hard link is a second name of equal standing for the same file. Resolving paths and
    // comparing their text cannot find that out; the files themselves have to be compared.
    std::filesystem::create_hard_link(dir / "series.csv", dir / "hard.csv");
    // Symbolic links need a privilege on Windows (and wine has none): there the link cases
    // go through the hard link alone.
    std::error_code noLink;
    // The overload with an error code reports a failure instead of throwing, so the test can go on
    // without symbolic links.
    std::filesystem::create_symlink(dir / "series.csv", dir / "link.csv", noLink);
    const char* link = noLink ? "hard.csv" : "link.csv";
    if (noLink) {
        std::printf("no symbolic link here (%s): the link cases use the hard link\n",
                    noLink.message().c_str());
    }
    // Five ways to name one file: as given, with a leading dot, through a folder and back, through
    // a link, and by its second name.
    for (const char* out : {"series.csv", "./series.csv", "sub/../series.csv", link, "hard.csv"}) {
        SCOPED_TRACE(out);
        const EvalRun run = RunEval(dir, {"series.csv", "--compensation", "0.0150", "--out", out});
        // Refused as a bad argument with 2, not as a failed write with 3.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("the report would replace the measurements"), std::string::npos)
            << run.err;
        // Checked after each run, as a later run would start from a file already damaged by an
        // earlier one.
        EXPECT_EQ(Contents(dir / "series.csv"), csv);
    }
    // Named the other way round, too: the series through the link, the report by its name.
    const EvalRun run = RunEval(dir, {link, "--compensation", "0.0150", "--out", "series.csv"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(Contents(dir / "series.csv"), csv);
    EXPECT_FALSE(std::filesystem::exists(dir / check::kReportFileName));
}

// The certificate is written after the report; when it cannot be, the report stays written
// and the failure is told like the report's own.
TEST(EvalCli, PdfWritesTheCertificateBesideTheReport) {
    TempDir dir;
    Put(dir / "series.csv", SeriesCsv(check_test::kSixEntries, 6));
    // The certificate needs no display: the program picks the offscreen platform itself.
    EvalRun run = RunEval(dir, {"series.csv", "--compensation", "0.0150", "--pdf", "cert.pdf"},
                          {"QT_QPA_PLATFORM=none"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectLines(Contents(dir / check::kReportFileName), kSixEntryLines, "--pdf");
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // file begins with "%PDF-". A missing file reads as empty and fails here as well.
    EXPECT_EQ(Contents(dir / "cert.pdf").rfind("%PDF-", 0), 0u);

    // Removed so that the report found after the next run is that run's own.
    std::filesystem::remove(dir / check::kReportFileName);
    // The folder "no" does not exist, so only the certificate fails. The report is already written
    // by then, and the verdict is still printed.
    run = RunEval(dir, {"series.csv", "--compensation", "0.0150", "--pdf", "no/cert.pdf"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("certificate not written: no/cert.pdf"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "RESULT:----Check is OK----\nDeviation: -0.0010mm\n");
    ExpectLines(Contents(dir / check::kReportFileName), kSixEntryLines, "failed --pdf");

    // Never over the series or the report.
    const std::string csv = Contents(dir / "series.csv");
    // Three clashes: with the series under another spelling, with the report under its default
    // name, and with a report named by --out. The second needs the literal name to agree with
    // check::kReportFileName.
    for (const QStringList& args :
         {QStringList{"--pdf", "./series.csv"}, QStringList{"--pdf", "protocol_file.txt"},
          QStringList{"--out", "r.txt", "--pdf", "r.txt"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        run = RunEval(dir, QStringList{"series.csv", "--compensation", "0.0150"} + args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("the certificate would replace it"), std::string::npos) << run.err;
    }
    EXPECT_EQ(Contents(dir / "series.csv"), csv);
    ExpectLines(Contents(dir / check::kReportFileName), kSixEntryLines, "refused --pdf");
    // The clash is found before anything is written: had the report gone first, r.txt would exist
    // despite the refusal.
    EXPECT_FALSE(std::filesystem::exists(dir / "r.txt"));
}

// The settings file's [judgement] decides as it does in the window: the six-entry example
// series is OK by the simple rule, NOT OK by the guarded one, and a misspelt key or a settings
// file that is there but cannot be read is refused rather than left out (nothing written).
TEST(EvalCli, TheSettingsFilesJudgementDecidesAndAMisspeltKeyIsRefused) {
#ifdef _WIN32
    // There the settings file is the user's roaming application data folder, which the
    // program finds through the shell, not through the environment: it cannot be moved into
    // the test's folder. The reading is the same code as here on Linux.
    GTEST_SKIP() << "the settings file cannot be moved into the test's folder on Windows";
#endif
    // The series and the compensation are the same in all rows, so a different exit code can come
    // only from the settings.
    const struct {
        const char* name;
        // An empty string still makes a file, one without any group; only nullptr puts a folder
        // there.
        const char* settings;  // nullptr: a folder stands at the file's path
        int exitCode;
        const char* told;  // in standard error
    } rows[] = {
        {"no group", "", 0, ""},
        {"guarded", "[judgement]\nrule=guarded\n", 1, ""},
        {"misspelt key", "[judgement]\nrule=guarded\ntarget_stabilty_mm=0.002\n", 2,
         "judgement settings refused: \"target_stabilty_mm\" is not a setting of [judgement]"},
        {"a folder at its path", nullptr, 2,
         "/settings/morvane/morvane.ini cannot be read: it is a folder."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        Put(dir / "series.csv", SeriesCsv(check_test::kSixEntries, 6));
        // XDG_CONFIG_HOME is pointed at settings below, so the file the program reads is
        // settings/morvane/morvane.ini. This also keeps the settings of the user running the tests
        // out of the result.
        std::filesystem::create_directories(dir / "settings" / "morvane");
        if (row.settings) {
            Put(dir / "settings" / "morvane" / "morvane.ini", row.settings);
        } else {
            std::filesystem::create_directories(dir / "settings" / "morvane" / "morvane.ini");
        }
        const EvalRun run = RunEval(
            dir, {"series.csv", "--compensation", "0.0150"},
            {"XDG_CONFIG_HOME=" + QString::fromStdU16String((dir / "settings").u16string())});
        EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
        // Rows with an empty text pass whatever standard error holds, since an empty string is
        // found everywhere.
        EXPECT_NE(run.err.find(row.told), std::string::npos) << run.err;
        // The report exists exactly when there was a verdict: the guarded row exits with 1 and has
        // one, while both refused rows leave none.
        EXPECT_EQ(std::filesystem::exists(dir / check::kReportFileName), row.exitCode != 2);
    }
}

TEST(EvalCli, HelpNamesTheOptions) {
    TempDir dir;
    const EvalRun run = RunEval(dir, {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    // The last entry is the placeholder for the series file rather than an option.
    for (const char* option :
         {"--compensation", "--target-serial", "--out", "--pdf", "SERIES.csv"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

TEST(EvalCli, HelpStatesTheBoundsAndRanges) {
    TempDir dir;
    const EvalRun run = RunEval(dir, {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    // The first three texts are built from the program's own constants, so changing a bound
    // without the help following it fails here. The distance range is written out and must be
    // changed by hand. The explicit std::string on the last two gives all elements one type, which
    // a braced list in a range-for requires.
    for (const std::string& said :
         {"Four to " + std::to_string(check::kMaxSeriesEntries) + " measurements",
          "a line at most " + std::to_string(check::kMaxSeriesLineBytes) + " bytes",
          "the file at most " + std::to_string(check::kMaxSeriesFileBytes) + " bytes",
          std::string("a distance outside 1 to 200000 mm"), std::string("a symbolic link")}) {
        EXPECT_NE(run.out.find(said), std::string::npos) << said << "\n" << run.out;
    }
}

// The program installs the desktop's locale (as every Qt program does); the report must not
// change with it.
TEST(EvalCli, CommaLocaleWritesTheSameReport) {
    // Without the locale the program would fall back to one with a point, and the test would pass
    // without testing anything.
    if (!check_test::CommaLocaleAvailable()) {
        GTEST_SKIP() << check_test::kCommaLocale << " is not available";
    }
    TempDir dir;
    Put(dir / "series.csv", SeriesCsv(check_test::kSixEntries, 6));
    // Tells glibc where to look for locales; it is handed on so that the program finds the same
    // ones as this test. If it is not set, the program gets an empty value.
    const QString locpath = qEnvironmentVariable("LOCPATH");
    // LC_ALL outranks LANG and the single LC_ variables, so the desktop's own settings cannot undo
    // the choice.
    const EvalRun run =
        RunEval(dir, {"series.csv", "--compensation", "0,0150"},
                {"LC_ALL=" + QString::fromLatin1(check_test::kCommaLocale), "LOCPATH=" + locpath});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "RESULT:----Check is OK----\nDeviation: -0.0010mm\n");
    std::map<int, std::string> lines = kSixEntryLines;
    lines[8] = "Current compensation: 0,0150mm";
    ExpectLines(Contents(dir / check::kReportFileName), lines, "comma locale");
}

}  // namespace
