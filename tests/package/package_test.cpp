// scripts/package builds the .deb (its own release build below the build tree, rebuilt only
// where sources changed) once for all cases; the package is then read as a user's system
// would see it. The cases run in one process (one CTest test), so the package is built once.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun Start(const QString& program, const QStringList& arguments, int timeoutMs = 30000,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not end";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QString Missing(const QStringList& tools) {
    QStringList missing;
    for (const QString& tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            missing << tool;
        }
    }
    return missing.join(QStringLiteral(", "));
}

class Package : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        const QString missing = Missing({"dpkg-deb", "dpkg-shlibdeps", "lintian"});
        if (!missing.isEmpty()) {
            s_skip =
                QStringLiteral("needs %1 (scripts/setup --package installs them)").arg(missing);
            return;
        }
        const ToolRun built = Start(QStringLiteral(MORVANE_SOURCE_DIR "/scripts/package"),
                                    {QStringLiteral(MORVANE_PACKAGE_DIR)}, 280000);
        s_deb = built.out.trimmed();
        s_buildLog = built.err;
        if (built.exitCode != 0 || !QFileInfo(s_deb).isFile()) {
            s_deb.clear();
            return;
        }
        s_root = new QTemporaryDir;
        Start(QStringLiteral("dpkg-deb"), {"-x", s_deb, s_root->path()});
    }
    static void TearDownTestSuite() {
        delete s_root;
        s_root = nullptr;
    }
    void SetUp() override {
        if (!s_skip.isEmpty()) {
            GTEST_SKIP() << s_skip.toStdString();
        }
        ASSERT_FALSE(s_deb.isEmpty()) << "scripts/package failed:\n" << s_buildLog.toStdString();
    }
    static QString Installed(const QString& path) { return s_root->filePath(path); }

    static inline QString s_skip;
    static inline QString s_deb;
    static inline QString s_buildLog;
    static inline QTemporaryDir* s_root = nullptr;
};

TEST_F(Package, IsNamedAfterItsVersionAndHoldsEveryFile) {
    EXPECT_EQ(QFileInfo(s_deb).fileName(),
              QStringLiteral("morvane_" MORVANE_VERSION_TEXT "_amd64.deb"));
    const ToolRun listing = Start(QStringLiteral("dpkg-deb"), {"--contents", s_deb});
    ASSERT_EQ(listing.exitCode, 0) << listing.err.toStdString();
    const char* const files[] = {
        "./usr/bin/morvane",
        "./usr/bin/morvane-eval",
        "./usr/bin/morvane-sim",
        "./usr/bin/morvane-demo",
        "./usr/share/man/man1/morvane.1.gz",
        "./usr/share/man/man1/morvane-eval.1.gz",
        "./usr/share/man/man1/morvane-sim.1.gz",
        "./usr/share/man/man1/morvane-demo.1.gz",
        "./usr/share/doc/morvane/README.sim.md",
        "./usr/share/doc/morvane/examples/example-series.csv",
        "./usr/share/applications/morvane.desktop",
        "./usr/share/metainfo/org.morvane.Morvane.metainfo.xml",
        "./usr/share/icons/hicolor/48x48/apps/morvane.png",
        "./usr/share/icons/hicolor/256x256/apps/morvane.png",
        "./usr/share/morvane/baseline.bmp",
        "./usr/share/morvane/first.bmp",
        "./usr/share/morvane/second.bmp",
        "./usr/share/doc/morvane/copyright",
        "./usr/share/doc/morvane/changelog.gz",
    };
    for (const char* file : files) {
        EXPECT_TRUE(listing.out.contains(QStringLiteral(" %1\n").arg(QLatin1String(file)))) << file;
    }
    // Everything root's, the programs executable.
    for (const QString& line : listing.out.split('\n', Qt::SkipEmptyParts)) {
        EXPECT_TRUE(line.contains(QLatin1String(" root/root "))) << line.toStdString();
        if (line.contains(QRegularExpression("\\./usr/bin/[^/]+$"))) {
            EXPECT_TRUE(line.startsWith(QLatin1String("-rwxr-xr-x"))) << line.toStdString();
        }
    }
}

TEST_F(Package, ControlFieldsNameItsDependencies) {
    const ToolRun field = Start(QStringLiteral("dpkg-deb"), {"--field", s_deb});
    ASSERT_EQ(field.exitCode, 0);
    EXPECT_TRUE(field.out.contains(QRegularExpression("\nDepends: .*libqt6widgets6 \\(>= ")))
        << field.out.toStdString();
    EXPECT_TRUE(field.out.contains(QRegularExpression("\nDepends: .*libc6 \\(>= ")));
    EXPECT_TRUE(field.out.contains(QRegularExpression("\nRecommends: .*libasound2")));
    // A summary line and an extended description of several lines.
    const QRegularExpressionMatch description =
        QRegularExpression("\nDescription: (.+)\n((?: .+\n)+)").match(field.out);
    ASSERT_TRUE(description.hasMatch()) << field.out.toStdString();
    EXPECT_GE(description.captured(2).count('\n'), 5);
}

