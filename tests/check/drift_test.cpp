// The drift model against histories worked by hand: the line, τ, Fieller's interval of the
// crossing, the reasons for no date and the next check due.
#include "check/drift.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

using check::DayFromCivil;
using check::DayNumber;
using check::DriftPoint;
using check::NoDateReason;

const DayNumber kStart = DayFromCivil(2025, 1, 1);

// Checks every `step` days from 2025-01-01, deviations from k(i, day), one uncertainty.
std::vector<DriftPoint> History(int n, int step, double u,
                                const std::function<double(int, DayNumber)>& k) {
    std::vector<DriftPoint> history;
    for (int i = 0; i < n; ++i) {
        const DayNumber day = kStart + static_cast<DayNumber>(i) * step;
        history.push_back({day, k(i, day), u});
    }
    return history;
}

// +3 µm a year, reaching +0.005 mm 800 days after the first check.
double ThreeMicrometresAYear(int, DayNumber day) {
    return 0.005 + 0.003 * static_cast<double>(day - (kStart + 800)) / 365.25;
}

struct HandWorked {
    const char* name;
    std::vector<DriftPoint> history;
    double tau, slope, slopeUncertainty, level, levelUncertainty, atLast;
    NoDateReason reason;
    std::optional<DayNumber> crossing, low, high;  // days after the first check
    DayNumber nextDue;                             // days after the first check
};

TEST(DriftModel, HandWorkedHistories) {
    const double kNoDriftValues[] = {0.0012, 0.0008, 0.0011, 0.0009, 0.0010, 0.0010};
    const double kUnboundedValues[] = {0.001, -0.001, 0.0012, -0.0008, 0.0011, -0.0006};
    const auto alternating = [](int i, DayNumber day) {
        return ThreeMicrometresAYear(i, day) + (i % 2 == 0 ? 0.0008 : -0.0008);
    };
    // The last check plus 12 months: six checks 61 days apart end on 2025-11-02, five 91 days
    // apart on 2025-12-31.
    const DayNumber after6x61 = DayFromCivil(2026, 11, 2) - kStart;
    const DayNumber after5x91 = DayFromCivil(2026, 12, 31) - kStart;
    const HandWorked rows[] = {
        {"no drift: six checks at 0.001 mm within their uncertainty",
         History(6, 61, 0.0005, [&](int i, DayNumber) { return kNoDriftValues[i]; }), 0,
         -0.00010264637, 0.0007156676222, 0.001, 0.0002041241452, 0.0009571428571,
         NoDateReason::SlopeNotSignificant, std::nullopt, std::nullopt, std::nullopt, after6x61},
        {"clear drift: eight checks on a line of 3 µm a year",
         History(8, 91, 0.0005, ThreeMicrometresAYear), 0, 0.003, 0.0003096664757, 0.001045174538,
         0.0001767766953, 0.003661190965, NoDateReason::None, 800, 691, 974, 691},
        {"scatter beyond the stated uncertainties: the same line ± 0.8 µm, u 0.2 µm",
         History(8, 91, 0.0002, alternating), 0.0008790326574, 0.002694191523, 0.0005583273375,
         0.001045174538, 0.0003187276292, 0.003394524298, NoDateReason::None, 855, 654, 1427, 654},
        {"too few checks: the first five of the clear drift",
         History(5, 91, 0.0005, ThreeMicrometresAYear), 0, 0.003, 0.000634627426, -7.597535934e-05,
         0.0002236067977, 0.00141889117, NoDateReason::TooFewChecks, std::nullopt, std::nullopt,
         std::nullopt, after5x91},
        {"unbounded interval: a slope far inside its scatter",
         History(6, 61, 0.0005, [&](int i, DayNumber) { return kUnboundedValues[i]; }),
         0.00103916175, -0.0006329859485, 0.001650607676, 0.00015, 0.0004707896103,
         -0.0001142857143, NoDateReason::SlopeNotSignificant, std::nullopt, std::nullopt,
         std::nullopt, after6x61},
        {"too far ahead: 1.2 µm a year, significant, over five months",
         History(6, 30, 0.00002, [](int i, DayNumber) { return 0.0001 * i; }), 0, 0.0012175,
         5.820763327e-05, 0.00025, 8.164965809e-06, 0.0005, NoDateReason::TooFarAhead, std::nullopt,
         std::nullopt, std::nullopt, DayFromCivil(2026, 5, 31) - kStart},
    };
    for (const HandWorked& row : rows) {
        SCOPED_TRACE(row.name);
        const check::DriftModel model = check::FitDrift(row.history);
        EXPECT_EQ(model.n, static_cast<int>(row.history.size()));
        EXPECT_NEAR(model.tau, row.tau, 1e-9);
        ASSERT_TRUE(model.slope && model.slopeUncertainty);
        EXPECT_NEAR(*model.slope, row.slope, 1e-9);
        EXPECT_NEAR(*model.slopeUncertainty, row.slopeUncertainty, 1e-9);
        EXPECT_NEAR(model.level, row.level, 1e-10);
        EXPECT_NEAR(model.levelUncertainty, row.levelUncertainty, 1e-10);
        EXPECT_NEAR(model.atLast, row.atLast, 1e-10);
        EXPECT_EQ(model.reason, row.reason);
        const auto fromStart = [](std::optional<DayNumber> day) -> std::optional<DayNumber> {
            return day ? std::optional<DayNumber>(*day - kStart) : std::nullopt;
        };
        EXPECT_EQ(fromStart(model.crossing), row.crossing);
        EXPECT_EQ(fromStart(model.crossingLow), row.low);
        EXPECT_EQ(fromStart(model.crossingHigh), row.high);
        EXPECT_EQ(model.nextDue - kStart, row.nextDue);
    }
}

