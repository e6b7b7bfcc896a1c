// morvane-demo as a newcomer runs it: a program against the simulator process, ending on its
// own with an exit code that tells what happened.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/simulator_process.h"

namespace {

struct DemoRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Far above any case's run; a demo still running then has hung.
constexpr int kHangMs = 90000;

DemoRun RunDemo(const QStringList& arguments, const QString& loggingRules = {}) {
    QProcess demo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("MORVANE_TRACE"));
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    if (!loggingRules.isEmpty()) {
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), loggingRules);
    }
    demo.setProcessEnvironment(environment);
    demo.start(QStringLiteral(MORVANE_DEMO_PATH), arguments);
    DemoRun run;
    if (!demo.waitForFinished(kHangMs)) {
        demo.kill();
        demo.waitForFinished(5000);
        ADD_FAILURE() << "morvane-demo did not end by itself";
        return run;
    }
    run.exitCode = demo.exitStatus() == QProcess::NormalExit ? demo.exitCode() : -1;
    run.out = QString::fromUtf8(demo.readAllStandardOutput());
    run.err = QString::fromUtf8(demo.readAllStandardError());
    return run;
}

TEST(Demo, RunsAWholeCheckAndPrintsTheProtocolItWrote) {
    SimulatorProcess sim({"--additive-error", "0.002", "--seed", "1", "--measure-time", "40"});
    ASSERT_FALSE(sim.Address().isEmpty()) << sim.Error().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const DemoRun run =
        RunDemo({"--address", sim.Address(), "--expected-error", "0.002", "--workdir", dir.path()});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();

    // Every press is told, and the operator's boxes were answered.
    EXPECT_TRUE(run.out.contains("[Connect]\n  box: \"Connection succesful\""));
    EXPECT_EQ(run.out.count("[Store]"), 6);
    EXPECT_EQ(run.out.count("[Rotate +200g]"), 2);
    EXPECT_EQ(run.out.count("box: \"Change position!\""), 2);
    EXPECT_TRUE(run.out.contains("found within three standard deviations"));

    // What it prints is the file it left, line for line.
    QFile report(dir.filePath("protocol_file.txt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    QString written = QString::fromLatin1(report.readAll());
    written.replace("\r\n", "\n");
    EXPECT_EQ(written.count('\n'), 29);
    EXPECT_TRUE(run.out.contains("=====\n" + written + "=====\n")) << run.out.toStdString();
}

// --two-face: the whole two-face check in its window against a tracker with known errors;
// what it prints gives each back, and the certificate is left in the working directory.
TEST(Demo, RunsAWholeTwoFaceCheckAndPrintsTheSplit) {
    SimulatorProcess sim({"--two-face", "--beam-offset", "0.0006", "--transit-tilt", "-0.0012",
                          "--vertical-index", "0.0009", "--noise", "0.002,0.00005,0.00005",
                          "--seed", "3", "--measure-time", "30"});
    ASSERT_FALSE(sim.Address().isEmpty()) << sim.Error().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const DemoRun run =
        RunDemo({"--address", sim.Address(), "--two-face", "--workdir", dir.path()});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(run.out.count("[Measure, front face]"), 3);
    EXPECT_EQ(run.out.count("[Measure, back face]"), 3);
    const struct {
        const char* name;
        double given;
    } errors[] = {{"beam offset", 0.0006}, {"transit tilt", -0.0012}, {"vertical index", 0.0009}};
    for (const auto& e : errors) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("  %1: (-?[0-9.]+) gon, standard uncertainty "
                                              "([0-9.]+) gon")
                                   .arg(QString::fromLatin1(e.name)))
                .match(run.out);
        ASSERT_TRUE(m.hasMatch()) << e.name << "\n" << run.out.toStdString();
        EXPECT_NEAR(m.captured(1).toDouble(), e.given, 2 * m.captured(2).toDouble()) << e.name;
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("two_face_certificate.pdf")));
}

