// A whole two-face check through its window (morvane-demo on the real dialog) against a
// simulated tracker with a known beam offset, transit tilt and vertical index error, kept in a
// register and pushed to a lab database: each error is recovered within its stated
// uncertainty, the check is recorded with its decision, its certificate carries the check's
// number, and it appears in the history and the overview of this laptop and of the lab.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>

#include <time.h>

#include "check/two_face_json.h"
#include "dialogs/history_window.h"
#include "lab/lab_history.h"
#include "lab/lab_sync.h"
#include "register/register.h"
#include "register/tracker_drift.h"
#include "tests/documents/pdf_text.h"
#include "tests/lab/lab_fixture.h"
#include "tests/support/simulator_process.h"

namespace {

constexpr double kBeam = 0.0006, kTilt = -0.0012, kIndex = 0.0009;  // gon

class TwoFaceInTheLabTest : public LabTest {};

TEST_F(TwoFaceInTheLabTest, AWholeCheckIsRecoveredRecordedNumberedAndReachesTheLab) {
    MORVANE_READS_PDF_BACK();
    qputenv("TZ", "UTC");
    tzset();
    const records::PushResult tables = records::SetUpLab(Lab());
    ASSERT_EQ(tables.status, records::PushStatus::kUpToDate) << tables.message.toStdString();
    SimulatorProcess sim({"--two-face", "--beam-offset", QString::number(kBeam), "--transit-tilt",
                          QString::number(kTilt), "--vertical-index", QString::number(kIndex),
                          "--noise", "0.002,0.00005,0.00005", "--seed", "3", "--measure-time",
                          "30"});
    ASSERT_FALSE(sim.Address().isEmpty()) << sim.Error().toStdString();
    const QString work = TempPath(QStringLiteral("work"));
    const QString registerPath = RegisterPath(QStringLiteral("laptop.sqlite"));
    QProcess demo;
    demo.start(QStringLiteral(MORVANE_DEMO_PATH),
               {"--address", sim.Address(), "--two-face", "--workdir", work, "--register",
                registerPath, "--lab", Lab()});
    ASSERT_TRUE(demo.waitForFinished(120000)) << "morvane-demo did not end";
    const QString out = QString::fromUtf8(demo.readAllStandardOutput());
    ASSERT_EQ(demo.exitCode(), 0) << out.toStdString() << demo.readAllStandardError().toStdString();

    // Each error within twice its standard uncertainty, as the window gave them.
    const struct {
        const char* name;
        double given;
    } errors[] = {{"beam offset", kBeam}, {"transit tilt", kTilt}, {"vertical index", kIndex}};
    for (const auto& e : errors) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("  %1: (-?[0-9.]+) gon, standard uncertainty "
                                              "([0-9.]+) gon")
                                   .arg(QString::fromLatin1(e.name)))
                .match(out);
        ASSERT_TRUE(m.hasMatch()) << e.name << "\n" << out.toStdString();
        std::printf("%s: %s gon, standard uncertainty %s gon (given %.4f)\n", e.name,
                    qPrintable(m.captured(1)), qPrintable(m.captured(2)), e.given);
        EXPECT_NEAR(m.captured(1).toDouble(), e.given, 2 * m.captured(2).toDouble()) << e.name;
    }
    EXPECT_TRUE(out.contains(QStringLiteral("kept in the check register as check 1\n")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[lab] Lab register: up to date\n")))
        << out.toStdString();

    // The check as the register keeps it: its decision, linked to all six readings, its record
    // the judgement the window made.
    auto reg = records::Register::Open(registerPath);
    ASSERT_TRUE(reg) << reg.Error().message.toStdString();
    const auto detail = reg.Value()->LoadCheck(1);
    ASSERT_TRUE(detail) << detail.Error().message.toStdString();
    const records::CheckSummary& check = detail.Value().summary;
    EXPECT_EQ(check.kind, "two-face");
    EXPECT_EQ(check.entries, 6);
    const QRegularExpressionMatch decided =
        QRegularExpression(QStringLiteral("two-face check: (OK|NOT OK|No decision)\n")).match(out);
    ASSERT_TRUE(decided.hasMatch()) << out.toStdString();
    EXPECT_EQ(check.verdict, decided.captured(1));
    std::string refusal;
    const auto again = check::two_face::Evaluate(detail.Value().TwoFaceReadings(),
                                                 *detail.Value().twoFaceSettings, &refusal);
    ASSERT_TRUE(again) << refusal;
    EXPECT_EQ(check::two_face::JudgementJson(*again), detail.Value().report.toStdString());

    // The certificate the window wrote carries the check's number.
    const std::string certificate =
        records_test::PdfText(QDir(work).filePath(QStringLiteral("two_face_certificate.pdf")));
    EXPECT_NE(certificate.find("Certificate No. 1\n"), std::string::npos) << certificate;

    // The history: on the two-face page, never among the additive constant's checks; the
    // overview: the tracker with its newest two-face check and no additive-constant one.
    records::HistoryWindow history(*reg.Value(), check.trackerSerial);
    EXPECT_EQ(history.Table()->rowCount(), 0);
    ASSERT_EQ(history.TwoFace()->Checks().size(), 1u);
    EXPECT_EQ(history.TwoFace()->RowTexts(0)[4], check.verdict);
    records::RegisterChecks own(*reg.Value());
    const auto overview = records::Overview(own, 12, check::DayFromCivil(2027, 1, 1));
    ASSERT_TRUE(overview);
    ASSERT_EQ(overview.Value().size(), 1u);
    ASSERT_TRUE(overview.Value().front().lastTwoFace);
    EXPECT_EQ(overview.Value().front().lastTwoFace->uuid, check.uuid);

    // The lab: the same check with its readings, in its history and overview.
    QString error;
    std::unique_ptr<records::LabChecks> lab = records::LabChecks::Open(Lab(), &error);
    ASSERT_TRUE(lab) << error.toStdString();
    const auto fromLab =
        lab->ChecksOfKind(check.trackerSerial, QString::fromLatin1(records::kTwoFaceKind));
    ASSERT_TRUE(fromLab);
    ASSERT_EQ(fromLab.Value().size(), 1u);
    EXPECT_EQ(fromLab.Value().front().uuid, check.uuid);
    EXPECT_EQ(fromLab.Value().front().verdict, check.verdict);
    EXPECT_EQ(fromLab.Value().front().entries, 6);
    EXPECT_EQ(Rows(QStringLiteral("SELECT face_target, face FROM morvane.measurements ORDER BY "
                                  "entry")),
              (QStringList{"1|1", "1|2", "2|1", "2|2", "3|1", "3|2"}));
    records::HistoryWindow labHistory(*lab, check.trackerSerial);
    EXPECT_EQ(labHistory.TwoFace()->Checks().size(), 1u);
    const auto labOverview = records::Overview(*lab, 12, check::DayFromCivil(2027, 1, 1));
    ASSERT_TRUE(labOverview);
    ASSERT_EQ(labOverview.Value().size(), 1u);
    EXPECT_EQ(labOverview.Value().front().lastTwoFace->verdict, check.verdict);
}

}  // namespace