TEST(DriftModel, ScatterIsAbsorbedUntilTheFitIsConsistent) {
    // With τ found, the line's χ² over n − 2 degrees of freedom is one.
    const auto history = History(8, 91, 0.0002, [](int i, DayNumber day) {
        return ThreeMicrometresAYear(i, day) + (i % 3 == 0 ? 0.0011 : -0.0004);
    });
    const check::DriftModel model = check::FitDrift(history);
    ASSERT_GT(model.tau, 0);
    double chiSquare = 0;
    for (const DriftPoint& point : history) {
        const double r = point.correctedDeviation - model.LineAt(point.day);
        chiSquare +=
            r * r / (point.standardUncertainty * point.standardUncertainty + model.tau * model.tau);
    }
    EXPECT_NEAR(chiSquare / 6, 1.0, 1e-9);
}

TEST(DriftModel, FiellerEndsAreWhereTheBandMeetsTheLimit) {
    const check::DriftModel model = check::FitDrift(History(8, 91, 0.0005, ThreeMicrometresAYear));
    ASSERT_TRUE(model.crossingLow && model.crossingHigh);
    // One day inside each end the band still reaches the limit; one day outside it does not.
    const auto reaches = [&](DayNumber day) {
        return std::abs(model.LineAt(day) - check::kDriftLimit) <= model.BandAt(day);
    };
    EXPECT_TRUE(reaches(*model.crossingLow + 1));
    EXPECT_FALSE(reaches(*model.crossingLow - 1));
    EXPECT_TRUE(reaches(*model.crossingHigh - 1));
    EXPECT_FALSE(reaches(*model.crossingHigh + 1));
    EXPECT_NEAR(model.quantile, 2.4469, 5e-5);
}

TEST(DriftModel, ADriftDownwardsHeadsForTheLowerLimit) {
    const auto history =
        History(8, 91, 0.0005, [](int i, DayNumber day) { return -ThreeMicrometresAYear(i, day); });
    const check::DriftModel model = check::FitDrift(history);
    ASSERT_EQ(model.reason, NoDateReason::None);
    EXPECT_EQ(*model.crossing - kStart, 800);
    EXPECT_EQ(*model.crossingLow - kStart, 691);
    EXPECT_EQ(check::ForecastSentence(model),
              "At -3.0 µm a year the deviation reaches -0.0050 mm on 2027-03-12 (95 %: "
              "2026-11-23 to 2027-09-02); next check due 2026-11-23.");
}

