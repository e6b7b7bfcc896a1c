// The check run's journal in the register: undo and new series are kept as such, and a
// register that fails during a check is told once while the check goes on to its report.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "check/check_run.h"
#include "platform/desktop.h"
#include "register/check_recorder.h"
#include "tests/register/register_fixture.h"
#include "tests/support/recording_view.h"

namespace {

using records_test::kSixEntries;
using records_test::SecondConnection;

using ListView = testsupport::RecordingView;

check::StoreContext Context() {
    check::StoreContext context;
    context.trackerAddress = QStringLiteral("127.0.0.1:7000");
    context.trackerSerial = QStringLiteral("540123");
    context.target = QStringLiteral("CCR 1.5\"");
    context.temperature = QString::fromUtf8(
        "20.0\xC2\xB0"
        "C");
    return context;
}

class CheckRecorderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());  // where Protocol writes its report
    }
    void TearDown() override { QDir::setCurrent(m_previous); }
    QString Path() const { return m_dir.filePath("register.sqlite"); }

    QTemporaryDir m_dir;
    QString m_previous;
    platform::RecordingDesktop m_desktop;
    QStringList m_told;
};

TEST_F(CheckRecorderTest, UndoAndNewSeriesAreKept) {
    auto reg = records::Register::Open(Path());
    ASSERT_TRUE(reg);
    records::CheckRecorder recorder(reg.Value().get(), "1.0.0",
                                    [this](const QString& text) { m_told << text; });
    recorder.Stored(1, kSixEntries[0], Context());
    recorder.Stored(2, kSixEntries[1], Context());
    recorder.Removed(2);
    recorder.Stored(2, kSixEntries[2], Context());
    const qint64 first = recorder.SeriesId();
    recorder.NewSeries();
    recorder.Stored(1, kSixEntries[0], Context());
    EXPECT_NE(recorder.SeriesId(), first);
    EXPECT_TRUE(m_told.isEmpty()) << m_told.join('\n').toStdString();
    EXPECT_TRUE(recorder.Active());

    SecondConnection other(Path());
    const auto series = other.Rows("SELECT id, state FROM series ORDER BY id");
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0][1].toString(), "discarded");
    EXPECT_EQ(series[1][1].toString(), "open");
    const auto measurements = other.Rows(
        "SELECT entry, distance, removed_at IS NULL FROM measurements WHERE "
        "series_id = ? ORDER BY id",
        {first});
    ASSERT_EQ(measurements.size(), 3u);
    EXPECT_EQ(measurements[1][1].toDouble(), kSixEntries[1].distance);
    EXPECT_FALSE(measurements[1][2].toBool());  // removed, kept
    EXPECT_EQ(measurements[2][0].toInt(), 2);
    EXPECT_EQ(measurements[2][1].toDouble(), kSixEntries[2].distance);
    EXPECT_EQ(other.One("SELECT target FROM series WHERE id = ?", {first}).toString(), "CCR 1.5\"");

    // A series that had its check is not discarded by the next one.
    recorder.Stored(2, kSixEntries[1], Context());
    recorder.Stored(3, kSixEntries[2], Context());
    recorder.Stored(4, kSixEntries[3], Context());
    const MeasurementSeries measured = check_test::SeriesOf(kSixEntries, 4);
    check::ReportTexts texts;
    texts.compensation = "0.0150";
    const auto report = check::ComposeReport(measured, texts, 0, nullptr);
    ASSERT_TRUE(report);
    const qint64 second = recorder.SeriesId();
    recorder.Protocolled(measured, texts, *report);
    recorder.NewSeries();
    EXPECT_EQ(other.One("SELECT state FROM series WHERE id = ?", {second}).toString(),
              "protocolled");
    EXPECT_TRUE(m_told.isEmpty()) << m_told.join('\n').toStdString();
}

