// The geometry indicators: the example series and a level layout, which the evaluation reads
// in full, and steep layouts, whose sights hide part of an additive-constant error.
#include <gtest/gtest.h>

#include <cmath>

#include "check/evaluation.h"
#include "check/geometry.h"
#include "check/number_format.h"
#include "example_series.h"
#include "layouts.h"

namespace {

using check::GeometryIndicators;

struct Point {
    double x, y, z;  // mm; z up
};

// The measurement of a target from a tracker standing at stand, its head turned by hz gon;
// the distance carries the additive-constant error.
MeasurementResult Sight(const Point& stand, const Point& target, double hz, double error) {
    const double dx = target.x - stand.x, dy = target.y - stand.y, dz = target.z - stand.z;
    const double horizontal = std::hypot(dx, dy);
    const double v = std::atan2(horizontal, dz) * 200.0 / check::kPi;
    return {std::hypot(horizontal, dz) + error, 0.002, hz, 0.0003, v, 0.0004};
}

// Targets A and B 4 m apart at height z, the inside stand midway, the outside stand the given
// distance beyond B; trackers at height 0.
MeasurementSeries Layout(double z, double outsideBeyondB, double error) {
    const Point a{0, 0, z}, b{4000, 0, z};
    const Point inside{2000, 0, 0}, outside{4000 + outsideBeyondB, 0, 0};
    MeasurementSeries series;
    series.Append(Sight(inside, a, 0.0, error));
    series.Append(Sight(inside, b, 200.0, error));
    series.Append(Sight(outside, a, 200.0, error));
    series.Append(Sight(outside, b, 200.0, error));
    return series;
}

// The indicators as the judgement and the certificate take them: of the first four entries,
// with the series' evaluation.
GeometryIndicators IndicatorsOf(const MeasurementSeries& series) {
    const std::optional<check::Evaluation> evaluation = check::EvaluateSeries(series);
    if (!evaluation) {
        ADD_FAILURE() << "the series cannot be evaluated";
        return {};
    }
    return check::Indicators({series.Entry(0), series.Entry(1), series.Entry(2), series.Entry(3)},
                             *evaluation);
}

TEST(Geometry, SixEntryExampleIsLevelAndOnTheLine) {
    const GeometryIndicators g = IndicatorsOf(check_test::SeriesOf(check_test::kSixEntries, 6));
    EXPECT_NEAR(g.insideOffset, 0.0065, 1e-9);  // Hz 12.3456 - 212.3391 = -199.9935
    EXPECT_NEAR(g.outsideOffset, -0.0058, 1e-9);
    const double zenith[] = {100.0123, 99.9871, 100.0046, 100.0151};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g.zenith[i], zenith[i]) << i;
    }
    EXPECT_EQ(g.steepest, 3u);
    // Sights within 0.02 gon of level lose less than 1e-7 of the error.
    EXPECT_NEAR(g.errorScale, 1.0, 1e-7);
    EXPECT_FALSE(g.SteepSight());
    EXPECT_FALSE(check::SteepSightWarning(g));
    const std::vector<std::string> lines = check::IndicatorLines(g);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0],
              "Inside stand: angle between the targets 200.0065 gon (200 gon ideal: +0.0065)");
    EXPECT_EQ(lines[1],
              "Outside stand: angle between the targets -0.0058 gon (0 gon ideal: -0.0058)");
    EXPECT_EQ(lines[2],
              "Zenith angles: 100.0123, 99.9871, 100.0046, 100.0151 gon (100 gon level: +0.0123, "
              "-0.0129, +0.0046, +0.0151)");
    EXPECT_EQ(lines[3],
              "Error scale: the deviation shows 100.0 % of an additive-constant error (0.0000 mm "
              "of an error at the tolerance hidden)");
}