TEST(DriftModel, OneOrTwoChecksGiveNoSlopeOrNoQuantile) {
    const check::DriftModel one = check::FitDrift({{kStart, 0.0021, 0.0007}});
    EXPECT_FALSE(one.slope);
    EXPECT_DOUBLE_EQ(one.atLast, 0.0021);
    EXPECT_DOUBLE_EQ(one.levelUncertainty, 0.0007);
    EXPECT_EQ(one.reason, NoDateReason::TooFewChecks);
    EXPECT_EQ(one.nextDue, DayFromCivil(2026, 1, 1));
    EXPECT_EQ(check::ForecastSentence(one),
              "No forecast: 1 check, a forecast needs 6; next check due 2026-01-01.");
    const check::DriftModel sameDay =
        check::FitDrift({{kStart, 0.0021, 0.0007}, {kStart, 0.0011, 0.0007}});
    EXPECT_FALSE(sameDay.slope);
    EXPECT_DOUBLE_EQ(sameDay.level, 0.0016);
    const check::DriftModel two =
        check::FitDrift({{kStart + 365, 0.003, 0.001}, {kStart, 0.001, 0.001}});
    ASSERT_TRUE(two.slope);
    EXPECT_NEAR(*two.slope, 0.002 * 365.25 / 365, 1e-12);  // mm a year of 365.25 days
    EXPECT_EQ(two.quantile, 0);
    EXPECT_EQ(two.tau, 0);
    EXPECT_EQ(two.lastCheck, kStart + 365);
}

TEST(DriftModel, NextDueAndOverdue) {
    // The longest interval is a setting; a lower end of the interval before it wins.
    const auto level = History(6, 61, 0.0005, [](int, DayNumber) { return 0.001; });
    const check::DriftModel yearly = check::FitDrift(level);
    EXPECT_EQ(check::IsoDate(yearly.nextDue), "2026-11-02");
    EXPECT_EQ(check::IsoDate(check::FitDrift(level, 6).nextDue), "2026-05-02");
    EXPECT_FALSE(yearly.Overdue(yearly.nextDue));
    EXPECT_TRUE(yearly.Overdue(yearly.nextDue + 1));
    EXPECT_EQ(check::ForecastSentence(yearly),
              "No significant drift: the deviation stays at +0.0010 ± 0.0005 mm; next check due "
              "2026-11-02.");
}

struct QuantileRow {
    double p;
    int dof;
    double table;  // statistical tables, four decimals
};

TEST(StudentQuantile, AgreesWithTheTables) {
    const QuantileRow rows[] = {
        {0.975, 1, 12.7062}, {0.975, 2, 4.3027},  {0.975, 3, 3.1824},  {0.975, 4, 2.7764},
        {0.975, 5, 2.5706},  {0.975, 10, 2.2281}, {0.975, 30, 2.0423}, {0.975, 100, 1.9840},
        {0.95, 5, 2.0150},   {0.995, 7, 3.4995},  {0.5, 9, 0.0},
    };
    for (const QuantileRow& row : rows) {
        EXPECT_NEAR(check::StudentQuantile(row.p, row.dof), row.table, 5e-5)
            << "p " << row.p << ", " << row.dof << " degrees of freedom";
    }
}

TEST(CivilDates, DayNumbersAndMonths) {
    EXPECT_EQ(DayFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(DayFromCivil(2000, 3, 1), 11017);
    EXPECT_EQ(check::IsoDate(DayFromCivil(2024, 2, 29)), "2024-02-29");
    EXPECT_EQ(check::IsoDate(11016), "2000-02-29");
    EXPECT_EQ(check::ParseIsoDate("2026-12-31T23:59:59+01:00"), DayFromCivil(2026, 12, 31));
    EXPECT_EQ(check::ParseIsoDate("2025-03-04 10:00"), DayFromCivil(2025, 3, 4));
    for (const char* bad :
         {"2023-02-29", "2025-13-01", "2025-1-01", "20250101", "2025-01-01x", "", "2025-00-10"}) {
        EXPECT_FALSE(check::ParseIsoDate(bad)) << bad;
    }
    EXPECT_EQ(check::AddMonths(DayFromCivil(2024, 1, 31), 1), DayFromCivil(2024, 2, 29));
    EXPECT_EQ(check::AddMonths(DayFromCivil(2026, 12, 31), 12), DayFromCivil(2027, 12, 31));
    EXPECT_EQ(check::AddMonths(DayFromCivil(2025, 11, 15), 3), DayFromCivil(2026, 2, 15));
}

}  // namespace
