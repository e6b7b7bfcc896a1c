#include "tests/lab/lab_fixture.h"

#include <QSqlError>
#include <QSqlRecord>

QString RowText(const QSqlQuery& query) {
    QStringList fields;
    for (int i = 0; i < query.record().count(); ++i) {
        const QVariant value = query.value(i);
        if (value.isNull()) {
            fields << QStringLiteral("NULL");
        } else if (value.typeId() == QMetaType::Double) {
            fields << QString::number(value.toDouble(), 'g', 17);
        } else if (value.typeId() == QMetaType::QByteArray) {
            fields << QString::fromLatin1(value.toByteArray().toHex());
        } else {
            fields << value.toString();
        }
    }
    return fields.join(QLatin1Char('|'));
}

std::unique_ptr<PgCluster> LabTest::s_cluster;
QString LabTest::s_skip;
int LabTest::s_databases = 0;

void LabTest::SetUpTestSuite() {
    if (s_cluster || !s_skip.isEmpty()) {
        return;
    }
    s_skip = PgCluster::MissingReason();
    if (!s_skip.isEmpty()) {
        return;
    }
    auto cluster = std::make_unique<PgCluster>();
    QString error;
    if (!cluster->Start(&error)) {
        s_skip = QStringLiteral("FAILED: ") + error;
        return;
    }
    s_cluster = std::move(cluster);
}

void LabTest::TearDownTestSuite() {
    s_cluster.reset();  // stops the server while Qt is still whole
    s_skip.clear();
}

void LabTest::SetUp() {
    if (s_skip.startsWith(QStringLiteral("FAILED: "))) {
        FAIL() << "the test cluster did not start: " << s_skip.toStdString();
    }
    if (!s_skip.isEmpty()) {
        GTEST_SKIP() << s_skip.toStdString();
    }
    ASSERT_TRUE(m_dir.isValid());
    m_dbname = QStringLiteral("lab_%1").arg(++s_databases);
    QString output;
    // A fresh database per test; the cluster itself is shared by the test program.
    ASSERT_TRUE(s_cluster->Psql(
        QStringLiteral("postgres"),
        {QStringLiteral("-c"), QStringLiteral("CREATE DATABASE %1").arg(m_dbname)}, &output))
        << output.toStdString();
    m_connection = QStringLiteral("lab-test-") + m_dbname;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
    db.setConnectOptions(Lab());
}

void LabTest::TearDown() {
    if (!m_connection.isEmpty()) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
    // The test's roles go with it (a server the test left stopped takes them with its
    // folder). Their rights are the group's, so nothing else holds on to them.
    if (s_cluster && !m_dbname.isEmpty()) {
        QString output;
        const QString pattern = QStringLiteral("%\\_") + m_dbname;
        s_cluster->Psql(QStringLiteral("postgres"),
                        {QStringLiteral("-c"),
                         QStringLiteral("DO $$ DECLARE r text; BEGIN FOR r IN SELECT rolname "
                                        "FROM pg_roles WHERE rolname LIKE '%1' LOOP "
                                        "EXECUTE format('DROP ROLE %I', r); END LOOP; END $$")
                             .arg(pattern)},
                        &output);
    }
}

QString LabTest::MakeRole(const QString& base, const QString& password) {
    const QString role = Role(base);
    QString quoted = password;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    QString output;
    EXPECT_TRUE(
        s_cluster->Psql(QStringLiteral("postgres"),
                        {QStringLiteral("-c"),
                         QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role, quoted)},
                        &output))
        << output.toStdString();
    return role;
}

QVariantList LabTest::Column(const QString& sql, const QVariantList& values) {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QVariantList column;
    if (!db.isOpen() && !db.open()) {
        ADD_FAILURE() << "cannot read the lab: " << db.lastError().text().toStdString();
        return column;
    }
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return column;
    }
    while (query.next()) {
        column.push_back(query.value(0));
    }
    return column;
}

QStringList LabTest::Rows(const QString& sql, const QVariantList& values) {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QStringList rows;
    if (!db.isOpen() && !db.open()) {
        ADD_FAILURE() << "cannot read the lab: " << db.lastError().text().toStdString();
        return rows;
    }
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }
    while (query.next()) {
        rows << RowText(query);
    }
    return rows;
}

qint64 LabTest::Count(const QString& table) {
    const QVariantList n = Column(QStringLiteral("SELECT count(*) FROM morvane.") + table);
    return n.isEmpty() ? -1 : n.front().toLongLong();
}

void LabTest::Restart() {
    // The superuser connection of the fixture died with the server.
    QSqlDatabase::database(m_connection, false).close();
    QString error;
    ASSERT_TRUE(s_cluster->Start(&error)) << error.toStdString();
}
