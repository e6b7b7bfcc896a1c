// The drift forecast and the overview of every tracker from a register of three trackers: in
// the model, in morvane-eval --register FILE --trend SERIAL and --fleet, all the same dates.
#include <gtest/gtest.h>

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <array>

#include "check/drift_io.h"
#include "register/register_schema.h"
#include "register/tracker_drift.h"
#include "tests/register/drift_register.h"

namespace {

struct EvalRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

EvalRun RunEval(const QStringList& args) {
    QProcess eval;
    eval.start(QStringLiteral(MORVANE_EVAL_PATH), args);
    EvalRun run;
    // waitForFinished also gives false when the program could not be started. The caller then
    // carries on with exitCode -1 and empty texts, and its own check of the status fails too.
    if (!eval.waitForFinished(30000) || eval.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "morvane-eval did not finish";
        return run;
    }
    run.exitCode = eval.exitCode();
    run.out = eval.readAllStandardOutput().toStdString();
    run.err = eval.readAllStandardError().toStdString();
    return run;
}

check::DayNumber DayOf(const QDate& date) {
    return check::DayFromCivil(date.year(), date.month(), date.day());
}

// Each test gets a register of its own with the checks FillDriftRegister writes. m_dir comes
// before m_register, so the register is destroyed first and the directory is removed after it.
class TrackerDriftTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        auto opened = records::Register::Open(m_dir.filePath(QStringLiteral("drift.sqlite")));
        ASSERT_TRUE(opened) << opened.Error().message.toStdString();
        m_register = std::move(opened).Value();
        records_test::FillDriftRegister(*m_register);
    }

    // today is passed in rather than taken from the clock, so due dates can be tested on a fixed
    // day. With the 12 handed to Overview, a tracker without a forecast is due a year after its
    // last check. On failure the rows are empty, and the callers' check of the size stops the
    // test.
    std::vector<records::TrackerOverview> OverviewOn(check::DayNumber today) {
        records::RegisterChecks source(*m_register);
        auto rows = records::Overview(source, 12, today);
        EXPECT_TRUE(rows) << rows.Error().message.toStdString();
        return rows ? rows.Value() : std::vector<records::TrackerOverview>{};
    }

    QTemporaryDir m_dir;
    std::unique_ptr<records::Register> m_register;
};

TEST(JudgedChecks, EachCheckCountsWithItsJudgementNotItsReport) {
    std::array<MeasurementResult, check::kEvaluatedEntries> entries{};
    std::copy_n(records_test::kSixEntries.begin(), entries.size(), entries.begin());
    entries[3].distance += 0.004;
    records::CheckSummary kept;
    kept.uuid = QStringLiteral("a");
    // Half an hour before midnight in UTC: read in a zone further east the date would be 2 March,
    // while the drift point is expected on 1 March.
    kept.createdAt = QDateTime(QDate(2026, 3, 1), QTime(23, 30), Qt::UTC);
    // The decimal comma has to be understood: the judgement is expected to be the one for a
    // compensation of 0.015.
    kept.compensation = QStringLiteral("0,0150");
    kept.deviation = 0.1;  // the report's figures are not what the model reads
    kept.deviationSd = 0.1;
    // A copy that differs in its uuid alone. The entries are looked up by uuid and there are none
    // for b, so this check stays in the list without a judgement and gives no drift point.
    records::CheckSummary notKept = kept;
    notKept.uuid = QStringLiteral("b");
    const std::vector<records::JudgedCheck> judged =
        records::Judged({kept, notKept}, {{QStringLiteral("a"), entries}});
    ASSERT_EQ(judged.size(), 2u);
    const check::Judgement expected = check::Judge(entries, 0.015);
    ASSERT_TRUE(judged[0].judgement);
    EXPECT_EQ(judged[0].judgement->correctedDeviation, expected.correctedDeviation);
    EXPECT_EQ(*judged[0].judgement->newCompensation, *expected.newCompensation);
    const std::optional<check::DriftPoint> point = records::DriftPointOf(judged[0]);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->day, check::DayFromCivil(2026, 3, 1));
    EXPECT_EQ(point->correctedDeviation, expected.correctedDeviation);
    EXPECT_EQ(point->standardUncertainty, expected.standardUncertainty);
    EXPECT_FALSE(judged[1].judgement);
    EXPECT_FALSE(records::DriftPointOf(judged[1]));
}

