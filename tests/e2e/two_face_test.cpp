// The two-face check in its window on the real dialog, against the simulator given a known
// beam offset, transit tilt and vertical index error: three targets, each measured in the
// front face, turned, measured in the back face and turned back; the evaluation recovers each
// error within its stated uncertainty and writes the certificate. The safeguards against a
// head that does not turn and a refused ChangeFace tell the operator and let the step be
// tried again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <functional>

#include "app/dialog_controls.h"
#include "dialogs/two_face_window.h"
#include "platform/desktop.h"
#include "register/register.h"
#include "tests/support/qt_wait.h"
#include "tests/support/simulator_process.h"

namespace {

namespace tf = check::two_face;

constexpr int kStepMs = 20000;
constexpr double kBeam = 0.0006, kTilt = -0.0012, kIndex = 0.0009;  // gon

// The readings taken, one a line, for a failure's message.
std::string Readings(const tf::Run& run) {
    std::string text;
    for (const tf::Reading& r : run.Readings()) {
        char line[160];
        std::snprintf(line, sizeof line, "\n%s face %d: D %.4f Hz %.5f V %.5f", r.target.c_str(),
                      r.face == tf::Face::Front ? 1 : 2, r.value.distance, r.value.hz, r.value.v);
        text += line;
    }
    return text;
}

class TwoFaceWindowCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
    void TearDown() override { QDir::setCurrent(m_previous); }

    void Connect(SimulatorProcess& sim) {
        ASSERT_FALSE(sim.Address().isEmpty()) << sim.Error().toStdString();
        ASSERT_TRUE(m_dlg.OnInitDialog());
        QPushButton* twoFace = TwoFaceButton();
        ASSERT_NE(twoFace, nullptr);
        EXPECT_EQ(twoFace->text(), QStringLiteral("Two-face check..."));
        EXPECT_FALSE(twoFace->isEnabled()) << "enabled before Connect";
        Controls(m_dlg).m_editIpAddress->setText(sim.Address());
        Controls(m_dlg).m_btnConnect->click();
        ASSERT_TRUE(m_dlg.Session().Connected()) << m_desktop.messages.join(" | ").toStdString();
        // The start-up answers in, as an operator waits for the reflector list: the tool's
        // units are set from then on.
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] { return m_dlg.Session().SetUpDone() && m_dlg.Session().SystemSettingsKnown(); },
            kStepMs));
        EXPECT_TRUE(twoFace->isEnabled());
    }
    QPushButton* TwoFaceButton() const {
        return dynamic_cast<QPushButton*>(m_dlg.Control(kTwoFaceId));
    }
    // Opens the window and runs drive inside it; drive closes it.
    void InTheWindow(const std::function<void(dialogs::TwoFaceWindow&)>& drive) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* window = dynamic_cast<dialogs::TwoFaceWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            ran = true;
            drive(*window);
            window->accept();
        });
        TwoFaceButton()->click();
        EXPECT_TRUE(ran);
    }
    static QPushButton* Step(dialogs::TwoFaceWindow& w) {
        return w.findChild<QPushButton*>(QString::fromLatin1(dialogs::kTwoFaceStepName));
    }
    static bool WaitForStep(dialogs::TwoFaceWindow& w, tf::Run::Step step) {
        return testsupport::WaitUntil([&] { return w.Run().CurrentStep() == step; }, kStepMs);
    }

    QTemporaryDir m_dir;
    QString m_previous;
    platform::RecordingDesktop m_desktop;
    CQuilletDlg m_dlg;
};

