// The history window and the overview with two-face checks beside the additive constant's: the
// additive constant's table, plot and drift as without them; the two-face checks on a page of
// their own, plotted as the error of the target that decides against its tolerance, each
// openable and its certificate issued again with its number; the overview with each tracker's
// newest two-face check.
#include <gtest/gtest.h>

#ifndef MORVANE_NO_CHARTS
#include <QChart>
#include <QXYSeries>
#endif
#include <QDateTime>
#include <QFile>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <time.h>

#include "check/drift_io.h"
#include "dialogs/fleet_window.h"
#include "dialogs/history_window.h"
#include "platform/desktop.h"
#include "register/tracker_drift.h"
#include "tests/documents/pdf_text.h"
#include "tests/register/known_register.h"
#include "tests/register/two_face_register.h"

namespace {

using records::HistoryWindow;

#ifndef MORVANE_NO_CHARTS
QList<QPointF> PointsOf(QChart* chart, const char* name) {
    for (QAbstractSeries* series : chart->series()) {
        if (series->name() == QString::fromUtf8(name)) {
            return static_cast<QXYSeries*>(series)->points();
        }
    }
    return {};
}
#endif

class HistoryTwoFaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qputenv("TZ", "UTC");
        tzset();
        auto opened = records::Register::Open(m_dir.filePath("register.sqlite"));
        ASSERT_TRUE(opened) << opened.Error().message.toStdString();
        m_reg = std::move(opened).Value();
        records_test::FillKnownRegister(*m_reg);
    }
    // Two-face checks of AT-1 in September, October and December (OK, NOT OK, No decision),
    // and one of AT-7, which has no other check.
    void AddTwoFaceChecks() {
        const struct {
            const char* serial;
            double backHzError, angleSd;
            int month;
        } checks[] = {{"AT-1", 0, 0.0003, 9},
                      {"AT-1", 0.002, 0.0003, 10},
                      {"AT-1", 0, 0.002, 12},
                      {"AT-7", 0, 0.0003, 6}};
        records_test::SecondConnection other(m_reg->Path());
        for (const auto& c : checks) {
            const records_test::RecordedTwoFace kept = records_test::RecordTwoFace(
                *m_reg, records_test::TwoFaceReadings(c.backHzError, c.angleSd),
                QString::fromLatin1(c.serial));
            ASSERT_GT(kept.checkId, 0);
            other.Rows(QStringLiteral("UPDATE checks SET created_at = ? WHERE id = ?"),
                       {QDateTime(QDate(2026, c.month, 2), QTime(10, 0), Qt::UTC)
                            .toString(Qt::ISODateWithMs),
                        kept.checkId});
            m_twoFaceIds.push_back(kept.checkId);
        }
    }

    QTemporaryDir m_dir;
    std::unique_ptr<records::Register> m_reg;
    std::vector<qint64> m_twoFaceIds;
    platform::RecordingDesktop m_desktop;
};

TEST_F(HistoryTwoFaceTest, TheAdditiveConstantsPageIsAsWithoutTwoFaceChecks) {
    HistoryWindow before(*m_reg, QStringLiteral("AT-1"));
    ASSERT_NO_FATAL_FAILURE(AddTwoFaceChecks());
    HistoryWindow after(*m_reg, QStringLiteral("AT-1"));
    ASSERT_EQ(after.Checks().size(), before.Checks().size());
    for (int row = 0; row < after.Table()->rowCount(); ++row) {
        EXPECT_EQ(after.RowTexts(row), before.RowTexts(row));
        EXPECT_EQ(after.JudgementTexts(row), before.JudgementTexts(row));
    }
    EXPECT_EQ(after.Drift().n, before.Drift().n);
    EXPECT_EQ(after.Drift().slope, before.Drift().slope);
    EXPECT_EQ(after.TrendText(), before.TrendText());
#ifndef MORVANE_NO_CHARTS
    EXPECT_EQ(PointsOf(after.Chart(), records::kDeviationSeries),
              PointsOf(before.Chart(), records::kDeviationSeries));
    EXPECT_EQ(PointsOf(after.Chart(), records::kCorrectedSeries),
              PointsOf(before.Chart(), records::kCorrectedSeries));
#endif
    EXPECT_EQ(after.Tabs()->tabText(0), QStringLiteral("Additive constant (5)"));
    EXPECT_EQ(after.Tabs()->tabText(1), QStringLiteral("Two-face check (3)"));
    // A tracker with two-face checks only is offered, its additive-constant page empty.
    HistoryWindow onlyTwoFace(*m_reg, QStringLiteral("AT-1"));
    onlyTwoFace.ShowTracker(QStringLiteral("AT-7"));
    EXPECT_EQ(onlyTwoFace.Table()->rowCount(), 0);
    EXPECT_EQ(onlyTwoFace.TwoFace()->Table()->rowCount(), 1);
}

