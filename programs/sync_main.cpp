// morvane-sync: pushes a laptop's check register to the lab database once and exits.
//
// Exit status: 0 the lab holds every row of the register; 1 the push failed otherwise (the
// register unreadable, the lab refused the login, the rows or lacks its tables); 2 a usage
// error; 3 the lab could not be reached or went away during the push. Nothing is ever lost:
// the register is only read, and what did not arrive goes with the next push.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <optional>

#include "cli/command_line.h"
#include "cli/console_text.h"
#include "lab/driver_noise.h"
#include "lab/lab_conninfo.h"
#include "lab/lab_sync.h"

namespace {

enum Exit { kPushed = 0, kFailed = 1, kUnreachable = 3 };
static_assert(cli::kExitUsage == 2 && cli::kExitOk == kPushed, "the programs' common codes");

QString Many(int n, const char* one, const char* more) {
    return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(n == 1 ? one : more);
}

QString Counts(const records::PushCounts& n) {
    return QStringList{Many(n.series, "series", "series"),
                       Many(n.measurements, "measurement", "measurements"),
                       Many(n.checks, "check", "checks"), Many(n.events, "event", "events")}
        .join(QStringLiteral(", "));
}

QString Kept(const records::PushResult& result) {
    if (result.localChecks < 0) {
        return QStringLiteral("nothing lost: the register was not touched");
    }
    QString kept = QStringLiteral("nothing lost: the register keeps its ") +
                   Many(result.localChecks, "check", "checks");
    if (result.checksWaiting >= 0) {
        kept += QStringLiteral(" (%1 not yet in the lab)").arg(result.checksWaiting);
    }
    return kept;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("morvane-sync"));
    // When the lab goes away mid-push this program's own line says so; the SQL driver's
    // lines about the closed connection would only stand beside it, in the driver's words.
    const records::QuietLabDriver quiet;

    cli::CommandLine line(
        QStringLiteral("morvane-sync"),
        QStringLiteral(
            "Pushes what a check register holds and the lab database lacks, once.\n"
            "CONNINFO is a libpq connection string, e.g. \"host=lab-db port=5432 dbname=lab\n"
            "user=laptop_a sslmode=verify-full\"; it must not hold the password: libpq reads\n"
            "that from ~/.pgpass (or PGPASSFILE), a service file or PGPASSWORD.\n"
            "Exit status: 0 all pushed, 1 failed (register unreadable or refused by the lab),\n"
            "2 usage error, 3 lab not reachable (nothing lost; try again later)."));
    const QCommandLineOption registerFile(QStringLiteral("register"),
                                          QStringLiteral("The laptop's check register."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption lab(QStringLiteral("lab"),
                                 QStringLiteral("The lab database (libpq connection string)."),
                                 QStringLiteral("CONNINFO"));
    const QCommandLineOption setUp(
        QStringLiteral("setup-lab"),
        QStringLiteral("Create or migrate the lab database's tables and exit (for a role that "
                       "may create them; see lab_roles.sql for the laptops' roles)."));
    line.Add(registerFile);
    line.Add(lab);
    line.Add(setUp);

    if (const std::optional<int> answered =
            line.Answer(line.Parse(QCoreApplication::arguments()))) {
        return *answered;
    }
    const QCommandLineParser& parser = line.Parser();
    if (!parser.isSet(lab)) {
        return line.Refuse(QStringLiteral("no lab database given: pass --lab CONNINFO"));
    }
    QString error;
    if (!records::ParseLabConnInfo(parser.value(lab), &error)) {
        return line.Refuse(QStringLiteral("--lab: ") + error);
    }
    if (!parser.isSet(setUp) && !parser.isSet(registerFile)) {
        return line.Refuse(QStringLiteral("no register given: pass --register FILE"));
    }

    const records::PushResult result =
        parser.isSet(setUp) ? records::SetUpLab(parser.value(lab))
                            : records::PushRegister(parser.value(registerFile), parser.value(lab));
    switch (result.status) {
        case records::PushStatus::kUpToDate:
            if (parser.isSet(setUp)) {
                cli::Printf(stdout, "morvane-sync: the tables of %s are ready\n",
                            qUtf8Printable(result.labLabel));
            } else {
                cli::Printf(stdout, "morvane-sync: %s up to date; pushed %s\n",
                            qUtf8Printable(result.labLabel), qUtf8Printable(Counts(result.pushed)));
            }
            return kPushed;
        case records::PushStatus::kUnreachable:
            cli::Printf(stderr, "morvane-sync: %s; %s; try again later\n",
                        qUtf8Printable(result.message), qUtf8Printable(Kept(result)));
            return kUnreachable;
        case records::PushStatus::kFailed:
            break;
    }
    cli::Printf(stderr, "morvane-sync: %s", qUtf8Printable(result.message));
    if (!parser.isSet(setUp)) {
        cli::Printf(stderr, "; %s", qUtf8Printable(Kept(result)));
    }
    cli::Print(stderr, "\n");
    return kFailed;
}
