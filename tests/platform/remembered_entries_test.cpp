// What is kept between runs, in a temporary settings file: never the user's own.
#include "platform/remembered_entries.h"

#include <gtest/gtest.h>

#include <QFile>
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

TEST(RememberedEntries, DefaultObjectKeepsNothing) {
    platform::RememberedEntries none;
    EXPECT_FALSE(none.Keeps());
    none.SetAddress(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(none.Address().isEmpty());
}

TEST(RememberedEntries, UserSettingsLiveUnderTheConfigHome) {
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
