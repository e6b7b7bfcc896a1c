// --help, --version and usage errors of every program: the exit code, where the text goes,
// and that nothing needs a display (the platform is "none", so a window would abort).
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace {

struct Program {
    const char* name;
    const char* path;
};

const Program kPrograms[] = {
    {"morvane", MORVANE_PATH},
    {"morvane-eval", MORVANE_EVAL_PATH},
    {"morvane-sim", MORVANE_SIM_PATH},
    {"morvane-demo", MORVANE_DEMO_PATH},
};

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun Start(const char* path, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none"));
    process.setProcessEnvironment(environment);
    process.start(QString::fromLatin1(path), arguments);
    ProgramRun run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << path << " did not end";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

struct Case {
    const char* legend;
    QStringList arguments;
    int exitCode;
    bool onStandardOutput;  // otherwise one line on standard error and nothing on output
    const char* pattern;    // %1: the program's name
};

TEST(CommandLine, EveryProgramFollowsTheOneConvention) {
    const Case cases[] = {
        {"version", {"--version"}, 0, true, "^%1 " MORVANE_VERSION_TEXT "\n$"},
        {"short version", {"-v"}, 0, true, "^%1 " MORVANE_VERSION_TEXT "\n$"},
        {"help", {"--help"}, 0, true, "^Usage: %1 \\[options\\].*\n  -h, --help .*--version"},
        {"short help", {"-h"}, 0, true, "^Usage: %1 "},
        {"unknown option", {"--no-such-option"}, 2, false, "^%1: Unknown option 'no-such-option'"},
        {"help-all is not offered", {"--help-all"}, 2, false, "^%1: Unknown option 'help-all'"},
        {"a value left out", {"--address"}, 2, false, "^%1: "},
        {"a word where none is taken", {"stray"}, 2, false, "^%1: "},
    };
    for (const Program& program : kPrograms) {
        for (const Case& c : cases) {
            const QString name = QString::fromLatin1(program.name);
            // morvane-sim has no --address; its own option that needs a value stands in.
            QStringList arguments = c.arguments;
            if (name == QLatin1String("morvane-sim") && arguments == QStringList{"--address"}) {
                arguments = {"--listen"};
            }
            if (name == QLatin1String("morvane-eval") && arguments == QStringList{"--address"}) {
                arguments = {"--out"};
            }
            if (name == QLatin1String("morvane-eval") && arguments == QStringList{"stray"}) {
                arguments = {"one.csv", "two.csv", "--compensation", "0.0150"};
            }
            SCOPED_TRACE(std::string(program.name) + ", " + c.legend);
            const ProgramRun run = Start(program.path, arguments);
            EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
            const QString& text = c.onStandardOutput ? run.out : run.err;
            const QRegularExpression pattern(
                QString::fromLatin1(c.pattern).arg(QRegularExpression::escape(name)),
                QRegularExpression::DotMatchesEverythingOption);
            EXPECT_TRUE(pattern.match(text).hasMatch()) << text.toStdString();
            if (!c.onStandardOutput) {
                EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
                EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
            }
        }
    }
}

// The address is judged at start, before any window opens or anything connects.
TEST(CommandLine, ABadAddressIsRefusedAtStart) {
    const struct {
        const char* address;
        const char* told;
    } cases[] = {
        {"foo:bar", "Invalid port \"bar\""},   {"127.0.0.1:99999", "Invalid port \"99999\""},
        {"127.0.0.1:0", "Invalid port \"0\""}, {"[::1", "[ADDRESS]:PORT"},
        {"1::2::3", "Invalid IPv6"},
    };
    for (const auto& c : cases) {
        for (const char* path : {MORVANE_PATH, MORVANE_DEMO_PATH}) {
            SCOPED_TRACE(std::string(path) + " --address " + c.address);
            const ProgramRun run = Start(path, {"--address", c.address});
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_TRUE(run.err.contains(QLatin1String(c.told))) << run.err.toStdString();
            EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
        }
    }
}

}  // namespace
