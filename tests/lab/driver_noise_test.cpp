// The SQL driver's own lines about a lab that went away mid-push: which messages they are,
// and that while a QuietLabDriver lives none reaches the output, while the push still says
// what happened and every other message passes.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QTemporaryFile>
#include <cstdio>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "lab/driver_noise.h"
#include "lab/lab_sync.h"
#include "tests/lab/lab_fixture.h"
#include "tests/register/register_fixture.h"

namespace {

using records_test::ReportBytes;
using records_test::TestRegister;

struct Classified {
    const char* category;
    const char* message;
    bool noise;
};

TEST(LabDriverNoise, OnlyTheDriversLinesAreNoise) {
    const Classified rows[] = {
        {"default", "QPSQLDriver::rollbackTransaction: Database not open", true},
        {"default", "QPSQLDriver::commitTransaction: Database not open", true},
        {"default", "Unable to free statement: no connection to the server\n", true},
        {"default", "QPSQLResult::data: column 3 out of range", true},
        {"qt.sql.postgresql", "QPSQLDriver::rollbackTransaction: Database not open", true},
        {"qt.sql.qsqlquery", "QSqlQuery::exec: database not open", true},
        {nullptr, "Unable to free statement: no connection to the server", true},
        // Everything else is not the driver's: it passes as before.
        {"default", "morvane-sync: lost the connection to lab:5432", false},
        {"default", "QSqlDatabasePrivate::removeDatabase: connection 'x' is still in use", false},
        {"morvane.trace", "Unable to free statement", false},
        {"qt.network.ssl", "QSslSocket: cannot resolve", false},
    };
    for (const Classified& row : rows) {
        EXPECT_EQ(records::IsLabDriverNoise(row.category, QString::fromLatin1(row.message)),
                  row.noise)
            << (row.category ? row.category : "(none)") << ": " << row.message;
    }
}

// What would reach standard error: every message the handler below the quiet one is given.
std::vector<std::pair<QString, QString>>* g_reached = nullptr;

void Reached(QtMsgType, const QMessageLogContext& context, const QString& message) {
    g_reached->emplace_back(QString::fromLatin1(context.category ? context.category : ""), message);
}

// What is written straight to standard error (by libpq, past Qt's handler) while it lives.
class StandardErrorCapture {
  public:
    StandardErrorCapture() {
#ifndef _WIN32
        if (m_file.open()) {
            std::fflush(stderr);
            m_saved = ::dup(STDERR_FILENO);
            ::dup2(m_file.handle(), STDERR_FILENO);
        }
#endif
    }
    ~StandardErrorCapture() {
        Text();
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;
    // Ends the capture and gives what was written.
    QString Text() {
#ifndef _WIN32
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
            m_file.seek(0);
            m_text = QString::fromLocal8Bit(m_file.readAll());
        }
#endif
        return m_text;
    }

  private:
    QTemporaryFile m_file;
    int m_saved = -1;
    QString m_text;
};

class LabGoneMidPush : public LabTest {
  protected:
    void SetUp() override {
        LabTest::SetUp();
        g_reached = &m_reached;
        m_previous = qInstallMessageHandler(&Reached);
    }
    void TearDown() override {
        qInstallMessageHandler(m_previous);
        g_reached = nullptr;
        LabTest::TearDown();
    }

    // Pushes the register, the server stopped inside the transaction of the next series.
    records::PushResult PushAndStop(const QString& path) {
        records::PushOptions stop;
        bool stopped = false;
        stop.onSeries = [&](const QString&, bool committed) {
            if (!committed && !stopped) {
                stopped = true;
                Cluster().Stop();
            }
        };
        return records::PushRegister(path, Lab(), stop);
    }

    int DriverLinesReached() const {
        int n = 0;
        for (const auto& [category, message] : m_reached) {
            n += records::IsLabDriverNoise(category.toLatin1().constData(), message) ? 1 : 0;
        }
        return n;
    }

    std::vector<std::pair<QString, QString>> m_reached;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(LabGoneMidPush, TheDriversLinesReachNoOutputAndThePushSaysWhatHappened) {
    TestRegister laptop(RegisterPath(QStringLiteral("a.sqlite")));
    for (int i = 1; i <= 3; ++i) {
        laptop.WholeCheck({}, 6, ReportBytes(i));
    }
    // Without the quiet handler the driver writes its lines: the fault this mends.
    const records::PushResult loud = PushAndStop(laptop.Path());
    EXPECT_EQ(loud.status, records::PushStatus::kUnreachable);
    EXPECT_GT(DriverLinesReached(), 0);

    Restart();
    m_reached.clear();
    records::PushResult quietly;
    StandardErrorCapture written;
    {
        const records::QuietLabDriver quiet;
        quietly = PushAndStop(laptop.Path());
        qWarning("a warning of the program's own");
    }
    // Nor the server's notice of its shutdown, which libpq writes itself unless told not to.
    EXPECT_EQ(written.Text(), QString());
    EXPECT_EQ(quietly.status, records::PushStatus::kUnreachable);
    EXPECT_TRUE(quietly.message.startsWith(QStringLiteral("lost the connection to ")))
        << quietly.message.toStdString();
    EXPECT_EQ(DriverLinesReached(), 0);
    ASSERT_EQ(m_reached.size(), 1u);
    EXPECT_EQ(m_reached.front().second, QStringLiteral("a warning of the program's own"));

    // Asked for, they are there, under the lab driver's category.
    Restart();
    m_reached.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("morvane.lab.driver.debug=true"));
    {
        const records::QuietLabDriver quiet;
        PushAndStop(laptop.Path());
    }
    QLoggingCategory::setFilterRules(QString());
    bool shown = false;
    for (const auto& [category, message] : m_reached) {
        shown = shown || category == QStringLiteral("morvane.lab.driver");
    }
    EXPECT_TRUE(shown);
    Restart();
}

}  // namespace
