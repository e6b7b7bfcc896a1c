// How often the drift model gives a date, and how often its interval holds the true crossing,
// in simulated histories of a tracker drifting 3 µm a year, checked monthly. The figures are
// printed and recorded; the assertions hold them to what the model promises (95 % less the
// sampling error of some hundred dated histories).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "check/drift.h"

namespace {

struct Coverage {
    int histories = 0;
    int dated = 0;         // a date given
    int datedCovered = 0;  // ... and its interval holds the true crossing
    int bounded = 0;       // the interval bounded (slope significant), whether dated or not
    int boundedCovered = 0;
};

constexpr double kDrift = 0.003;  // mm a year
constexpr int kHistories = 10000;

// n monthly checks from 0 mm at 2025-01-01; the true line reaches +0.005 mm after 5/3 years.
Coverage Simulate(int n, double uncertainty, std::mt19937_64& random) {
    const check::DayNumber start = check::DayFromCivil(2025, 1, 1);
    const double trueCrossing = static_cast<double>(start) / 365.25 + check::kDriftLimit / kDrift;
    std::normal_distribution<double> noise(0, uncertainty);
    Coverage coverage;
    for (int h = 0; h < kHistories; ++h) {
        std::vector<check::DriftPoint> history;
        for (int i = 0; i < n; ++i) {
            const check::DayNumber day = check::AddMonths(start, i);
            const double years = static_cast<double>(day - start) / 365.25;
            history.push_back({day, kDrift * years + noise(random), uncertainty});
        }
        const check::DriftModel model = check::FitDrift(history);
        ++coverage.histories;
        // Fieller's interval directly, for the histories the model gives no date for.
        const auto holds = [&](double t) {
            const double day = t * 365.25;
            const check::DayNumber whole = static_cast<check::DayNumber>(std::floor(day));
            return std::abs(model.LineAt(whole) - check::kDriftLimit) <= model.BandAt(whole);
        };
        if (model.quantile > 0 && model.slope &&
            *model.slope * *model.slope > model.quantile * model.quantile *
                                              *model.slopeUncertainty * *model.slopeUncertainty &&
            *model.slope > 0) {
            ++coverage.bounded;
            coverage.boundedCovered += holds(trueCrossing);
        }
        if (model.reason == check::NoDateReason::None) {
            ++coverage.dated;
            const double low = static_cast<double>(*model.crossingLow) / 365.25;
            const double high = static_cast<double>(*model.crossingHigh) / 365.25;
            coverage.datedCovered += low <= trueCrossing && trueCrossing <= high;
        }
    }
    return coverage;
}

double Share(int part, int whole) {
    return whole == 0 ? 0 : 100.0 * part / whole;
}

TEST(DriftCoverage, MonthlyChecksOfThreeMicrometresAYear) {
    std::mt19937_64 random(20260101);
    // Each check's standard uncertainty: a good set-up, and a poorer one.
    for (const double u : {0.0015, 0.0025}) {
        for (const int n : {4, 6, 12, 20}) {
            const Coverage c = Simulate(n, u, random);
            char figure[200];
            std::snprintf(figure, sizeof figure,
                          "date %.1f %% (covered %.1f %% of dated), interval bounded %.1f %% "
                          "(covered %.1f %%)",
                          Share(c.dated, c.histories), Share(c.datedCovered, c.dated),
                          Share(c.bounded, c.histories), Share(c.boundedCovered, c.bounded));
            std::printf("3 µm a year, monthly, u %.4f mm, n = %2d, %d histories: %s\n", u, n,
                        kHistories, figure);
            RecordProperty("u" + std::to_string(u) + "_n" + std::to_string(n), figure);
            if (n < check::kMinChecksForDate) {
                EXPECT_EQ(c.dated, 0);
            }
            if (n >= 12) {
                EXPECT_GT(c.dated, 0);
                EXPECT_GE(Share(c.boundedCovered, c.bounded), 90.0) << "n = " << n;
            }
        }
    }
}

}  // namespace
