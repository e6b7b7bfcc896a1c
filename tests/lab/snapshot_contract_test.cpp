// The seam between the register and the lab sync: what the dialog's register writes (at its
// current schema version) is read whole by the lab's snapshot.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "lab/register_snapshot.h"
#include "tests/register/register_fixture.h"

namespace {

TEST(RegisterForTheLab, SnapshotReadsWhatTheRegisterWrote) {
    QTemporaryDir dir;
    const QString path = dir.filePath("register.sqlite");
    qint64 check = 0;
    {
        auto reg = records::Register::Open(path);
        ASSERT_TRUE(reg);
        check = records_test::RecordCheck(*reg.Value(), records_test::kSixEntries, 6);
        const qint64 open =
            reg.Value()
                ->StartSeriesWith(records_test::ExampleStart(), 1,
                                  records_test::Stored(records_test::kSixEntries[0]))
                .Value();
        ASSERT_TRUE(reg.Value()->RemoveLast(open));
    }
    QString error;
    const std::optional<records::RegisterSnapshot> snapshot =
        records::RegisterSnapshot::Read(path, &error);
    ASSERT_TRUE(snapshot) << error.toStdString();
    records_test::SecondConnection other(path);
    EXPECT_EQ(snapshot->RegisterUuid(),
              other.One("SELECT value FROM register_info WHERE key = 'register_uuid'").toString());
    EXPECT_EQ(snapshot->Series().size(), 2u);
    EXPECT_EQ(snapshot->Measurements().size(), 7u);
    ASSERT_EQ(snapshot->Checks().size(), 1u);
    EXPECT_EQ(snapshot->Events().size(),
              static_cast<std::size_t>(other.One("SELECT count(*) FROM events").toInt()));
    // Which measurements the check evaluated, entry by entry.
    ASSERT_EQ(snapshot->CheckMeasurements().size(), 6u);
    for (const records::LocalCheckMeasurement& cm : snapshot->CheckMeasurements()) {
        EXPECT_EQ(cm.checkId, check);
        EXPECT_EQ(cm.measurementUuid,
                  other
                      .One("SELECT m.uuid FROM check_measurements cm JOIN measurements m"
                           " ON m.id = cm.measurement_id WHERE cm.uuid = ?",
                           {cm.uuid})
                      .toString());
        EXPECT_EQ(
            cm.entry,
            other.One("SELECT entry FROM check_measurements WHERE uuid = ?", {cm.uuid}).toInt());
    }
    const std::optional<QByteArray> report = snapshot->Report(check, &error);
    ASSERT_TRUE(report) << error.toStdString();
    auto reg = records::Register::Open(path);
    ASSERT_TRUE(reg);
    EXPECT_EQ(*report, reg.Value()->LoadCheck(check).Value().report);
}

}  // namespace
