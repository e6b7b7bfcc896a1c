// The register on real SQLite files in a temporary folder: what is stored is committed, what
// it cannot use it refuses without touching, and older files are migrated with their rows.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <map>

#include <unistd.h>

#include "tests/support/wine.h"

#include "register/register.h"
#include "register/register_schema.h"
#include "tests/register/register_fixture.h"
#include "tests/register/two_face_register.h"

namespace {

using records::Fault;
using records::Register;
using records_test::FileBytes;
using records_test::kSixEntries;
using records_test::RecordTwoFace;
using records_test::SecondConnection;
using records_test::Stored;
namespace tf = check::two_face;

class RegisterTest : public ::testing::Test {
  protected:
    QString Path(const QString& name = QStringLiteral("register.sqlite")) const {
        return m_dir.filePath(name);
    }
    std::unique_ptr<Register> OpenOrFail(const QString& path, records::OpenOptions options = {}) {
        auto reg = Register::Open(path, options);
        EXPECT_TRUE(reg) << reg.Error().message.toStdString();
        return reg ? std::move(reg).Value() : nullptr;
    }

    QTemporaryDir m_dir;
};

TEST_F(RegisterTest, NewFileHasTheSchemaThePragmasAndAnIdentity) {
    auto reg = OpenOrFail(Path());
    ASSERT_TRUE(reg);
    SecondConnection other(Path());
    EXPECT_EQ(other.One("SELECT version FROM schema_version").toInt(), records::kSchemaVersion);
    EXPECT_EQ(other.One("SELECT count(*) FROM schema_version").toInt(), 1);
    EXPECT_EQ(other.One("PRAGMA journal_mode").toString(), "wal");
    const QString uuid =
        other.One("SELECT value FROM register_info WHERE key = 'register_uuid'").toString();
    EXPECT_EQ(uuid.size(), 36);
    EXPECT_EQ(uuid, uuid.toLower());
    // Opening again keeps the identity.
    reg.reset();
    reg = OpenOrFail(Path());
    EXPECT_EQ(other.One("SELECT value FROM register_info WHERE key = 'register_uuid'").toString(),
              uuid);
}

TEST_F(RegisterTest, EachStoreIsCommittedWhenItReturns) {
    auto reg = OpenOrFail(Path());
    ASSERT_TRUE(reg);
    SecondConnection other(Path());
    const auto series =
        reg->StartSeriesWith(records_test::ExampleStart(), 1, Stored(kSixEntries[0]));
    ASSERT_TRUE(series);
    EXPECT_EQ(other.One("SELECT state FROM series WHERE id = ?", {series.Value()}).toString(),
              "open");
    for (int entry = 1; entry <= 3; ++entry) {
        if (entry > 1) {  // the first came with the series
            ASSERT_TRUE(
                reg->StoreMeasurement(series.Value(), entry, Stored(kSixEntries[entry - 1])));
        }
        // Seen by the other connection before anything else happens in this one.
        const auto rows = other.Rows(
            "SELECT entry, distance, distance_sd, hz, hz_sd, v, v_sd, temperature, stored_at "
            "FROM measurements WHERE series_id = ? ORDER BY entry",
            {series.Value()});
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(entry));
        const QVariantList& last = rows.back();
        const MeasurementResult& m = kSixEntries[entry - 1];
        EXPECT_EQ(last[0].toInt(), entry);
        EXPECT_EQ(last[1].toDouble(), m.distance);
        EXPECT_EQ(last[2].toDouble(), m.distanceSigma);
        EXPECT_EQ(last[3].toDouble(), m.hz);
        EXPECT_EQ(last[4].toDouble(), m.hzSigma);
        EXPECT_EQ(last[5].toDouble(), m.v);
        EXPECT_EQ(last[6].toDouble(), m.vSigma);
        EXPECT_EQ(last[7].toString(), QString::fromUtf8("20.5\xC2\xB0"
                                                        "C"));
        EXPECT_TRUE(last[8].toString().endsWith('Z')) << last[8].toString().toStdString();
    }
    EXPECT_EQ(other
                  .One("SELECT count(*) FROM events WHERE series_id = ? AND kind = 'stored' "
                       "AND measurement_uuid IS NOT NULL",
                       {series.Value()})
                  .toInt(),
              3);
}

// The register takes no value a tracker cannot send, whoever asks it to store one: each
// write refuses, says what was wrong and leaves nothing behind.
TEST_F(RegisterTest, AnImpossibleValueIsNotStored) {
    auto reg = OpenOrFail(Path());
    ASSERT_TRUE(reg);
    SecondConnection other(Path());
    struct Impossible {
        double MeasurementResult::*value;
        double bad;
        const char* says;
    };
    const Impossible rows[] = {
        {&MeasurementResult::distance, 1e308, "the distance is 1e+308 mm"},
        {&MeasurementResult::distance, -2500.0, "the distance is -2500 mm"},
        {&MeasurementResult::distance, 5e-324, "the distance is 5e-324 mm"},
        {&MeasurementResult::distanceSigma, -0.002, "the distance deviation is -0.002 mm"},
        {&MeasurementResult::hz, -1e300, "the Hz is -1e+300 gon"},
        {&MeasurementResult::v, 400.0001, "the V is 400.0001 gon"},
        {&MeasurementResult::vSigma, -1e-9, "the V deviation is -0.000000001 gon"},
    };
    const auto series =
        reg->StartSeriesWith(records_test::ExampleStart(), 1, Stored(kSixEntries[0]));
    ASSERT_TRUE(series) << series.Error().message.toStdString();
    for (const Impossible& row : rows) {
        SCOPED_TRACE(row.says);
        records::StoredMeasurement m = Stored(kSixEntries[1]);
        m.values.*row.value = row.bad;
        const records::Status stored = reg->StoreMeasurement(series.Value(), 2, m);
        ASSERT_FALSE(stored);
        EXPECT_EQ(stored.Error().fault, Fault::Refused);
        EXPECT_TRUE(stored.Error().message.contains(QString::fromLatin1(row.says)))
            << stored.Error().message.toStdString();
        const auto started = reg->StartSeriesWith(records_test::ExampleStart(), 1, m);
        ASSERT_FALSE(started);
        EXPECT_EQ(started.Error().fault, Fault::Refused);
    }
    EXPECT_EQ(other.One("SELECT count(*) FROM series").toInt(), 1);
    EXPECT_EQ(other.One("SELECT count(*) FROM measurements").toInt(), 1);
    EXPECT_TRUE(reg->StoreMeasurement(series.Value(), 2, Stored(kSixEntries[1])));
}

