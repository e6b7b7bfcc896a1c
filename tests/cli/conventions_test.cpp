// --help, --version and usage errors of every program: the exit code, where the text goes,
// and that nothing needs a display (the platform is "none", so a window would abort).
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct Program {
    const char* name;
    const char* path;
};

const Program kPrograms[] = {
    {"morvane", MORVANE_PATH},           {"morvane-eval", MORVANE_EVAL_PATH},
    {"morvane-sim", MORVANE_SIM_PATH},   {"morvane-demo", MORVANE_DEMO_PATH},
#ifdef MORVANE_SYNC_PATH
    {"morvane-sync", MORVANE_SYNC_PATH},
#endif
};

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// On the "none" platform unless the settings say otherwise ("NAME=VALUE"; "NAME=" removes
// NAME).
ProgramRun Start(const char* path, const QStringList& arguments, const QStringList& settings = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none"));
    for (const QString& setting : settings) {
        const QString name = setting.section(QLatin1Char('='), 0, 0);
        const QString value = setting.section(QLatin1Char('='), 1);
        if (value.isEmpty()) {
            environment.remove(name);
        } else {
            environment.insert(name, value);
        }
    }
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

// The manual pages, written by hand, name every option that --help lists.
TEST(CommandLine, EveryOptionIsInTheManualPage) {
    const QRegularExpression option(QStringLiteral("^  (?:-\\w, )?--([a-z-]+)"),
                                    QRegularExpression::MultilineOption);
    for (const Program& program : kPrograms) {
        const QString name = QString::fromLatin1(program.name);
        SCOPED_TRACE(program.name);
        QFile page(QStringLiteral(MORVANE_MAN_DIR "/%1.1").arg(name));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(page.readAll());
        const ProgramRun help = Start(program.path, {"--help"});
        int options = 0;
        for (auto it = option.globalMatch(help.out); it.hasNext(); ++options) {
            const QString optionName = it.next().captured(1);
            // In roff every hyphen of an option is written \-.
            const QString escaped =
                QStringLiteral("\\-\\-") + QString(optionName).replace('-', QStringLiteral("\\-"));
            EXPECT_TRUE(text.contains(escaped)) << optionName.toStdString();
        }
        EXPECT_GE(options, 3);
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

// The dialog opens (offscreen) and closes once idle: its start traces the commands' objects
// being made, which the terminal shows only when the trace is asked for.
TEST(CommandLine, TheTerminalStaysQuietUnlessTheTraceIsAskedFor) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QStringList start = {"QT_QPA_PLATFORM=offscreen", "MORVANE_EXIT_WHEN_IDLE=1",
                               "XDG_RUNTIME_DIR=" + runtime.path(),
                               "MORVANE_TRACE=", "QT_LOGGING_RULES="};
    const struct {
        const char* legend;
        QStringList arguments;
        QStringList settings;
        bool traced;
    } cases[] = {
        {"by default", {}, {}, false},
        {"by the logging rules", {}, {"QT_LOGGING_RULES=morvane.*=true"}, true},
        {"by one category's rule", {}, {"QT_LOGGING_RULES=morvane.trace=true"}, true},
        {"by --trace", {"--trace"}, {}, true},
        {"by the older switch", {}, {"MORVANE_TRACE=1"}, true},
        {"MORVANE_TRACE=0", {}, {"MORVANE_TRACE=0"}, false},
        {"--trace, but the rules keep it off",
         {"--trace"},
         {"QT_LOGGING_RULES=morvane.trace=false"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const ProgramRun run = Start(MORVANE_PATH, c.arguments, start + c.settings);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.err.contains(QLatin1String("morvane.trace: CTrackerCommand()\n")), c.traced)
            << run.err.toStdString();
        if (!c.traced) {
            EXPECT_FALSE(run.err.contains(QLatin1String("CTrackerCommand")))
                << run.err.toStdString();
        }
    }
}

// --record FILE: the file is there from the start, with its header, even before any
// connection.
TEST(CommandLine, RecordWritesTheSessionHeaderOrIsRefused) {
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString file = runtime.filePath(QStringLiteral("field.session"));
    const QStringList start = {"QT_QPA_PLATFORM=offscreen", "MORVANE_EXIT_WHEN_IDLE=1",
                               "XDG_RUNTIME_DIR=" + runtime.path()};
    ProgramRun run = Start(MORVANE_PATH, {"--record", file}, start);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("# Morvane session: "));

    run = Start(MORVANE_PATH, {"--record", runtime.filePath("no/such/dir/s.session")}, start);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith("morvane: --record: ")) << run.err.toStdString();
    EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
}

}  // namespace
