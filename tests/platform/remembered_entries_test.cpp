// What is kept between runs, in a temporary settings file: never the user's own.
#include "platform/remembered_entries.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

TEST(RememberedEntries, KeptInTheirFileAcrossRuns) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("morvane.conf"));
    {
        platform::RememberedEntries first(file);
        EXPECT_TRUE(first.Address().isEmpty());
        EXPECT_TRUE(first.TargetSerial().isEmpty());
        first.SetAddress(QStringLiteral("127.0.0.1:7000"));
        first.SetTargetSerial(QStringLiteral("R-17 \u00B0"));
    }
    EXPECT_TRUE(QFile::exists(file));
    // A later run, a new object: the same texts.
    const platform::RememberedEntries next(file);
    EXPECT_EQ(next.Address().toStdString(), "127.0.0.1:7000");
    EXPECT_EQ(next.TargetSerial().toStdString(), "R-17 \u00B0");
}

// The lab's connection string is written by the operator, quoted or not, and read as written.
TEST(RememberedEntries, LabConnectionStringAsTheOperatorWritesIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* line;
        const char* read;
    } cases[] = {
        {"conninfo=\"host=lab-db port=5432 dbname=lab user=laptop_a\"",
         "host=lab-db port=5432 dbname=lab user=laptop_a"},
        {"conninfo = host=lab-db dbname=lab user=laptop_a sslmode=verify-full ",
         "host=lab-db dbname=lab user=laptop_a sslmode=verify-full"},
        {"conninfo=\"postgresql://laptop_a@lab-db:5544/lab?sslmode=require\"",
         "postgresql://laptop_a@lab-db:5544/lab?sslmode=require"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const QString file = dir.filePath(QStringLiteral("written.ini"));
        QFile ini(file);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[tracker]\naddress=127.0.0.1\n[lab]\n");
        ini.write(c.line);
        ini.write("\n");
        ini.close();
        EXPECT_EQ(platform::RememberedEntries(file).LabConnInfo().toStdString(), c.read);
    }
    // Written by the program, it reads back the same, and the other entries stay.
    const QString file = dir.filePath(QStringLiteral("set.ini"));
    platform::RememberedEntries entries(file);
    entries.SetAddress(QStringLiteral("127.0.0.1:7000"));
    entries.SetLabConnInfo(QStringLiteral("host=lab-db dbname='lab one' user=laptop_a"));
    const platform::RememberedEntries next(file);
    EXPECT_EQ(next.LabConnInfo().toStdString(), "host=lab-db dbname='lab one' user=laptop_a");
    EXPECT_EQ(next.Address().toStdString(), "127.0.0.1:7000");
    EXPECT_TRUE(platform::RememberedEntries().LabConnInfo().isEmpty());
}

TEST(RememberedEntries, LongestIntervalAsTheOperatorWritesIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* line;  // after [lab]; empty: none
        int months;
    } cases[] = {{"", 12},
                 {"longest_interval_months=6", 6},
                 {"longest_interval_months = 24 ", 24},
                 {"longest_interval_months=0", 12},
                 {"longest_interval_months=121", 12},
                 {"longest_interval_months=half a year", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const QString file = dir.filePath(QStringLiteral("interval.ini"));
        QFile ini(file);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[lab]\n");
        ini.write(c.line);
        ini.write("\n");
        ini.close();
        EXPECT_EQ(platform::RememberedEntries(file).LongestIntervalMonths(), c.months);
    }
    EXPECT_EQ(platform::RememberedEntries().LongestIntervalMonths(), 12);
}

constexpr char kGuarded[] = "[judgement]\nrule=guarded\n";

void WriteGuarded(const QString& file) {
    QFile ini(file);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(kGuarded);
}

// Tells whether the file is as it was made (a folder is still one, a file still holds
// kGuarded) after the program was asked to write its entries into it.
void ExpectUnreadableAndKept(const QString& file, const char* told) {
    platform::RememberedEntries entries(file);
    const QString said = entries.Unreadable();
    EXPECT_TRUE(said.startsWith(file + QString::fromUtf8(told))) << said.toStdString();
    const platform::RememberedEntries::JudgementTexts judgement = entries.Judgement();
    EXPECT_EQ(judgement.unreadable, said);
    EXPECT_TRUE(judgement.rule.isEmpty());
    const bool folder = QFileInfo(file).isDir();
    entries.SetAddress(QStringLiteral("127.0.0.1:7000"));
    entries.SetTargetSerial(QStringLiteral("R-17"));
    EXPECT_EQ(QFileInfo(file).isDir(), folder);
    if (!folder) {
        ASSERT_TRUE(QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QFile ini(file);
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_EQ(ini.readAll().toStdString(), kGuarded);
    }
}

// A settings file that is there but cannot be read is said so, naming it, and never written
// over; a missing one holds nothing (every default) and is made when first written.
TEST(RememberedEntries, AFileThatCannotBeReadIsToldAndNeverWrittenOver) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing.ini"));
    const QString readable = dir.filePath(QStringLiteral("readable.ini"));
    WriteGuarded(readable);
    for (const QString& file : {missing, readable}) {
        SCOPED_TRACE(file.toStdString());
        platform::RememberedEntries entries(file);
        EXPECT_TRUE(entries.Unreadable().isEmpty()) << entries.Unreadable().toStdString();
        EXPECT_TRUE(entries.Judgement().unreadable.isEmpty());
        entries.SetAddress(QStringLiteral("127.0.0.1:7000"));
        EXPECT_EQ(platform::RememberedEntries(file).Address().toStdString(), "127.0.0.1:7000");
    }
    EXPECT_EQ(platform::RememberedEntries(readable).Judgement().rule.toStdString(), "guarded");

    const QString folder = dir.filePath(QStringLiteral("folder.ini"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ExpectUnreadableAndKept(folder, " cannot be read: it is a folder");
}

TEST(RememberedEntries, AFileWithoutReadPermissionIsToldAndNeverWrittenOver) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("morvane.ini"));
    WriteGuarded(file);
    ASSERT_TRUE(QFile(file).setPermissions(QFileDevice::WriteOwner));
    if (QFile(file).open(QIODevice::ReadOnly)) {
        GTEST_SKIP() << "run as root (or on a file system without permissions), which reads a "
                        "file without read permission all the same; the folder case stands in";
    }
    ExpectUnreadableAndKept(file, " cannot be read: ");
}

TEST(RememberedEntries, DefaultObjectKeepsNothing) {
    platform::RememberedEntries none;
    EXPECT_FALSE(none.Keeps());
    none.SetAddress(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(none.Address().isEmpty());
}

TEST(RememberedEntries, UserSettingsLiveUnderTheConfigHome) {
#ifdef _WIN32
    GTEST_SKIP() << "XDG_CONFIG_HOME chooses the settings folder on Linux only; Windows takes "
                    "it from the system (AppData)";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Only the name is asked for here; nothing is read or written.
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    const platform::RememberedEntries user = platform::RememberedEntries::UserSettings();
    EXPECT_EQ(user.File().toStdString(),
              dir.filePath(QStringLiteral("morvane/morvane.ini")).toStdString());
    EXPECT_FALSE(QFile::exists(user.File()));
}

}  // namespace