TEST_F(TrackerDriftTest, TheOverviewListsTheMostUrgentFirst) {
    // On this day OD-1, due on 2026-06-10, is past its date while the other two are not. That is
    // why it heads the list although its serial sorts between theirs.
    const std::vector<records::TrackerOverview> rows =
        OverviewOn(check::DayFromCivil(2026, 12, 31));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].serial, "OD-1");
    EXPECT_EQ(rows[1].serial, "DR-3");
    EXPECT_EQ(rows[2].serial, "ST-1");
    for (const auto& row : rows) {
        EXPECT_EQ(row.product, "Tracker simulator") << row.serial.toStdString();
    }

    // One check, a year and a half ago: too few for a forecast, due a year after it, overdue.
    EXPECT_EQ(rows[0].model.n, 1);
    EXPECT_EQ(rows[0].model.reason, check::NoDateReason::TooFewChecks);
    EXPECT_EQ(check::IsoDate(rows[0].model.nextDue), "2026-06-10");
    EXPECT_TRUE(rows[0].overdue);

    // The drifting tracker: 3 µm a year, and the limit where the line of its checks reaches it.
    const records::TrackerOverview& drifting = rows[1];
    EXPECT_EQ(drifting.model.n, 25);
    ASSERT_EQ(drifting.model.reason, check::NoDateReason::None);
    EXPECT_NEAR(*drifting.model.slope, 0.003, 1e-6);
    records::RegisterChecks source(*m_register);
    auto checks = records::JudgedChecksOf(source, QStringLiteral("DR-3"));
    ASSERT_TRUE(checks);
    // Works the crossing out a second way, from the check at the end of the list and a drift of
    // 0.003 a year up to the limit of 0.005. A corrected deviation of 0.002 would leave 0.003 to
    // go: one year, rounded to 365 days. One day of difference is allowed because both dates are
    // whole days.
    const records::JudgedCheck& first = checks.Value().back();
    ASSERT_TRUE(first.judgement);
    const QDate expected = first.summary.createdAt.date().addDays(
        qRound((0.005 - first.judgement->correctedDeviation) / 0.003 * 365.25));
    EXPECT_LE(std::abs(*drifting.model.crossing - DayOf(expected)), 1)
        << check::IsoDate(*drifting.model.crossing) << " against "
        << expected.toString(Qt::ISODate).toStdString();
    // The due date is the lower end of the crossing's range, not the crossing itself, and a
    // tracker counts as overdue once that day has passed.
    EXPECT_EQ(drifting.model.nextDue, *drifting.model.crossingLow);
    EXPECT_GT(drifting.model.nextDue, drifting.model.lastCheck);
    EXPECT_FALSE(drifting.overdue);
    EXPECT_TRUE(drifting.model.Overdue(drifting.model.nextDue + 1));

    // The steady tracker: no drift, due a year after its last check.
    EXPECT_EQ(rows[2].model.reason, check::NoDateReason::SlopeNotSignificant);
    // The last check was thus on 2026-10-20. The date is a year on even with enough checks for a
    // slope, because a slope that is not significant gives no crossing to go by.
    EXPECT_EQ(check::IsoDate(rows[2].model.nextDue), "2027-10-20");
    EXPECT_FALSE(rows[2].overdue);

    const std::string csv = records::OverviewCsv(rows);
    EXPECT_EQ(csv.substr(0, csv.find('\n')), records::kOverviewHeader);
    // The search includes the line feed before the serial, so it hits the start of a row, and the
    // + 1 steps over it. Were the row missing, npos plus 1 would be 0 and od1 the whole text,
    // which the comparison below rejects.
    const std::string od1 = csv.substr(csv.find("\nOD-1,") + 1);
    // 46 is the length of the expected text, so further digits of the deviation are left out of
    // the comparison.
    EXPECT_EQ(od1.substr(0, od1.find('\n')).substr(0, 46),
              "OD-1,Tracker simulator,2025-06-10,OK,-0.001508");
    // No two-face check: its four columns, appended, are empty.
    EXPECT_NE(od1.find(",,,,,,2026-06-10,yes,too few checks,,,,\n"), std::string::npos) << od1;
}

