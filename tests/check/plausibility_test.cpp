// Plausibility before Store: each rule of the stands on both sides of its limit, and values
// that are not finite in every field.
#include "check/plausibility.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "example_series.h"

namespace {

using check::Implausible;
using check_test::kSixEntries;
using check_test::SeriesOf;

struct JudgeCase {
    const char* name;
    std::size_t stored;  // entries of the example series already stored
    double firstHz;      // Hz of the stand's first sighting (the last stored entry)
    double firstDistance;
    double hz;  // of the measurement to store
    double distance;
    std::optional<Implausible> refused;  // nullopt: may be stored
};

// The example series up to `stored` entries, with the last one's Hz and distance replaced,
// and the measurement to judge: the next example entry with Hz and distance replaced.
std::optional<check::PlausibilityRefusal> Judge(const JudgeCase& row) {
    std::vector<MeasurementResult> entries = kSixEntries;
    entries.push_back(kSixEntries[0]);
    entries[row.stored - 1].hz = row.firstHz;
    entries[row.stored - 1].distance = row.firstDistance;
    MeasurementResult next = entries[row.stored];
    next.hz = row.hz;
    next.distance = row.distance;
    return check::JudgeNextEntry(SeriesOf(entries, row.stored), next);
}

TEST(Plausibility, EachRuleOnBothSidesOfItsLimit) {
    const JudgeCase rows[] = {
        // Inside stands: about a half turn between the two sightings, 30 gon either way.
        {"inside, half turn", 1, 12.3456, 2512.3, 212.3391, 3104.6, std::nullopt},
        {"inside, 170 gon", 1, 10.0, 2500.0, 180.0, 3100.0, std::nullopt},
        {"inside, just under 170 gon", 1, 10.0, 2500.0, 179.999, 3100.0,
         Implausible::InsideSameTarget},
        {"inside, 230 gon", 1, 10.0, 2500.0, 240.0, 3100.0, std::nullopt},
        {"inside, just over 230 gon", 1, 10.0, 2500.0, 240.001, 3100.0,
         Implausible::InsideSameTarget},
        {"inside, forgotten rotate", 1, 12.3456, 2512.3456, 12.3457, 2512.3455,
         Implausible::InsideSameTarget},
        {"inside, across zero", 1, 390.0, 2500.0, 190.0, 3100.0, std::nullopt},
        {"inside, negative and beyond a turn", 1, -10.0, 2500.0, 590.0, 3100.0, std::nullopt},
        {"second inside, 170 gon", 5, 10.0, 2500.0, 180.0, 3100.0, std::nullopt},
        {"second inside, just under 170 gon", 5, 10.0, 2500.0, 179.999, 3100.0,
         Implausible::InsideSameTarget},
        // Inside, alike distances are no fault: the tracker may stand half-way.
        {"inside, equal distances", 1, 10.0, 2500.0, 210.0, 2500.0, std::nullopt},
        // Outside stand: at most 5 % of an error taken by the stand (at 8 m and 2.5 m, 21.061
        // gon between the targets either way), distances 100 mm apart or more.
        {"outside, in line", 3, 305.1120, 8118.2514, 305.1178, 2501.3390, std::nullopt},
        {"outside, 10 gon: 1.2 %", 3, 100.0, 8000.0, 110.0, 2500.0, std::nullopt},
        {"outside, 21.06 gon: 5.0 %", 3, 100.0, 8000.0, 121.06, 2500.0, std::nullopt},
        {"outside, 21.07 gon: just over 5 %", 3, 100.0, 8000.0, 121.07, 2500.0,
         Implausible::OutsideOffTheLine},
        {"outside, 21.06 gon the other way", 3, 100.0, 8000.0, 78.94, 2500.0, std::nullopt},
        {"outside, 21.07 gon the other way", 3, 100.0, 8000.0, 78.93, 2500.0,
         Implausible::OutsideOffTheLine},
        {"outside, 21.06 gon across zero", 3, 395.0, 8000.0, 16.06, 2500.0, std::nullopt},
        {"outside, 21.07 gon across zero", 3, 395.0, 8000.0, 16.07, 2500.0,
         Implausible::OutsideOffTheLine},
        {"outside, rotated by a half turn", 3, 100.0, 8000.0, 300.0, 2500.0,
         Implausible::OutsideOffTheLine},
        // 0.5 m behind the near target and 0.1 m off the line (targets 5 m apart): 1.0 %.
        {"outside, an ordinary set-up at 11.41 gon", 3, 100.0, 5500.909, 111.409, 509.902,
         std::nullopt},
        // 32 m broadside to the same targets: 7.8 %, within 10 gon and 101 mm apart.
        {"outside, 32 m broadside at 9.92 gon", 3, 100.0, 32154.665, 109.923, 32053.432,
         Implausible::OutsideOffTheLine},
        {"outside, 100 mm apart", 3, 100.0, 8000.0, 100.0, 7900.0, std::nullopt},
        {"outside, just under 100 mm apart", 3, 100.0, 8000.0, 100.0, 7900.001,
         Implausible::OutsideSameTarget},
        {"outside, near target first", 3, 100.0, 2500.0, 100.0, 8000.0, std::nullopt},
        {"outside, same target twice", 3, 100.0, 8118.2514, 100.0001, 8118.2519,
         Implausible::OutsideSameTarget},
        // The first sighting of a stand is judged only against the stand before: repeating
        // one of its sightings, to a millimetre and a gon, is a tracker that was not moved.
        {"first of the outside stand, not moved", 2, 12.3, 3104.6, 12.3, 3104.6,
         Implausible::StandNotMoved},
        {"first of the second inside stand, not moved", 4, 305.1, 2501.3, 305.1, 2501.3,
         Implausible::StandNotMoved},
        {"first of the outside stand, moved", 2, 12.3, 3104.6, 305.1, 8118.3, std::nullopt},
        {"first of the outside stand, same distance, turned", 2, 12.3, 3104.6, 13.31, 3104.6,
         std::nullopt},
        {"first of the outside stand, same direction, 1 mm on", 2, 12.3, 3104.6, 12.3, 3105.61,
         std::nullopt},
        {"first of the outside stand, within 1 mm and 1 gon", 2, 12.3, 3104.6, 13.29, 3105.59,
         Implausible::StandNotMoved},
        // Entries beyond the second inside stand are judged by nothing but their values.
        {"seventh entry", 6, 212.3, 3104.6, 212.3, 3104.6, std::nullopt},
    };
    for (const JudgeCase& row : rows) {
        const auto refusal = Judge(row);
        EXPECT_EQ(refusal.has_value(), row.refused.has_value()) << row.name;
        if (refusal && row.refused) {
            EXPECT_EQ(refusal->rule, *row.refused) << row.name << ": " << refusal->Message();
        }
    }
}

TEST(Plausibility, EachRefusalSaysWhatToDo) {
    struct AdviceCase {
        JudgeCase row;
        const char* advice;
    };
    const AdviceCase rows[] = {
        {{"forgotten rotate", 1, 12.0, 2500.0, 12.0, 2500.0, {}},
         "Press Rotate +200g and measure the other target."},
        {{"other direction", 3, 100.0, 8000.0, 150.0, 2500.0, {}}, "press Remove last"},
        {{"same target", 3, 100.0, 8000.0, 100.0, 8000.0, {}},
         "Aim at the other target and measure it."},
        {{"not moved", 2, 12.3, 3104.6, 12.3, 3104.6, {}},
         "Set the tracker up at the outside stand as the picture shows"},
    };
    for (const AdviceCase& c : rows) {
        const auto refusal = Judge(c.row);
        ASSERT_TRUE(refusal) << c.row.name;
        EXPECT_NE(refusal->advice.find(c.advice), std::string::npos)
            << c.row.name << ": " << refusal->advice;
        EXPECT_EQ(refusal->Message(), refusal->finding + " " + refusal->advice);
    }
    // The finding gives the figure that broke the rule, with a full stop as separator.
    const auto rotate = Judge(rows[0].row);
    EXPECT_NE(rotate->finding.find("0.0000g"), std::string::npos) << rotate->finding;
    const auto same = Judge({"", 3, 100.0, 8000.0, 100.0, 7950.5, {}});
    ASSERT_TRUE(same);
    EXPECT_NE(same->finding.find("49.5000mm"), std::string::npos) << same->finding;
}

TEST(Plausibility, ValueThatIsNotFiniteIsNeverStored) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Field {
        const char* name;
        double MeasurementResult::*value;
    };
    const Field fields[] = {
        {"distance", &MeasurementResult::distance},
        {"distance deviation", &MeasurementResult::distanceSigma},
        {"Hz", &MeasurementResult::hz},
        {"Hz deviation", &MeasurementResult::hzSigma},
        {"V", &MeasurementResult::v},
        {"V deviation", &MeasurementResult::vSigma},
    };
    for (const Field& field : fields) {
        for (const double bad : {nan, -nan, inf, -inf}) {
            // Every position: the first of a stand, the second of each kind, past the stands.
            for (const std::size_t stored : {0u, 1u, 3u, 5u, 6u}) {
                MeasurementResult m = kSixEntries[stored % kSixEntries.size()];
                m.*field.value = bad;
                const auto refusal = check::JudgeNextEntry(SeriesOf(kSixEntries, stored), m);
                ASSERT_TRUE(refusal) << field.name << " = " << bad << ", entry " << stored;
                EXPECT_EQ(refusal->rule, Implausible::NotFinite);
                EXPECT_NE(refusal->finding.find(std::string(field.name) + " is "),
                          std::string::npos)
                    << refusal->finding;
                const auto alone = check::NonFiniteValue(m);
                ASSERT_TRUE(alone);
                EXPECT_EQ(alone->finding, refusal->finding);
            }
        }
    }
    EXPECT_FALSE(check::NonFiniteValue(kSixEntries[0]));
    // The largest finite values are numbers and pass.
    const double big = std::numeric_limits<double>::max();
    EXPECT_FALSE(check::NonFiniteValue({big, big, -big, big, big, big}));
}