// Weather numbers no tracker can have measured are not kept: each such one is left out (the
// window showed "-" for it), the others are kept, and it reads back as not a number.
TEST_F(RegisterTest, ImpossibleWeatherNumbersAreLeftOut) {
    auto reg = OpenOrFail(Path());
    ASSERT_TRUE(reg);
    SecondConnection other(Path());
    records::StoredMeasurement first = Stored(kSixEntries[0]);
    first.weather = Weather{std::nan(""), 1e308, 45.0};
    const auto series = reg->StartSeriesWith(records_test::ExampleStart(), 1, first);
    ASSERT_TRUE(series) << series.Error().message.toStdString();
    EXPECT_EQ(other
                  .One("SELECT typeof(temperature_c) || ',' || typeof(pressure_mbar) || ',' || "
                       "humidity_percent FROM measurements")
                  .toString(),
              "null,null,45.0");
    const auto loaded = reg->LoadSeries(series.Value());
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded.Value().measurements.size(), 1u);
    const std::optional<Weather>& weather = loaded.Value().measurements[0].weather;
    ASSERT_TRUE(weather.has_value());
    EXPECT_TRUE(std::isnan(weather->celsius));
    EXPECT_TRUE(std::isnan(weather->millibar));
    EXPECT_EQ(weather->percent, 45.0);
}

// The first Store of a series starts it in the same write: both are there, or neither.
TEST_F(RegisterTest, FirstStoreStartsItsSeriesInOneWrite) {
    auto reg = OpenOrFail(Path());
    ASSERT_TRUE(reg);
    SecondConnection other(Path());
    // Refused (not the first entry, a value that is not a number): no series is left behind.
    records::StoredMeasurement notANumber = Stored(kSixEntries[0]);
    notANumber.values.hz = std::nan("");
    EXPECT_EQ(
        reg->StartSeriesWith(records_test::ExampleStart(), 2, Stored(kSixEntries[1])).Error().fault,
        Fault::Refused);
    EXPECT_EQ(reg->StartSeriesWith(records_test::ExampleStart(), 1, notANumber).Error().fault,
              Fault::Refused);
    EXPECT_EQ(other.One("SELECT count(*) FROM series").toInt(), 0);
    EXPECT_EQ(other.One("SELECT count(*) FROM events").toInt(), 0);

    const auto series =
        reg->StartSeriesWith(records_test::ExampleStart(), 1, Stored(kSixEntries[0]));
    ASSERT_TRUE(series) << series.Error().message.toStdString();
    EXPECT_EQ(other.One("SELECT state FROM series WHERE id = ?", {series.Value()}).toString(),
              "open");
    EXPECT_EQ(other
                  .One("SELECT distance FROM measurements WHERE series_id = ? AND entry = 1",
                       {series.Value()})
                  .toDouble(),
              kSixEntries[0].distance);
    EXPECT_EQ(
        other.One("SELECT group_concat(kind) FROM events WHERE series_id = ?", {series.Value()})
            .toString(),
        "started,stored");
    // The series goes on as any other.
    ASSERT_TRUE(reg->StoreMeasurement(series.Value(), 2, Stored(kSixEntries[1])));
    ASSERT_TRUE(reg->LoadSeries(series.Value()));
    EXPECT_EQ(reg->LoadSeries(series.Value()).Value().measurements.size(), 2u);
}

TEST_F(RegisterTest, RemoveLastAndDiscardKeepEveryRow) {
    auto reg = OpenOrFail(Path());
    ASSERT_TRUE(reg);
    const qint64 series =
        reg->StartSeriesWith(records_test::ExampleStart(), 1, Stored(kSixEntries[0])).Value();
    ASSERT_TRUE(reg->StoreMeasurement(series, 2, Stored(kSixEntries[1])));
    const auto removed = reg->RemoveLast(series);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed.Value(), 2);
    // The entry is free again; a Store out of step is refused.
    EXPECT_EQ(reg->StoreMeasurement(series, 3, Stored(kSixEntries[2])).Error().fault,
              Fault::Refused);
    ASSERT_TRUE(reg->StoreMeasurement(series, 2, Stored(kSixEntries[2])));
    const auto loaded = reg->LoadSeries(series);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded.Value().measurements.size(), 2u);
    EXPECT_EQ(loaded.Value().measurements[1].values.distance, kSixEntries[2].distance);

    ASSERT_TRUE(reg->DiscardSeries(series));
    EXPECT_EQ(reg->StoreMeasurement(series, 3, Stored(kSixEntries[3])).Error().fault,
              Fault::Refused);
    EXPECT_EQ(reg->DiscardSeries(series).Error().fault, Fault::Refused);

    SecondConnection other(Path());
    EXPECT_EQ(other.One("SELECT count(*) FROM measurements").toInt(), 3);
    EXPECT_EQ(other.One("SELECT count(*) FROM measurements WHERE removed_at IS NOT NULL").toInt(),
              1);
    EXPECT_EQ(other.One("SELECT state FROM series").toString(), "discarded");
    EXPECT_FALSE(other.One("SELECT ended_at FROM series").isNull());
    std::vector<QString> kinds;
    for (const QVariantList& row : other.Rows("SELECT kind FROM events ORDER BY id")) {
        kinds.push_back(row[0].toString());
    }
    EXPECT_EQ(kinds, (std::vector<QString>{"started", "stored", "stored", "removed", "stored",
                                           "discarded"}));
}