// Every judgement of a tracker's history in the figures the history and the overview show.
std::string JudgementsOf(records::CheckSource& source, const QString& serial,
                         const check::JudgementSettings& settings) {
    const auto checks = records::JudgedChecksOf(source, serial, settings);
    EXPECT_TRUE(checks) << checks.Error().message.toStdString();
    std::string text;
    for (const records::JudgedCheck& c :
         checks ? checks.Value() : std::vector<records::JudgedCheck>{}) {
        // The date is written for a check without a judgement too, so a lost judgement changes the
        // text instead of dropping a line.
        text += c.summary.createdAt.toString(Qt::ISODate).toStdString() + " ";
        if (c.judgement) {
            const check::Judgement& j = *c.judgement;
            text += std::string(check::DecisionName(j.decision)) + " " +
                    check::JsonNumber(j.correctedDeviation) + " " +
                    check::JsonNumber(j.standardUncertainty) + " " +
                    check::JsonNumber(j.Contribution(check::Contributor::ReflectorCentring)) + " " +
                    check::JsonNumber(j.risk) + " " + j.advice;
        }
        text += "\n";
    }
    return text;
}

// Uses one fixed day for its calls, so two texts differ through the register or the settings, not
// through the date. A failure is recorded and gives an empty text.
std::string OverviewCsvOf(records::Register& reg, const check::JudgementSettings& settings) {
    records::RegisterChecks source(reg);
    const auto rows = records::Overview(source, 12, check::DayFromCivil(2026, 12, 31), settings);
    EXPECT_TRUE(rows) << rows.Error().message.toStdString();
    return rows ? records::OverviewCsv(rows.Value()) : std::string();
}

