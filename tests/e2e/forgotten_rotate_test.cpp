// A check as a technician gets it wrong and then right, on the real dialog against the
// simulator: at the first inside stand Rotate +200g is forgotten, so the first target is
// measured twice. Store refuses that measurement and says what to do; after Rotate the other
// target is stored, the check goes on and Protocol writes a correct report, whose result the
// window shows.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

#include "app/dialog_controls.h"
#include "check/report_file.h"
#include "platform/desktop.h"
#include "tests/support/qt_wait.h"
#include "tests/support/simulator_process.h"

namespace {

constexpr int kStepMs = 20000;
constexpr double kError = 0.003;  // mm, the simulator's additive error

class ForgottenRotate : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
    void TearDown() override { QDir::setCurrent(m_previous); }

    // Measure, and wait until the measurement is there to be stored.
    void Measure() {
        const int boxes = static_cast<int>(m_desktop.messages.size());
        Controls(m_dlg).m_btnMeasure->click();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Controls(m_dlg).m_btnStore->isEnabled(); },
                                           kStepMs))
            << m_desktop.messages.mid(boxes).join(" | ").toStdString();
    }
    std::size_t Stored() const { return m_dlg.Session().Check().Series().Count(); }

    QTemporaryDir m_dir;
    QString m_previous;
    platform::RecordingDesktop m_desktop;
    CQuilletDlg m_dlg;
};

TEST_F(ForgottenRotate, IsRefusedThenCorrectedAndTheReportIsRight) {
    // Stands are moved by hand (standard input), as a technician carries the tracker.
    SimulatorProcess sim(QStringList{"--manual", "--additive-error", QString::number(kError),
                                     "--seed", "21", "--measure-time", "30", "--noise",
                                     "0.001,0.0002,0.0002"});
    ASSERT_FALSE(sim.Address().isEmpty()) << sim.Error().toStdString();
    ASSERT_TRUE(m_dlg.OnInitDialog());
    Controls(m_dlg).m_editIpAddress->setText(sim.Address());
    Controls(m_dlg).m_btnConnect->click();
    ASSERT_TRUE(m_dlg.Session().Connected()) << m_desktop.messages.join(" | ").toStdString();
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            return m_dlg.Session().SystemSettingsKnown() &&
                   !Controls(m_dlg).m_comboReflector->isEnabled();
        },
        kStepMs));
    Controls(m_dlg).m_editCompensation->setText(QStringLiteral("0.0150"));
    Controls(m_dlg).m_chkStability->setChecked(false);
    m_desktop.messages.clear();

    // First inside stand: the first target, then Rotate forgotten.
    ASSERT_NO_FATAL_FAILURE(Measure());
    Controls(m_dlg).m_btnStore->click();
    ASSERT_EQ(Stored(), 1u);
    ASSERT_NO_FATAL_FAILURE(Measure());
    Controls(m_dlg).m_btnStore->click();
    EXPECT_EQ(Stored(), 1u) << "the first target measured again was stored";
    ASSERT_EQ(m_desktop.messages.size(), 1);
    EXPECT_TRUE(m_desktop.messages.front().contains(
        QStringLiteral("Press Rotate +200g and measure the other target.")))
        << m_desktop.messages.front().toStdString();
    EXPECT_EQ(Controls(m_dlg).m_txtStatus->text(), QStringLiteral("Measurement not stored"));
    EXPECT_FALSE(Controls(m_dlg).m_btnStore->isEnabled());
    EXPECT_EQ(Controls(m_dlg).m_listMeasurements->count(), 1);

    // Corrected: Rotate, then the other target.
    Controls(m_dlg).m_btnRotate->click();
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return Controls(m_dlg).m_txtStatus->text() == QStringLiteral("Reflector found"); },
        kStepMs));
    ASSERT_NO_FATAL_FAILURE(Measure());
    Controls(m_dlg).m_btnStore->click();
    ASSERT_EQ(Stored(), 2u);
    EXPECT_EQ(m_desktop.messages.last(), QStringLiteral("Change position!"));

    // Outside stand: far target, then near target.
    ASSERT_TRUE(sim.Tell(QStringLiteral("stand outside")).startsWith(QStringLiteral("stand 2")));
    for (std::size_t n = 3; n <= 4; ++n) {
        ASSERT_NO_FATAL_FAILURE(Measure());
        Controls(m_dlg).m_btnStore->click();
        ASSERT_EQ(Stored(), n) << m_desktop.messages.last().toStdString();
    }
    ASSERT_TRUE(Controls(m_dlg).m_btnProtocol->isEnabled());

    Controls(m_dlg).m_btnProtocol->click();
    EXPECT_EQ(Controls(m_dlg).m_txtStatus->text(), QStringLiteral("Protocol created"));
    QFile file(QString::fromLatin1(check::kReportFileName));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 29);
    EXPECT_EQ(lines[3], QStringLiteral("Total measurements: 4"));
    const QRegularExpressionMatch deviation =
        QRegularExpression(QStringLiteral("^Deviation: (-?\\d+\\.\\d{4})mm$")).match(lines[8]);
    const QRegularExpressionMatch sigma =
        QRegularExpression(QStringLiteral("^Standart deviation: (\\d+\\.\\d{4})mm$"))
            .match(lines[6]);
    ASSERT_TRUE(deviation.hasMatch() && sigma.hasMatch()) << lines[8].toStdString();
    const double k = deviation.captured(1).toDouble();
    const double s = sigma.captured(1).toDouble();
    // The simulator's error is found (minus it, within three standard deviations and the
    // last printed place), and the check is OK.
    EXPECT_LE(std::abs(k + kError), 3 * s + 0.0002) << k << " +- " << s;
    EXPECT_EQ(lines[2], QStringLiteral("RESULT:----Check is OK---- "));
    const QRegularExpressionMatch compensation =
        QRegularExpression(QStringLiteral("^New compensation: (-?\\d+\\.\\d{4})mm $"))
            .match(lines[5]);
    ASSERT_TRUE(compensation.hasMatch()) << lines[5].toStdString();
    EXPECT_NEAR(compensation.captured(1).toDouble(), 0.015 + k, 0.00011);

    // The window shows the verdict, the figures and where the report is.
    ResultPanel* result = Controls(m_dlg).m_result;
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->isHidden());
    EXPECT_EQ(result->Verdict(), check::Verdict::Ok);
    const QString shown = result->Text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("\u2714 OK"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Deviation: %1 mm").arg(deviation.captured(1))))
        << shown.toStdString();
    EXPECT_TRUE(
        shown.contains(QDir::current().filePath(QString::fromLatin1(check::kReportFileName))))
        << shown.toStdString();
}

}  // namespace