TEST_F(RegisterTest, CheckKeepsItsValuesReportAndMeasurements) {
    auto reg = OpenOrFail(Path());
    ASSERT_TRUE(reg);
    const qint64 id = records_test::RecordCheck(*reg, kSixEntries, 6);
    const auto detail = reg->LoadCheck(id);
    ASSERT_TRUE(detail) << detail.Error().message.toStdString();
    const records::CheckDetail& c = detail.Value();
    // The six-entry example series: k = -0.0010090, sd 0.0024382, stability -0.0001.
    EXPECT_NEAR(c.summary.deviation, -0.0010090, 5e-8);
    EXPECT_NEAR(c.summary.deviationSd, 0.0024382, 5e-8);
    EXPECT_NEAR(c.summary.newCompensation, 0.0139910, 5e-8);
    EXPECT_NEAR(c.summary.toleranceUsed, -20.18, 5e-3);
    ASSERT_TRUE(c.summary.stability.has_value());
    EXPECT_NEAR(*c.summary.stability, -0.0001, 5e-9);
    EXPECT_EQ(c.summary.verdict, "OK");
    EXPECT_EQ(c.summary.entries, 6);
    EXPECT_EQ(c.summary.compensation, "0.0150");
    EXPECT_EQ(c.programVersion, "1.0.0");
    ASSERT_EQ(c.measurements.size(), 6u);
    EXPECT_EQ(c.measurements[3].values.distance, kSixEntries[3].distance);
    ASSERT_TRUE(c.texts.has_value());
    EXPECT_EQ(c.texts->temperature,
              "20.5\xC2\xB0"
              "C");
    EXPECT_TRUE(c.report.startsWith("----------------Protocol--------------\r\nTime: "));
    EXPECT_TRUE(
        c.report.contains(QByteArray("Temperature:20.5\xB0"
                                     "C\r\n")));

    SecondConnection other(Path());
    EXPECT_EQ(other.One("SELECT state FROM series").toString(), "protocolled");
    EXPECT_EQ(other
                  .One("SELECT count(*) FROM events WHERE kind = 'protocolled' AND check_uuid = "
                       "(SELECT uuid FROM checks)")
                  .toInt(),
              1);

    // Four entries: no stability, NOT OK with the other series.
    const qint64 notOk = records_test::RecordCheck(*reg, check_test::NotOkEntries(), 4);
    const auto second = reg->LoadCheck(notOk);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second.Value().summary.stability.has_value());
    EXPECT_EQ(second.Value().summary.verdict, "NOT OK");
    EXPECT_EQ(second.Value().summary.entries, 4);
}

TEST_F(RegisterTest, CheckOfAnotherSeriesThanTheStoredOneIsRefused) {
    auto reg = OpenOrFail(Path());
    ASSERT_TRUE(reg);
    const records::SeriesStart start = records_test::ExampleStart();
    const qint64 series = reg->StartSeriesWith(start, 1, Stored(kSixEntries[0])).Value();
    for (int i = 1; i < 4; ++i) {
        ASSERT_TRUE(reg->StoreMeasurement(series, i + 1, Stored(kSixEntries[i])));
    }
    const MeasurementSeries other = check_test::SeriesOf(check_test::NotOkEntries(), 4);
    const check::ReportTexts texts = records_test::ExampleTexts(start);
    const auto report = check::ComposeReport(other, texts, 0, nullptr);
    ASSERT_TRUE(report);
    const auto check = reg->RecordCheck(series, other, texts, *report, "1.0.0");
    ASSERT_FALSE(check);
    EXPECT_EQ(check.Error().fault, Fault::Refused);
    SecondConnection second(Path());
    EXPECT_EQ(second.One("SELECT count(*) FROM checks").toInt(), 0);
    EXPECT_EQ(second.One("SELECT state FROM series").toString(), "open");
}

TEST_F(RegisterTest, HistoryListsATrackersChecksNewestFirst) {
    auto reg = OpenOrFail(Path());
    ASSERT_TRUE(reg);
    const qint64 first = records_test::RecordCheck(*reg, kSixEntries, 6, "AT-1");
    const qint64 other = records_test::RecordCheck(*reg, kSixEntries, 4, "AT-2");
    const qint64 last = records_test::RecordCheck(*reg, check_test::NotOkEntries(), 4, "AT-1");
    const auto serials = reg->TrackerSerials();
    ASSERT_TRUE(serials);
    EXPECT_EQ(serials.Value(), (QStringList{"AT-1", "AT-2"}));
    const auto checks = reg->ChecksOf("AT-1");
    ASSERT_TRUE(checks);
    ASSERT_EQ(checks.Value().size(), 2u);
    EXPECT_EQ(checks.Value()[0].id, last);
    EXPECT_EQ(checks.Value()[1].id, first);
    EXPECT_LE(checks.Value()[1].createdAt, checks.Value()[0].createdAt);
    ASSERT_EQ(reg->ChecksOf("AT-2").Value().size(), 1u);
    EXPECT_EQ(reg->ChecksOf("AT-2").Value()[0].id, other);
    EXPECT_TRUE(reg->ChecksOf("nobody's").Value().empty());
    EXPECT_EQ(reg->LoadCheck(last + 100).Error().fault, Fault::NotFound);
}

TEST_F(RegisterTest, OpenSeriesIsOfferedOnlyWhenNoRunningProgramHoldsIt) {
    auto first = OpenOrFail(Path());
    ASSERT_TRUE(first);
    const qint64 series =
        first->StartSeriesWith(records_test::ExampleStart(), 1, Stored(kSixEntries[0])).Value();

    // A second program started meanwhile does not get it.
    auto second = OpenOrFail(Path());
    ASSERT_TRUE(second);
    const auto whileHeld = second->FindOpenSeries();
    ASSERT_TRUE(whileHeld);
    EXPECT_FALSE(whileHeld.Value().has_value());
    EXPECT_EQ(second->ResumeSeries(series).Error().fault, Fault::Refused);

    // Once the first has ended, the next start finds it with its measurement.
    first.reset();
    const auto found = second->FindOpenSeries();
    ASSERT_TRUE(found);
    ASSERT_TRUE(found.Value().has_value());
    EXPECT_EQ(found.Value()->id, series);
    ASSERT_EQ(found.Value()->measurements.size(), 1u);
    EXPECT_EQ(found.Value()->start.targetSerial, "R-17");
    EXPECT_TRUE(found.Value()->start.stabilityControl);
    const auto resumed = second->ResumeSeries(series);
    ASSERT_TRUE(resumed) << resumed.Error().message.toStdString();
    ASSERT_TRUE(second->StoreMeasurement(series, 2, Stored(kSixEntries[1])));
    SecondConnection other(Path());
    EXPECT_EQ(other.One("SELECT count(*) FROM events WHERE kind = 'resumed'").toInt(), 1);
}

// ---- Files the register refuses and leaves as they are.

struct RefusedFile {
    const char* name;
    Fault fault;
    // Makes the file at path.
    void (*make)(const QString& path);
};

void Garbage(const QString& path) {
    records_test::WriteFile(path, QByteArray("this is a note, not a database\n").repeated(200));
}