// The check run's own Remove last and New series reach the register.
TEST_F(CheckRecorderTest, TheCheckRunsUndoAndNewSeriesAreKept) {
    auto reg = records::Register::Open(Path());
    ASSERT_TRUE(reg);
    records::CheckRecorder recorder(reg.Value().get(), "1.0.0",
                                    [this](const QString& text) { m_told << text; });
    platform::RecordingDesktop desktop;
    desktop.answer = true;  // "Start a new series" when asked
    ListView view;
    check::CheckRun run(view);
    run.SetJournal(&recorder);
    run.Store(kSixEntries[0], false, Context());
    run.Store(kSixEntries[1], false, Context());
    ASSERT_TRUE(run.RemoveLast());
    const qint64 first = recorder.SeriesId();
    ASSERT_TRUE(run.NewSeries());
    run.Store(kSixEntries[0], false, Context());
    EXPECT_NE(recorder.SeriesId(), first);

    SecondConnection other(Path());
    EXPECT_EQ(other.One("SELECT state FROM series WHERE id = ?", {first}).toString(), "discarded");
    const auto measurements = other.Rows(
        "SELECT entry, removed_at IS NULL FROM measurements WHERE series_id = ? ORDER BY id",
        {first});
    ASSERT_EQ(measurements.size(), 2u);
    EXPECT_TRUE(measurements[0][1].toBool());
    EXPECT_FALSE(measurements[1][1].toBool());  // taken back, kept
    EXPECT_TRUE(m_told.isEmpty()) << m_told.join('\n').toStdString();
}

TEST_F(CheckRecorderTest, FailureDuringACheckIsToldOnceAndTheReportIsStillWritten) {
    records::OpenOptions impatient;
    impatient.busyTimeoutMs = 300;
    auto reg = records::Register::Open(Path(), impatient);
    ASSERT_TRUE(reg);
    records::CheckRecorder recorder(reg.Value().get(), "1.0.0",
                                    [this](const QString& text) { m_told << text; });
    ListView view;
    check::CheckRun run(view);
    run.SetJournal(&recorder);
    run.Store(kSixEntries[0], false, Context());
    run.Store(kSixEntries[1], false, Context());
    ASSERT_TRUE(m_told.isEmpty());

    // Another program holds the register longer than the time-out.
    QProcess holder;
    holder.start(QStringLiteral(MORVANE_REGISTER_CHILD), {"hold", Path(), "1500"});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), "locked");
    run.Store(kSixEntries[2], false, Context());
    ASSERT_EQ(m_told.size(), 1);
    EXPECT_TRUE(m_told[0].contains("in use by another program")) << m_told[0].toStdString();
    EXPECT_TRUE(m_told[0].contains("The check goes on"));
    EXPECT_FALSE(recorder.Active());
    ASSERT_TRUE(holder.waitForFinished(10000));

    // The check goes on: listed, evaluated, its report written; nothing more is told.
    run.Store(kSixEntries[3], false, Context());
    EXPECT_EQ(view.listLines.size(), 4);
    check::ProtocolInputs inputs;
    inputs.compensation = QStringLiteral("0.0150");
    EXPECT_TRUE(run.Protocol(inputs));
    EXPECT_EQ(view.status, "Protocol created");
    EXPECT_TRUE(QFile::exists(m_dir.filePath("protocol_file.txt")));
    EXPECT_EQ(m_told.size(), 1);

    // The register holds what it kept, no gap filled in and no check of a series it lacks.
    SecondConnection other(Path());
    EXPECT_EQ(other.One("SELECT count(*) FROM measurements").toInt(), 2);
    EXPECT_EQ(other.One("SELECT count(*) FROM checks").toInt(), 0);
    EXPECT_EQ(other.One("SELECT state FROM series").toString(), "open");
}