TEST_F(HistoryTwoFaceTest, TheTwoFacePageListsAndPlotsItsChecksNewestFirst) {
    ASSERT_NO_FATAL_FAILURE(AddTwoFaceChecks());
    HistoryWindow window(*m_reg, QStringLiteral("AT-1"));
    records::TwoFaceHistory& page = *window.TwoFace();
    ASSERT_EQ(page.Table()->rowCount(), 3);
    const QStringList newest = page.RowTexts(0);
    EXPECT_EQ(newest[0], "2026-12-02 10:00");
    EXPECT_EQ(newest[1], "3");
    EXPECT_EQ(newest[4], "No decision");
    EXPECT_EQ(page.RowTexts(1)[4], "NOT OK");
    EXPECT_EQ(page.RowTexts(2)[4], "OK");
    const records::TwoFaceFigures& notOk = *page.Checks()[1].twoFace;
    EXPECT_EQ(page.RowTexts(1)[2], QString::fromUtf8("%1 \u00b1 %2 (target 3)")
                                       .arg(QString::number(notOk.largestError, 'f', 4),
                                            QString::number(2 * notOk.largestErrorU, 'f', 4)));
    EXPECT_EQ(page.RowTexts(1)[3], QString::number(notOk.largestErrorTolerance, 'f', 4));
#ifdef MORVANE_NO_CHARTS
    GTEST_SKIP() << "a build without Qt Charts shows the table alone";
#else
    // Oldest first along the time axis, each at its check's time.
    const QList<QPointF> errors = PointsOf(page.Chart(), records::kTwoFaceErrorSeries);
    const QList<QPointF> tolerances = PointsOf(page.Chart(), records::kTwoFaceToleranceSeries);
    ASSERT_EQ(errors.size(), 3);
    ASSERT_EQ(tolerances.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const records::CheckSummary& c = page.Checks()[static_cast<std::size_t>(2 - i)];
        EXPECT_EQ(errors[i], QPointF(static_cast<double>(c.createdAt.toMSecsSinceEpoch()),
                                     c.twoFace->largestError));
        EXPECT_EQ(tolerances[i].y(), c.twoFace->largestErrorTolerance);
    }
    EXPECT_EQ(PointsOf(page.Chart(), records::kTwoFaceNotOkSeries), QList<QPointF>{errors[1]});
    EXPECT_EQ(PointsOf(page.Chart(), records::kTwoFaceNoDecisionSeries), QList<QPointF>{errors[2]});
#endif
}

