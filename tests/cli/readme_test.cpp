// The README is the operator's manual: the programs' paths it gives are where the build puts
// them, and its morvane-eval example is the example series that comes with the tool, giving
// what the README shows.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

QString Read(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

const QString kReadme = Read(QStringLiteral(MORVANE_SOURCE_DIR "/README.md"));

// A program's place below the build folder, as the build has it.
QString BuiltPlace(const char* path) {
    return QDir(QStringLiteral(MORVANE_BINARY_DIR)).relativeFilePath(QString::fromUtf8(path));
}

TEST(Readme, EveryProgramPathIsWhereTheBuildPutsIt) {
    const struct {
        const char* name;
        const char* path;
    } programs[] = {
        {"morvane", MORVANE_PATH},           {"morvane-eval", MORVANE_EVAL_PATH},
        {"morvane-sim", MORVANE_SIM_PATH},   {"morvane-demo", MORVANE_DEMO_PATH},
#ifdef MORVANE_SYNC_PATH
        {"morvane-sync", MORVANE_SYNC_PATH},
#endif
    };
    const QRegularExpression named(QStringLiteral("\\bbuild/((?:[a-z]+/)+)(morvane[a-z-]*)\\b"));
    int paths = 0;
    for (auto it = named.globalMatch(kReadme); it.hasNext(); ++paths) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(2);
        SCOPED_TRACE(match.captured(0).toStdString());
        bool known = false;
        for (const auto& program : programs) {
            if (name == QLatin1String(program.name)) {
                known = true;
                EXPECT_EQ((match.captured(1) + name).toStdString(),
                          BuiltPlace(program.path).toStdString());
            }
        }
        EXPECT_TRUE(known) << "no such program";
    }
    EXPECT_GE(paths, 4);
}

TEST(Readme, TheEvalExampleIsTheShippedSeriesAndGivesWhatItShows) {
    const QString series = Read(QStringLiteral(MORVANE_SOURCE_DIR "/docs/example-series.csv"));
    ASSERT_FALSE(series.isEmpty());
    // The file, every line, as an indented block.
    QString block;
    for (const QString& line : series.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        block += QStringLiteral("    ") + line + QLatin1Char('\n');
    }
    EXPECT_TRUE(kReadme.contains(block)) << "the README does not show docs/example-series.csv";

    // "$ build/.../morvane-eval docs/example-series.csv ARGS", then what it prints.
    const QRegularExpressionMatch example =
        QRegularExpression(
            QStringLiteral("\\n    \\$ build/\\S+/morvane-eval "
                           "(docs/example-series\\.csv[^\\n]*)\\n((?:    [^$\\n][^\\n]*\\n)+)"))
            .match(kReadme);
    ASSERT_TRUE(example.hasMatch()) << "no morvane-eval example on docs/example-series.csv";
    QStringList arguments = example.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    arguments[0] = QStringLiteral(MORVANE_SOURCE_DIR "/") + arguments[0];
    QString shown = example.captured(2);
    shown.replace(QStringLiteral("    "), QString());

    QTemporaryDir work;
    QProcess eval;
    eval.setWorkingDirectory(work.path());
    eval.start(QStringLiteral(MORVANE_EVAL_PATH), arguments);
    ASSERT_TRUE(eval.waitForFinished(30000));
    EXPECT_EQ(eval.exitCode(), 0) << eval.readAllStandardError().toStdString();
    EXPECT_EQ(eval.readAllStandardOutput().toStdString(), shown.toStdString());
    EXPECT_TRUE(QFile::exists(work.filePath(QStringLiteral("protocol_file.txt"))));
}

}  // namespace