void DamagedPage(const QString& path) {
    {
        auto reg = Register::Open(path);
        ASSERT_TRUE(reg);
        records_test::RecordCheck(*reg.Value(), kSixEntries, 6);
    }
    // Every page but the first overwritten: the header reads, the tables do not.
    QByteArray bytes = FileBytes(path);
    ASSERT_GT(bytes.size(), 8192);
    for (qsizetype i = 4096; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(0xA5 ^ (i & 0x7F));
    }
    records_test::WriteFile(path, bytes);
}

void NewerVersion(const QString& path) {
    {
        auto reg = Register::Open(path);
        ASSERT_TRUE(reg);
    }
    SecondConnection other(path);
    other.Exec(
        QStringLiteral("UPDATE schema_version SET version = %1").arg(records::kSchemaVersion + 1));
    other.Exec("CREATE TABLE of_the_future (x)");
    other.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

void OtherDatabase(const QString& path) {
    SecondConnection other(path);
    other.Exec("CREATE TABLE addresses (name TEXT, street TEXT)");
    other.Exec("INSERT INTO addresses VALUES ('Ada', 'Main Street 1')");
}

TEST_F(RegisterTest, FilesItCannotUseAreRefusedAndLeftAsTheyAre) {
    const RefusedFile cases[] = {
        {"garbage", Fault::Corrupt, Garbage},
        {"damaged", Fault::Corrupt, DamagedPage},
        {"newer", Fault::NewerSchema, NewerVersion},
        {"other", Fault::NotARegister, OtherDatabase},
    };
    for (const RefusedFile& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QString::fromLatin1(c.name) + ".sqlite");
        c.make(path);
        const QByteArray before = FileBytes(path);
        ASSERT_FALSE(before.isEmpty());
        const auto reg = Register::Open(path);
        ASSERT_FALSE(reg);
        EXPECT_EQ(reg.Error().fault, c.fault);
        EXPECT_TRUE(reg.Error().message.contains(QDir::toNativeSeparators(path)))
            << reg.Error().message.toStdString();
        EXPECT_EQ(FileBytes(path), before);
        EXPECT_FALSE(QFile::exists(path + "-wal") && QFile(path + "-wal").size() > 0);
    }
}

TEST_F(RegisterTest, MissingFolderIsUnwritable) {
    const auto reg = Register::Open(Path("no such folder/register.sqlite"));
    ASSERT_FALSE(reg);
    EXPECT_EQ(reg.Error().fault, Fault::Unwritable);
    records::OpenOptions mustExist;
    mustExist.create = false;
    EXPECT_EQ(Register::Open(Path("absent.sqlite"), mustExist).Error().fault, Fault::NotFound);
    EXPECT_FALSE(QFile::exists(Path("absent.sqlite")));
}

// A register whose file may not be written (a mode that root ignores, so the opening is
// done by a child process that has become the user nobody when the test runs as root).
TEST_F(RegisterTest, ReadOnlyFileIsRefusedUntouched) {
    if (testsupport::UnderWine()) {
        GTEST_SKIP() << "under wine the test runs as the Linux side's root, whom a read-only "
                        "file does not stop; on Windows an ordinary account is stopped";
    }
    {
        auto reg = OpenOrFail(Path());
        ASSERT_TRUE(reg);
        records_test::RecordCheck(*reg, kSixEntries, 6);
    }
    const QByteArray before = FileBytes(Path());
    ASSERT_TRUE(
        QFile::setPermissions(Path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(
        m_dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
                          QFile::ReadGroup | QFile::ExeGroup | QFile::WriteOwner));
    QProcess child;
    QStringList args{"open", Path()};
#ifndef _WIN32
    if (::geteuid() == 0) {
        args << "nobody";  // root writes where the permissions say no
    }
#endif
    child.start(QStringLiteral(MORVANE_REGISTER_CHILD), args);
    ASSERT_TRUE(child.waitForFinished(20000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    if (child.exitCode() == 77) {
        GTEST_SKIP() << out.toStdString();
    }
    EXPECT_EQ(child.exitCode(), 1) << out.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("fault %1:").arg(int(Fault::Unwritable))))
        << out.toStdString();
    EXPECT_TRUE(out.contains("cannot be written")) << out.toStdString();
    EXPECT_EQ(FileBytes(Path()), before);
}

TEST_F(RegisterTest, LockedPastTheTimeOutIsToldAndWithinItWaited) {
    { OpenOrFail(Path()); }
    QProcess holder;
    holder.start(QStringLiteral(MORVANE_REGISTER_CHILD), {"hold", Path(), "1500"});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), "locked");

    records::OpenOptions impatient;
    impatient.busyTimeoutMs = 200;
    const auto refused = Register::Open(Path(), impatient);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Error().fault, Fault::Locked);
    EXPECT_TRUE(refused.Error().message.contains("0.2 seconds"))
        << refused.Error().message.toStdString();

    // With the usual time-out the writer waits for the lock and then stores.
    auto patient = OpenOrFail(Path());
    ASSERT_TRUE(patient);
    const auto series =
        patient->StartSeriesWith(records_test::ExampleStart(), 1, Stored(kSixEntries[0]));
    EXPECT_TRUE(series) << series.Error().message.toStdString();
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_EQ(holder.exitCode(), 0);
}

TEST_F(RegisterTest, TwoWritersAtOnceLoseNothing) {
    { OpenOrFail(Path()); }
    constexpr int kStores = 40;
    QProcess a;
    QProcess b;
    a.start(QStringLiteral(MORVANE_REGISTER_CHILD),
            {"write", Path(), QString::number(kStores), "A"});
    b.start(QStringLiteral(MORVANE_REGISTER_CHILD),
            {"write", Path(), QString::number(kStores), "B"});
    // And this program as a third one, at the same time.
    auto reg = OpenOrFail(Path());
    ASSERT_TRUE(reg);
    const qint64 own =
        reg->StartSeriesWith(records_test::ExampleStart("C"), 1, Stored(kSixEntries[1])).Value();
    for (int entry = 2; entry <= kStores; ++entry) {
        ASSERT_TRUE(reg->StoreMeasurement(own, entry, Stored(kSixEntries[entry % 6])));
    }
    for (QProcess* p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
    }
    SecondConnection other(Path());
    for (const char* tag : {"A", "B", "C"}) {
        EXPECT_EQ(other
                      .One("SELECT count(*) FROM measurements m JOIN series s ON s.id = "
                           "m.series_id WHERE s.tracker_serial = ?",
                           {QString::fromLatin1(tag)})
                      .toInt(),
                  kStores)
            << tag;
    }
    EXPECT_EQ(other.One("SELECT count(*) FROM events WHERE kind = 'stored'").toInt(), 3 * kStores);
}

