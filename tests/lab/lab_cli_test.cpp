// morvane-sync as a lab's script runs it, and the laptops' roles that lab_roles.sql makes:
// exit status and messages for each outcome, the password from libpq's password file, pushes
// from several processes at once, and a laptop role that can add rows but never change one.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <vector>

#include "tests/lab/lab_fixture.h"
#include "tests/support/scripted_server.h"

namespace {

using records_test::ReportBytes;
using records_test::TestRegister;

struct SyncRun {
    int exitCode = -1;
    QString out, err;
};

class LabCliTest : public LabTest {
  protected:
    // A password file that holds the laptop role's password, readable by its owner only
    // (libpq ignores it otherwise).
    QString PassFile() {
        const QString path = TempPath(QStringLiteral("pgpass"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("*:*:*:%1:laptop a's pass\\:word\n")
                       .arg(Role(QStringLiteral("laptop_a")))
                       .toUtf8());
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    QProcess* StartSync(const QStringList& args, const QString& passFile) {
        auto* process = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("PGPASSWORD"));
        env.insert(QStringLiteral("PGPASSFILE"), passFile);
        process->setProcessEnvironment(env);
        process->start(QStringLiteral(MORVANE_SYNC_PATH), args);
        return process;
    }

    SyncRun Finish(QProcess* process) {
        SyncRun run;
        if (!process->waitForFinished(60000) || process->exitStatus() != QProcess::NormalExit) {
            ADD_FAILURE() << "morvane-sync did not finish";
        } else {
            run.exitCode = process->exitCode();
            run.out = QString::fromUtf8(process->readAllStandardOutput());
            run.err = QString::fromUtf8(process->readAllStandardError());
        }
        delete process;
        return run;
    }

    SyncRun Sync(const QStringList& args,
                 const QString& passFile = QStringLiteral("/nonexistent")) {
        return Finish(StartSync(args, passFile));
    }

    void AdminSql(const QString& sql) {
        QString output;
        ASSERT_TRUE(Cluster().Psql(DbName(), {QStringLiteral("-c"), sql}, &output))
            << output.toStdString();
    }

    void RunRolesScript(const QString& laptop) {
        QString output;
        ASSERT_TRUE(Cluster().Psql(DbName(),
                                   {QStringLiteral("-v"), QStringLiteral("laptop=") + laptop,
                                    QStringLiteral("-f"), QStringLiteral(MORVANE_LAB_ROLES_SQL)},
                                   &output))
            << output.toStdString();
    }
};

TEST_F(LabCliTest, ExitStatusAndMessageForEachOutcome) {
    TestRegister laptop(RegisterPath(QStringLiteral("a.sqlite")));
    laptop.WholeCheck({}, 6, ReportBytes(1));
    const QString reg = laptop.Path();
    // The role exists from the start; the lab's tables and its rights come with the steps.
    const QString laptopA = MakeRole(QStringLiteral("laptop_a"), "laptop a's pass:word");
    const QString asLaptop = Lab(laptopA);
    const QString pass = PassFile();
    const QString nowhere = QStringLiteral("host=127.0.0.1 port=%1 dbname=lab user=%2")
                                .arg(UnusedLoopbackPort())
                                .arg(laptopA);

    struct Step {
        const char* what;
        std::function<void()> before;
        QStringList args;
        QString passFile;
        int exitCode;
        QString says;  // in what it prints (standard output on success, else standard error)
    };
    const std::vector<Step> steps = {
        {"no tables yet, and a laptop may not make them",
         {},
         {"--register", reg, "--lab", asLaptop},
         pass,
         1,
         "the lab's administrator sets them up once with morvane-sync --setup-lab"},
        {"the administrator sets them up",
         {},
         {"--setup-lab", "--lab", Lab()},
         {},
         0,
         "morvane-sync: the tables of " + Cluster().SocketDir() + ":5432 are ready\n"},
        {"tables, but no rights yet",
         {},
         {"--register", reg, "--lab", asLaptop},
         pass,
         1,
         "permission denied"},
        {"rights given, the password from the password file",
         [&] { RunRolesScript(laptopA); },
         {"--register", reg, "--lab", asLaptop},
         pass,
         0,
         "up to date; pushed 1 series, 6 measurements, 1 check, 8 events\n"},
        {"again: nothing to add",
         {},
         {"--register", reg, "--lab", asLaptop},
         pass,
         0,
         "up to date; pushed 0 series, 0 measurements, 0 checks, 0 events\n"},
        {"no password to be found",
         {},
         {"--register", reg, "--lab", asLaptop},
         {},
         1,
         "refused the connection"},
        {"nothing listens there",
         {},
         {"--register", reg, "--lab", nowhere},
         pass,
         3,
         QStringLiteral("cannot reach 127.0.0.1:%1; nothing lost: the register keeps its 1 "
                        "check; try again later")
             .arg(nowhere.section(QLatin1Char(' '), 1, 1).section(QLatin1Char('='), 1))},
        {"no such register",
         {},
         {"--register", TempPath("none.sqlite"), "--lab", asLaptop},
         pass,
         1,
         "no register file " + TempPath("none.sqlite") +
             "; nothing lost: the register was not touched\n"},
        {"a password in the connection string",
         {},
         {"--register", reg, "--lab", asLaptop + " password=secret"},
         pass,
         2,
         "the connection string holds a password"},
        {"a connection string libpq cannot read",
         {},
         {"--register", reg, "--lab", "host='x"},
         pass,
         2,
         "--lab: "},
        {"no lab", {}, {"--register", reg}, pass, 2, "pass --lab CONNINFO"},
        {"no register", {}, {"--lab", asLaptop}, pass, 2, "pass --register FILE"},
        {"an unknown option", {}, {"--push-harder"}, pass, 2, "push-harder"},
        {"its version", {}, {"--version"}, pass, 0, "morvane-sync " MORVANE_VERSION "\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.before) {
            step.before();
        }
        const SyncRun run = Sync(
            step.args, step.passFile.isEmpty() ? QStringLiteral("/nonexistent") : step.passFile);
        EXPECT_EQ(run.exitCode, step.exitCode) << run.out.toStdString() << run.err.toStdString();
        const QString& said = step.exitCode == 0 ? run.out : run.err;
        EXPECT_TRUE(said.contains(step.says)) << said.toStdString();
        if (step.exitCode == 0 && step.says.endsWith(QLatin1Char('\n'))) {
            EXPECT_TRUE(said.endsWith(step.says)) << said.toStdString();
        }
    }
    EXPECT_EQ(Count(QStringLiteral("checks")), 1);
    EXPECT_EQ(Column(QStringLiteral("SELECT DISTINCT pushed_by FROM morvane.checks")),
              QVariantList{laptopA});
}

TEST_F(LabCliTest, PushesFromSeveralProcessesAtOnceLeaveEachRowOnce) {
    TestRegister laptopA(RegisterPath(QStringLiteral("a.sqlite")));
    TestRegister laptopB(RegisterPath(QStringLiteral("b.sqlite")));
    for (int i = 0; i < 5; ++i) {
        laptopA.WholeCheck({}, 6, ReportBytes(i));
        laptopB.WholeCheck({}, 4, ReportBytes(10 + i));
    }
    ASSERT_EQ(Sync({"--setup-lab", "--lab", Lab()}).exitCode, 0);
    std::vector<QProcess*> running;
    for (const TestRegister* laptop : {&laptopA, &laptopB, &laptopA, &laptopB, &laptopA}) {
        running.push_back(StartSync({"--register", laptop->Path(), "--lab", Lab()}, {}));
    }
    for (QProcess* process : running) {
        const SyncRun run = Finish(process);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    EXPECT_EQ(Count(QStringLiteral("registers")), 2);
    EXPECT_EQ(Count(QStringLiteral("series")), 10);
    EXPECT_EQ(Count(QStringLiteral("measurements")), 5 * 6 + 5 * 4);
    EXPECT_EQ(Count(QStringLiteral("checks")), 10);
    EXPECT_EQ(Count(QStringLiteral("events")), 5 * 8 + 5 * 6);
}

TEST_F(LabCliTest, ALaptopRoleAddsAndReadsButNoRoleChangesOrRemovesACheck) {
    TestRegister laptop(RegisterPath(QStringLiteral("a.sqlite")));
    laptop.WholeCheck({}, 6, ReportBytes(1));
    ASSERT_EQ(Sync({"--setup-lab", "--lab", Lab()}).exitCode, 0);
    const QString laptopA = MakeRole(QStringLiteral("laptop_a"), "laptop a's pass:word");
    RunRolesScript(laptopA);
    RunRolesScript(laptopA);  // run again after an upgrade: no harm
    const QString pass = PassFile();
    ASSERT_EQ(Sync({"--register", laptop.Path(), "--lab", Lab(laptopA)}, pass).exitCode, 0);

    const char* const changes[] = {
        "UPDATE morvane.checks SET report = '\\x00'::bytea",
        "UPDATE morvane.checks SET verdict = 'OK'",
        "DELETE FROM morvane.checks",
        "TRUNCATE morvane.checks CASCADE",
        "UPDATE morvane.series SET target = 'another'",
        "DELETE FROM morvane.events",
        "DELETE FROM morvane.measurements",
    };
    struct Role {
        QString user;
        QString refusal;  // SQLSTATE
    };
    const Role roles[] = {{laptopA, QStringLiteral("42501")},
                          {QString::fromLatin1(PgCluster::kSuperuser), QStringLiteral("23001")}};
    qputenv("PGPASSFILE", pass.toLocal8Bit());
    for (const Role& role : roles) {
        const QString name = QStringLiteral("as-") + role.user;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setConnectOptions(Lab(role.user));
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(QStringLiteral("SELECT count(*) FROM morvane.checks")));
            for (const char* change : changes) {
                SCOPED_TRACE(role.user.toStdString() + ": " + change);
                EXPECT_FALSE(query.exec(QString::fromLatin1(change)));
                EXPECT_EQ(query.lastError().nativeErrorCode(), role.refusal)
                    << query.lastError().text().toStdString();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    qunsetenv("PGPASSFILE");
    EXPECT_EQ(Column(QStringLiteral("SELECT report FROM morvane.checks")),
              QVariantList{ReportBytes(1)});
    EXPECT_EQ(Count(QStringLiteral("measurements")), 6);
    EXPECT_EQ(Count(QStringLiteral("events")), 8);
}

}  // namespace
