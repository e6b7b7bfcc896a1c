#include "cli/command_line.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// windows.h also brings shellapi's CommandLineToArgvW.
#include <shellapi.h>
#endif

#include <cstdio>
#include <utility>

#include "cli/console_text.h"

namespace cli {
namespace {

void Write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    Print(stream, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    std::fflush(stream);
}

}  // namespace

QString Version() {
    return QStringLiteral(MORVANE_VERSION);
}

QString VersionLine(const QString& program) {
    return program + QLatin1Char(' ') + Version();
}

int Refuse(const QString& program, const QString& reason) {
    QString line = reason;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    Write(stderr, QStringLiteral("%1: %2 (--help lists the options)\n").arg(program, line));
    return kExitUsage;
}

CommandLine::CommandLine(QString name, const QString& description)
    : m_name(std::move(name)),
      m_help({QStringLiteral("h"), QStringLiteral("help")},
             QStringLiteral("Shows this help and exits.")),
      m_version({QStringLiteral("v"), QStringLiteral("version")},
                QStringLiteral("Shows the program's name and version and exits.")) {
#ifdef _WIN32
    // The same bytes on standard output and error as on Linux: line feeds, which consoles
    // show alike, rather than the C runtime's CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    m_parser.setApplicationDescription(description);
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    m_parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // Our own help and version options rather than addHelpOption(): that one also offers
    // --help-all, whose generic Qt options these programs do not take.
    m_parser.addOption(m_help);
    m_parser.addOption(m_version);
}

void CommandLine::AddPositional(const QString& name, const QString& description,
                                const QString& syntax) {
    m_parser.addPositionalArgument(name, description, syntax);
    m_acceptsPositional = true;
}

CommandLine::Outcome CommandLine::Parse(const QStringList& arguments) {
    m_error.clear();
    if (!m_parser.parse(arguments)) {
        // Qt ends its messages with a full stop; ours are joined to a hint.
        m_error = m_parser.errorText();
        if (m_error.endsWith(QLatin1Char('.'))) {
            m_error.chop(1);
        }
        return Outcome::kError;
    }
    if (m_parser.isSet(m_help)) {
        return Outcome::kHelp;
    }
    if (m_parser.isSet(m_version)) {
        return Outcome::kVersion;
    }
    if (!m_acceptsPositional && !m_parser.positionalArguments().isEmpty()) {
        m_error = QStringLiteral("unexpected argument '%1'").arg(m_parser.positionalArguments()[0]);
        return Outcome::kError;
    }
    return Outcome::kRun;
}

std::optional<int> CommandLine::Answer(Outcome outcome) const {
    switch (outcome) {
        case Outcome::kRun:
            return std::nullopt;
        case Outcome::kHelp:
            Write(stdout, HelpText());
            return kExitOk;
        case Outcome::kVersion:
            Write(stdout, VersionLine(m_name) + QLatin1Char('\n'));
            return kExitOk;
        case Outcome::kError:
            break;
    }
    return Refuse(m_error);
}

int CommandLine::Refuse(const QString& reason) const {
    return cli::Refuse(m_name, reason);
}

QString CommandLine::HelpText() const {
    // Qt's first line names the executable as started (or a placeholder before any
    // application object exists); the help names the program as it reports itself.
    QString text = m_parser.helpText();
    const QString usage = QStringLiteral("Usage: ");
    const qsizetype end = text.indexOf(QStringLiteral(" [options]"));
    if (text.startsWith(usage) && end > usage.size()) {
        text.replace(usage.size(), end - usage.size(), m_name);
    }
    return text;
}

QStringList Arguments(int argc, char** argv) {
    QStringList arguments;
#ifdef _WIN32
    // argv holds the arguments in the ANSI code page, which cannot spell every folder name;
    // the system's own wide command line can.
    int count = 0;
    if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) {
            arguments << QString::fromWCharArray(wide[i]);
        }
        ::LocalFree(wide);
        return arguments;
    }
#endif
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

}  // namespace cli
