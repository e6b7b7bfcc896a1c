// "All trackers" from the history window: every tracker of the register, the most urgent first,
// an overdue one marked in words and in bold, the same dates as the history, and its CSV.
#include <gtest/gtest.h>

#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include "dialogs/fleet_window.h"
#include "dialogs/history_window.h"
#include "tests/register/drift_register.h"

namespace {

TEST(FleetWindow, EveryTrackerMostUrgentFirstWithTheHistorysDates) {
    QTemporaryDir dir;
    auto opened = records::Register::Open(dir.filePath("drift.sqlite"));
    ASSERT_TRUE(opened) << opened.Error().message.toStdString();
    records_test::FillDriftRegister(*opened.Value());
    records::HistoryWindow history(*opened.Value(), QStringLiteral("DR-3"));
    records::FleetWindow* fleet = history.OpenAllTrackers();
    ASSERT_NE(fleet, nullptr);
    EXPECT_EQ(fleet->windowTitle(), "All trackers");
    ASSERT_EQ(fleet->Table()->rowCount(), 3);

    const QStringList overdue = fleet->RowTexts(0);
    EXPECT_EQ(overdue[0], "OD-1");
    EXPECT_EQ(overdue[2], "2025-06-10");
    EXPECT_EQ(overdue[6], "too few checks");
    EXPECT_EQ(overdue[7], "2026-06-10");
    EXPECT_EQ(overdue[8], QString::fromUtf8("\u26a0 OVERDUE"));
    EXPECT_TRUE(fleet->Table()->item(0, 0)->font().bold());

    const QStringList drifting = fleet->RowTexts(1);
    const check::DriftModel& model = history.Drift();
    EXPECT_EQ(drifting[0], "DR-3");
    EXPECT_EQ(drifting[1], "Tracker simulator");
    EXPECT_EQ(drifting[3], "OK");
    EXPECT_TRUE(drifting[5].startsWith(QStringLiteral("+3.0 ")));
    EXPECT_EQ(drifting[6].toStdString(), check::IsoDate(*model.crossing));
    EXPECT_EQ(drifting[7].toStdString(), check::IsoDate(model.nextDue));
    EXPECT_EQ(drifting[8], QString());
    EXPECT_FALSE(fleet->Table()->item(1, 0)->font().bold());

    EXPECT_EQ(fleet->RowTexts(2)[0], "ST-1");
    EXPECT_EQ(fleet->RowTexts(2)[6], "slope not significant");

    const QString csv = dir.filePath("trackers.csv");
    ASSERT_TRUE(fleet->ExportCsv(csv));
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toStdString(), records::OverviewCsv(fleet->Trackers()));
    EXPECT_EQ(fleet->Trackers()[1].model.crossing, model.crossing);
}

}  // namespace
