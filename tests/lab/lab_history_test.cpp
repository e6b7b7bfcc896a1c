// The history window on the lab's checks: every laptop's checks of a tracker once they are
// pushed, with the line above the table saying so, reports and measurements as the laptops
// kept them; this laptop's own checks, said so, when the lab cannot be read.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHash>
#include <QSysInfo>
#include <QTableWidget>

#include <time.h>

#include "dialogs/history_window.h"
#include "lab/lab_conninfo.h"
#include "lab/lab_history.h"
#include "lab/lab_sync.h"
#include "platform/desktop.h"
#include "register/stored_check.h"
#include "tests/lab/lab_fixture.h"
#include "tests/register/known_register.h"

namespace {

using records::HistoryWindow;

// The series lines of a measurements export, without the comment lines that name the check.
std::vector<std::string> SeriesLines(const std::string& csv) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < csv.size()) {
        const std::size_t end = csv.find('\n', start);
        const std::string line = csv.substr(start, end - start);
        if (!line.empty() && line[0] != '#') {
            lines.push_back(line);
        }
        start = end == std::string::npos ? csv.size() : end + 1;
    }
    return lines;
}

class LabHistoryTest : public LabTest {
  protected:
    void SetUp() override {
        LabTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        qputenv("TZ", "UTC");
        tzset();
        // Laptop A: the known year of tracker AT-1 and one check of AT-2. Laptop B: two more
        // checks of AT-1, one of four entries.
        for (const char* name : {"a.sqlite", "b.sqlite"}) {
            auto opened = records::Register::Open(RegisterPath(QString::fromLatin1(name)));
            ASSERT_TRUE(opened) << opened.Error().message.toStdString();
            m_laptops.push_back(std::move(opened).Value());
        }
        records_test::FillKnownRegister(*m_laptops[0]);
        records_test::RecordCheck(*m_laptops[1], records_test::kSixEntries, 6,
                                  QStringLiteral("AT-1"));
        records_test::RecordCheck(*m_laptops[1], records_test::kSixEntries, 4,
                                  QStringLiteral("AT-1"));
        for (const auto& laptop : m_laptops) {
            const records::PushResult pushed = records::PushRegister(laptop->Path(), Lab());
            ASSERT_EQ(pushed.status, records::PushStatus::kUpToDate)
                << pushed.message.toStdString();
        }
        QString error;
        m_label = records::ParseLabConnInfo(Lab(), &error)->label;
    }

    std::vector<std::unique_ptr<records::Register>> m_laptops;
    QString m_label;
    platform::RecordingDesktop m_desktop;
};

