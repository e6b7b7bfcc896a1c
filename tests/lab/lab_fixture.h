// The fixture of the lab register's tests: one PostgreSQL cluster per test program (started
// on first use, stopped at the end), a fresh database per test, laptop registers in a
// temporary folder, login roles of each test's own, and a superuser connection to read what
// the lab holds.
#pragma once

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

#include "tests/lab/test_register.h"
#include "tests/register/qt_print.h"
#include "tests/support/pg_cluster.h"

// A row's fields as one text: doubles with all 17 digits, bytes in hex, NULL for null, so that
// rows read from SQLite and from PostgreSQL compare field by field.
QString RowText(const QSqlQuery& query);

class LabTest : public testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static PgCluster& Cluster() { return *s_cluster; }
    // The database of this test.
    QString Lab(const QString& user = PgCluster::kSuperuser) const {
        return s_cluster->ConnInfo(m_dbname, user);
    }
    QString DbName() const { return m_dbname; }
    // The name of this test's own role called base: roles belong to the whole cluster, which
    // every test of the program shares, so each test's roles carry its database's name.
    QString Role(const QString& base) const { return base + QLatin1Char('_') + m_dbname; }
    // Makes the login role Role(base) with this password; its name. Every role of this test
    // (also one lab_roles.sql made) is dropped after it.
    QString MakeRole(const QString& base, const QString& password);
    // A path for a laptop's register file.
    QString RegisterPath(const QString& name) const { return m_dir.filePath(name); }
    QString TempPath(const QString& name) const { return m_dir.filePath(name); }

    // The first column of the query's rows, read as the superuser.
    QVariantList Column(const QString& sql, const QVariantList& values = {});
    qint64 Count(const QString& table);
    // Each row of the query as one text, fields joined by '|' (see RowText).
    QStringList Rows(const QString& sql, const QVariantList& values = {});
    // Brings the restarted server back; fails the test when it does not come.
    void Restart();

  private:
    static std::unique_ptr<PgCluster> s_cluster;
    static QString s_skip;
    static int s_databases;
    QString m_dbname;
    QString m_connection;
    QTemporaryDir m_dir;
};