TEST_F(HistoryTwoFaceTest, ACheckOpensAndItsCertificateIsIssuedAgainWithItsNumber) {
    MORVANE_READS_PDF_BACK();
    ASSERT_NO_FATAL_FAILURE(AddTwoFaceChecks());
    HistoryWindow window(*m_reg, QStringLiteral("AT-1"));
    records::TwoFaceHistory& page = *window.TwoFace();
    ASSERT_TRUE(page.OpenRecord(1));
    ASSERT_EQ(m_desktop.opened.size(), 1);
    QFile record(m_desktop.opened.front());
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(record.readAll(), m_reg->LoadCheck(m_twoFaceIds[1]).Value().report);

    const QString pdf = m_dir.filePath("two-face.pdf");
    EXPECT_TRUE(page.ProposedCertificatePath(1).endsWith(
        QStringLiteral("two-face-check-%1.pdf").arg(m_twoFaceIds[1])));
    ASSERT_TRUE(page.SaveCertificate(1, pdf)) << m_desktop.messages.join(" | ").toStdString();
    EXPECT_TRUE(window.WrittenText().endsWith(pdf)) << window.WrittenText().toStdString();
    const std::string text = records_test::PdfText(pdf);
    EXPECT_NE(text.find("Certificate No. " + std::to_string(m_twoFaceIds[1])), std::string::npos)
        << text;
    EXPECT_NE(text.find("Decision: NOT OK"), std::string::npos) << text;
    EXPECT_NE(text.find("Re-issue"), std::string::npos) << text;
    // Measured when the check was made.
    EXPECT_NE(text.find("2026-10-02 10:00 UTC+00:00"), std::string::npos) << text;
}

TEST_F(HistoryTwoFaceTest, TheOverviewCarriesEachTrackersNewestTwoFaceCheck) {
    records::RegisterChecks source(*m_reg);
    const check::DayNumber today = check::DayFromCivil(2027, 1, 1);
    const auto before = records::Overview(source, 12, today);
    ASSERT_TRUE(before);
    ASSERT_NO_FATAL_FAILURE(AddTwoFaceChecks());
    const auto after = records::Overview(source, 12, today);
    ASSERT_TRUE(after);
    // The trackers of before with the drift of before; the one with two-face checks only,
    // never checked for its additive constant, due today and so the most urgent.
    ASSERT_EQ(after.Value().size(), before.Value().size() + 1);
    EXPECT_EQ(after.Value().front().serial, "AT-7");
    EXPECT_EQ(after.Value().front().model.nextDue, today);
    for (std::size_t i = 0; i < before.Value().size(); ++i) {
        const records::TrackerOverview& a = after.Value()[i + 1];
        const records::TrackerOverview& b = before.Value()[i];
        EXPECT_EQ(a.serial, b.serial);
        EXPECT_EQ(a.model.n, b.model.n) << "the drift is the additive constant's alone";
        EXPECT_EQ(a.model.nextDue, b.model.nextDue);
    }
    const std::string csv = records::OverviewCsv(after.Value());
    const std::string beforeCsv = records::OverviewCsv(before.Value());
    const auto line = [](const std::string& text, const std::string& serial) {
        const std::size_t at = text.find("\n" + serial + ",") + 1;
        return text.substr(at, text.find('\n', at) - at);
    };
    // The line of before without its empty two-face columns.
    const auto additive = [&](const std::string& serial) {
        const std::string whole = line(beforeCsv, serial);
        EXPECT_EQ(whole.substr(whole.size() - 4), ",,,,");
        return whole.substr(0, whole.size() - 4);
    };
    const records::CheckSummary newest = m_reg->LoadCheck(m_twoFaceIds[2]).Value().summary;
    EXPECT_EQ(line(csv, "AT-1"), additive("AT-1") + ",2026-12-02,No decision," +
                                     check::JsonNumber(newest.twoFace->largestError) + "," +
                                     check::JsonNumber(newest.twoFace->largestErrorTolerance));
    EXPECT_EQ(line(csv, "AT-2"), line(beforeCsv, "AT-2"));
    // Never checked for its additive constant: due today, its other columns empty.
    EXPECT_EQ(line(csv, "AT-7").substr(0, line(csv, "AT-7").find(",2026-06-02")),
              "AT-7,Tracker simulator,,,,,,,,,,2027-01-01,no,too few checks");

    records::FleetWindow fleet(source, 12);
    bool shown = false;
    for (int row = 0; row < static_cast<int>(fleet.Trackers().size()); ++row) {
        if (fleet.RowTexts(row)[0] == "AT-1") {
            EXPECT_EQ(fleet.RowTexts(row).back(), "2026-12-02  No decision");
            shown = true;
        }
    }
    EXPECT_TRUE(shown);
}

}  // namespace