// The figures each check keeps judge it as its measurements do, under the lab's settings too:
// with the figures alone (no measurement linked to any check), with some checks that keep
// none or figures of another version, and with none kept at all, the overview and the
// history are the same.
TEST_F(TrackerDriftTest, KeptFiguresJudgeAsTheMeasurementsDo) {
    records_test::SecondConnection other(m_register->Path());
    const auto count = [&other](const char* sql) {
        return other.Rows(QString::fromLatin1(sql)).front().front().toInt();
    };
    // Must hold before anything is changed, or the first row below would already be judged from
    // the measurements and prove nothing about the figures.
    EXPECT_EQ(count("SELECT count(*) FROM checks WHERE figures_version = 1"),
              count("SELECT count(*) FROM checks"));

    auto figuresOnly =
        records::Register::Open(m_dir.filePath(QStringLiteral("figures-only.sqlite")));
    ASSERT_TRUE(figuresOnly);
    records_test::FillDriftRegister(*figuresOnly.Value());
    {
        records_test::SecondConnection links(figuresOnly.Value()->Path());
        // Done in a second register with the same checks, since the first still needs these links
        // for the last row, where it has no figures left.
        links.Rows(QStringLiteral("DELETE FROM check_measurements"));
    }
    records::RegisterChecks figuresSource(*figuresOnly.Value());

    struct Row {
        const char* name;
        const char* change;  // applied after the rows before
    };
    // The changes add up. After the second row check 6 has no version (the test for 2 comes
    // first), check 3 has version 2 and check 5 still has 1. The third row then takes a figure
    // from checks 1 and 11, which still claim version 1. The last row clears the version of them
    // all.
    const Row rows[] = {
        {"every check keeps its figures", ""},
        {"some keep none, some of a later version",
         "UPDATE checks SET figures_version = CASE WHEN id % 2 = 0 THEN NULL WHEN id % 3 = 0 "
         "THEN figures_version + 1 ELSE figures_version END"},
        {"a figure missing", "UPDATE checks SET figure_inside_variance = NULL WHERE id % 5 = 1"},
        {"none kept: judged from the measurements", "UPDATE checks SET figures_version = NULL"},
    };
    check::JudgementSettings lab;
    lab.rule = check::DecisionRule::Guarded;
    lab.reflectorCentringMm = 0.0012;
    lab.targetStabilityMm = 0.002;
    const check::JudgementSettings settings[] = {{}, lab};
    // What the overview and the history show, under each of the settings, after each row.
    std::vector<std::vector<std::string>> seen;
    records::RegisterChecks source(*m_register);
    for (const Row& row : rows) {
        if (*row.change) {
            other.Rows(QString::fromLatin1(row.change));
        }
        // Holds four texts in a fixed order: overview and history under the default settings at 0
        // and 1, the same under the lab's at 2 and 3. The indices below rely on it.
        std::vector<std::string> shown;
        for (const check::JudgementSettings& s : settings) {
            shown.push_back(OverviewCsvOf(*m_register, s));
            shown.push_back(JudgementsOf(source, QStringLiteral("DR-3"), s));
        }
        seen.push_back(shown);
    }
    // The last row has no figures left, so its texts come from the measurements and serve as the
    // measure for the others.
    const std::vector<std::string>& fromMeasurements = seen.back();
    // The header and three trackers make 4 lines. With the OK looked for next, this shows that
    // there is something to compare, for empty texts would be equal as well.
    EXPECT_EQ(std::count(fromMeasurements[0].begin(), fromMeasurements[0].end(), '\n'), 4);
    EXPECT_NE(fromMeasurements[1].find(" OK "), std::string::npos) << fromMeasurements[1];
    EXPECT_NE(fromMeasurements[0], fromMeasurements[2]);  // the lab's settings count
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
        EXPECT_EQ(seen[i], fromMeasurements) << rows[i].name;
    }
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(OverviewCsvOf(*figuresOnly.Value(), settings[k]), fromMeasurements[2 * k])
            << "figures alone";
        EXPECT_EQ(JudgementsOf(figuresSource, QStringLiteral("DR-3"), settings[k]),
                  fromMeasurements[2 * k + 1])
            << "figures alone";
    }
}

