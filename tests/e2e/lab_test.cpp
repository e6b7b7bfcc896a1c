// Two laptops, each doing a whole check with morvane-demo against a simulated tracker into a
// register of its own, reach one PostgreSQL database exactly once: laptop A while the lab is
// up, laptop B while it is down (its check is kept, and it arrives later, through a push the
// server stops under). The history then shows both laptops' checks of the tracker, read from
// the lab with a laptop's role, whose password libpq takes from the password file.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>

#include "dialogs/history_window.h"
#include "lab/lab_conninfo.h"
#include "lab/lab_history.h"
#include "lab/lab_sync.h"
#include "register/register.h"
#include "tests/lab/lab_fixture.h"
#include "tests/support/simulator_process.h"

namespace {

struct DemoRun {
    int exitCode = -1;
    QString out, err;
};

class TwoLaptopsTest : public LabTest {
  protected:
    void SetUp() override {
        LabTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The lab as its administrator sets it up: the tables, then one role per laptop.
        const records::PushResult tables = records::SetUpLab(Lab());
        ASSERT_EQ(tables.status, records::PushStatus::kUpToDate) << tables.message.toStdString();
        m_passFile = TempPath(QStringLiteral("pgpass"));
        QFile pass(m_passFile);
        ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
        for (const char* name : {"laptop_a", "laptop_b"}) {
            const QString laptop = Role(QString::fromLatin1(name));
            Admin({QStringLiteral("-c"),
                   QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pass of %1'").arg(laptop)});
            Admin({QStringLiteral("-v"), QStringLiteral("laptop=%1").arg(laptop),
                   QStringLiteral("-f"), QStringLiteral(MORVANE_LAB_ROLES_SQL)});
            pass.write(QStringLiteral("*:*:*:%1:pass of %1\n").arg(laptop).toUtf8());
        }
        pass.close();
        pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // For the pushes and the history of this process, as for the demos.
        qputenv("PGPASSFILE", QFile::encodeName(m_passFile));
        qunsetenv("PGPASSWORD");
    }

    void Admin(const QStringList& args) {
        QString output;
        ASSERT_TRUE(Cluster().Psql(DbName(), args, &output)) << output.toStdString();
    }

    // A whole check on laptop `name`: its own simulator, register and working folder.
    DemoRun CheckOn(const QString& name) {
        SimulatorProcess sim({"--additive-error", "0.002", "--seed", "3", "--measure-time", "30"});
        EXPECT_FALSE(sim.Address().isEmpty()) << sim.Error().toStdString();
        QProcess demo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSFILE"), m_passFile);
        env.remove(QStringLiteral("PGPASSWORD"));
        demo.setProcessEnvironment(env);
        demo.start(QStringLiteral(MORVANE_DEMO_PATH),
                   {"--address", sim.Address(), "--workdir", TempPath(name), "--register",
                    RegisterOf(name), "--lab", Lab(Role(QStringLiteral("laptop_") + name))});
        DemoRun run;
        if (!demo.waitForFinished(120000)) {
            demo.kill();
            demo.waitForFinished(5000);
            ADD_FAILURE() << "morvane-demo did not end";
            return run;
        }
        run.exitCode = demo.exitStatus() == QProcess::NormalExit ? demo.exitCode() : -1;
        run.out = QString::fromUtf8(demo.readAllStandardOutput());
        run.err = QString::fromUtf8(demo.readAllStandardError());
        return run;
    }
    QString RegisterOf(const QString& name) const {
        return TempPath(name + QStringLiteral(".sqlite"));
    }
    QByteArray ReportOf(const QString& name) const {
        QFile file(TempPath(name) + QStringLiteral("/protocol_file.txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString LabLabel() const {
        QString error;
        return records::ParseLabConnInfo(Lab(), &error)->label;
    }

    QString m_passFile;
};

TEST_F(TwoLaptopsTest, EachChecksReachesTheLabOnceAndTheHistoryShowsBoth) {
    const DemoRun a = CheckOn(QStringLiteral("a"));
    ASSERT_EQ(a.exitCode, 0) << a.out.toStdString() << a.err.toStdString();
    EXPECT_TRUE(a.out.contains(QStringLiteral("[lab] Lab register: up to date\n")))
        << a.out.toStdString();

    // Laptop B in the workshop, the lab out of reach: the check is done and kept.
    Cluster().Stop();
    const DemoRun b = CheckOn(QStringLiteral("b"));
    ASSERT_EQ(b.exitCode, 5) << b.out.toStdString() << b.err.toStdString();
    EXPECT_TRUE(b.out.contains(
        QStringLiteral("[lab] Lab register: cannot reach %1 \u2014 checks kept on this laptop\n")
            .arg(LabLabel())))
        << b.out.toStdString();
    EXPECT_TRUE(b.err.contains(QStringLiteral("did not take the check"))) << b.err.toStdString();

    // Back in the lab: a push the server stops under, with B's series written but not yet
    // committed; then one that completes.
    Restart();
    records::PushOptions stopping;
    stopping.onSeries = [](const QString&, bool committed) {
        if (!committed) {
            Cluster().Stop();
        }
    };
    const QString asB = Lab(Role(QStringLiteral("laptop_b")));
    const records::PushResult cut = records::PushRegister(RegisterOf("b"), asB, stopping);
    EXPECT_EQ(cut.status, records::PushStatus::kUnreachable) << cut.message.toStdString();
    Restart();
    EXPECT_EQ(Count(QStringLiteral("checks")), 1);  // A's; B's series went with the cut
    const records::PushResult done = records::PushRegister(RegisterOf("b"), asB);
    ASSERT_EQ(done.status, records::PushStatus::kUpToDate) << done.message.toStdString();
    EXPECT_EQ(done.pushed.checks, 1);
    for (const char* name : {"a", "b"}) {
        const records::PushResult again =
            records::PushRegister(RegisterOf(name), Lab(Role(QStringLiteral("laptop_") + name)));
        EXPECT_EQ(again.status, records::PushStatus::kUpToDate);
        EXPECT_EQ(again.pushed.series + again.pushed.measurements + again.pushed.checks +
                      again.pushed.checkMeasurements + again.pushed.events,
                  0);
    }

    // Exactly once each: one check per laptop with the report's bytes it wrote, its six
    // measurements, brought by that laptop's role.
    EXPECT_EQ(Count(QStringLiteral("registers")), 2);
    EXPECT_EQ(Count(QStringLiteral("checks")), 2);
    EXPECT_EQ(Count(QStringLiteral("measurements")), 12);
    EXPECT_EQ(Count(QStringLiteral("check_measurements")), 12);
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        const QVariantList report =
            Column(QStringLiteral("SELECT report FROM morvane.checks WHERE pushed_by = ?"),
                   {Role(QStringLiteral("laptop_") + name)});
        ASSERT_EQ(report.size(), 1);
        EXPECT_FALSE(ReportOf(name).isEmpty());
        EXPECT_EQ(report.front().toByteArray(), ReportOf(name));
    }

    // The history on laptop A: both laptops' checks of the tracker, from the lab.
    auto local = records::Register::Open(RegisterOf("a"));
    ASSERT_TRUE(local);
    const std::unique_ptr<records::CheckSource> source =
        records::HistorySource(*local.Value(), Lab(Role(QStringLiteral("laptop_a"))), LabLabel(),
                               records::LabContact::kReached);
    records::HistoryWindow window(*source, QStringLiteral("540123"));
    EXPECT_EQ(
        window.SourceText(),
        QStringLiteral("Checks of every laptop, from the lab register at %1").arg(LabLabel()));
    ASSERT_EQ(window.Table()->rowCount(), 2);
    QSet<QString> shown;
    for (const records::CheckSummary& check : window.Checks()) {
        shown.insert(check.uuid);
        EXPECT_EQ(check.entries, 6);
        EXPECT_EQ(check.verdict, QStringLiteral("OK"));
    }
    QSet<QString> made;
    for (const char* name : {"a", "b"}) {
        auto reg = records::Register::Open(RegisterOf(name));
        ASSERT_TRUE(reg);
        const std::vector<records::CheckSummary> own =
            reg.Value()->ChecksOf(QStringLiteral("540123")).Value();
        ASSERT_EQ(own.size(), 1u);
        made.insert(own.front().uuid);
    }
    EXPECT_EQ(shown, made);
}

}  // namespace
