// The push of laptop registers into a real PostgreSQL database: exactly once, whole series,
// bytes and digits unchanged, and nothing lost when the server goes away before or during it.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <map>

#include "check/two_face_json.h"
#include "lab/lab_history.h"
#include "lab/lab_schema.h"
#include "lab/lab_sync.h"
#include "register/register.h"
#include "tests/lab/lab_fixture.h"
#include "tests/register/register_fixture.h"
#include "tests/register/two_face_register.h"

namespace {

using records::PushRegister;
using records::PushStatus;
using records_test::ReportBytes;
using records_test::SeriesFacts;
using records_test::TestRegister;

std::string Describe(const records::PushResult& result) {
    return "status " + std::to_string(static_cast<int>(result.status)) + ": " +
           result.message.toStdString();
}

// Everything the lab holds of the check data, one text line per row, to compare registers
// with the lab field by field (doubles with every digit).
// The register's measurements and checks, one text per row, in the columns LabRows reads.
QStringList LocalRows(const QString& path) {
    QStringList rows;
    const QString name = QStringLiteral("read-local");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* sql :
             {"SELECT m.uuid, s.uuid, m.entry, m.distance, m.distance_sd, m.hz, m.hz_sd, m.v,"
              " m.v_sd, m.temperature, m.pressure, m.humidity FROM measurements m"
              " JOIN series s ON s.id = m.series_id",
              "SELECT c.uuid, s.uuid, c.compensation, c.deviation, c.deviation_sd,"
              " c.new_compensation, c.tolerance_used, c.stability, c.verdict, c.report,"
              " c.program_version FROM checks c JOIN series s ON s.id = c.series_id"}) {
            EXPECT_TRUE(q.exec(QString::fromLatin1(sql))) << q.lastError().text().toStdString();
            while (q.next()) {
                rows << RowText(q);
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    rows.sort();
    return rows;
}

class LabSyncTest : public LabTest {
  protected:
    // What the lab holds of a register, as LocalRows reads the register.
    QStringList LabRows(const QString& registerUuid) {
        QStringList rows =
            Rows(QStringLiteral("SELECT uuid, series_uuid, entry, distance, distance_sd, hz,"
                                " hz_sd, v, v_sd, temperature, pressure, humidity"
                                " FROM morvane.measurements WHERE register_uuid = ?"),
                 {registerUuid}) +
            Rows(QStringLiteral("SELECT uuid, series_uuid, compensation, deviation,"
                                " deviation_sd, new_compensation, tolerance_used, stability,"
                                " verdict, report, program_version FROM morvane.checks"
                                " WHERE register_uuid = ?"),
                 {registerUuid});
        rows.sort();
        return rows;
    }
};

TEST_F(LabSyncTest, TwoLaptopsReachOneDatabaseEachRowOnceWithItsBytesAndDigits) {
    TestRegister laptopA(RegisterPath(QStringLiteral("a.sqlite")));
    TestRegister laptopB(RegisterPath(QStringLiteral("b.sqlite")));
    const QString checkA1 = laptopA.WholeCheck({}, 6, ReportBytes(1));
    const QString checkA2 = laptopA.WholeCheck({}, 4, ReportBytes(2));
    const qint64 undone = laptopB.StartSeries();
    laptopB.Store(undone);
    laptopB.Remove(undone, laptopB.Store(undone));
    const QString checkB = laptopB.Protocol(undone, ReportBytes(3));
    const qint64 discarded = laptopB.StartSeries();
    laptopB.Discard(discarded);
    const qint64 open = laptopB.StartSeries();
    laptopB.Store(open);

    for (const TestRegister* laptop : {&laptopA, &laptopB}) {
        const records::PushResult result = PushRegister(laptop->Path(), Lab());
        ASSERT_EQ(result.status, PushStatus::kUpToDate) << Describe(result);
        EXPECT_EQ(result.checksWaiting, 0);
        EXPECT_TRUE(result.message.isEmpty());
    }

    EXPECT_EQ(Count(QStringLiteral("registers")), 2);
    EXPECT_EQ(Count(QStringLiteral("series")), 5);
    EXPECT_EQ(Count(QStringLiteral("measurements")), 13);
    EXPECT_EQ(Count(QStringLiteral("checks")), 3);
    EXPECT_EQ(
        Column(QStringLiteral("SELECT count(*) FROM morvane.live_measurements")).front().toInt(),
        12);
    const std::map<QString, QByteArray> reports = {
        {checkA1, ReportBytes(1)}, {checkA2, ReportBytes(2)}, {checkB, ReportBytes(3)}};
    for (const auto& [uuid, bytes] : reports) {
        const QVariantList stored =
            Column(QStringLiteral("SELECT report FROM morvane.checks WHERE uuid = ?"), {uuid});
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored.front().toByteArray(), bytes);
    }
    EXPECT_EQ(LabRows(laptopA.Uuid()), LocalRows(laptopA.Path()));
    EXPECT_EQ(LabRows(laptopB.Uuid()), LocalRows(laptopB.Path()));
    const std::pair<qint64, const char*> states[] = {
        {undone, "protocolled"}, {discarded, "discarded"}, {open, "open"}};
    for (const auto& [series, state] : states) {
        EXPECT_EQ(Column(QStringLiteral("SELECT state FROM morvane.series_state WHERE uuid = ?"),
                         {laptopB.SeriesUuid(series)}),
                  QVariantList{QString::fromLatin1(state)});
    }
}

TEST_F(LabSyncTest, ARepeatedPushAddsNothingAndAGrownSeriesSendsOnlyItsNewRows) {
    TestRegister laptop(RegisterPath(QStringLiteral("a.sqlite")));
    laptop.WholeCheck({}, 6, ReportBytes(1));
    const qint64 series = laptop.StartSeries();
    laptop.Store(series);
    laptop.Store(series);

    const records::PushResult first = PushRegister(laptop.Path(), Lab());
    ASSERT_EQ(first.status, PushStatus::kUpToDate) << Describe(first);
    EXPECT_EQ(first.pushed.series, 2);
    EXPECT_EQ(first.pushed.measurements, 8);
    EXPECT_EQ(first.pushed.checks, 1);
    EXPECT_EQ(first.pushed.events, 2 + 8 + 1);

    const records::PushResult again = PushRegister(laptop.Path(), Lab());
    ASSERT_EQ(again.status, PushStatus::kUpToDate) << Describe(again);
    EXPECT_EQ(
        again.pushed.series + again.pushed.measurements + again.pushed.checks + again.pushed.events,
        0);

    // The open series goes on: two more Stores and its Protocol.
    laptop.Store(series);
    laptop.Store(series);
    laptop.Protocol(series, ReportBytes(2));
    const records::PushResult grown = PushRegister(laptop.Path(), Lab());
    ASSERT_EQ(grown.status, PushStatus::kUpToDate) << Describe(grown);
    EXPECT_EQ(grown.pushed.series, 0);
    EXPECT_EQ(grown.pushed.measurements, 2);
    EXPECT_EQ(grown.pushed.checks, 1);
    EXPECT_EQ(grown.pushed.events, 3);
    EXPECT_EQ(Count(QStringLiteral("measurements")), 10);
    EXPECT_EQ(Count(QStringLiteral("events")), 14);
    EXPECT_EQ(LabRows(laptop.Uuid()), LocalRows(laptop.Path()));
}

TEST_F(LabSyncTest, NamesWithQuotesAndBackslashesArriveAsTyped) {
    TestRegister laptop(RegisterPath(QStringLiteral("a.sqlite")));
    SeriesFacts facts;
    facts.target = QStringLiteral("O'Neil 1.5\" ball'); DROP TABLE morvane.checks; --");
    facts.targetSerial = QStringLiteral("R\\17'\\x27");
    facts.productName = QStringLiteral("Tracker \"Z\" \u00b5m-class");
    facts.trackerSerial = QStringLiteral("'; SELECT 1; --");
    laptop.WholeCheck(facts, 6, ReportBytes(1));

    const records::PushResult result = PushRegister(laptop.Path(), Lab());
    ASSERT_EQ(result.status, PushStatus::kUpToDate) << Describe(result);
    EXPECT_EQ(Count(QStringLiteral("checks")), 1);
    EXPECT_EQ(Column(QStringLiteral("SELECT concat_ws('|', target, target_serial, product_name,"
                                    " tracker_serial) FROM morvane.series")),
              QVariantList{QStringList({facts.target, facts.targetSerial, facts.productName,
                                        facts.trackerSerial})
                               .join(QLatin1Char('|'))});
}

TEST_F(LabSyncTest, AServerStoppedBeforeThePushTakesEverythingOnceItIsBack) {
    TestRegister laptop(RegisterPath(QStringLiteral("a.sqlite")));
    laptop.WholeCheck({}, 6, ReportBytes(1));
    ASSERT_EQ(records::SetUpLab(Lab()).status, PushStatus::kUpToDate);

    Cluster().Stop();
    const records::PushResult refused = PushRegister(laptop.Path(), Lab());
    EXPECT_EQ(refused.status, PushStatus::kUnreachable) << Describe(refused);
    EXPECT_EQ(refused.message, QStringLiteral("cannot reach %1:5432").arg(Cluster().SocketDir()));
    EXPECT_EQ(refused.localChecks, 1);
    EXPECT_EQ(refused.checksWaiting, -1);

    Restart();
    const records::PushResult result = PushRegister(laptop.Path(), Lab());
    ASSERT_EQ(result.status, PushStatus::kUpToDate) << Describe(result);
    EXPECT_EQ(LabRows(laptop.Uuid()), LocalRows(laptop.Path()));
}

// Which measurements a check evaluated travel with it; a check the lab took before it kept
// them (a lab of the first version) gets them with the next push, and nothing else is sent.
TEST_F(LabSyncTest, AChecksMeasurementsGoWithItOrWithTheNextPushWhereTheLabLacksThem) {
    const QString path = RegisterPath(QStringLiteral("a.sqlite"));
    {
        auto reg = records::Register::Open(path);
        ASSERT_TRUE(reg);
        records_test::RecordCheck(*reg.Value(), records_test::kSixEntries, 6);
        records_test::RecordCheck(*reg.Value(), records_test::kSixEntries, 4);
    }
    records_test::SecondConnection local(path);
    QStringList kept;
    for (const QVariantList& row :
         local.Rows(QStringLiteral("SELECT cm.uuid, c.uuid, cm.entry, m.uuid"
                                   " FROM check_measurements cm JOIN checks c ON c.id = cm.check_id"
                                   " JOIN measurements m ON m.id = cm.measurement_id"))) {
        QStringList fields;
        for (const QVariant& field : row) {
            fields << field.toString();
        }
        kept << fields.join(QLatin1Char('|'));
    }
    kept.sort();
    ASSERT_EQ(kept.size(), 10);
    const QString inLab = QStringLiteral(
        "SELECT uuid, check_uuid, entry, measurement_uuid FROM morvane.check_measurements"
        " ORDER BY 1");

    const records::PushResult first = PushRegister(path, Lab());
    ASSERT_EQ(first.status, PushStatus::kUpToDate) << Describe(first);
    EXPECT_EQ(first.pushed.checkMeasurements, 10);
    QStringList arrived = Rows(inLab);
    arrived.sort();
    EXPECT_EQ(arrived, kept);

    // As if the checks had arrived before the lab kept these rows.
    QString output;
    ASSERT_TRUE(Cluster().Psql(
        DbName(),
        {QStringLiteral("-c"),
         QStringLiteral("ALTER TABLE morvane.check_measurements DISABLE TRIGGER kept_whole;"
                        " TRUNCATE morvane.check_measurements;"
                        " ALTER TABLE morvane.check_measurements ENABLE TRIGGER kept_whole")},
        &output))
        << output.toStdString();
    ASSERT_EQ(Count(QStringLiteral("check_measurements")), 0);
    const records::PushResult again = PushRegister(path, Lab());
    ASSERT_EQ(again.status, PushStatus::kUpToDate) << Describe(again);
    EXPECT_EQ(again.pushed.checkMeasurements, 10);
    EXPECT_EQ(
        again.pushed.series + again.pushed.measurements + again.pushed.checks + again.pushed.events,
        0);
    arrived = Rows(inLab);
    arrived.sort();
    EXPECT_EQ(arrived, kept);
    EXPECT_EQ(PushRegister(path, Lab()).pushed.checkMeasurements, 0);
}

// The weather arrives as the numbers the laptop kept, to the last digit, beside its texts; a
// register that kept texts only sends them with no numbers.
TEST_F(LabSyncTest, TheWeatherArrivesAsNumbersWhereTheRegisterKeptThem) {
    const QString path = RegisterPath(QStringLiteral("a.sqlite"));
    {
        auto reg = records::Register::Open(path);
        ASSERT_TRUE(reg);
        records::StoredMeasurement stored = records_test::Stored(records_test::kSixEntries[0]);
        stored.weather = Weather{20.0 + 1.0 / 3.0, 1013.0 + 1.0 / 7.0, 45.0 + 1.0 / 9.0};
        ASSERT_TRUE(reg.Value()->StartSeriesWith(records_test::ExampleStart(), 1, stored));
    }
    TestRegister older(RegisterPath(QStringLiteral("b.sqlite")));
    older.Store(older.StartSeries());
    for (const QString& laptop : {path, older.Path()}) {
        const records::PushResult result = PushRegister(laptop, Lab());
        ASSERT_EQ(result.status, PushStatus::kUpToDate) << Describe(result);
    }
    const QString numbers = QStringLiteral(
        "SELECT temperature_c, pressure_mbar, humidity_percent, pg_typeof(temperature_c)::text,"
        " temperature FROM morvane.live_measurements WHERE register_uuid = ?");
    records_test::SecondConnection local(path);
    EXPECT_EQ(
        Rows(numbers, {local.One(QStringLiteral("SELECT value FROM register_info")).toString()}),
        QStringList{QStringList({QString::number(20.0 + 1.0 / 3.0, 'g', 17),
                                 QString::number(1013.0 + 1.0 / 7.0, 'g', 17),
                                 QString::number(45.0 + 1.0 / 9.0, 'g', 17),
                                 QStringLiteral("double precision"),
                                 QString::fromUtf8("20.5\xC2\xB0"
                                                   "C")})
                        .join(QLatin1Char('|'))});
    EXPECT_EQ(Rows(numbers, {older.Uuid()}),
              QStringList{QStringLiteral("NULL|NULL|NULL|double precision|20.1\u00B0C")});
}

// A check's id is its own, not its series': discarded series have none, a series protocolled
// twice has two. Each check's measurements go with it, in its series' push.
TEST_F(LabSyncTest, EachCheckTakesTheMeasurementsItEvaluatedWhateverItsId) {
    TestRegister laptop(RegisterPath(QStringLiteral("a.sqlite")));
    for (int i = 0; i < 2; ++i) {
        const qint64 discarded = laptop.StartSeries();
        laptop.Store(discarded);
        laptop.Discard(discarded);
    }
    const qint64 twice = laptop.StartSeries();
    for (int i = 0; i < 4; ++i) {
        laptop.Store(twice);
    }
    laptop.Protocol(twice, ReportBytes(1));
    laptop.Store(twice);
    laptop.Store(twice);
    laptop.Protocol(twice, ReportBytes(2));
    laptop.WholeCheck({}, 6, ReportBytes(3));

    records_test::SecondConnection local(laptop.Path());
    // The point of the test: no check has the id of its series.
    ASSERT_EQ(local.One(QStringLiteral("SELECT count(*) FROM checks WHERE id = series_id")).toInt(),
              0);
    const QString localSql = QStringLiteral(
        "SELECT cm.uuid, c.uuid, s.uuid, cm.entry, m.uuid FROM check_measurements cm"
        " JOIN checks c ON c.id = cm.check_id JOIN series s ON s.id = c.series_id"
        " JOIN measurements m ON m.id = cm.measurement_id");
    QStringList kept;
    for (const QVariantList& row : local.Rows(localSql)) {
        QStringList fields;
        for (const QVariant& field : row) {
            fields << field.toString().toLower();
        }
        kept << fields.join(QLatin1Char('|'));
    }
    kept.sort();
    ASSERT_EQ(kept.size(), 4 + 6 + 6);

    const records::PushResult result = PushRegister(laptop.Path(), Lab());
    ASSERT_EQ(result.status, PushStatus::kUpToDate) << Describe(result);
    EXPECT_EQ(result.pushed.checks, 3);
    EXPECT_EQ(result.pushed.checkMeasurements, 4 + 6 + 6);
    QStringList arrived =
        Rows(QStringLiteral("SELECT cm.uuid, c.uuid, c.series_uuid, cm.entry, cm.measurement_uuid"
                            " FROM morvane.check_measurements cm"
                            " JOIN morvane.checks c ON c.uuid = cm.check_uuid"));
    arrived.sort();
    EXPECT_EQ(arrived, kept);
    // Each check evaluated measurements of its own series.
    EXPECT_EQ(Column(QStringLiteral("SELECT count(*) FROM morvane.check_measurements cm"
                                    " JOIN morvane.checks c ON c.uuid = cm.check_uuid"
                                    " JOIN morvane.measurements m ON m.uuid = cm.measurement_uuid"
                                    " WHERE m.series_uuid <> c.series_uuid"))
                  .front()
                  .toInt(),
              0);
    EXPECT_EQ(LabRows(laptop.Uuid()), LocalRows(laptop.Path()));
}

// Where the server goes away: inside a series' transaction (its rows written, not committed)
// or just after a series was committed.
class LabStoppedDuringPush : public LabSyncTest, public testing::WithParamInterface<bool> {};

TEST_P(LabStoppedDuringPush, TheNextPushCompletesWithNothingDuplicatedOrMissing) {
    const bool afterCommit = GetParam();
    TestRegister laptop(RegisterPath(QStringLiteral("a.sqlite")));
    for (int i = 1; i <= 4; ++i) {
        laptop.WholeCheck({}, 6, ReportBytes(i));
    }
    int seriesSeen = 0;
    records::PushOptions stopAtSecond;
    stopAtSecond.onSeries = [&](const QString&, bool committed) {
        if (committed == afterCommit && ++seriesSeen == 2) {
            Cluster().Stop();
        }
    };
    const records::PushResult cut = PushRegister(laptop.Path(), Lab(), stopAtSecond);
    EXPECT_EQ(cut.status, PushStatus::kUnreachable) << Describe(cut);
    EXPECT_TRUE(cut.message.startsWith(QStringLiteral("lost the connection to "))) << Describe(cut);
    EXPECT_EQ(cut.checksWaiting, afterCommit ? 2 : 3);

    Restart();
    // Only whole series arrived: each series in the lab has all six measurements and its check.
    EXPECT_EQ(Count(QStringLiteral("checks")), afterCommit ? 2 : 1);
    EXPECT_EQ(Count(QStringLiteral("measurements")), 6 * Count(QStringLiteral("series")));

    const records::PushResult rest = PushRegister(laptop.Path(), Lab());
    ASSERT_EQ(rest.status, PushStatus::kUpToDate) << Describe(rest);
    EXPECT_EQ(rest.pushed.checks, afterCommit ? 2 : 3);
    EXPECT_EQ(Count(QStringLiteral("checks")), 4);
    EXPECT_EQ(Count(QStringLiteral("events")), 4 * (1 + 6 + 1));
    EXPECT_EQ(LabRows(laptop.Uuid()), LocalRows(laptop.Path()));
}

INSTANTIATE_TEST_SUITE_P(BeforeAndAfterCommit, LabStoppedDuringPush, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "AfterACommit" : "InsideATransaction";
                         });

