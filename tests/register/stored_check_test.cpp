// A stored check read back: its exports and its report composed again, in-process and by
// morvane-eval --register FILE --check ID.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <sstream>

#include "check/series_csv.h"
#include "register/stored_check.h"
#include "tests/register/register_fixture.h"
#include "tests/register/two_face_register.h"

namespace {

using records::Register;
using records_test::kSixEntries;

// Splits one CSV line as RFC 4180 reads it (quoted fields, doubled quotes).
QStringList CsvFields(const std::string& line) {
    QStringList fields;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // The pair is tested before the single quote, or its first half would close the field.
            // In "CCR 1.5""" the pair after 1.5 gives one quote character, i steps over its second
            // half, and the last quote closes the field.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields << QString::fromStdString(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // No comma follows the last field, so it is added here. A line ending in a comma thus gives an
    // empty last field, and an empty line gives one empty field rather than none.
    fields << QString::fromStdString(field);
    return fields;
}

// Cuts at line feeds without looking at quotes, so a field with a line break in it would be split.
// A line feed at the very end adds no empty line, so a header and two checks count as 3.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Gives each test a register of its own with two recorded checks, m_ok and then m_notOk. m_dir is
// declared before m_reg, so the register is destroyed before its directory is deleted.
class StoredCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto opened = Register::Open(Path());
        ASSERT_TRUE(opened) << opened.Error().message.toStdString();
        m_reg = std::move(opened).Value();
        // Values as a tracker gives them, with more digits than any text shows.
        m_entries = kSixEntries;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            // Each entry moves by a different amount, from about 1.4e-6 for the first to 8.3e-7
            // for the sixth. An export that rounds would then fail the exact comparisons with
            // m_entries.
            m_entries[i].distance += 1.0 / (7.0 + static_cast<double>(i)) * 1e-5;
            m_entries[i].hz += 1.0 / 3.0 * 1e-6;
        }
        m_ok = records_test::RecordCheck(*m_reg, m_entries, 6);
        m_notOk = records_test::RecordCheck(*m_reg, check_test::NotOkEntries(), 4);
    }
    QString Path(const QString& name = QStringLiteral("register.sqlite")) const {
        return m_dir.filePath(name);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Register> m_reg;
    std::vector<MeasurementResult> m_entries;
    qint64 m_ok = 0;
    qint64 m_notOk = 0;
};

TEST_F(StoredCheckTest, ChecksCsvReadsBackAsTheShownChecks) {
    const auto checks = m_reg->ChecksOf("AT-0815");
    ASSERT_TRUE(checks);
    const std::vector<std::string> lines = Lines(records::ChecksCsv(checks.Value()));
    ASSERT_EQ(lines.size(), 3u);
    const QStringList header = CsvFields(lines[0]);
    EXPECT_EQ(header.join(','),
              "check_id,created_at,tracker_serial,target,target_serial,entries,compensation,"
              "deviation,deviation_sd,new_compensation,tolerance_used,stability,verdict");
    for (std::size_t row = 0; row < 2; ++row) {
        const records::CheckSummary& c = checks.Value()[row];
        const QStringList f = CsvFields(lines[row + 1]);
        ASSERT_EQ(f.size(), header.size());
        EXPECT_EQ(f[0].toLongLong(), c.id);
        EXPECT_EQ(QDateTime::fromString(f[1], Qt::ISODateWithMs), c.createdAt);
        EXPECT_EQ(f[2], "AT-0815");
        EXPECT_EQ(f[3], "CCR 1.5\"");  // the quote survives quoting
        EXPECT_EQ(f[5].toInt(), c.entries);
        EXPECT_EQ(f[6], "0.0150");
        // Compared for equality, without a tolerance: the text has to carry enough digits to give
        // the same double again. The compensation above is compared as text instead, with its
        // trailing zero.
        EXPECT_EQ(f[7].toDouble(), c.deviation);
        EXPECT_EQ(f[8].toDouble(), c.deviationSd);
        EXPECT_EQ(f[9].toDouble(), c.newCompensation);
        EXPECT_EQ(f[10].toDouble(), c.toleranceUsed);
        // A check without a stability has an empty field, not a 0 that would read as a measured
        // value.
        EXPECT_EQ(f[11].isEmpty(), !c.stability.has_value());
        if (c.stability) {
            EXPECT_EQ(f[11].toDouble(), *c.stability);
        }
        EXPECT_EQ(f[12], c.verdict);
    }
    EXPECT_EQ(CsvFields(lines[1])[12], "NOT OK");  // newest first, as shown
}