TEST(Plausibility, ExampleSeriesFitsAndTheFirstMisfitIsNamed) {
    for (std::size_t n = 0; n <= 7; ++n) {
        EXPECT_FALSE(check::FirstImplausibleEntry(SeriesOf(kSixEntries, n))) << "n = " << n;
    }
    struct SeriesCase {
        const char* name;
        std::size_t changed;  // entry that is made the one before it again
        std::size_t n;
        std::optional<std::size_t> misfit;
    };
    const SeriesCase rows[] = {
        {"forgotten rotate", 1, 6, 1},
        {"outside same target", 3, 4, 3},
        {"second inside forgotten rotate", 5, 6, 5},
        // The seventh entry is not reported, so it is not judged.
        {"seventh repeats the sixth", 6, 7, std::nullopt},
    };
    for (const SeriesCase& row : rows) {
        std::vector<MeasurementResult> entries = kSixEntries;
        entries.push_back(kSixEntries[0]);
        entries[row.changed] = entries[row.changed - 1];
        const auto misfit = check::FirstImplausibleEntry(SeriesOf(entries, row.n));
        ASSERT_EQ(misfit.has_value(), row.misfit.has_value()) << row.name;
        if (misfit) {
            EXPECT_EQ(misfit->index, *row.misfit) << row.name;
        }
    }
}

TEST(Plausibility, AngleBetweenTwoDirections) {
    const struct {
        double a, b, expected;
    } rows[] = {
        {0, 0, 0},  {10, 210, 200}, {210, 10, 200}, {399, 1, 2},     {1, 399, 2},
        {-1, 1, 2}, {0, 400, 0},    {50, 850, 0},   {100, 301, 199}, {0, 200.5, 199.5},
    };
    for (const auto& row : rows) {
        EXPECT_NEAR(check::AngleBetweenGon(row.a, row.b), row.expected, 1e-9)
            << row.a << " and " << row.b;
    }
}

}  // namespace
