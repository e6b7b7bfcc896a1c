// The program itself keeps its register where --register says, else in the user's data
// folder (here a data folder of the test's own).
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "tests/register/register_fixture.h"

namespace {

int RunProgram(const QStringList& args, const QString& dataHome) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MORVANE_EXIT_WHEN_IDLE", "1");
    env.insert("XDG_DATA_HOME", dataHome);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(MORVANE_PROGRAM), args);
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        return -1;
    }
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

TEST(ProgramRegister, KeptWhereToldOrInTheUsersDataFolder) {
    QTemporaryDir dir;
    const QString told = dir.filePath("told.sqlite");
    const QString dataHome = dir.filePath("data");
    ASSERT_EQ(RunProgram({"--register", told}, dataHome), 0);
    records_test::SecondConnection toldRegister(told);
    EXPECT_EQ(toldRegister.One("SELECT version FROM schema_version").toInt(),
              records::kSchemaVersion);
    EXPECT_FALSE(QFile::exists(dataHome + "/morvane/register.sqlite"));

#ifdef _WIN32
    GTEST_SKIP() << "the user's data folder is chosen by XDG_DATA_HOME on Linux only; Windows "
                    "takes it from the system (AppData), which a test cannot point elsewhere";
#endif
    ASSERT_EQ(RunProgram({}, dataHome), 0);
    const QString user = dataHome + "/morvane/register.sqlite";
    ASSERT_TRUE(QFile::exists(user));
    records_test::SecondConnection userRegister(user);
    EXPECT_EQ(userRegister.One("SELECT version FROM schema_version").toInt(),
              records::kSchemaVersion);
}

}  // namespace