TEST_F(LabSyncTest, TheSchemaIsMadeOnceAndANewerOneIsRefused) {
    ASSERT_EQ(records::SetUpLab(Lab()).status, PushStatus::kUpToDate);
    ASSERT_EQ(records::SetUpLab(Lab()).status, PushStatus::kUpToDate);
    EXPECT_EQ(Column(QStringLiteral("SELECT version FROM morvane.schema_version")),
              QVariantList{records::kLabSchemaVersion});

    Column(QStringLiteral("UPDATE morvane.schema_version SET version = version + 1"));
    TestRegister laptop(RegisterPath(QStringLiteral("a.sqlite")));
    laptop.WholeCheck({}, 6, ReportBytes(1));
    const records::PushResult result = PushRegister(laptop.Path(), Lab());
    EXPECT_EQ(result.status, PushStatus::kFailed);
    EXPECT_TRUE(result.message.contains(QStringLiteral("newer version"))) << Describe(result);
    EXPECT_EQ(Count(QStringLiteral("checks")), 0);
}

// A lab whose tables are of version 3 (one kind of check) with a laptop's series in them: the
// next push brings them to this version, the series already there stays, as an
// additive-constant one, and a two-face series arrives with its kind and every measurement's
// target and face.
TEST_F(LabSyncTest, OlderLabTablesGetTheKindOfCheckAndKeepTheirRows) {
    QStringList statements;
    for (std::size_t migration = 0; migration < 3; ++migration) {
        for (const char* statement : records::LabMigrations()[migration]) {
            statements << QStringLiteral("-c") << QString::fromUtf8(statement);
        }
    }
    const QString oldRegister = QStringLiteral("0f0e0d0c-0b0a-4908-8706-050403020100");
    const QString oldSeries = QStringLiteral("1f0e0d0c-0b0a-4908-8706-050403020100");
    statements << QStringLiteral("-c")
               << QStringLiteral("UPDATE morvane.schema_version SET version = 3")
               << QStringLiteral("-c")
               << QStringLiteral(
                      "INSERT INTO morvane.registers (uuid, laptop) VALUES ('%1', 'old')")
                      .arg(oldRegister)
               << QStringLiteral("-c")
               << QStringLiteral(
                      "INSERT INTO morvane.series (uuid, register_uuid, started_at, "
                      "tracker_address, product_name, tracker_serial, target, "
                      "target_serial, stability_control) VALUES ('%1', '%2', "
                      "'2026-03-01T09:00:00Z', '127.0.0.1', 'T', 'AT-9', 'CCR', 'R-1', "
                      "false)")
                      .arg(oldSeries, oldRegister);
    QString output;
    ASSERT_TRUE(Cluster().Psql(
        DbName(), QStringList{QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")} + statements,
        &output))
        << output.toStdString();
    ASSERT_EQ(Column(QStringLiteral("SELECT version FROM morvane.schema_version")),
              QVariantList{3});

    const QString path = RegisterPath(QStringLiteral("a.sqlite"));
    {
        auto reg = records::Register::Open(path);
        ASSERT_TRUE(reg);
        records::SeriesStart start = records_test::ExampleStart();
        start.kind = QString::fromLatin1(records::kTwoFaceKind);
        records::StoredMeasurement front = records_test::Stored(records_test::kSixEntries[0]);
        front.faceTarget = QStringLiteral("1");
        front.face = 1;
        const auto series = reg.Value()->StartSeriesWith(start, 1, front);
        ASSERT_TRUE(series);
        records::StoredMeasurement back = records_test::Stored(records_test::kSixEntries[1]);
        back.faceTarget = QStringLiteral("1");
        back.face = 2;
        ASSERT_TRUE(reg.Value()->StoreMeasurement(series.Value(), 2, back));
    }
    const records::PushResult result = PushRegister(path, Lab());
    ASSERT_EQ(result.status, PushStatus::kUpToDate) << Describe(result);
    EXPECT_EQ(Column(QStringLiteral("SELECT version FROM morvane.schema_version")),
              QVariantList{records::kLabSchemaVersion});
    EXPECT_EQ(Rows(QStringLiteral("SELECT kind, tracker_serial FROM morvane.series WHERE uuid = ?"),
                   {oldSeries}),
              QStringList{QStringLiteral("additive-constant|AT-9")});
    records_test::SecondConnection local(path);
    const QString uuid = local.One(QStringLiteral("SELECT value FROM register_info")).toString();
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT kind FROM morvane.series WHERE register_uuid = ?"), {uuid}),
        QStringList{QStringLiteral("two-face")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT face_target, face FROM morvane.live_measurements WHERE "
                                  "register_uuid = ? ORDER BY entry"),
                   {uuid}),
              (QStringList{QStringLiteral("1|1"), QStringLiteral("1|2")}));
}

