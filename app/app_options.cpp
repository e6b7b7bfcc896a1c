/*
 * Declares the command-line options, lets the shared parser answer or refuse the arguments, then
 * checks the values and copies them into the caller's AppOptions. An option has to be added before
 * the one Parse call, and values are read only once that call has left nothing to answer. The
 * result tells the caller whether to go on: nullopt for yes, an exit code for no. After a refusal
 * *options may be partly filled, since fields are set as their checks pass.
 */
#include "app/app_options.h"

#include "app/lab_link.h"
#include "cli/command_line.h"
#include "link/tracker_address.h"

namespace app {

std::optional<int> ParseAppOptions(const QStringList& arguments, AppOptions* options) {
    cli::CommandLine line(
        QStringLiteral("morvane"),
        QStringLiteral("Checks the additive constant of a laser tracker's distance meter.\n"
                       "The dialog needs a graphical session."));
    const QCommandLineOption address(
        QStringLiteral("address"),
        QStringLiteral("Pre-fills the tracker address (default: the last one connected to, else "
                       "127.0.0.1; port 700): HOST, "
                       "HOST:PORT, an IPv6 address, or [IPV6]:PORT."),
        QStringLiteral("HOST[:PORT]"));
    line.Add(address);
    const QCommandLineOption trace(
        QStringLiteral("trace"),
        QStringLiteral("Writes the trace and a hex dump of every packet to standard error (as "
                       "QT_LOGGING_RULES=\"morvane.*=true\" does)."));
    line.Add(trace);
    const QCommandLineOption record(
        QStringLiteral("record"),
        QStringLiteral("Records what the tracker sends into FILE, a session file the replay "
                       "tests can play back."),
        QStringLiteral("FILE"));
    line.Add(record);
    const QCommandLineOption registerFile(
        QStringLiteral("register"),
        QStringLiteral("The check register that keeps every series and check (default: "
                       "register.sqlite in the user's data folder)."),
        QStringLiteral("FILE"));
    line.Add(registerFile);
    const QCommandLineOption lab(
        QStringLiteral("lab"),
        QStringLiteral("The lab database every check is also pushed to: a libpq connection "
                       "string without the password (which libpq reads from ~/.pgpass); wins "
                       "over the setting [lab] conninfo. \"\": none in this run."),
        QStringLiteral("CONNINFO"));
    line.Add(lab);

    // An empty optional means that the arguments were accepted and nothing such as --help was
    // asked for; only then do the checks below run.
    if (const std::optional<int> answered = line.Answer(line.Parse(arguments))) {
        return answered;
    }
    if (line.Parser().isSet(address)) {
        const QString text = line.Parser().value(address);
        QString host;
        std::uint16_t port = 0;
        QString reason;
        // Parsed only as a check: host and port are dropped, and the trimmed text itself is kept
        // for the address field.
        if (!ParseTrackerAddress(text, &host, &port, &reason)) {
            return line.Refuse(QStringLiteral("--address %1: %2").arg(text, reason));
        }
        options->address = text.trimmed();
    }
    options->trace = line.Parser().isSet(trace);
    options->recordPath = line.Parser().value(record);
    // value() is empty for an option that was not given too, and there an empty path means no
    // recording. isSet tells that case from --record "", which is refused.
    if (line.Parser().isSet(record) && options->recordPath.isEmpty()) {
        return line.Refuse(QStringLiteral("--record needs a file name"));
    }
    options->registerPath = line.Parser().value(registerFile);
    if (line.Parser().isSet(registerFile) && options->registerPath.isEmpty()) {
        return line.Refuse(QStringLiteral("--register needs a file name"));
    }
    // Without --lab the field stays nullopt and the setting applies. --lab "", or only blanks,
    // skips the check and stores an empty string, which means no lab. Other text must pass
    // LabConnInfoRefusal first.
    if (line.Parser().isSet(lab)) {
        const QString conninfo = line.Parser().value(lab).trimmed();
        if (!conninfo.isEmpty()) {
            if (const std::optional<QString> refusal = LabConnInfoRefusal(conninfo)) {
                return line.Refuse(QStringLiteral("--lab: ") + *refusal);
            }
        }
        options->labConnInfo = conninfo;
    }
    return std::nullopt;
}

}  // namespace app