TEST_F(StoredCheckTest, MeasurementsCsvIsASeriesForMorvaneEvalWithTheStoredValues) {
    const auto detail = m_reg->LoadCheck(m_ok);
    ASSERT_TRUE(detail);
    std::istringstream csv(records::MeasurementsCsv(detail.Value()));
    std::string error;
    const std::optional<MeasurementSeries> series = check::ReadSeriesCsv(csv, &error);
    ASSERT_TRUE(series) << error;
    ASSERT_EQ(series->Count(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        // Compared with what was handed to RecordCheck, not with the loaded detail, so a digit
        // lost on the way into the register is found as well as one lost in the CSV.
        const MeasurementResult read = series->Entry(i);
        EXPECT_EQ(read.distance, m_entries[i].distance) << i;
        EXPECT_EQ(read.distanceSigma, m_entries[i].distanceSigma) << i;
        EXPECT_EQ(read.hz, m_entries[i].hz) << i;
        EXPECT_EQ(read.hzSigma, m_entries[i].hzSigma) << i;
        EXPECT_EQ(read.v, m_entries[i].v) << i;
        EXPECT_EQ(read.vSigma, m_entries[i].vSigma) << i;
    }
}

TEST_F(StoredCheckTest, ComposedAgainIsTheStoredReport) {
    for (const qint64 id : {m_ok, m_notOk}) {
        const auto detail = m_reg->LoadCheck(id);
        ASSERT_TRUE(detail);
        std::string refusal;
        const auto again = records::ComposeAgain(detail.Value(), &refusal);
        ASSERT_TRUE(again) << refusal;
        EXPECT_EQ(QByteArray::fromStdString(again->bytes), detail.Value().report);
    }
}

struct EvalRun {
    // Stays -1 when the program did not finish, which matches none of the statuses expected below
    // (0, 1, 2, 4 and 5).
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

EvalRun RunEval(const QString& dir, const QStringList& args) {
    QProcess eval;
    // A file written under a relative name lands in the test's own directory, and that is where
    // the tests look for a stray protocol_file.txt.
    eval.setWorkingDirectory(dir);
    eval.start(QStringLiteral(MORVANE_EVAL_PATH), args);
    EvalRun run;
    // A program that cannot be started, runs longer than 30 seconds or crashes ends here.
    // ADD_FAILURE is used because GoogleTest's fatal assertions need a function returning void.
    if (!eval.waitForFinished(30000) || eval.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "morvane-eval did not finish";
        return run;
    }
    run.exitCode = eval.exitCode();
    run.out = eval.readAllStandardOutput();
    run.err = eval.readAllStandardError();
    return run;
}

TEST_F(StoredCheckTest, MorvaneEvalGivesTheStoredReportOfACheck) {
    struct Case {
        qint64 id;
        int exitCode;
    };
    // The exit status carries the verdict: 0 for the OK check, 1 for the NOT OK one. The register
    // stays open in this process, so the program has to read a file that another connection holds.
    for (const Case c : {Case{m_ok, 0}, Case{m_notOk, 1}}) {
        const QString out = Path(QStringLiteral("again-%1.txt").arg(c.id));
        const EvalRun run = RunEval(
            m_dir.path(), {"--register", Path(), "--check", QString::number(c.id), "--out", out});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(records_test::FileBytes(out), m_reg->LoadCheck(c.id).Value().report);
    }
}

TEST_F(StoredCheckTest, MorvaneEvalRefusesWhatItCannotComposeAgain) {
    const QString missing = Path("missing.sqlite");
    const struct {
        QStringList args;
        const char* said;
    } cases[] = {
        {{"--register", Path(), "--check", "999"}, "holds no check 999"},
        {{"--register", Path(), "--check", "two"}, "is not a check number"},
        {{"--register", missing, "--check", "1"}, "does not exist"},
        {{"--register", Path()}, "--check ID"},
        {{"--register", Path(), "--check", "1", "--compensation", "0.01"}, "from the register"},
        {{"--register", Path(), "--check", "1", "series.csv"}, "takes no SERIES.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const EvalRun run = RunEval(m_dir.path(), c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(m_dir.filePath("protocol_file.txt")));
    }
    // SQLite by default creates a database file that is not there, so a wrong path must be refused
    // before it is opened that way.
    EXPECT_FALSE(QFile::exists(missing));

    // A stored report that the evaluation no longer gives is pointed out.
    {
        // The block closes this connection before the program starts. The reading of entry 3 moves
        // by 0.001 while the report in the register stays as recorded, so composing it again must
        // give different bytes.
        records_test::SecondConnection other(Path());
        other.Exec(QStringLiteral("UPDATE measurements SET distance = distance + 0.001 WHERE id = "
                                  "(SELECT measurement_id FROM check_measurements WHERE check_id "
                                  "= %1 AND entry = 3)")
                       .arg(m_ok));
    }
    const EvalRun changed =
        RunEval(m_dir.path(), {"--register", Path(), "--check", QString::number(m_ok)});
    EXPECT_EQ(changed.exitCode, 4);
    EXPECT_TRUE(changed.err.contains("differs from the one stored")) << changed.err.toStdString();
}

// A two-face check of the register: evaluated again from its stored readings, its judgement
// the one recorded, its decision the exit status, its certificate numbered; no text report.
// A recorded judgement the readings no longer give is pointed out.
TEST_F(StoredCheckTest, MorvaneEvalIssuesATwoFaceCheckAgain) {
    // With no back-face error and an angleSd of 0.0003 the status is 0; an error of 0.002 makes it
    // 1; raising angleSd to 0.002 with no error gives 5, a third outcome beside these two.
    const struct {
        double backHzError, angleSd;
        int exitCode;
    } cases[] = {{0, 0.0003, 0}, {0.002, 0.0003, 1}, {0, 0.002, 5}};
    qint64 first = 0;
    for (const auto& c : cases) {
        const records_test::RecordedTwoFace kept = records_test::RecordTwoFace(
            *m_reg, records_test::TwoFaceReadings(c.backHzError, c.angleSd));
        ASSERT_GT(kept.checkId, 0);
        // Keeps the id of the first case, the one with status 0, for the altered reading below. 0
        // can mean unset because the ids have just been asserted to be above 0.
        first = first == 0 ? kept.checkId : first;
        const QString json = Path(QStringLiteral("two-face-%1.json").arg(kept.checkId));
        const QString pdf = Path(QStringLiteral("two-face-%1.pdf").arg(kept.checkId));
        const EvalRun run =
            RunEval(m_dir.path(), {"--register", Path(), "--check", QString::number(kept.checkId),
                                   "--json", json, "--pdf", pdf});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        // For a two-face check the stored report is the JSON, so that file is compared byte for
        // byte; the PDF is recognised by its opening bytes alone.
        EXPECT_EQ(records_test::FileBytes(json), m_reg->LoadCheck(kept.checkId).Value().report);
        EXPECT_TRUE(records_test::FileBytes(pdf).startsWith("%PDF-"));
        EXPECT_FALSE(QFile::exists(m_dir.filePath("protocol_file.txt")));
    }
    {
        records_test::SecondConnection other(Path());
        other.Exec(QStringLiteral("UPDATE measurements SET hz = hz + 0.01 WHERE id = (SELECT "
                                  "measurement_id FROM check_measurements WHERE check_id = %1 "
                                  "AND entry = 6)")
                       .arg(first));
    }
    const EvalRun changed =
        RunEval(m_dir.path(), {"--register", Path(), "--check", QString::number(first)});
    EXPECT_EQ(changed.exitCode, 4);
    EXPECT_TRUE(changed.err.contains("differs from the one stored")) << changed.err.toStdString();
}

}  // namespace