// The test writes the files of older versions itself, as those versions wrote them.
TEST_F(RegisterTest, OlderFilesAreMigratedWithTheirRows) {
    // Version 0: an empty file (as a program that crashed at its very first start leaves).
    records_test::WriteFile(Path("empty.sqlite"), {});
    {
        auto reg = OpenOrFail(Path("empty.sqlite"));
        ASSERT_TRUE(reg);
        SecondConnection other(Path("empty.sqlite"));
        EXPECT_EQ(other.One("SELECT version FROM schema_version").toInt(), records::kSchemaVersion);
    }

    // Version 1: the first released schema with one open series and one protocolled one.
    {
        SecondConnection v1(Path("v1.sqlite"));
        for (const char* statement : {
                 "CREATE TABLE schema_version (version INTEGER NOT NULL)",
                 "INSERT INTO schema_version VALUES (1)",
                 "CREATE TABLE register_info (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                 "INSERT INTO register_info VALUES ('register_uuid', "
                 "'0f0e0d0c-0b0a-4908-8706-050403020100')",
                 "CREATE TABLE series (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, "
                 "started_at TEXT NOT NULL, tracker_address TEXT NOT NULL, product_name TEXT NOT "
                 "NULL, tracker_serial TEXT NOT NULL, target TEXT NOT NULL, target_serial TEXT "
                 "NOT NULL, stability_control INTEGER NOT NULL, state TEXT NOT NULL CHECK (state "
                 "IN ('open','protocolled','discarded')), ended_at TEXT)",
                 "CREATE TABLE measurements (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, "
                 "series_id INTEGER NOT NULL REFERENCES series(id), entry INTEGER NOT NULL, "
                 "distance REAL NOT NULL, distance_sd REAL NOT NULL, hz REAL NOT NULL, hz_sd "
                 "REAL NOT NULL, v REAL NOT NULL, v_sd REAL NOT NULL, temperature TEXT, pressure "
                 "TEXT, humidity TEXT, stored_at TEXT NOT NULL, removed_at TEXT)",
                 "CREATE UNIQUE INDEX measurements_live_entry ON measurements(series_id, entry) "
                 "WHERE removed_at IS NULL",
                 "CREATE TABLE checks (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, "
                 "series_id INTEGER NOT NULL REFERENCES series(id), created_at TEXT NOT NULL, "
                 "compensation TEXT NOT NULL, deviation REAL NOT NULL, deviation_sd REAL NOT "
                 "NULL, new_compensation REAL NOT NULL, tolerance_used REAL NOT NULL, stability "
                 "REAL, verdict TEXT NOT NULL CHECK (verdict IN ('OK','NOT OK')), report BLOB NOT "
                 "NULL, program_version TEXT NOT NULL)",
                 "CREATE TABLE events (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, "
                 "series_id INTEGER NOT NULL REFERENCES series(id), at TEXT NOT NULL, kind TEXT "
                 "NOT NULL CHECK (kind IN "
                 "('started','stored','removed','protocolled','discarded','resumed')), "
                 "measurement_uuid TEXT, check_uuid TEXT)",
                 "INSERT INTO series VALUES (1, 's-1', '2026-03-01T09:00:00Z', '127.0.0.1', 'T', "
                 "'AT-9', 'CCR', 'R-1', 0, 'protocolled', '2026-03-01T09:30:00Z')",
                 "INSERT INTO series VALUES (2, 's-2', '2026-03-02T09:00:00Z', '127.0.0.1', 'T', "
                 "'AT-9', 'CCR', 'R-1', 0, 'open', NULL)",
                 "INSERT INTO measurements VALUES (1, 'm-1', 2, 1, 2512.3456, 0.0021, 12.3456, "
                 "0.0003, 100.0123, 0.0004, NULL, NULL, NULL, '2026-03-02T09:01:00Z', NULL)",
                 "INSERT INTO checks VALUES (1, 'c-1', 1, '2026-03-01T09:30:00Z', '0.0150', "
                 "-0.001, 0.0024, 0.014, -20, NULL, 'OK', X'50726f746f636f6c', '0.9.0')",
                 "INSERT INTO events VALUES (1, 'e-1', 1, '2026-03-01T09:30:00Z', "
                 "'protocolled', NULL, 'c-1')",
             }) {
            ASSERT_TRUE(v1.Exec(QString::fromLatin1(statement)));
        }
    }
    auto reg = OpenOrFail(Path("v1.sqlite"));
    ASSERT_TRUE(reg);
    SecondConnection other(Path("v1.sqlite"));
    EXPECT_EQ(other.One("SELECT version FROM schema_version").toInt(), records::kSchemaVersion);
    EXPECT_EQ(other.One("SELECT value FROM register_info").toString(),
              "0f0e0d0c-0b0a-4908-8706-050403020100");
    EXPECT_EQ(other.One("SELECT count(*) FROM events").toInt(), 1);

    const auto checks = reg->ChecksOf("AT-9");
    ASSERT_TRUE(checks);
    ASSERT_EQ(checks.Value().size(), 1u);
    EXPECT_EQ(checks.Value()[0].createdAt, QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(checks.Value()[0].target, "CCR");
    const auto old = reg->LoadCheck(1);
    ASSERT_TRUE(old);
    EXPECT_EQ(old.Value().report, "Protocol");
    EXPECT_FALSE(old.Value().texts.has_value());

    // The open series goes on where it stood.
    const auto open = reg->FindOpenSeries();
    ASSERT_TRUE(open);
    ASSERT_TRUE(open.Value().has_value());
    EXPECT_EQ(open.Value()->id, 2);
    ASSERT_TRUE(reg->ResumeSeries(2));
    EXPECT_TRUE(reg->StoreMeasurement(2, 2, Stored(kSixEntries[1])));
}

// A register of version 2 kept the weather as the texts shown: after the migration those
// measurements keep their texts (history, stored checks, certificates read them) and have no
// numbers; the next Store in the same file keeps its numbers.
TEST_F(RegisterTest, WeatherTextsOfAnEarlierVersionStayAndNewStoresKeepNumbers) {
    {
        SecondConnection v2(Path("v2.sqlite"));
        for (std::size_t migration = 0; migration < 2; ++migration) {
            for (const QString& statement : records::Migrations()[migration]) {
                ASSERT_TRUE(v2.Exec(statement));
            }
        }
        for (const char* statement : {
                 "UPDATE schema_version SET version = 2",
                 "INSERT INTO register_info VALUES ('register_uuid', "
                 "'0f0e0d0c-0b0a-4908-8706-050403020100')",
                 "INSERT INTO series VALUES (1, 's-1', '2026-03-01T09:00:00Z', '127.0.0.1', 'T', "
                 "'AT-9', 'CCR', 'R-1', 0, 'open', NULL)",
                 "INSERT INTO measurements VALUES (1, 'm-1', 1, 1, 2512.3456, 0.0021, 12.3456, "
                 "0.0003, 100.0123, 0.0004, '20.1\xC2\xB0"
                 "C', '1013.2mBar', '45.0%', '2026-03-01T09:01:00Z', NULL)",
             }) {
            ASSERT_TRUE(v2.Exec(QString::fromUtf8(statement)));
        }
    }
    auto reg = OpenOrFail(Path("v2.sqlite"));
    ASSERT_TRUE(reg);
    SecondConnection other(Path("v2.sqlite"));
    EXPECT_EQ(other.One("SELECT version FROM schema_version").toInt(), records::kSchemaVersion);
    EXPECT_EQ(other.One("SELECT typeof(temperature_c) FROM measurements").toString(), "null");

    const auto old = reg->LoadSeries(1);
    ASSERT_TRUE(old) << old.Error().message.toStdString();
    ASSERT_EQ(old.Value().measurements.size(), 1u);
    const records::StoredMeasurement& kept = old.Value().measurements[0];
    EXPECT_EQ(kept.temperature, QString::fromUtf8("20.1\xC2\xB0"
                                                  "C"));
    EXPECT_EQ(kept.pressure, "1013.2mBar");
    EXPECT_EQ(kept.humidity, "45.0%");
    EXPECT_FALSE(kept.weather.has_value());

    records::StoredMeasurement next = Stored(kSixEntries[1]);
    next.weather = Weather{20.14, 1013.17, 44.96};
    ASSERT_TRUE(reg->StoreMeasurement(1, 2, next));
    const auto both = reg->LoadSeries(1);
    ASSERT_TRUE(both);
    ASSERT_EQ(both.Value().measurements.size(), 2u);
    EXPECT_FALSE(both.Value().measurements[0].weather.has_value());
    ASSERT_TRUE(both.Value().measurements[1].weather.has_value());
    EXPECT_EQ(both.Value().measurements[1].weather->celsius, 20.14);
    EXPECT_EQ(both.Value().measurements[1].weather->millibar, 1013.17);
    EXPECT_EQ(both.Value().measurements[1].weather->percent, 44.96);
    EXPECT_EQ(both.Value().measurements[1].temperature, next.temperature);
    EXPECT_EQ(
        other.One("SELECT typeof(humidity_percent) FROM measurements WHERE entry = 2").toString(),
        "real");
}

// A register of version 3 knows one kind of check: after the migration its series and checks
// are additive-constant ones, nothing lost, its open series still offered; a two-face series
// keeps each measurement's target and face, is never offered for resuming and ends with its
// window.
TEST_F(RegisterTest, AnEarlierRegisterGetsTheKindOfCheckAndKeepsItsRows) {
    {
        SecondConnection v3(Path("v3.sqlite"));
        for (std::size_t migration = 0; migration < 3; ++migration) {
            for (const QString& statement : records::Migrations()[migration]) {
                ASSERT_TRUE(v3.Exec(statement));
            }
        }
        for (const char* statement : {
                 "UPDATE schema_version SET version = 3",
                 "INSERT INTO register_info VALUES ('register_uuid', "
                 "'0f0e0d0c-0b0a-4908-8706-050403020100')",
                 "INSERT INTO series VALUES (1, 's-1', '2026-03-01T09:00:00Z', '127.0.0.1', 'T', "
                 "'AT-9', 'CCR', 'R-1', 0, 'protocolled', '2026-03-01T09:30:00Z')",
                 "INSERT INTO series VALUES (2, 's-2', '2026-03-02T09:00:00Z', '127.0.0.1', 'T', "
                 "'AT-9', 'CCR', 'R-1', 0, 'open', NULL)",
                 "INSERT INTO measurements (id, uuid, series_id, entry, distance, distance_sd, hz, "
                 "hz_sd, v, v_sd, stored_at) VALUES (1, 'm-1', 2, 1, 2512.3456, 0.0021, 12.3456, "
                 "0.0003, 100.0123, 0.0004, '2026-03-02T09:01:00Z')",
                 "INSERT INTO checks (id, uuid, series_id, created_at, compensation, deviation, "
                 "deviation_sd, new_compensation, tolerance_used, verdict, report, "
                 "program_version) VALUES (1, 'c-1', 1, '2026-03-01T09:30:00Z', '0.0150', -0.001, "
                 "0.0024, 0.014, -20, 'OK', X'50726f746f636f6c', '0.9.0')",
             }) {
            ASSERT_TRUE(v3.Exec(QString::fromUtf8(statement)));
        }
    }
    auto reg = OpenOrFail(Path("v3.sqlite"));
    ASSERT_TRUE(reg);
    SecondConnection other(Path("v3.sqlite"));
    EXPECT_EQ(other.One("SELECT version FROM schema_version").toInt(), records::kSchemaVersion);
    EXPECT_EQ(other.One("SELECT count(*) FROM series WHERE kind = 'additive-constant'").toInt(), 2);
    EXPECT_EQ(other.One("SELECT kind FROM checks WHERE id = 1").toString(), "additive-constant");
    EXPECT_EQ(other.One("SELECT typeof(face) FROM measurements").toString(), "null");
    const auto checks = reg->ChecksOf("AT-9");
    ASSERT_TRUE(checks);
    EXPECT_EQ(checks.Value().size(), 1u);
    EXPECT_EQ(reg->LoadCheck(1).Value().report, "Protocol");

    // A two-face series beside it: every measurement with its target and face.
    records::SeriesStart start;
    start.trackerSerial = "AT-9";
    start.kind = QString::fromLatin1(records::kTwoFaceKind);
    records::StoredMeasurement front = Stored(kSixEntries[0]);
    front.faceTarget = "1";
    front.face = 1;
    const auto twoFace = reg->StartSeriesWith(start, 1, front);
    ASSERT_TRUE(twoFace) << twoFace.Error().message.toStdString();
    records::StoredMeasurement back = Stored(kSixEntries[1]);
    back.faceTarget = "1";
    back.face = 2;
    ASSERT_TRUE(reg->StoreMeasurement(twoFace.Value(), 2, back));
    const auto kept = reg->LoadSeries(twoFace.Value());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.Value().start.kind, "two-face");
    ASSERT_EQ(kept.Value().measurements.size(), 2u);
    EXPECT_EQ(kept.Value().measurements[1].faceTarget, "1");
    EXPECT_EQ(kept.Value().measurements[1].face, 2);
    EXPECT_EQ(kept.Value().measurements[0].face, 1);

    // The first check's open series is the one offered, not the two-face one.
    const auto open = reg->FindOpenSeries();
    ASSERT_TRUE(open);
    ASSERT_TRUE(open.Value().has_value());
    EXPECT_EQ(open.Value()->id, 2);
    EXPECT_TRUE(open.Value()->measurements[0].faceTarget.isEmpty());
    ASSERT_TRUE(reg->EndTwoFaceSeries(twoFace.Value(), true));
    EXPECT_EQ(reg->LoadSeries(twoFace.Value()).Value().state, records::SeriesState::Protocolled);
    EXPECT_FALSE(reg->EndTwoFaceSeries(2, false)) << "the first check's series ended";
}

// A register of version 4 has a checks table made for the additive constant alone: after the
// migration every row of every table is there as it was, the checks' links and events still
// meet their rows, and an additive-constant check still needs all of its figures and an OK or
// NOT OK.
TEST_F(RegisterTest, AVersion4RegisterKeepsEveryRowWhenItsChecksTableIsMadeAnew) {
    const char* const tables[] = {"series", "measurements", "checks", "check_measurements",
                                  "events", "register_info"};
    std::map<QString, std::vector<QVariantList>> before;
    {
        SecondConnection v4(Path("v4.sqlite"));
        for (std::size_t migration = 0; migration < 4; ++migration) {
            for (const QString& statement : records::Migrations()[migration]) {
                ASSERT_TRUE(v4.Exec(statement));
            }
        }
        for (const char* statement : {
                 "UPDATE schema_version SET version = 4",
                 "INSERT INTO register_info VALUES ('register_uuid', "
                 "'0f0e0d0c-0b0a-4908-8706-050403020100')",
                 "INSERT INTO series VALUES (1, 's-1', '2026-03-01T09:00:00Z', '127.0.0.1', 'T', "
                 "'AT-9', 'CCR', 'R-1', 1, 'protocolled', '2026-03-01T09:30:00Z', "
                 "'additive-constant')",
                 "INSERT INTO measurements VALUES (1, 'm-1', 1, 1, 2512.3456, 0.0021, 12.3456, "
                 "0.0003, 100.0123, 0.0004, '20.5', '1013.2', '45', '2026-03-01T09:01:00Z', "
                 "NULL, 20.5, 1013.2, 45.0, NULL, NULL)",
                 "INSERT INTO checks VALUES (1, 'c-1', 1, '2026-03-01T09:30:00Z', '0.0150', "
                 "-0.001, 0.0024, 0.014, -20, 0.0001, 'NOT OK', X'50726f746f636f6c', '0.9.0', "
                 "'09:30, 01-03-2026', '127.0.0.1', 'T', 'AT-9', 'CCR', 'R-1', '20.5', '45', "
                 "'1013.2', 'additive-constant')",
                 "INSERT INTO check_measurements VALUES (1, 'cm-1', 1, 1, 1)",
                 "INSERT INTO events VALUES (1, 'e-1', 1, '2026-03-01T09:30:00Z', 'protocolled', "
                 "NULL, 'c-1')",
             }) {
            ASSERT_TRUE(v4.Exec(QString::fromUtf8(statement)));
        }
        for (const char* table : tables) {
            before[table] = v4.Rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
        }
    }
    auto reg = OpenOrFail(Path("v4.sqlite"));
    ASSERT_TRUE(reg);
    SecondConnection other(Path("v4.sqlite"));
    EXPECT_EQ(other.One("SELECT version FROM schema_version").toInt(), records::kSchemaVersion);
    for (const char* table : tables) {
        std::vector<QVariantList> after =
            other.Rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
        if (QLatin1String(table) == QLatin1String("checks")) {
            for (QVariantList& row : after) {
                row = row.mid(0, before[table].front().size());  // the new columns end the row
            }
        }
        EXPECT_EQ(after, before[table]) << table;
    }
    EXPECT_TRUE(other.Rows("PRAGMA foreign_key_check").empty());
    EXPECT_EQ(
        other.One("SELECT count(*) FROM sqlite_master WHERE name = 'checks_by_series'").toInt(), 1);
    const auto loaded = reg->LoadCheck(1);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.Value().summary.verdict, "NOT OK");
    EXPECT_EQ(loaded.Value().measurements.size(), 1u);
    EXPECT_EQ(loaded.Value().report, "Protocol");
    // Nothing but a two-face check goes without the additive constant's figures or decides
    // "No decision"; no check has another decision.
    const struct {
        const char* what;
        const char* deviation;
        const char* verdict;
        const char* kind;
    } refused[] = {
        {"an additive-constant check without its deviation", "NULL", "OK", "additive-constant"},
        {"an additive-constant check without a decision", "-0.001", "No decision",
         "additive-constant"},
        {"a two-face check without its figures", "NULL", "OK", "two-face"},
        {"another decision", "-0.001", "maybe", "additive-constant"},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(other.Try(
            QStringLiteral("INSERT INTO checks (uuid, series_id, created_at, compensation, "
                           "deviation, deviation_sd, new_compensation, tolerance_used, verdict, "
                           "kind, report, program_version) VALUES ('x', 1, 'now', '0.0150', %1, "
                           "0.0024, 0.014, -20, '%2', '%3', X'00', '1')")
                .arg(QLatin1String(r.deviation), QLatin1String(r.verdict), QLatin1String(r.kind))))
            << r.what;
    }
    EXPECT_TRUE(other.Try(QStringLiteral(
        "INSERT INTO checks (uuid, series_id, created_at, compensation, deviation, deviation_sd, "
        "new_compensation, tolerance_used, verdict, kind, report, program_version) VALUES ('y', "
        "1, 'now', '0.0150', -0.001, 0.0024, 0.014, -20, 'OK', 'additive-constant', X'00', '1')")));
}