// A report that cannot be written is no check: the series stays open in the register, and a
// later Protocol, once the file can be written, records it.
TEST_F(CheckRecorderTest, AReportThatCannotBeWrittenLeavesTheSeriesOpen) {
    auto reg = records::Register::Open(Path());
    ASSERT_TRUE(reg);
    records::CheckRecorder recorder(reg.Value().get(), "1.0.0",
                                    [this](const QString& text) { m_told << text; });
    ListView view;
    check::CheckRun run(view);
    run.SetJournal(&recorder);
    for (std::size_t i = 0; i < 4; ++i) {
        run.Store(kSixEntries[i], false, Context());
    }
    // A folder in the report's place, with something inside, cannot be replaced by a file.
    QDir here(m_dir.path());
    ASSERT_TRUE(here.mkpath(QStringLiteral("protocol_file.txt/inside")));
    check::ProtocolInputs inputs;
    inputs.compensation = QStringLiteral("0.0150");
    EXPECT_FALSE(run.Protocol(inputs));
    EXPECT_EQ(view.status, "Protocol not created");
    EXPECT_FALSE(run.Reported());
    EXPECT_EQ(recorder.ChecksKept(), 0);
    {
        SecondConnection other(Path());
        EXPECT_EQ(other.One("SELECT state FROM series").toString(), "open");
        EXPECT_EQ(other.One("SELECT count(*) FROM checks").toInt(), 0);
        EXPECT_EQ(other.One("SELECT count(*) FROM events WHERE kind = 'protocolled'").toInt(), 0);
    }

    // The folder gone, Protocol again: the check is kept, the series protocolled.
    ASSERT_TRUE(QDir(here.filePath(QStringLiteral("protocol_file.txt"))).removeRecursively());
    EXPECT_TRUE(run.Protocol(inputs));
    EXPECT_EQ(view.status, "Protocol created");
    EXPECT_TRUE(run.Reported());
    EXPECT_EQ(recorder.ChecksKept(), 1);
    SecondConnection other(Path());
    EXPECT_EQ(other.One("SELECT state FROM series").toString(), "protocolled");
    EXPECT_EQ(other.One("SELECT count(*) FROM checks").toInt(), 1);
    QFile written(m_dir.filePath(QStringLiteral("protocol_file.txt")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.One("SELECT report FROM checks").toByteArray(), written.readAll());
    EXPECT_TRUE(m_told.isEmpty()) << m_told.join('\n').toStdString();
}

// The certificate at Protocol is numbered by the check that Protocol kept: after the register
// has failed, a later check is kept nowhere and must not take the number of the one before.
TEST_F(CheckRecorderTest, AProtocolNotKeptNamesNoEarlierCheck) {
    records::OpenOptions impatient;
    impatient.busyTimeoutMs = 300;
    auto reg = records::Register::Open(Path(), impatient);
    ASSERT_TRUE(reg);
    records::CheckRecorder recorder(reg.Value().get(), "1.0.0",
                                    [this](const QString& text) { m_told << text; });
    ListView view;
    check::CheckRun run(view);
    run.SetJournal(&recorder);
    platform::RecordingDesktop desktop;
    desktop.answer = true;  // "Start a new series" when asked
    check::ProtocolInputs inputs;
    inputs.compensation = QStringLiteral("0.0150");
    for (std::size_t i = 0; i < 4; ++i) {
        run.Store(kSixEntries[i], false, Context());
    }
    ASSERT_TRUE(run.Protocol(inputs));
    const qint64 kept = SecondConnection(Path()).One("SELECT id FROM checks").toLongLong();
    ASSERT_GT(kept, 0);
    EXPECT_EQ(recorder.LastCheckId(), kept);

    ASSERT_TRUE(run.NewSeries());
    QProcess holder;
    holder.start(QStringLiteral(MORVANE_REGISTER_CHILD), {"hold", Path(), "1500"});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), "locked");
    run.Store(kSixEntries[0], false, Context());
    ASSERT_TRUE(holder.waitForFinished(10000));
    ASSERT_FALSE(recorder.Active());
    for (std::size_t i = 1; i < 4; ++i) {
        run.Store(kSixEntries[i], false, Context());
    }
    ASSERT_TRUE(run.Protocol(inputs));
    EXPECT_EQ(recorder.LastCheckId(), 0);
}

TEST_F(CheckRecorderTest, WithoutARegisterNothingIsKeptAndNothingTold) {
    records::CheckRecorder recorder(nullptr, "1.0.0",
                                    [this](const QString& text) { m_told << text; });
    ListView view;
    check::CheckRun run(view);
    run.SetJournal(&recorder);
    for (std::size_t i = 0; i < 4; ++i) {
        run.Store(kSixEntries[i], false, Context());
    }
    EXPECT_FALSE(recorder.SeriesToResume().has_value());
    check::ProtocolInputs inputs;
    inputs.compensation = QStringLiteral("0.0150");
    EXPECT_TRUE(run.Protocol(inputs));
    EXPECT_EQ(view.listLines.size(), 4);
    EXPECT_TRUE(m_told.isEmpty());
}

}  // namespace
