#include "lab/lab_conninfo.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QLibrary>
#include <QMap>
#include <QSqlDriver>
#include <QVariant>
#include <memory>

#include "lab/driver_noise.h"

namespace records {
namespace {

// The functions of libpq used here. Where libpq is a shared library it is loaded on first
// use instead of linked: the dialog then starts without it and the two dozen libraries it
// brings (TLS, Kerberos, LDAP), and only a laptop with a lab database loads them. A build with
// a static libpq (Windows) has them linked.
struct Libpq {
    decltype(&PQconninfoParse) conninfoParse = nullptr;
    decltype(&PQconninfoFree) conninfoFree = nullptr;
    decltype(&PQfreemem) freemem = nullptr;
    decltype(&PQping) ping = nullptr;
    decltype(&PQsetNoticeProcessor) setNoticeProcessor = nullptr;  // optional
    QString error;  // why it could not be loaded; empty when loaded
};

const Libpq& TheLibpq() {
    static const Libpq libpq = [] {
        Libpq l;
#ifdef MORVANE_LIBPQ_LINKED
        l.conninfoParse = &PQconninfoParse;
        l.conninfoFree = &PQconninfoFree;
        l.freemem = &PQfreemem;
        l.ping = &PQping;
        l.setNoticeProcessor = &PQsetNoticeProcessor;
#else
        QLibrary library(QStringLiteral("pq"), 5);  // stays loaded: never unloaded
        if (!library.load()) {
            l.error = QStringLiteral("the PostgreSQL client library (libpq) cannot be loaded: %1")
                          .arg(library.errorString());
            return l;
        }
        l.conninfoParse =
            reinterpret_cast<decltype(&PQconninfoParse)>(library.resolve("PQconninfoParse"));
        l.conninfoFree =
            reinterpret_cast<decltype(&PQconninfoFree)>(library.resolve("PQconninfoFree"));
        l.freemem = reinterpret_cast<decltype(&PQfreemem)>(library.resolve("PQfreemem"));
        l.ping = reinterpret_cast<decltype(&PQping)>(library.resolve("PQping"));
        l.setNoticeProcessor = reinterpret_cast<decltype(&PQsetNoticeProcessor)>(
            library.resolve("PQsetNoticeProcessor"));
        if (!l.conninfoParse || !l.conninfoFree || !l.freemem || !l.ping) {
            l = Libpq{};
            l.error =
                QStringLiteral("the PostgreSQL client library %1 lacks a function it should have")
                    .arg(library.fileName());
        }
#endif
        return l;
    }();
    return libpq;
}

// libpq's own reading of the string, so that the accepted forms and quoting are exactly the
// ones the documentation of the lab's database describes.
QMap<QString, QString> ReadOptions(const QString& conninfo, QString* error) {
    const Libpq& libpq = TheLibpq();
    if (!libpq.error.isEmpty()) {
        *error = libpq.error;
        return {};
    }
    char* message = nullptr;
    const QByteArray utf8 = conninfo.toUtf8();
    std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(
        libpq.conninfoParse(utf8.constData(), &message), libpq.conninfoFree);
    if (!options) {
        *error = message ? QString::fromUtf8(message).trimmed()
                         : QStringLiteral("the connection string cannot be read");
        libpq.freemem(message);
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
    const Libpq& libpq = TheLibpq();
    if (!libpq.error.isEmpty()) {
        return LabReachability::kBadSettings;  // ParseLabConnInfo has said why
    }
    switch (libpq.ping(info.connectOptions.toUtf8().constData())) {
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

void RouteServerNotices(const QSqlDatabase& db) {
    const Libpq& libpq = TheLibpq();
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    // Qt names the driver's handle by the struct behind libpq's typedef.
    if (!libpq.setNoticeProcessor || !handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 &&
         qstrcmp(handle.typeName(), "PGconn*") != 0)) {
        return;
    }
    PGconn* const connection = *static_cast<PGconn* const*>(handle.constData());
    if (connection == nullptr) {
        return;
    }
    libpq.setNoticeProcessor(
        connection,
        [](void*, const char* message) {
            qCDebug(LabDriverCategory, "%s", QByteArray(message).trimmed().constData());
        },
        nullptr);
}

}  // namespace records