// A two-face check is kept with its decision, the figures of the target that decides it and
// its judgement's bytes, linked to every reading of its series; the additive constant's
// reads never see it.
TEST_F(RegisterTest, ATwoFaceCheckIsKeptWithItsDecisionFiguresAndRecord) {
    const struct {
        const char* decision;
        double backHzError, angleSd;
    } cases[] = {
        {"OK", 0, 0.0003},
        {"NOT OK", 0.002, 0.0003},  // 0.38 mm at 12 m, against 0.23 mm
        {"No decision", 0, 0.002},  // U of 0.5 mm at 12 m, above 0.23 mm
    };
    auto reg = OpenOrFail(Path());
    ASSERT_TRUE(reg);
    for (const auto& c : cases) {
        const records_test::RecordedTwoFace kept =
            RecordTwoFace(*reg, records_test::TwoFaceReadings(c.backHzError, c.angleSd));
        ASSERT_GT(kept.checkId, 0) << c.decision;
        const auto detail = reg->LoadCheck(kept.checkId);
        ASSERT_TRUE(detail) << c.decision;
        const records::CheckSummary& s = detail.Value().summary;
        EXPECT_EQ(s.kind, "two-face");
        EXPECT_EQ(s.verdict, c.decision);
        EXPECT_EQ(s.entries, 6);
        ASSERT_TRUE(s.twoFace) << c.decision;
        // The target that decides, with its own figures: the far one, where the error is.
        const tf::TargetResult* decides = nullptr;
        for (const tf::TargetResult& t : kept.result.targets) {
            if (QString::fromStdString(t.target) == s.twoFace->largestErrorTarget) {
                decides = &t;
            }
        }
        ASSERT_NE(decides, nullptr);
        EXPECT_EQ(tf::DecisionText(decides->decision), c.decision);
        EXPECT_EQ(s.twoFace->largestErrorTarget, "3") << c.decision;
        EXPECT_EQ(s.twoFace->largestError, decides->twoFaceError);
        EXPECT_EQ(s.twoFace->largestErrorU, decides->standardUncertainty);
        EXPECT_EQ(s.twoFace->largestErrorTolerance, decides->tolerance);
        EXPECT_EQ(s.twoFace->targets, 3);
        EXPECT_EQ(detail.Value().report.toStdString(), tf::JudgementJson(kept.result));
        EXPECT_FALSE(detail.Value().texts.has_value());
        ASSERT_TRUE(detail.Value().twoFaceSettings);
        EXPECT_EQ(detail.Value().twoFaceSettings->toleranceAMm, 0.050);
        std::string refusal;
        const auto again = tf::Evaluate(detail.Value().TwoFaceReadings(),
                                        *detail.Value().twoFaceSettings, &refusal);
        ASSERT_TRUE(again) << refusal;
        EXPECT_EQ(tf::JudgementJson(*again), tf::JudgementJson(kept.result));
        EXPECT_EQ(reg->LoadSeries(kept.seriesId).Value().state, records::SeriesState::Protocolled);
        EXPECT_TRUE(reg->EndTwoFaceSeries(kept.seriesId, true)) << "ended after its record";
    }
    EXPECT_TRUE(reg->ChecksOf("AT-0815").Value().empty());
    EXPECT_TRUE(reg->EveryCheck().Value().empty());
    EXPECT_TRUE(reg->EvaluatedEntriesOf(std::nullopt).Value().empty());
    EXPECT_EQ(reg->ChecksOf("AT-0815", records::kTwoFaceKind).Value().size(), 3u);
    EXPECT_EQ(reg->EveryCheck(records::kTwoFaceKind).Value().size(), 3u);
    EXPECT_EQ(reg->TrackerSerials().Value(), QStringList{"AT-0815"});

    // Readings that are not the series' stored ones are no check of it.
    const records_test::RecordedTwoFace more = RecordTwoFace(*reg, records_test::TwoFaceReadings());
    tf::Series other = records_test::TwoFaceReadings();
    other[3].value.hz += 0.0001;
    const auto refused =
        reg->RecordTwoFaceCheck(more.seriesId, other, more.result, "{}", QStringLiteral("1.0.0"));
    EXPECT_FALSE(refused);
}

