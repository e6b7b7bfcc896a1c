#include "records/lab_conninfo.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QMap>
#include <memory>

namespace records {
namespace {

// libpq's own reading of the string, so that the accepted forms and quoting are exactly the
// ones the documentation of the lab's database describes.
QMap<QString, QString> ReadOptions(const QString& conninfo, QString* error) {
    char* message = nullptr;
    const QByteArray utf8 = conninfo.toUtf8();
    std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(
        PQconninfoParse(utf8.constData(), &message), &PQconninfoFree);
    if (!options) {
        *error = message ? QString::fromUtf8(message).trimmed()
                         : QStringLiteral("the connection string cannot be read");
        PQfreemem(message);
        return {};
    }
    QMap<QString, QString> set;
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        if (option->val) {
            set.insert(QString::fromUtf8(option->keyword), QString::fromUtf8(option->val));
        }
    }
    return set;
}

QString Quoted(QString value) {
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

QString Label(const QMap<QString, QString>& options) {
    QString host = options.value(QStringLiteral("host"));
    if (host.isEmpty()) {
        host = options.value(QStringLiteral("hostaddr"));
    }
    if (host.isEmpty() && options.contains(QStringLiteral("service"))) {
        return QStringLiteral("service ") + options.value(QStringLiteral("service"));
    }
    if (host.isEmpty()) {
        host = qEnvironmentVariable("PGHOST", QStringLiteral("localhost"));
    }
    QString port = options.value(QStringLiteral("port"));
    if (port.isEmpty()) {
        port = qEnvironmentVariable("PGPORT", QStringLiteral("5432"));
    }
    return host + QLatin1Char(':') + port;
}

}  // namespace

std::optional<LabConnInfo> ParseLabConnInfo(const QString& conninfo, QString* error) {
    if (conninfo.trimmed().isEmpty()) {
        *error = QStringLiteral("no connection string given");
        return std::nullopt;
    }
    QString readError;
    QMap<QString, QString> options = ReadOptions(conninfo, &readError);
    if (!readError.isEmpty()) {
        *error = readError;
        return std::nullopt;
    }
    if (options.contains(QStringLiteral("password"))) {
        *error = QStringLiteral(
            "the connection string holds a password; leave it out and put it in ~/.pgpass "
            "(or the file PGPASSFILE names), a service file or PGPASSWORD");
        return std::nullopt;
    }
    if (!options.contains(QStringLiteral("connect_timeout")) &&
        qEnvironmentVariableIsEmpty("PGCONNECT_TIMEOUT")) {
        options.insert(QStringLiteral("connect_timeout"), QStringLiteral("10"));
    }
    LabConnInfo info;
    for (auto it = options.begin(); it != options.end(); ++it) {
        // Qt's driver turns every ';' of its connect options into a space.
        if (it.value().contains(QLatin1Char(';'))) {
            *error = QStringLiteral("the value of %1 contains a ';', which cannot be passed on")
                         .arg(it.key());
            return std::nullopt;
        }
        if (!info.connectOptions.isEmpty()) {
            info.connectOptions += QLatin1Char(' ');
        }
        info.connectOptions += it.key() + QLatin1Char('=') + Quoted(it.value());
    }
    info.label = Label(options);
    return info;
}

LabReachability ProbeLab(const LabConnInfo& info) {
    switch (PQping(info.connectOptions.toUtf8().constData())) {
        case PQPING_OK:
            return LabReachability::kAccepting;
        case PQPING_NO_ATTEMPT:
            return LabReachability::kBadSettings;
        case PQPING_REJECT:  // starting up, shutting down or in recovery: try again later
        case PQPING_NO_RESPONSE:
        default:
            return LabReachability::kUnreachable;
    }
}

bool IsLostConnection(const QSqlError& error) {
    // Errors the server reports carry an SQLSTATE; libpq's own (the socket closed, the
    // server gone) carry none. Class 08 is a connection exception, 57P the server stopping.
    const QString state = error.nativeErrorCode();
    return state.isEmpty() || state.startsWith(QLatin1String("08")) ||
           state.startsWith(QLatin1String("57P"));
}

}  // namespace records