TEST_F(Package, LintianFindsNoErrorAndNoWarning) {
    const ToolRun lintian = Start(QStringLiteral("lintian"), {"--pedantic", s_deb}, 120000);
    EXPECT_EQ(lintian.exitCode, 0) << lintian.out.toStdString();
    for (const QString& line : lintian.out.split('\n', Qt::SkipEmptyParts)) {
        EXPECT_FALSE(line.startsWith(QLatin1String("E:")) || line.startsWith(QLatin1String("W:")))
            << line.toStdString();
    }
}

TEST_F(Package, DesktopEntryAndMetainfoValidate) {
    const QString missing = Missing({"desktop-file-validate", "appstreamcli"});
    if (!missing.isEmpty()) {
        GTEST_SKIP() << "needs " << missing.toStdString() << " (scripts/setup --package)";
    }
    const ToolRun desktop = Start(QStringLiteral("desktop-file-validate"),
                                  {Installed("usr/share/applications/morvane.desktop")});
    EXPECT_EQ(desktop.exitCode, 0) << desktop.out.toStdString() << desktop.err.toStdString();
    EXPECT_TRUE(desktop.out.trimmed().isEmpty()) << desktop.out.toStdString();
    const ToolRun metainfo = Start(
        QStringLiteral("appstreamcli"),
        {"validate", "--no-net", Installed("usr/share/metainfo/org.morvane.Morvane.metainfo.xml")});
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.out.toStdString();
}

// The programs as installed: the one command-line convention, and the pictures found where
// the package put them (through XDG_DATA_DIRS, as /usr/share is found by default).
TEST_F(Package, InstalledProgramsAnswerAndFindTheirPictures) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none"));
    for (const char* program :
         {"morvane", "morvane-eval", "morvane-sim", "morvane-sync", "morvane-demo"}) {
        SCOPED_TRACE(program);
        const QString path = Installed(QStringLiteral("usr/bin/") + QLatin1String(program));
        if (QLatin1String(program) == QLatin1String("morvane-sync") && !QFileInfo::exists(path)) {
            continue;  // built only where libpq is found
        }
        EXPECT_TRUE(QFileInfo::exists(
            Installed(QStringLiteral("usr/share/man/man1/%1.1.gz").arg(program))));
        ToolRun run = Start(path, {"--version"}, 30000, environment);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, QStringLiteral("%1 " MORVANE_VERSION_TEXT "\n").arg(program));
        run = Start(path, {"--help"}, 30000, environment);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: %1 ").arg(program)));
        run = Start(path, {"--no-such-option"}, 30000, environment);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    }

    QTemporaryDir work;
    QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("MORVANE_EXIT_WHEN_IDLE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), work.path());
    QProcess dialog;
    dialog.setWorkingDirectory(work.path());
    const auto start = [&](const QString& dataDirs) {
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), dataDirs);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), work.filePath("data-home"));
        return Start(Installed("usr/bin/morvane"), {"--trace"}, 30000, environment);
    };
    const ToolRun found = start(Installed("usr/share"));
    EXPECT_EQ(found.exitCode, 0) << found.err.toStdString();
    EXPECT_FALSE(found.err.contains(QLatin1String("Picture "))) << found.err.toStdString();
    const ToolRun notFound = start(work.filePath("nothing-here"));
    EXPECT_TRUE(notFound.err.contains(QLatin1String("Picture baseline.bmp is neither")))
        << notFound.err.toStdString();
}

// What the installed programs point the user to is in the package: the simulator's document
// its --help names, and the example series morvane-eval takes as the README shows.
TEST_F(Package, TheDocumentsTheProgramsNameAreInstalled) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none"));
    const ToolRun help = Start(Installed("usr/bin/morvane-sim"), {"--help"}, 30000, environment);
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("(/usr/share/doc/morvane/[^ ,]+)")).match(help.out);
    ASSERT_TRUE(named.hasMatch()) << help.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(Installed(named.captured(1).mid(1))))
        << named.captured(1).toStdString();

    QTemporaryDir work;
    QProcess eval;
    eval.setProcessEnvironment(environment);
    eval.setWorkingDirectory(work.path());
    eval.start(Installed("usr/bin/morvane-eval"),
               {Installed("usr/share/doc/morvane/examples/example-series.csv"), "--compensation",
                "0.0150"});
    ASSERT_TRUE(eval.waitForFinished(30000));
    EXPECT_EQ(eval.exitCode(), 0) << eval.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(eval.readAllStandardOutput()),
              QStringLiteral("RESULT:----Check is OK----\nDeviation: -0.0010mm\n"));
    EXPECT_TRUE(QFileInfo::exists(work.filePath("protocol_file.txt")));
}

}  // namespace
