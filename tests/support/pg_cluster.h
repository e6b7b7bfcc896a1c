// PgCluster: a throwaway PostgreSQL cluster for tests, made with initdb in a temporary folder
// and listening only on a Unix socket there (no TCP at all). Run as root, the server runs as
// the "postgres" account (or "nobody"), since PostgreSQL refuses to run as root.
//
// Its superuser "lab_admin" logs in without a password; every other role needs its password
// (SCRAM), so that tests go through libpq's password file as a laptop does.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class PgCluster {
  public:
    // Why no cluster can be made here (no server binaries found); empty when one can.
    static QString MissingReason();

    PgCluster();
    ~PgCluster();  // stops the server and removes the folder
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // The first call makes the cluster; every call starts the server and waits until it
    // takes connections. false (the reason in *error) when it does not start.
    bool Start(QString* error);
    // Stops the server at once (as a crash would, without a clean shutdown) and waits until it
    // is gone.
    void Stop();

    static constexpr const char* kSuperuser = "lab_admin";
    QString SocketDir() const { return m_dir.path(); }
    QString ConnInfo(const QString& dbname, const QString& user = kSuperuser) const;

    // Runs psql as the superuser on dbname with these arguments; true when it succeeded.
    // *output gets what it printed.
    bool Psql(const QString& dbname, const QStringList& args, QString* output) const;

  private:
    bool Run(const QString& program, const QStringList& args, bool asServerUser,
             QString* output) const;

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_serverUser;  // set when the tests run as root
    bool m_made = false;
};
