// The one table of value ranges: each quantity's limits belong to it, a step beyond does
// not, and nothing that is not a finite number is in any range; a measurement outside is
// named by its first value outside, with what a value of its kind must be.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "check/plausibility.h"
#include "check/value_ranges.h"
#include "example_series.h"

namespace {

using check::Quantity;
using check_test::kSixEntries;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kHuge = 1e308;
constexpr double kTiny = 5e-324;  // the smallest positive double

struct RangeCase {
    Quantity quantity;
    double value;
    bool inRange;
};

TEST(ValueRanges, EachValueIsJudgedByItsQuantitysLimits) {
    const RangeCase rows[] = {
        // A distance: positive and within what a tracker measures.
        {Quantity::Distance, 2512.3456, true},
        {Quantity::Distance, 1.0, true},
        {Quantity::Distance, 200000.0, true},
        {Quantity::Distance, 200000.001, false},
        {Quantity::Distance, 0.999, false},
        {Quantity::Distance, 0.0, false},
        {Quantity::Distance, kTiny, false},
        {Quantity::Distance, -2500.0, false},
        {Quantity::Distance, kHuge, false},
        // Standard deviations: zero or more, and finite.
        {Quantity::DistanceSigma, 0.0, true},
        {Quantity::DistanceSigma, 0.0021, true},
        {Quantity::DistanceSigma, -0.002, false},
        {Quantity::DistanceSigma, kInf, false},
        {Quantity::HzSigma, 0.0003, true},
        {Quantity::HzSigma, -kTiny, false},
        {Quantity::VSigma, 0.0004, true},
        {Quantity::VSigma, -0.0004, false},
        // Angles within their turn; a direction also when counted on past one.
        {Quantity::Hz, 0.0, true},
        {Quantity::Hz, 305.1120, true},
        {Quantity::Hz, -199.9935, true},
        {Quantity::Hz, 405.1178, true},
        {Quantity::Hz, 800.0, true},
        {Quantity::Hz, 800.001, false},
        {Quantity::Hz, -800.001, false},
        {Quantity::Hz, kHuge, false},
        {Quantity::V, 0.0, true},
        {Quantity::V, 100.0123, true},
        {Quantity::V, 400.0, true},
        {Quantity::V, 400.001, false},
        {Quantity::V, -0.001, false},
        // The weather a laboratory or a site has.
        {Quantity::Temperature, 20.04, true},
        {Quantity::Temperature, -3.25, true},
        {Quantity::Temperature, -50.0, true},
        {Quantity::Temperature, 70.0, true},
        {Quantity::Temperature, 70.1, false},
        {Quantity::Temperature, -273.15, false},
        {Quantity::Pressure, 1013.26, true},
        {Quantity::Pressure, 500.0, true},
        {Quantity::Pressure, 1200.0, true},
        {Quantity::Pressure, 0.0, false},
        {Quantity::Pressure, 1e5, false},
        {Quantity::Humidity, 45.0, true},
        {Quantity::Humidity, 0.0, true},
        {Quantity::Humidity, 100.0, true},
        {Quantity::Humidity, 100.1, false},
        {Quantity::Humidity, -1.0, false},
    };
    for (const RangeCase& row : rows) {
        EXPECT_EQ(check::InRange(row.quantity, row.value), row.inRange)
            << check::RangeOf(row.quantity).name << " " << row.value;
    }
    // Nothing that is not a finite number is in any range.
    for (const check::ValueRange& range : check::kValueRanges) {
        for (const double bad : {kNaN, -kNaN, kInf, -kInf}) {
            EXPECT_FALSE(check::InRange(range.quantity, bad)) << range.name << " " << bad;
        }
        EXPECT_EQ(&check::RangeOf(range.quantity), &range) << range.name;
    }
}

struct MeasurementCase {
    const char* name;
    double MeasurementResult::*field;
    double value;
    const char* says;
};

TEST(ValueRanges, AMeasurementOutsideIsNamedByItsFirstValueOutside) {
    const MeasurementCase rows[] = {
        {"astronomical distance", &MeasurementResult::distance, kHuge,
         "the distance is 1e+308 mm; a distance is from 1 to 200000 mm"},
        {"negative distance", &MeasurementResult::distance, -2500.0,
         "the distance is -2500 mm; a distance is from 1 to 200000 mm"},
        {"denormal distance", &MeasurementResult::distance, kTiny,
         "the distance is 5e-324 mm; a distance is from 1 to 200000 mm"},
        {"negative distance deviation", &MeasurementResult::distanceSigma, -0.002,
         "the distance deviation is -0.002 mm; a standard deviation is 0 or more"},
        {"Hz far beyond a turn", &MeasurementResult::hz, 1e9,
         "the Hz is 1000000000 gon; a direction Hz is from -800 to 800 gon"},
        {"negative Hz deviation", &MeasurementResult::hzSigma, -0.0003,
         "the Hz deviation is -0.0003 gon; a standard deviation is 0 or more"},
        {"zenith beyond a turn", &MeasurementResult::v, 400.5,
         "the V is 400.5 gon; a zenith angle V is from 0 to 400 gon"},
        {"infinite V deviation", &MeasurementResult::vSigma, kInf,
         "the V deviation is inf gon; a standard deviation is 0 or more"},
    };
    for (const MeasurementCase& row : rows) {
        MeasurementResult m = kSixEntries[0];
        m.*row.field = row.value;
        const std::optional<std::string> finding = check::OutOfRange(m);
        ASSERT_TRUE(finding) << row.name;
        EXPECT_EQ(*finding, row.says) << row.name;
        // As the window and Store refuse it: every value a number, one outside its range.
        const auto refusal = check::UnusableValue(m);
        ASSERT_TRUE(refusal) << row.name;
        EXPECT_EQ(refusal->rule, std::isfinite(row.value) ? check::Implausible::OutOfRange
                                                          : check::Implausible::NotFinite)
            << row.name;
    }
    // All six values huge: the first one is named.
    EXPECT_EQ(check::OutOfRange({kHuge, kHuge, kHuge, kHuge, kHuge, kHuge}).value_or(""),
              "the distance is 1e+308 mm; a distance is from 1 to 200000 mm");
    for (const MeasurementResult& m : kSixEntries) {
        EXPECT_FALSE(check::OutOfRange(m));
        EXPECT_FALSE(check::UnusableValue(m));
    }
}

}  // namespace