// A register of the version before the figures keeps none: the migration works them out from
// the measurements each check evaluated, and the overview stays what it was.
TEST_F(TrackerDriftTest, AnEarlierRegisterGetsTheFiguresOfItsChecks) {
    const std::string before = OverviewCsvOf(*m_register, {});
    // Read now, because the next line destroys the register; it has to be closed so that opening
    // it again runs the migration.
    const QString path = m_register->Path();
    m_register.reset();
    {
        records_test::SecondConnection earlier(path);
        // Takes the register back to the state before the figures: their columns go and the
        // version is set one below the migration that adds them. Both are needed, or the migration
        // would be skipped or would meet columns that are already there.
        for (const char* column : records::kFigureColumns) {
            earlier.Rows(QStringLiteral("ALTER TABLE checks DROP COLUMN %1").arg(column));
        }
        earlier.Rows(QStringLiteral("UPDATE schema_version SET version = %1")
                         .arg(records::kJudgementFiguresMigration - 1));
    }
    auto reopened = records::Register::Open(path);
    ASSERT_TRUE(reopened) << reopened.Error().message.toStdString();
    m_register = std::move(reopened).Value();
    records_test::SecondConnection other(path);
    EXPECT_EQ(other.Rows(QStringLiteral("SELECT version FROM schema_version")).front().front(),
              records::kSchemaVersion);
    const auto entries = m_register->EvaluatedEntriesOf(std::nullopt);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries.Value().size(), records_test::DriftChecks().size());
    for (const records::EvaluatedEntries& e : entries.Value()) {
        // The migrated figures are compared value for value with ones worked out here from the
        // same entries. The list below has to follow the order of FigureColumnList, with the
        // version first.
        const check::JudgementFigures f = check::FiguresOf(e.entries);
        const std::vector<QVariantList> kept = other.Rows(
            QStringLiteral("SELECT %1 FROM checks WHERE uuid = ?").arg(records::FigureColumnList()),
            {e.checkUuid});
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0],
                  QVariantList({check::kJudgementFiguresVersion, f.deviation, f.errorScale,
                                f.distancesVariance, f.zenithAnglesVariance, f.insideAnglesVariance,
                                f.outsideAnglesVariance, f.sensitivitySquares}));
    }
    EXPECT_EQ(OverviewCsvOf(*m_register, {}), before);
}

// A two-face check is never judged as an additive-constant one: a tracker whose only check is
// one has no additive-constant check in the overview (due now), and in a drift it counts for
// nothing, figures or none.
TEST_F(TrackerDriftTest, TwoFaceChecksAreNotJudged) {
    records_test::SecondConnection other(m_register->Path());
    // A two-face check's own figures, as it keeps them.
    const QString twoFace = QStringLiteral(
        "kind = 'two-face', largest_error = 0.01, largest_error_u = 0.002, "
        "largest_error_tolerance = 0.05, tolerance_a = 0.05, tolerance_b = 0.01, "
        "decision_rule = 'simple', coverage_factor = 2");
    other.Rows(QStringLiteral("UPDATE checks SET %1 WHERE series_id IN (SELECT id FROM series "
                              "WHERE tracker_serial = 'OD-1')")
                   .arg(twoFace));
    // Turns the two checks of DR-3 with the lowest ids into two-face ones, which leaves 23 of its
    // 25. An even id also loses its figures version and an odd one keeps it, so the kind has to
    // decide before either the figures or the measurements are used.
    other.Rows(QStringLiteral(
                   "UPDATE checks SET %1, figures_version = CASE WHEN id % 2 = 0 THEN NULL "
                   "ELSE figures_version END WHERE id IN (SELECT c.id FROM checks c JOIN series "
                   "s ON s.id = c.series_id WHERE s.tracker_serial = 'DR-3' ORDER BY c.id LIMIT "
                   "2)")
                   .arg(twoFace));
    const std::vector<records::TrackerOverview> rows =
        OverviewOn(check::DayFromCivil(2026, 12, 31));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].serial, "OD-1");
    EXPECT_EQ(rows[0].model.n, 0);
    EXPECT_FALSE(rows[0].last.judgement);
    // With no additive-constant check to show, last is an empty row: no judgement and an invalid
    // date. The two-face check is kept apart in lastTwoFace.
    EXPECT_FALSE(rows[0].last.summary.createdAt.isValid());
    ASSERT_TRUE(rows[0].lastTwoFace);
    EXPECT_EQ(rows[0].model.nextDue, check::DayFromCivil(2026, 12, 31));
    EXPECT_EQ(rows[1].serial, "DR-3");
    EXPECT_EQ(rows[1].model.n, 23);
    ASSERT_TRUE(rows[1].lastTwoFace);
    EXPECT_EQ(rows[1].last.summary.kind, records::kAdditiveConstantKind);
    records::RegisterChecks source(*m_register);
    const auto checks = records::JudgedChecksOf(source, QStringLiteral("DR-3"));
    ASSERT_TRUE(checks);
    // Counts judgements and not rows, so two-face checks may be in the list as long as they have
    // none.
    const auto judged = std::count_if(checks.Value().begin(), checks.Value().end(),
                                      [](const records::JudgedCheck& c) { return c.judgement; });
    EXPECT_EQ(judged, 23);
}