// The check it keeps names the program that made it, as the window's checks do; the lab
// takes the same row from the register.
TEST(Demo, RecordsItsVersionWithTheCheck) {
    SimulatorProcess sim({"--additive-error", "0.002", "--seed", "1", "--measure-time", "40"});
    ASSERT_FALSE(sim.Address().isEmpty()) << sim.Error().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString registerPath = dir.filePath(QStringLiteral("register.sqlite"));
    const DemoRun run = RunDemo({"--address", sim.Address(), "--expected-error", "0.002",
                                 "--workdir", dir.path(), "--register", registerPath});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    std::vector<std::string> versions;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo-register"));
        db.setDatabaseName(registerPath);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery query(QStringLiteral("SELECT program_version FROM checks"), db);
        while (query.next()) {
            versions.push_back(query.value(0).toString().toStdString());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("demo-register"));
    EXPECT_EQ(versions, std::vector<std::string>{MORVANE_VERSION});
}

struct EndCase {
    const char* legend;
    QStringList simulator;  // empty: none is started
    QStringList demo;       // after --address
    const char* address;    // nullptr: the simulator's
    int exitCode;
    const char* told;  // on standard output or error
};

TEST(Demo, EndsWithItsOwnCodeWhenTheCheckCannotBeTrusted) {
    const EndCase cases[] = {
        {"the deviation is not minus the stated error",
         {"--additive-error", "0.002", "--seed", "1", "--measure-time", "40"},
         {"--expected-error", "0.05"},
         nullptr,
         3,
         "NOT found within three standard deviations"},
        {"a measurement never comes",
         {"--measure-time", "600000"},
         {"--step-timeout", "1000"},
         nullptr,
         1,
         "timed out after 1000 ms waiting for the measurement"},
        {"the tracker refuses to measure",
         {"--fail", "49=3"},
         {},
         nullptr,
         1,
         "OnCommandAnswer, command 49, status 3"},
        {"an address off this machine", {}, {}, "192.0.2.1:700", 2, "is not on this machine"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.legend);
        std::optional<SimulatorProcess> sim;
        QString address = QString::fromLatin1(c.address);
        if (!c.simulator.isEmpty()) {
            sim.emplace(c.simulator);
            ASSERT_FALSE(sim->Address().isEmpty()) << sim->Error().toStdString();
            address = sim->Address();
        }
        QTemporaryDir dir;
        const DemoRun run =
            RunDemo(QStringList{"--address", address, "--workdir", dir.path()} + c.demo);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE((run.out + run.err).contains(c.told))
            << run.out.toStdString() << run.err.toStdString();
    }
}

// The packet trace: every packet both ways as hex, only when asked for, and on its own
// without the other trace lines when only its category is on.
TEST(Demo, DumpsEveryPacketOnlyWhenAsked) {
    SimulatorProcess sim({"--measure-time", "40", "--position-rate", "0", "--status-period", "0"});
    ASSERT_FALSE(sim.Address().isEmpty()) << sim.Error().toStdString();
    const QRegularExpression dump(
        QStringLiteral("^morvane\\.packets: (sent|received) (\\d+) bytes:((?: [0-9a-f]{2,8})+)$"),
        QRegularExpression::MultilineOption);
    const struct {
        const char* rules;
        QStringList options;
        bool packets;
        bool trace;
    } cases[] = {
        {"", {}, false, false},
        {"morvane.packets=true", {}, true, false},
        {"", {"--trace"}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rules) + " " + c.options.join(' ').toStdString());
        QTemporaryDir dir;
        const DemoRun run =
            RunDemo(QStringList{"--address", sim.Address(), "--workdir", dir.path()} + c.options,
                    QString::fromLatin1(c.rules));
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.err.contains(QLatin1String("morvane.trace: ")), c.trace);
        int sent = 0;
        int received = 0;
        for (auto it = dump.globalMatch(run.err); it.hasNext();) {
            const QRegularExpressionMatch line = it.next();
            // The size given is the size dumped, and the packet's own size field says it too.
            const QByteArray bytes = QByteArray::fromHex(line.captured(3).toLatin1());
            EXPECT_EQ(bytes.size(), line.captured(2).toInt());
            ASSERT_GE(bytes.size(), 4);
            EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData()), bytes.size());
            ++(line.captured(1) == QLatin1String("sent") ? sent : received);
        }
        // A whole check: the start-up commands, six measurements, two turns and more.
        EXPECT_EQ(sent > 20, c.packets) << sent;
        EXPECT_EQ(received > 20, c.packets) << received;
        if (!c.packets) {
            EXPECT_FALSE(run.err.contains(QLatin1String("morvane.packets")))
                << run.err.toStdString();
        }
    }
}

}  // namespace
