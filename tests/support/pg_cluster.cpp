#include "tests/support/pg_cluster.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QVersionNumber>

namespace {

constexpr int kPort = 5432;  // names the socket file only: there is no TCP listener

QString ServerBinDir() {
    const QString given = qEnvironmentVariable("MORVANE_PG_BINDIR");
    if (!given.isEmpty()) {
        return QFile::exists(given + QStringLiteral("/initdb")) ? given : QString();
    }
    // Debian keeps the server's programs per major version, outside PATH.
    QString best;
    QVersionNumber bestVersion;
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& version : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = versions.filePath(version) + QStringLiteral("/bin");
        const QVersionNumber number = QVersionNumber::fromString(version);
        if (QFile::exists(bin + QStringLiteral("/initdb")) && number > bestVersion) {
            best = bin;
            bestVersion = number;
        }
    }
    if (best.isEmpty()) {
        const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
        if (!initdb.isEmpty()) {
            best = QFileInfo(initdb).absolutePath();
        }
    }
    return best;
}

QString Runuser() {
    QString path = QStandardPaths::findExecutable(QStringLiteral("runuser"));
    if (path.isEmpty()) {
        path = QStandardPaths::findExecutable(
            QStringLiteral("runuser"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    }
    return path;
}

bool WriteFile(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode) {
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

}  // namespace

QString PgCluster::MissingReason() {
    if (ServerBinDir().isEmpty()) {
        return QStringLiteral(
            "no PostgreSQL server programs (initdb, pg_ctl) found; scripts/setup installs "
            "postgresql-15");
    }
    if (geteuid() == 0 && Runuser().isEmpty()) {
        return QStringLiteral(
            "running as root without runuser to start the server as another "
            "user");
    }
    return {};
}

PgCluster::PgCluster()
    : m_dir(QDir::tempPath() + QStringLiteral("/morvane-pg-XXXXXX")), m_bin(ServerBinDir()) {
    if (geteuid() == 0) {
        const passwd* account = getpwnam("postgres");
        if (!account) {
            account = getpwnam("nobody");
        }
        if (account && ::chown(QFile::encodeName(m_dir.path()).constData(), account->pw_uid,
                               account->pw_gid) == 0) {
            m_serverUser = QString::fromLocal8Bit(account->pw_name);
        }
    }
}

PgCluster::~PgCluster() {
    Stop();
}

bool PgCluster::Run(const QString& program, const QStringList& args, bool asServerUser,
                    QString* output) const {
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (asServerUser && !m_serverUser.isEmpty()) {
        process.start(
            Runuser(),
            QStringList{QStringLiteral("-u"), m_serverUser, QStringLiteral("--"), program} + args);
    } else {
        process.start(program, args);
    }
    const bool finished = process.waitForFinished(120000);
    if (output) {
        *output = QString::fromLocal8Bit(process.readAll());
    }
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PgCluster::Start(QString* error) {
    const QString data = m_dir.filePath(QStringLiteral("data"));
    QString output;
    if (!m_made) {
        if (!m_dir.isValid() || (geteuid() == 0 && m_serverUser.isEmpty())) {
            *error = QStringLiteral("no folder for the cluster that its server account owns");
            return false;
        }
        if (!Run(m_bin + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-U"), QString::fromLatin1(kSuperuser),
                  QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                  QStringLiteral("--auth=trust"), QStringLiteral("--no-sync")},
                 true, &output)) {
            *error = QStringLiteral("initdb failed: ") + output;
            return false;
        }
        // Rewritten in place, so the files keep their owner (the server's account).
        const QByteArray settings = QStringLiteral(
                                        "\nlisten_addresses = ''\n"
                                        "unix_socket_directories = '%1'\n"
                                        "port = %2\n"
                                        "fsync = off\n"
                                        "max_connections = 30\n")
                                        .arg(m_dir.path())
                                        .arg(kPort)
                                        .toUtf8();
        const QByteArray access =
            QByteArray("local all ") + kSuperuser + " trust\nlocal all all scram-sha-256\n";
        if (!WriteFile(data + QStringLiteral("/postgresql.conf"), settings, QIODevice::Append) ||
            !WriteFile(data + QStringLiteral("/pg_hba.conf"), access,
                       QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = QStringLiteral("cannot write the cluster's settings");
            return false;
        }
        m_made = true;
    }
    if (!Run(m_bin + QStringLiteral("/pg_ctl"),
             {QStringLiteral("-D"), data, QStringLiteral("-l"),
              m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
              QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
             true, &output)) {
        QFile log(m_dir.filePath(QStringLiteral("server.log")));
        log.open(QIODevice::ReadOnly);
        *error = QStringLiteral("the server did not start: ") + output +
                 QString::fromLocal8Bit(log.readAll().right(2000));
        return false;
    }
    return true;
}

void PgCluster::Stop() {
    if (m_made) {
        Run(m_bin + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
            true, nullptr);
    }
}

QString PgCluster::ConnInfo(const QString& dbname, const QString& user) const {
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
        .arg(m_dir.path())
        .arg(kPort)
        .arg(dbname, user);
}

bool PgCluster::Psql(const QString& dbname, const QStringList& args, QString* output) const {
    return Run(m_bin + QStringLiteral("/psql"),
               QStringList{QStringLiteral("-X"), QStringLiteral("-q"), ConnInfo(dbname)} + args,
               false, output);
}