TEST_F(LabHistoryTest, ShowsEveryLaptopsChecksOfTheTrackerAndSaysWhereFrom) {
    std::unique_ptr<records::CheckSource> lab =
        records::HistorySource(*m_laptops[0], Lab(), m_label, records::LabContact::kReached);
    HistoryWindow window(*lab, QStringLiteral("AT-1"));
    EXPECT_EQ(window.SourceText(),
              QStringLiteral("Checks of every laptop, from the lab register at %1").arg(m_label));
    ASSERT_EQ(window.SerialCombo()->count(), 2);
    EXPECT_EQ(window.SerialCombo()->currentText(), "AT-1");

    // Both laptops' checks, newest first, each as its own laptop shows it, and named by laptop.
    std::vector<records::CheckSummary> expected;
    for (const auto& laptop : m_laptops) {
        const std::vector<records::CheckSummary> own =
            laptop->ChecksOf(QStringLiteral("AT-1")).Value();
        expected.insert(expected.end(), own.begin(), own.end());
    }
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return a.createdAt > b.createdAt || (a.createdAt == b.createdAt && a.uuid > b.uuid);
    });
    // Each check's judgement from the lab, as its own laptop judges it.
    QHash<QString, QStringList> judgedLocally;
    for (const auto& laptop : m_laptops) {
        records::RegisterChecks own(*laptop);
        const auto judged = records::JudgedChecksOf(own, QStringLiteral("AT-1"));
        ASSERT_TRUE(judged);
        for (const records::JudgedCheck& c : judged.Value()) {
            ASSERT_TRUE(c.judgement.has_value());
            judgedLocally.insert(c.summary.uuid, records::HistoryJudgementTexts(c));
        }
    }
    ASSERT_EQ(window.Checks().size(), 7u);
    ASSERT_EQ(window.Table()->rowCount(), 7);
    for (int row = 0; row < 7; ++row) {
        SCOPED_TRACE(row);
        const records::CheckSummary& local = expected[static_cast<std::size_t>(row)];
        EXPECT_EQ(window.Checks()[static_cast<std::size_t>(row)].uuid, local.uuid);
        EXPECT_EQ(window.RowTexts(row), records::HistoryRowTexts(local).mid(0, 5)
                                            << QSysInfo::machineHostName());
        EXPECT_EQ(window.JudgementTexts(row), judgedLocally.value(local.uuid));
    }
    QSet<QString> registers;
    for (const QVariant& uuid : Column(QStringLiteral(
             "SELECT DISTINCT c.register_uuid::text FROM morvane.checks c"
             " JOIN morvane.series s ON s.uuid = c.series_uuid WHERE s.tracker_serial = 'AT-1'"))) {
        registers.insert(uuid.toString());
    }
    EXPECT_EQ(registers.size(), 2);

    // A check of laptop B, opened from the lab: the report's bytes and the measurements it
    // evaluated, as laptop B keeps them.
    const records::CheckDetail kept =
        m_laptops[1]
            ->LoadCheck(m_laptops[1]->ChecksOf(QStringLiteral("AT-1")).Value().front().id)
            .Value();
    ASSERT_EQ(kept.measurements.size(), 4u);
    int fromB = -1;
    for (int row = 0; row < 7; ++row) {
        if (window.Checks()[static_cast<std::size_t>(row)].uuid == kept.summary.uuid) {
            fromB = row;
        }
    }
    ASSERT_GE(fromB, 0);
    EXPECT_EQ(window.Checks()[static_cast<std::size_t>(fromB)].entries, 4);
    const QString saved = TempPath(QStringLiteral("saved.txt"));
    ASSERT_TRUE(window.SaveReport(fromB, saved));
    EXPECT_EQ(records_test::FileBytes(saved), kept.report);
    const QString series = TempPath(QStringLiteral("series.csv"));
    ASSERT_TRUE(window.ExportMeasurements(fromB, series));
    EXPECT_EQ(SeriesLines(records_test::FileBytes(series).toStdString()),
              SeriesLines(records::MeasurementsCsv(kept)));
    EXPECT_EQ(SeriesLines(records::MeasurementsCsv(kept)).size(), 1u + 4u);
    EXPECT_TRUE(m_desktop.messages.isEmpty()) << m_desktop.messages.join('\n').toStdString();
}

TEST_F(LabHistoryTest, ShowsThisLaptopsOwnChecksAndSaysWhyWhenTheLabCannotBeRead) {
    const QString only = QStringLiteral("Checks kept on this laptop only: ");
    struct Case {
        const char* legend;
        records::LabContact contact;
        bool serverUp;
        QString heading;
    };
    const Case cases[] = {
        {"the last push did not reach it", records::LabContact::kNotReached, true,
         only + QStringLiteral("cannot reach the lab register at %1").arg(m_label)},
        {"no push has ended yet", records::LabContact::kNotYet, true,
         only + QStringLiteral("the lab register at %1 has not answered yet").arg(m_label)},
        {"gone since the last push", records::LabContact::kReached, false,
         only + QStringLiteral("the lab register cannot be read: cannot reach %1").arg(m_label)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        if (!c.serverUp) {
            Cluster().Stop();
        }
        std::unique_ptr<records::CheckSource> source =
            records::HistorySource(*m_laptops[1], Lab(), m_label, c.contact);
        HistoryWindow window(*source, QStringLiteral("AT-1"));
        EXPECT_EQ(window.SourceText(), c.heading);
        EXPECT_EQ(window.Table()->rowCount(), 2);
        EXPECT_EQ(window.RowTexts(0).size(), 5);  // no laptop column for its own checks
    }
    Restart();
}

}  // namespace
