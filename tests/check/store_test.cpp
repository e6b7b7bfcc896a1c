// Store on the real dialog: the guidance through the stands, the list lines and what a Store
// changes when it may not run.
#include "dialog_fixture.h"

namespace {

using check_test::ConnectedDialog;
using check_test::kSixEntries;

struct StoreCase {
    const char* name;
    std::size_t n;             // measurements stored
    bool stability;            // the box as the fourth is stored
    bool clearBoxAfterFourth;  // and cleared afterwards
    int prompts;               // "Change position!" boxes in all
    const char* picture;       // the status picture afterwards
    bool protocolEnabled;
    bool measureEnabled;
};

TEST(Store, GuidesThroughTheStands) {
    const StoreCase rows[] = {
        {"first", 1, false, false, 0, "first.bmp", false, true},
        {"second", 2, false, false, 1, "second.bmp", false, true},
        {"third", 3, false, false, 1, "second.bmp", false, true},
        {"fourth, box not ticked", 4, false, false, 1, "second.bmp", true, false},
        {"fourth, box ticked", 4, true, false, 2, "first.bmp", false, true},
        {"sixth, box ticked", 6, true, false, 2, "first.bmp", true, false},
        {"sixth, box cleared after the fourth", 6, true, true, 2, "first.bmp", true, false},
        {"fifth after an ended series", 5, false, false, 1, "second.bmp", true, true},
    };
    for (const StoreCase& row : rows) {
        SCOPED_TRACE(row.name);
        ConnectedDialog d;
        ASSERT_TRUE(d.Started());
        Controls(d.dlg).m_chkStability->setChecked(row.stability);
        // The picture at the moment each box is shown: it is put up before the prompt.
        std::vector<QImage> picturesAtPrompt;
        d.desktop.onMessageBox = [&](const QString&) { picturesAtPrompt.push_back(d.Picture()); };
        for (std::size_t i = 0; i < row.n; ++i) {
            d.Store(kSixEntries[i % kSixEntries.size()]);
            if (i == 3 && row.clearBoxAfterFourth) {
                Controls(d.dlg).m_chkStability->setChecked(false);
            }
        }
        EXPECT_EQ(d.dlg.Session().Check().Series().Count(), row.n);
        EXPECT_EQ(Controls(d.dlg).m_listMeasurements->count(), static_cast<int>(row.n));
        EXPECT_EQ(d.desktop.messages, QStringList(row.prompts, QStringLiteral("Change position!")));
        EXPECT_EQ(d.Picture(), d.PictureFile(row.picture));
        if (row.prompts > 0) {
            EXPECT_EQ(picturesAtPrompt.front(), d.PictureFile("second.bmp"));
            EXPECT_EQ(picturesAtPrompt.back(), d.PictureFile(row.picture));
        }
        EXPECT_EQ(Controls(d.dlg).m_btnProtocol->isEnabled(), row.protocolEnabled);
        EXPECT_EQ(Controls(d.dlg).m_btnMeasure->isEnabled(), row.measureEnabled);
        EXPECT_FALSE(Controls(d.dlg).m_btnStore->isEnabled());
        EXPECT_EQ(Controls(d.dlg).m_txtStatus->text(), QStringLiteral("Measurement stored"));
    }
}

class StoreOne : public check_test::CheckDialog {};

TEST_F(StoreOne, FirstStoreListsItsLine) {
    m_d.Store(kSixEntries[0]);
    ASSERT_EQ(Controls(m_d.dlg).m_listMeasurements->count(), 1);
    EXPECT_EQ(Controls(m_d.dlg).m_listMeasurements->item(0)->text(),
              QStringLiteral(
                  "1)  Hz:12.3456 +- 0.0003g  Z:100.0123 +- 0.0004g  Dis:2512.3456 +- 0.0021mm "));
    const MeasurementResult stored = m_d.dlg.Session().Check().Series().Entry(0);
    EXPECT_EQ(stored.distance, kSixEntries[0].distance);
    EXPECT_EQ(stored.hz, kSixEntries[0].hz);
    EXPECT_EQ(stored.vSigma, kSixEntries[0].vSigma);
    EXPECT_TRUE(m_d.desktop.messages.isEmpty());
}

// The list sorts its lines as text: the tenth sorts between the first and the second.
TEST_F(StoreOne, TenthLineIsSortedAboveTheSecond) {
    m_d.StoreExample(10, false);
    ASSERT_EQ(Controls(m_d.dlg).m_listMeasurements->count(), 10);
    const char* starts[] = {"1)  Hz:", "10)  Hz:", "2)  Hz:", "3)  Hz:"};
    for (int row = 0; row < 4; ++row) {
        EXPECT_TRUE(Controls(m_d.dlg).m_listMeasurements->item(row)->text().startsWith(
            QString::fromLatin1(starts[row])))
            << row << ": " << Controls(m_d.dlg).m_listMeasurements->item(row)->text().toStdString();
    }
}

TEST_F(StoreOne, NotConnectedChangesNothing) {
    m_d.LoseConnection();
    const MeasurementResult& m = kSixEntries[0];
    m_d.Deliver(trackerpackets::SingleMeasurement(
        {m.hz, m.hzSigma, m.v, m.vSigma, m.distance, m.distanceSigma, 20.0, 1013.0, 50.0}));
    Controls(m_d.dlg).m_txtStatus->setText(QStringLiteral("before"));
    const control::EnableStates before = m_d.dlg.Session().CurrentEnableStates();
    m_d.dlg.OnBnClickedStore();
    EXPECT_EQ(m_d.dlg.Session().Check().Series().Count(), 0u);
    EXPECT_EQ(Controls(m_d.dlg).m_listMeasurements->count(), 0);
    EXPECT_EQ(Controls(m_d.dlg).m_txtStatus->text(), QStringLiteral("before"));
    EXPECT_EQ(m_d.dlg.Session().CurrentEnableStates(), before);
    EXPECT_FALSE(Controls(m_d.dlg).m_btnMeasure->isEnabled());
    EXPECT_TRUE(m_d.desktop.messages.isEmpty());
}

TEST_F(StoreOne, UnreadablePictureLeavesItEmptyAndStillPrompts) {
    m_d.Put("second.bmp", "not a bitmap");
    m_d.StoreExample(2, false);
    EXPECT_TRUE(Controls(m_d.dlg).m_picStatus->pixmap().isNull());
    EXPECT_EQ(m_d.desktop.messages, QStringList{QStringLiteral("Change position!")});
    EXPECT_EQ(m_d.dlg.Session().Check().Series().Count(), 2u);
    EXPECT_EQ(Controls(m_d.dlg).m_txtStatus->text(), QStringLiteral("Measurement stored"));
}

// The link dies while the prompt is open: the measurement stays stored and the status line
// keeps the loss instead of claiming "Measurement stored".
TEST_F(StoreOne, ConnectionLostDuringThePromptKeepsTheLossShown) {
    m_d.desktop.onMessageBox = [this](const QString& text) {
        if (text == QStringLiteral("Change position!")) {
            m_d.dlg.OnConnectionLost(QStringLiteral("the server closed the connection"));
        }
    };
    m_d.StoreExample(2, false);
    EXPECT_EQ(m_d.dlg.Session().Check().Series().Count(), 2u);
    EXPECT_EQ(Controls(m_d.dlg).m_listMeasurements->count(), 2);
    EXPECT_EQ(Controls(m_d.dlg).m_txtStatus->text(), QStringLiteral("Connection lost"));
    EXPECT_FALSE(Controls(m_d.dlg).m_btnMeasure->isEnabled());
}

}  // namespace