// Targets 1.5 m above the trackers, 2 m from the inside stand, the outside stand 1 m beyond B:
// sin V is 0.8 from inside, 1/sqrt(3.25) = 0.5547 to B and 5/sqrt(27.25) = 0.9578 to A from
// outside, so the scale is (0.8 + 0.8 + 0.5547 - 0.9578) / 2 = 0.5984.
TEST(Geometry, SteepSightsHideMostOfTheError) {
    const double error = 0.006;
    const MeasurementSeries series = Layout(1500, 1000, error);
    const GeometryIndicators g = IndicatorsOf(series);
    EXPECT_NEAR(g.errorScale, 0.5984370, 1e-7);
    EXPECT_NEAR(g.HiddenAtTolerance(), 0.0020078, 1e-7);
    EXPECT_NEAR(g.zenith[0], 59.0334471, 1e-7);  // atan(2 / 1.5)
    EXPECT_NEAR(g.zenith[3], 37.4334084, 1e-7);  // atan(1 / 1.5)
    EXPECT_EQ(g.steepest, 3u);
    EXPECT_NEAR(g.insideOffset, 0.0, 1e-12);
    EXPECT_NEAR(g.outsideOffset, 0.0, 1e-12);

    // The evaluation itself reads the 0.006 mm error as -0.0036 mm and judges it OK.
    const check::Evaluation e = *check::EvaluateSeries(series);
    EXPECT_NEAR(e.k, -g.errorScale * error, 1e-9);
    EXPECT_EQ(check::FormatFixed(e.k, 4), "-0.0036");
    EXPECT_TRUE(check::IsCheckOk(e.k));

    EXPECT_TRUE(g.SteepSight());
    EXPECT_EQ(check::SteepSightWarning(g),
              "Warning: steep sight (measurement 4 at zenith 37.4334 gon): the deviation shows "
              "only 59.8 % of an additive-constant error, so 0.0020 mm of an error at the "
              "tolerance stays hidden. Set the stands up so that the sights are nearly level "
              "(zenith near 100 gon).");
}

struct LayoutCase {
    const char* name;
    double z;  // target height above the trackers, mm
    double outsideBeyondB;
    double expectedScale;  // from the sines of the four zenith angles
    bool warns;
};

// The warning starts where a tenth of the tolerance is hidden, a scale of 0.9.
TEST(Geometry, WarnsOnlyWhereATenthOfTheToleranceIsHidden) {
    // With the outside stand 2 m beyond B, sin V is 2 / sqrt(4 + z^2) on three sights and
    // 6 / sqrt(36 + z^2) to A from outside (z in m).
    auto scale = [](double z) {
        return (3 * 2 / std::sqrt(4 + z * z) - 6 / std::sqrt(36 + z * z)) / 2;
    };
    const LayoutCase rows[] = {
        {"level", 0, 2000, 1.0, false},
        {"0.3 m up: 0.0001 mm hidden", 300, 2000, scale(0.3), false},
        {"0.75 m up: 0.00046 mm hidden", 750, 2000, scale(0.75), false},
        {"0.8 m up: 0.00051 mm hidden", 800, 2000, scale(0.8), true},
        {"the steep one", 1500, 1000, (2 * 0.8 + 1 / std::sqrt(3.25) - 5 / std::sqrt(27.25)) / 2,
         true},
    };
    for (const LayoutCase& row : rows) {
        const GeometryIndicators g = IndicatorsOf(Layout(row.z, row.outsideBeyondB, 0));
        EXPECT_NEAR(g.errorScale, row.expectedScale, 1e-9) << row.name;
        EXPECT_EQ(g.SteepSight(), row.warns) << row.name << ", scale " << g.errorScale;
        EXPECT_EQ(check::SteepSightWarning(g).has_value(), row.warns) << row.name;
    }
}

// With the inside stand between the targets no rigid layout makes the far sight from outside
// the steepest by enough, but a target raised between the stands can: the deviation then shows
// more than the error, which is warned about too.
TEST(Geometry, SteepFarSightAloneIsWarnedAsOverReading) {
    const double v2 = 50.0;  // sin V = 0.7071
    const double sinV2 = std::sin(v2 * check::kPi / 200.0);
    MeasurementSeries series;
    series.Append({2000, 0.002, 0, 0.0003, 100, 0.0004});
    series.Append({2000, 0.002, 200, 0.0003, 100, 0.0004});
    series.Append({6000 / sinV2, 0.002, 200, 0.0003, v2, 0.0004});
    series.Append({2000, 0.002, 200, 0.0003, 100, 0.0004});
    const GeometryIndicators g = IndicatorsOf(series);
    EXPECT_NEAR(g.errorScale, (3 - sinV2) / 2, 1e-9);
    EXPECT_EQ(g.steepest, 2u);
    EXPECT_TRUE(g.SteepSight());
    const std::optional<std::string> warning = check::SteepSightWarning(g);
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find("shows 114.6 % of an additive-constant error, so an error at the "
                            "tolerance reads 0.0007 mm too large"),
              std::string::npos)
        << *warning;
}

