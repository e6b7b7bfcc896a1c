// No cluster on Windows: the tests' PostgreSQL server is Debian's (initdb, postgres, psql,
// run through runuser), which a Windows test program cannot start. The lab tests skip there
// with MissingReason's text.
#include "tests/support/pg_cluster.h"

QString PgCluster::MissingReason() {
    return QStringLiteral(
        "the tests' PostgreSQL server is made from Debian's server programs, which a Windows "
        "test cannot start; the lab register on Windows is to be tried against a real server");
}

PgCluster::PgCluster() = default;
PgCluster::~PgCluster() = default;

bool PgCluster::Start(QString* error) {
    *error = MissingReason();
    return false;
}

void PgCluster::Stop() {}

QString PgCluster::ConnInfo(const QString&, const QString&) const {
    return QString();
}

bool PgCluster::Psql(const QString&, const QStringList&, QString* output) const {
    *output = MissingReason();
    return false;
}

bool PgCluster::Run(const QString&, const QStringList&, bool, QString* output) const {
    *output = MissingReason();
    return false;
}
