// The history window's trend: the line and its 95 % band on the plot, and the line below it
// with τ, the slope and the forecast, for a drifting, a steady and an overdue tracker.
#include <gtest/gtest.h>

#ifndef MORVANE_NO_CHARTS
#include <QAreaSeries>
#include <QChart>
#include <QLineSeries>
#endif
#include <QTemporaryDir>

#include "dialogs/history_window.h"
#include "register/tracker_drift.h"
#include "tests/documents/pdf_text.h"
#include "tests/register/drift_register.h"

namespace {

using records::HistoryWindow;

class HistoryTrendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto opened = records::Register::Open(m_dir.filePath("drift.sqlite"));
        ASSERT_TRUE(opened) << opened.Error().message.toStdString();
        m_reg = std::move(opened).Value();
        records_test::FillDriftRegister(*m_reg);
    }
    QTemporaryDir m_dir;
    std::unique_ptr<records::Register> m_reg;
};

#ifndef MORVANE_NO_CHARTS
QAbstractSeries* SeriesNamed(QChart* chart, const char* name) {
    for (QAbstractSeries* series : chart->series()) {
        if (series->name() == QString::fromUtf8(name)) {
            return series;
        }
    }
    return nullptr;
}
#endif

TEST_F(HistoryTrendTest, ADriftingTrackerShowsItsLineBandAndForecast) {
    HistoryWindow window(*m_reg, QStringLiteral("DR-3"));
    const check::DriftModel& model = window.Drift();
    ASSERT_EQ(model.reason, check::NoDateReason::None);
    // The window's model is the register's, the overview's and morvane-eval's.
    records::RegisterChecks source(*m_reg);
    const auto judged = records::JudgedChecksOf(source, QStringLiteral("DR-3"));
    ASSERT_TRUE(judged);
    EXPECT_EQ(*model.crossing, *records::DriftOf(judged.Value()).crossing);
    const QString text = window.TrendText();
    EXPECT_TRUE(
        text.startsWith(QString::fromUtf8("Trend: +3.0 \u00b1 0.8 \u00b5m a year, "
                                          "\u03c4 0.0000 mm. At +3.0 \u00b5m a year")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(check::IsoDate(*model.crossing))));
    EXPECT_TRUE(text.contains(QStringLiteral("next check due %1")
                                  .arg(QString::fromStdString(check::IsoDate(model.nextDue)))));
#ifndef MORVANE_NO_CHARTS
    auto* line = static_cast<QLineSeries*>(SeriesNamed(window.Chart(), records::kTrendSeries));
    ASSERT_NE(line, nullptr);
    constexpr double kDayMs = 24.0 * 3600.0 * 1000.0;
    for (const QPointF& point : line->points()) {
        EXPECT_NEAR(point.y(), model.LineAt(point.x() / kDayMs), 1e-12);
    }
    // The line reaches the crossing within the plot.
    EXPECT_GE(line->points().back().x() / kDayMs, static_cast<double>(*model.crossing));
    auto* band = static_cast<QAreaSeries*>(SeriesNamed(window.Chart(), records::kTrendBandSeries));
    ASSERT_NE(band, nullptr);
    const QList<QPointF> upper = band->upperSeries()->points();
    const QList<QPointF> lower = band->lowerSeries()->points();
    ASSERT_EQ(upper.size(), lower.size());
    for (qsizetype i = 0; i < upper.size(); ++i) {
        const double day = upper[i].x() / kDayMs;
        EXPECT_NEAR(upper[i].y() - lower[i].y(), 2 * model.BandAt(day), 1e-12);
        EXPECT_GT(model.BandAt(day), 0);
    }
#endif
}

TEST_F(HistoryTrendTest, TheCertificateCarriesTheTrendUpToItsCheck) {
    MORVANE_READS_PDF_BACK();
    HistoryWindow window(*m_reg, QStringLiteral("DR-3"));
    const check::DriftModel& model = window.Drift();
    ASSERT_EQ(model.reason, check::NoDateReason::None);
    const QString pdf = m_dir.filePath(QStringLiteral("dr3.pdf"));
    ASSERT_TRUE(window.SaveCertificate(0, pdf));  // the newest check
    const std::string text = records_test::Poppler("pdftotext", {pdf, QStringLiteral("-")});
    EXPECT_NE(text.find("Trend of this tracker (its last 12 checks)"), std::string::npos) << text;
    EXPECT_NE(text.find("Next check due: " + check::IsoDate(model.nextDue)), std::string::npos)
        << text;
    EXPECT_NE(text.find("reaches +0.0050 mm on " + check::IsoDate(*model.crossing)),
              std::string::npos)
        << text;

    // The oldest check's certificate: its trend ends with it.
    ASSERT_TRUE(window.SaveCertificate(static_cast<int>(window.Checks().size()) - 1, pdf));
    const std::string oldest = records_test::Poppler("pdftotext", {pdf, QStringLiteral("-")});
    EXPECT_NE(oldest.find("No forecast: 1 check, a forecast needs 6; next check due 2025-12-02."),
              std::string::npos)
        << oldest;
    EXPECT_NE(oldest.find("Trend of this tracker (1 check)"), std::string::npos) << oldest;
}

TEST_F(HistoryTrendTest, ASteadyTrackerSaysSoAndAnOverdueOneIsMarked) {
    HistoryWindow window(*m_reg, QStringLiteral("ST-1"));
    EXPECT_TRUE(window.TrendText().contains(QStringLiteral("No significant drift")))
        << window.TrendText().toStdString();
    EXPECT_FALSE(window.TrendText().contains(QStringLiteral("OVERDUE")));

    window.ShowTracker(QStringLiteral("OD-1"));
    EXPECT_EQ(window.TrendText(),
              QStringLiteral("No forecast: 1 check, a forecast needs 6; next check due "
                             "2026-06-10. OVERDUE."));
#ifndef MORVANE_NO_CHARTS
    EXPECT_EQ(SeriesNamed(window.Chart(), records::kTrendSeries), nullptr);
#endif
    // A longer interval moves the date.
    window.SetLongestInterval(24);
    EXPECT_TRUE(window.TrendText().contains(QStringLiteral("next check due 2027-06-10.")))
        << window.TrendText().toStdString();
}

}  // namespace