TEST_F(TrackerDriftTest, MorvaneEvalGivesTheSameDates) {
    const QString file = m_register->Path();
    const QString json = m_dir.filePath(QStringLiteral("dr3.json"));
    const EvalRun trend = RunEval({"--register", file, "--trend", "DR-3", "--json", json});
    ASSERT_EQ(trend.exitCode, 0) << trend.err;
    QFile written(json);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QJsonObject model = QJsonDocument::fromJson(written.readAll()).object();

    // The program is given no date, so the model is worked out here for the current day too and
    // not for the fixed day of the other tests.
    const check::DayNumber today = DayOf(QDate::currentDate());
    const std::vector<records::TrackerOverview> rows = OverviewOn(today);
    ASSERT_EQ(rows.size(), 3u);
    const check::DriftModel& drifting = rows[1].model;
    EXPECT_EQ(model.value("n").toInt(), 25);
    EXPECT_EQ(model.value("crossing").toString().toStdString(), check::IsoDate(*drifting.crossing));
    EXPECT_EQ(model.value("crossing_low").toString().toStdString(),
              check::IsoDate(*drifting.crossingLow));
    EXPECT_EQ(model.value("next_due").toString().toStdString(), check::IsoDate(drifting.nextDue));
    EXPECT_EQ(model.value("slope_mm_per_year").toDouble(), *drifting.slope);
    // Both texts are cut where the program's output has its first semicolon, so what follows it is
    // not compared.
    EXPECT_EQ(trend.out.substr(0, trend.out.find(';')),
              check::ForecastSentence(drifting).substr(0, trend.out.find(';')));

    const EvalRun fleet = RunEval({"--fleet", "--register", file});
    ASSERT_EQ(fleet.exitCode, 0) << fleet.err;
    EXPECT_EQ(fleet.out, records::OverviewCsv(rows));
}

struct Refusal {
    const char* name;
    QStringList args;  // FILE stands for the register
    // Part of the expected message. An empty one is found in any text, so that row tests the
    // status, the empty output and the file that must not appear.
    std::string error;
};

TEST_F(TrackerDriftTest, MorvaneEvalRefuses) {
    const Refusal rows[] = {
        {"a tracker without checks",
         {"--register", "FILE", "--trend", "XX-9"},
         "holds no check of tracker XX-9"},
        {"a fleet of nothing", {"--fleet"}, "one of them"},
        {"a fleet of both",
         {"--fleet", "--register", "FILE", "--lab", "host=127.0.0.1"},
         "one of them"},
        {"a fleet as JSON",
         {"--fleet", "--register", "FILE", "--json", "x.json"},
         "--fleet prints CSV"},
        {"a register that is not there", {"--fleet", "--register", "missing.sqlite"}, ""},
        {"the JSON over the register",
         {"--register", "FILE", "--trend", "DR-3", "--json", "FILE"},
         "the register itself"},
    };
    for (const Refusal& row : rows) {
        QStringList args = row.args;
        args.replaceInStrings(QStringLiteral("FILE"), m_register->Path());
        args.replaceInStrings(QStringLiteral("missing.sqlite"),
                              m_dir.filePath(QStringLiteral("missing.sqlite")));
        const EvalRun run = RunEval(args);
        EXPECT_EQ(run.exitCode, 2) << row.name;
        EXPECT_NE(run.err.find(row.error), std::string::npos) << row.name << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << row.name;
    }
    // Opening a missing SQLite file would create it by default, so the refusal has to come before
    // that.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("missing.sqlite"))));
}

}  // namespace