// A lab whose tables are of version 4 (additive-constant checks only) with a check in them:
// the next push brings them to this version with that check as it was, and a laptop's two-face
// checks arrive with their kind, decision (No decision too), figures, record and the readings
// each evaluated, to be read back as the laptop keeps them. The lab takes a No decision of no
// additive-constant check.
TEST_F(LabSyncTest, TwoFaceChecksArriveInOlderLabTablesAndAreReadBack) {
    QStringList statements;
    for (std::size_t migration = 0; migration < 4; ++migration) {
        for (const char* statement : records::LabMigrations()[migration]) {
            statements << QStringLiteral("-c") << QString::fromUtf8(statement);
        }
    }
    const QString oldRegister = QStringLiteral("0f0e0d0c-0b0a-4908-8706-050403020100");
    const QString oldSeries = QStringLiteral("1f0e0d0c-0b0a-4908-8706-050403020100");
    const QString oldCheck = QStringLiteral("2f0e0d0c-0b0a-4908-8706-050403020100");
    for (const QString& statement :
         {QStringLiteral("UPDATE morvane.schema_version SET version = 4"),
          QStringLiteral("INSERT INTO morvane.registers (uuid, laptop) VALUES ('%1', 'old')")
              .arg(oldRegister),
          QStringLiteral("INSERT INTO morvane.series (uuid, register_uuid, started_at, "
                         "tracker_address, product_name, tracker_serial, target, target_serial, "
                         "stability_control) VALUES ('%1', '%2', '2026-03-01T09:00:00Z', "
                         "'127.0.0.1', 'T', 'AT-9', 'CCR', 'R-1', false)")
              .arg(oldSeries, oldRegister),
          QStringLiteral("INSERT INTO morvane.checks (uuid, register_uuid, series_uuid, "
                         "created_at, compensation, deviation, deviation_sd, new_compensation, "
                         "tolerance_used, verdict, report, program_version) VALUES ('%1', '%2', "
                         "'%3', '2026-03-01T09:30:00Z', '0.0150', -0.001, 0.0024, 0.014, -20, "
                         "'NOT OK', 'Protocol', '0.9.0')")
              .arg(oldCheck, oldRegister, oldSeries)}) {
        statements << QStringLiteral("-c") << statement;
    }
    QString output;
    ASSERT_TRUE(Cluster().Psql(
        DbName(), QStringList{QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")} + statements,
        &output))
        << output.toStdString();
    const QString oldRow = QStringLiteral(
        "SELECT kind, compensation, deviation, deviation_sd, new_compensation, tolerance_used, "
        "verdict, report, program_version FROM morvane.checks WHERE uuid = ?");
    const QStringList before = Rows(oldRow, {oldCheck});

    const QString path = RegisterPath(QStringLiteral("a.sqlite"));
    std::vector<records_test::RecordedTwoFace> kept;
    {
        auto reg = records::Register::Open(path);
        ASSERT_TRUE(reg);
        records_test::RecordCheck(*reg.Value(), records_test::kSixEntries, 6,
                                  QStringLiteral("AT-9"));
        for (const auto& [error, sd] :
             {std::pair{0.0, 0.0003}, std::pair{0.002, 0.0003}, std::pair{0.0, 0.002}}) {
            kept.push_back(records_test::RecordTwoFace(
                *reg.Value(), records_test::TwoFaceReadings(error, sd), QStringLiteral("AT-9")));
            ASSERT_GT(kept.back().checkId, 0);
        }
    }
    const records::PushResult result = PushRegister(path, Lab());
    ASSERT_EQ(result.status, PushStatus::kUpToDate) << Describe(result);
    EXPECT_EQ(result.pushed.checks, 4);
    EXPECT_EQ(Column(QStringLiteral("SELECT version FROM morvane.schema_version")),
              QVariantList{records::kLabSchemaVersion});
    EXPECT_EQ(Rows(oldRow, {oldCheck}), before);
    EXPECT_EQ(Rows(QStringLiteral("SELECT verdict FROM morvane.checks WHERE kind = 'two-face' "
                                  "ORDER BY created_at")),
              (QStringList{"OK", "NOT OK", "No decision"}));
    EXPECT_EQ(Column(QStringLiteral("SELECT count(*) FROM morvane.checks WHERE kind = 'two-face' "
                                    "AND deviation IS NULL AND compensation IS NULL")),
              QVariantList{3});
    EXPECT_EQ(Column(QStringLiteral(
                  "SELECT count(*) FROM morvane.check_measurements cm JOIN morvane.checks c ON "
                  "c.uuid = cm.check_uuid WHERE c.kind = 'two-face'")),
              QVariantList{18});
    // The lab refuses an additive-constant check without a decision.
    EXPECT_FALSE(Cluster().Psql(
        DbName(),
        {QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"),
         QStringLiteral("INSERT INTO morvane.checks (uuid, register_uuid, series_uuid, "
                        "created_at, compensation, deviation, deviation_sd, new_compensation, "
                        "tolerance_used, verdict, report, program_version) VALUES "
                        "('3f0e0d0c-0b0a-4908-8706-050403020100', '%1', '%2', now(), '0.0150', "
                        "-0.001, 0.0024, 0.014, -20, 'No decision', 'x', '1')")
             .arg(oldRegister, oldSeries)},
        &output));

    // Read back as the history reads the lab: the additive constant's checks apart from the
    // two-face ones, each two-face check with its figures, record and readings.
    QString error;
    std::unique_ptr<records::LabChecks> lab = records::LabChecks::Open(Lab(), &error);
    ASSERT_TRUE(lab) << error.toStdString();
    EXPECT_EQ(lab->ChecksOf(QStringLiteral("AT-9")).Value().size(), 2u);
    const auto twoFace =
        lab->ChecksOfKind(QStringLiteral("AT-9"), QString::fromLatin1(records::kTwoFaceKind));
    ASSERT_TRUE(twoFace);
    ASSERT_EQ(twoFace.Value().size(), 3u);
    auto local = records::Register::Open(path);
    ASSERT_TRUE(local);
    for (std::size_t i = 0; i < 3; ++i) {
        const records::CheckSummary& fromLab = twoFace.Value()[2 - i];  // newest first
        const records::CheckSummary own = local.Value()->LoadCheck(kept[i].checkId).Value().summary;
        EXPECT_EQ(fromLab.uuid, own.uuid);
        EXPECT_EQ(fromLab.verdict, own.verdict);
        ASSERT_TRUE(fromLab.twoFace);
        EXPECT_EQ(fromLab.twoFace->largestError, own.twoFace->largestError);
        EXPECT_EQ(fromLab.twoFace->largestErrorU, own.twoFace->largestErrorU);
        EXPECT_EQ(fromLab.twoFace->largestErrorTolerance, own.twoFace->largestErrorTolerance);
        EXPECT_EQ(fromLab.twoFace->largestErrorTarget, own.twoFace->largestErrorTarget);
        EXPECT_EQ(fromLab.entries, 6);
        const auto detail = lab->LoadCheck(fromLab);
        ASSERT_TRUE(detail);
        ASSERT_TRUE(detail.Value().twoFaceSettings);
        std::string refusal;
        const auto again = check::two_face::Evaluate(detail.Value().TwoFaceReadings(),
                                                     *detail.Value().twoFaceSettings, &refusal);
        ASSERT_TRUE(again) << refusal;
        EXPECT_EQ(check::two_face::JudgementJson(*again), detail.Value().report.toStdString());
        EXPECT_EQ(detail.Value().report.toStdString(),
                  check::two_face::JudgementJson(kept[i].result));
    }
}

}  // namespace
