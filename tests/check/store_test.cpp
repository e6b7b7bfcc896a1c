// Store on the real dialog: the list lines, the pictures and what a Store changes when it may
// not run. The guidance through the stands is tested on the session (tests/control).
#include "dialog_fixture.h"

namespace {

using check_test::kSixEntries;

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
