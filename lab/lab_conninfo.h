// The lab database's address: a libpq connection string ("host=lab-db port=5432 dbname=lab
// user=laptop_a sslmode=require"), checked before anything connects.
//
// The password never travels in it: a string with a password is refused, and libpq finds the
// password itself in ~/.pgpass (or the file PGPASSFILE names), in a service file
// (PGSERVICEFILE, ~/.pg_service.conf) or in PGPASSWORD. What people see of the lab is only its
// host and port.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <optional>

namespace records {

struct LabConnInfo {
    // Keyword/value form for Qt's PostgreSQL driver, with a connect time-out added when the
    // string had none, so that an unreachable host is given up in bounded time.
    QString connectOptions;
    // "lab-db:5432", "service lab" or the socket directory and port: for messages.
    QString label;
};

// Checks a connection string (keyword/value or postgresql:// form). Refused, with the reason
// in *error: a string libpq cannot read, a password in it, or a value that Qt's driver cannot
// pass on (a ';').
std::optional<LabConnInfo> ParseLabConnInfo(const QString& conninfo, QString* error);

enum class LabReachability {
    kAccepting,    // a server answers and takes connections
    kUnreachable,  // nothing answers, or the server is starting or shutting down
    kBadSettings,  // libpq made no attempt: the settings themselves are wrong
};

// Asks the server whether it takes connections, without logging in.
LabReachability ProbeLab(const LabConnInfo& info);

// Whether a failed statement means the lab went away (the connection broke, the server is
// shutting down or was stopped) rather than that the lab refused it: the first is tried again
// later, the second needs a person.
bool IsLostConnection(const QSqlError& error);

// Sends what the server tells an open connection besides its answers ("WARNING: terminating
// connection due to immediate shutdown command") to the category morvane.lab.driver instead
// of standard error, where libpq writes it unless told otherwise (lab/driver_noise.h).
void RouteServerNotices(const QSqlDatabase& db);

}  // namespace records
