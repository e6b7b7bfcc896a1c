// The command line of every Morvane program, one convention for all:
//   -h, --help      the options on standard output, exit 0
//   -v, --version   "NAME VERSION" on standard output, exit 0
//   a usage error   one line "NAME: reason (--help lists the options)" on standard error, exit 2
// Qt's generic options (-platform and so on) are not offered: the programs read their
// arguments before any Qt application object exists, and the environment (QT_QPA_PLATFORM,
// QT_LOGGING_RULES) sets the same things.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;

// The version every program reports.
QString Version();
// "NAME VERSION", what --version prints.
QString VersionLine(const QString& program);
// Writes "NAME: reason (--help lists the options)" as one line on standard error; returns
// kExitUsage. For programs that judge their values after the parse.
int Refuse(const QString& program, const QString& reason);

class CommandLine {
  public:
    // name: the program's name as it reports itself; description: the first lines of --help.
    CommandLine(QString name, const QString& description);

    // A program's own options; the parser is configured to the convention.
    QCommandLineParser& Parser() { return m_parser; }
    void Add(const QCommandLineOption& option) { m_parser.addOption(option); }
    // Declares a positional argument (shown in --help); without one, any is an error.
    void AddPositional(const QString& name, const QString& description, const QString& syntax = {});

    // Parses arguments (the program name first). Unknown options, missing values and
    // positional arguments where none are declared are errors (Error()).
    enum class Outcome { kRun, kHelp, kVersion, kError };
    Outcome Parse(const QStringList& arguments);
    const QString& Error() const { return m_error; }

    // Prints what an outcome other than kRun asks for and returns the exit code; nullopt
    // for kRun. The usual start of a main(): if (auto code = line.Answer(line.Parse(args)))
    std::optional<int> Answer(Outcome outcome) const;

    // Prints a usage error (one line on standard error); returns kExitUsage.
    int Refuse(const QString& reason) const;

    QString HelpText() const;
    const QString& Name() const { return m_name; }

  private:
    QString m_name;
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QString m_error;
    bool m_acceptsPositional = false;
};

// Arguments as the C runtime gave them, for Parse.
QStringList Arguments(int argc, char** argv);

}  // namespace cli
