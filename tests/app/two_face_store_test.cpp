// A measurement the two-face window takes belongs to the two-face check alone: once the window
// closes, the main dialog offers no Store for it and its "Measurement result" does not show it
// as the first check's measurement. A measurement of the first check taken before the window
// opened stays the first check's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "app/dialog_controls.h"
#include "dialogs/two_face_window.h"
#include "platform/desktop.h"
#include "tests/support/qt_wait.h"
#include "tests/support/simulator_process.h"

namespace {

namespace tf = check::two_face;

constexpr int kStepMs = 20000;
// Longer than the dialog's display refresh waits before it shows what came.
constexpr int kDisplayRefreshMs = 300;

class TwoFaceStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        ASSERT_FALSE(m_sim.Address().isEmpty()) << m_sim.Error().toStdString();
        ASSERT_TRUE(m_dlg.OnInitDialog());
        Controls().m_editIpAddress->setText(m_sim.Address());
        Controls().m_btnConnect->click();
        ASSERT_TRUE(m_dlg.Session().Connected()) << m_desktop.messages.join(" | ").toStdString();
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] { return m_dlg.Session().SetUpDone() && m_dlg.Session().SystemSettingsKnown(); },
            kStepMs));
    }
    void TearDown() override { QDir::setCurrent(m_previous); }

    DialogControls Controls() const { return DialogControls(m_dlg); }

    // Opens the two-face window, takes its front-face measurement of the first target and
    // closes the window.
    void MeasureFrontFaceInTheWindow() {
        bool measured = false;
        QTimer::singleShot(0, [&] {
            auto* window = dynamic_cast<dialogs::TwoFaceWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            window->findChild<QPushButton*>(QString::fromLatin1(dialogs::kTwoFaceStepName))
                ->click();
            measured = testsupport::WaitUntil([&] { return window->Run().Readings().size() == 1; },
                                              kStepMs);
            window->accept();
        });
        dynamic_cast<QPushButton*>(m_dlg.Control(kTwoFaceId))->click();
        ASSERT_TRUE(measured) << "the window's measurement did not come";
    }

    QTemporaryDir m_dir;
    QString m_previous;
    platform::RecordingDesktop m_desktop;
    SimulatorProcess m_sim{QStringList{"--two-face", "--measure-time", "30"}};
    CQuilletDlg m_dlg;
};

TEST_F(TwoFaceStoreTest, TheWindowsMeasurementIsNotStorableInTheFirstChecksSeries) {
    ASSERT_NO_FATAL_FAILURE(MeasureFrontFaceInTheWindow());
    testsupport::PumpEvents(kDisplayRefreshMs);
    EXPECT_FALSE(Controls().m_btnStore->isEnabled());
    EXPECT_EQ(Controls().m_txtResult->text(), QString());
    // Pressed anyway (a stale click, a keyboard shortcut): nothing goes into the series.
    m_dlg.Session().Store();
    EXPECT_EQ(m_dlg.Session().Check().Series().Count(), 0u);
    // The first check goes on as before: its own measurement is shown and storable.
    Controls().m_btnMeasure->click();
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return Controls().m_btnStore->isEnabled(); }, kStepMs));
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return Controls().m_txtResult->text().startsWith(QStringLiteral("Hz=")); }, kStepMs));
}

TEST_F(TwoFaceStoreTest, AFirstCheckMeasurementTakenBeforeTheWindowStaysTheFirstChecks) {
    Controls().m_btnMeasure->click();
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return Controls().m_btnStore->isEnabled(); }, kStepMs));
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return Controls().m_txtResult->text().startsWith(QStringLiteral("Hz=")); }, kStepMs));
    const MeasurementResult first = m_dlg.Session().LastMeasurement();
    const QString firstText = Controls().m_txtResult->text();
    ASSERT_NO_FATAL_FAILURE(MeasureFrontFaceInTheWindow());
    testsupport::PumpEvents(kDisplayRefreshMs);
    // The window's measurement has not replaced the one Store keeps, nor its text.
    EXPECT_TRUE(Controls().m_btnStore->isEnabled());
    EXPECT_EQ(Controls().m_txtResult->text(), firstText);
    EXPECT_EQ(m_dlg.Session().LastMeasurement().distance, first.distance);
    EXPECT_EQ(m_dlg.Session().LastMeasurement().hz, first.hz);
    EXPECT_EQ(m_dlg.Session().LastMeasurement().v, first.v);
}

}  // namespace