TEST_F(TwoFaceWindowCheck, AWholeCheckRecoversTheSimulatorsErrors) {
    SimulatorProcess sim(QStringList{"--two-face", "--beam-offset", QString::number(kBeam),
                                     "--transit-tilt", QString::number(kTilt), "--vertical-index",
                                     QString::number(kIndex), "--noise", "0.002,0.00005,0.00005",
                                     "--seed", "5", "--measure-time", "30"});
    ASSERT_NO_FATAL_FAILURE(Connect(sim));
    m_dlg.UseRegister(m_dir.filePath(QStringLiteral("register.sqlite")));
    ASSERT_NE(m_dlg.Register(), nullptr);
    InTheWindow([&](dialogs::TwoFaceWindow& w) {
        for (std::size_t target = 0; target < 3; ++target) {
            ASSERT_EQ(w.Run().Current(), target);
            ASSERT_EQ(Step(w)->text(), QStringLiteral("Measure (front face)"));
            Step(w)->click();
            ASSERT_TRUE(WaitForStep(w, tf::Run::Step::MeasureBack)) << w.Run().Prompt();
            EXPECT_EQ(Step(w)->text(), QStringLiteral("Measure (back face)"));
            Step(w)->click();
            ASSERT_TRUE(
                testsupport::WaitUntil([&] { return w.Run().Current() == target + 1; }, kStepMs))
                << w.Run().Prompt() << Readings(w.Run());
        }
        EXPECT_EQ(w.Run().CurrentStep(), tf::Run::Step::Done);
        ASSERT_EQ(w.Run().Readings().size(), 6u);
        w.findChild<QPushButton*>(QString::fromLatin1(dialogs::kTwoFaceEvaluateName))->click();
        ASSERT_TRUE(w.LastResult());
        const tf::Result& r = *w.LastResult();
        ASSERT_TRUE(r.split) << r.noSplitReason;
        const tf::ErrorSplit& s = *r.split;
        std::printf(
            "beam offset %.7f +- %.7f gon (given %.7f), transit tilt %.7f +- %.7f (%.7f), "
            "vertical index %.7f +- %.7f (%.7f), dominant %s\n",
            s.beamOffset.value, s.beamOffset.uncertainty, kBeam, s.transitTilt.value,
            s.transitTilt.uncertainty, kTilt, s.verticalIndex.value, s.verticalIndex.uncertainty,
            kIndex, s.dominant.c_str());
        // Within the expanded uncertainty (2u) of each.
        EXPECT_NEAR(s.beamOffset.value, kBeam, 2 * s.beamOffset.uncertainty);
        EXPECT_NEAR(s.transitTilt.value, kTilt, 2 * s.transitTilt.uncertainty);
        EXPECT_NEAR(s.verticalIndex.value, kIndex, 2 * s.verticalIndex.uncertainty);
        EXPECT_TRUE(w.findChild<QLabel*>(QString::fromLatin1(dialogs::kTwoFaceResultName))
                        ->text()
                        .contains(QStringLiteral("Certificate: two_face_certificate.pdf")));
    });
    QFile certificate(QString::fromLatin1(dialogs::kTwoFaceCertificateFileName));
    ASSERT_TRUE(certificate.open(QIODevice::ReadOnly));
    EXPECT_TRUE(certificate.read(5) == "%PDF-");
    // The first check's series is untouched by the two-face measurements.
    EXPECT_EQ(m_dlg.Session().Check().Series().Count(), 0u);
    // Every measurement kept in the register as it was taken, with its target and face; the
    // series ended protocolled with the evaluated window, never offered for resuming.
    const auto kept = m_dlg.Register()->LoadSeries(1);
    ASSERT_TRUE(kept) << kept.Error().message.toStdString();
    EXPECT_EQ(kept.Value().start.kind, QStringLiteral("two-face"));
    EXPECT_EQ(kept.Value().state, records::SeriesState::Protocolled);
    ASSERT_EQ(kept.Value().measurements.size(), 6u);
    EXPECT_EQ(kept.Value().measurements[5].faceTarget, QStringLiteral("3"));
    EXPECT_EQ(kept.Value().measurements[5].face, 2);
    EXPECT_FALSE(m_dlg.Register()->FindOpenSeries().Value().has_value());
}

TEST_F(TwoFaceWindowCheck, AHeadThatDoesNotTurnIsToldAndTriedAgain) {
    SimulatorProcess sim(
        QStringList{"--two-face", "--stuck-face", "--noise", "0", "--measure-time", "30"});
    ASSERT_NO_FATAL_FAILURE(Connect(sim));
    InTheWindow([&](dialogs::TwoFaceWindow& w) {
        Step(w)->click();
        ASSERT_TRUE(WaitForStep(w, tf::Run::Step::RetryFace)) << w.Run().Prompt();
        const QString prompt =
            w.findChild<QLabel*>(QString::fromLatin1(dialogs::kTwoFacePromptName))->text();
        EXPECT_TRUE(prompt.contains(QStringLiteral("did not change face"))) << prompt.toStdString();
        EXPECT_EQ(Step(w)->text(), QStringLiteral("Change face"));
        Step(w)->click();
        EXPECT_TRUE(WaitForStep(w, tf::Run::Step::RetryFace));
    });
}

TEST_F(TwoFaceWindowCheck, ARefusedChangeFaceIsToldAndTriedAgain) {
    SimulatorProcess sim(
        QStringList{"--two-face", "--fail", "53=3", "--noise", "0", "--measure-time", "30"});
    ASSERT_NO_FATAL_FAILURE(Connect(sim));
    InTheWindow([&](dialogs::TwoFaceWindow& w) {
        Step(w)->click();
        ASSERT_TRUE(WaitForStep(w, tf::Run::Step::RetryFace)) << w.Run().Prompt();
        EXPECT_NE(w.Run().Prompt().find("refused ChangeFace"), std::string::npos)
            << w.Run().Prompt();
        // The dialog's failure reaction told the operator too.
        EXPECT_FALSE(m_desktop.messages.isEmpty());
    });
}

}  // namespace