TEST(Geometry, ResultLinesPutTheWarningOfASteepSeriesFirst) {
    auto resultLines = [](const MeasurementSeries& series) {
        const std::optional<check::Evaluation> e = check::EvaluateSeries(series);
        return check::GeometryResultLines(series, e ? *e : check::Evaluation{});
    };
    const std::vector<std::string> level =
        resultLines(check_test::SeriesOf(check_test::kSixEntries, 6));
    const std::vector<std::string> steep = resultLines(Layout(1500, 1000, 0));
    EXPECT_EQ(level, (std::vector<std::string>{
                         "Angle between the targets: 200.0065 gon inside (ideal 200), -0.0058 gon "
                         "outside (ideal 0)",
                         "Zenith angles 99.9871 to 100.0151 gon (level: 100): the deviation shows "
                         "100.0 % of an additive-constant error"}));
    ASSERT_EQ(steep.size(), 3u);
    EXPECT_EQ(steep[0],
              "Warning: steep sight: the deviation shows only 59.8 % of an additive-constant "
              "error (measurement 4 at zenith 37.4334 gon).");
    EXPECT_EQ(steep[1],
              "Angle between the targets: 200.0000 gon inside (ideal 200), 0.0000 gon "
              "outside (ideal 0)");
    EXPECT_EQ(steep[2], "Zenith angles 37.4334 to 81.4453 gon (level: 100)");
    EXPECT_TRUE(resultLines(check_test::SeriesOf(check_test::kSixEntries, 3)).empty());
}

}  // namespace

// Each warning names its cause: the zenith angles for a steep sight, the horizontal geometry
// for a stand off the line, both where both are.
TEST(Geometry, WarningsNameTheirCause) {
    using check_test::Layout;
    // The outside stand 15 m broadside to targets 5 m apart takes about a sixth of an error.
    const Layout farOff{{0, 0, 0}, {5000, 0, 0}, {2500, 0, 0}, {3150, 15000, 0}};
    const Layout farOffSteep{{0, 0, 1500}, {5000, 0, 1500}, {2500, 0, 0}, {3150, 15000, 0}};
    const struct {
        const char* name;
        Layout layout;
        bool steep, offLine;
    } rows[] = {
        {"level on the line", check_test::kLevelOnTheLine, false, false},
        {"steep on the line", check_test::kSteep, true, false},
        {"level, 0.1 m off the line", check_test::kOffLine, false, false},
        {"level, 15 m broadside", farOff, false, true},
        {"steep, 15 m broadside", farOffSteep, true, true},
    };
    for (const auto& row : rows) {
        const GeometryIndicators g = IndicatorsOf(row.layout.Series(0));
        EXPECT_NEAR(g.HiddenBySights() + g.HiddenByStands(), g.HiddenAtTolerance(), 1e-15)
            << row.name;
        const std::vector<std::string> warnings = check::GeometryWarnings(g);
        ASSERT_EQ(warnings.size(), std::size_t{row.steep} + std::size_t{row.offLine}) << row.name;
        if (row.offLine) {
            EXPECT_EQ(
                warnings.front().rfind("Warning: outside stand off the line of the targets", 0), 0u)
                << warnings.front();
            EXPECT_NE(warnings.front().find("Set the outside stand on the line of the targets."),
                      std::string::npos);
        }
        if (row.steep) {
            EXPECT_EQ(warnings.back().rfind("Warning: steep sight", 0), 0u) << warnings.back();
        }
        const std::vector<std::string> lines = check::GeometryResultLines(
            row.layout.Series(0), *check::EvaluateSeries(row.layout.Series(0)));
        bool anySteep = false, anyOffLine = false;
        for (const std::string& line : lines) {
            anySteep = anySteep || line.rfind("Warning: steep sight", 0) == 0;
            anyOffLine = anyOffLine || line.rfind("Warning: outside stand off the line", 0) == 0;
        }
        EXPECT_EQ(anySteep, row.steep) << row.name;
        EXPECT_EQ(anyOffLine, row.offLine) << row.name;
    }
}