// A program killed with SIGKILL between two Stores: everything it stored is in the file,
// the series is offered at the next start, and its check is the one of an unbroken run.
TEST_F(RegisterTest, SeriesOfAKilledProgramIsResumed) {
    QProcess child;
    child.start(QStringLiteral(MORVANE_REGISTER_CHILD), {"store", Path(), "6"});
    for (int entry = 1; entry <= 3; ++entry) {
        ASSERT_TRUE(child.waitForReadyRead(10000));
        ASSERT_EQ(child.readLine().trimmed(), QStringLiteral("stored %1").arg(entry).toUtf8());
        if (entry < 3) {
            child.write("\n");
        }
    }
    child.kill();  // SIGKILL, while it waits to store the fourth
    ASSERT_TRUE(child.waitForFinished(10000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

    auto reg = OpenOrFail(Path());
    ASSERT_TRUE(reg);
    const auto found = reg->FindOpenSeries();
    ASSERT_TRUE(found) << found.Error().message.toStdString();
    ASSERT_TRUE(found.Value().has_value());
    const qint64 series = found.Value()->id;
    ASSERT_EQ(found.Value()->measurements.size(), 3u);
    ASSERT_TRUE(reg->ResumeSeries(series));
    for (int entry = 4; entry <= 6; ++entry) {
        ASSERT_TRUE(reg->StoreMeasurement(series, entry, Stored(kSixEntries[entry - 1])));
    }
    const auto resumed = reg->LoadSeries(series);
    ASSERT_TRUE(resumed);
    const MeasurementSeries measured = resumed.Value().Series();
    const check::ReportTexts texts = records_test::ExampleTexts(resumed.Value().start);
    const auto report = check::ComposeReport(measured, texts, 1700000000, nullptr);
    const auto unbroken =
        check::ComposeReport(check_test::SeriesOf(kSixEntries, 6), texts, 1700000000, nullptr);
    ASSERT_TRUE(report && unbroken);
    EXPECT_EQ(report->bytes, unbroken->bytes);
    ASSERT_TRUE(reg->RecordCheck(series, measured, texts, *report, "1.0.0"));
    SecondConnection other(Path());
    std::vector<QString> kinds;
    for (const QVariantList& row : other.Rows("SELECT kind FROM events ORDER BY id")) {
        kinds.push_back(row[0].toString());
    }
    EXPECT_EQ(kinds, (std::vector<QString>{"started", "stored", "stored", "stored", "resumed",
                                           "stored", "stored", "stored", "protocolled"}));
}

}  // namespace
