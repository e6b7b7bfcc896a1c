// The two-face evaluation against points worked by hand: three targets (near and low, mid and
// level, far and high), read without error, with each of the angle system's errors alone and
// with all three, and the decision rules on both sides of their limits.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "check/two_face.h"
#include "check/two_face_csv.h"
#include "check/two_face_json.h"

namespace {

using namespace check::two_face;

constexpr double kPi = 3.141592653589793;
double Rad(double gon) {
    return gon * kPi / 200.0;
}

struct Sight {
    const char* name;
    double distance, hz, v;
};
// Near and low, mid and level, far and high.
constexpr Sight kSights[] = {
    {"near", 2000, 30, 140}, {"mid", 6000, 130, 100}, {"far", 12000, 250, 70}};

struct AngleErrors {
    double beam = 0, tilt = 0, index = 0;  // gon
};

// The readings a tracker with these errors gives: the front face off by c / sin V + i cot V in
// Hz and by x in V, the back face (raw: Hz + 200, 400 - V) off by the same with the other sign.
Series Readings(const AngleErrors& e, double sd = 0.0003) {
    Series series;
    for (const Sight& s : kSights) {
        const double hzError = e.beam / std::sin(Rad(s.v)) + e.tilt / std::tan(Rad(s.v));
        series.push_back(
            {s.name, Face::Front, {s.distance, 0.002, s.hz + hzError, sd, s.v + e.index, sd}});
        series.push_back({s.name,
                          Face::Back,
                          {s.distance, 0.002, s.hz + 200 - hzError, sd, 400 - s.v + e.index, sd}});
    }
    return series;
}

Result Evaluated(const Series& series, const Settings& settings = {}) {
    std::string refusal;
    const std::optional<Result> result = Evaluate(series, settings, &refusal);
    EXPECT_TRUE(result) << refusal;
    return result.value_or(Result{});
}

TEST(TwoFace, WithoutErrorTheFacesNameOnePoint) {
    const Result r = Evaluated(Readings({}));
    ASSERT_EQ(r.targets.size(), 3u);
    for (const TargetResult& t : r.targets) {
        EXPECT_NEAR(t.twoFaceError, 0, 1e-9) << t.target;
        EXPECT_NEAR(t.back.hz, t.front.hz, 1e-12) << t.target;
        EXPECT_NEAR(t.back.v, t.front.v, 1e-12) << t.target;
        EXPECT_EQ(t.decision, Decision::Ok) << t.target;
    }
    EXPECT_EQ(r.decision, Decision::Ok);
    ASSERT_TRUE(r.split);
    EXPECT_NEAR(r.split->beamOffset.value, 0, 1e-12);
    EXPECT_NEAR(r.split->transitTilt.value, 0, 1e-12);
    EXPECT_NEAR(r.split->verticalIndex.value, 0, 1e-12);
    EXPECT_EQ(r.split->dominant, "none");
}

// A beam offset c moves the back point across the beam by 2 c D at every zenith angle (the
// chord 2 D sin V sin(c / sin V)): 0.0005 gon gives 0.0314159 mm at 2 m, 0.0942478 mm at 6 m,
// 0.1884956 mm at 12 m, towards falling Hz.
TEST(TwoFace, ABeamOffsetAloneIsHorizontalAndGrowsWithDistance) {
    const Result r = Evaluated(Readings({.beam = 0.0005}));
    const double expected[] = {0.0314159265, 0.0942477796, 0.1884955592};
    for (std::size_t i = 0; i < 3; ++i) {
        const TargetResult& t = r.targets[i];
        EXPECT_NEAR(t.twoFaceError, expected[i], 1e-9) << t.target;
        EXPECT_NEAR(t.horizontal, -expected[i], 1e-8) << t.target;
        EXPECT_NEAR(t.vertical, 0, 1e-9) << t.target;
        EXPECT_NEAR(t.radial, 0, 1e-6) << t.target;
    }
    ASSERT_TRUE(r.split);
    EXPECT_NEAR(r.split->beamOffset.value, 0.0005, 1e-10);
    EXPECT_NEAR(r.split->transitTilt.value, 0, 1e-10);
    EXPECT_NEAR(r.split->verticalIndex.value, 0, 1e-12);
    EXPECT_EQ(r.split->dominant, "beam offset");
}

// A transit tilt i shows only off the level (cot V): nothing at the level target, at 2 m and
// V 140 gon 2 D sin V sin(i cot V) = -0.0369316 mm for 0.001 gon, at 12 m and V 70 gon
// +0.1711504 mm.
TEST(TwoFace, ATransitTiltAloneVanishesOnALevelSight) {
    const Result r = Evaluated(Readings({.tilt = 0.001}));
    EXPECT_NEAR(r.targets[0].horizontal, 0.0369316366, 1e-8);
    EXPECT_NEAR(r.targets[1].twoFaceError, 0, 1e-9);
    EXPECT_NEAR(r.targets[2].horizontal, -0.1711503863, 1e-8);
    for (const TargetResult& t : r.targets) {
        EXPECT_NEAR(t.twoFaceError, std::abs(t.horizontal), 1e-8) << t.target;
    }
    ASSERT_TRUE(r.split);
    EXPECT_NEAR(r.split->beamOffset.value, 0, 1e-10);
    EXPECT_NEAR(r.split->transitTilt.value, 0.001, 1e-10);
    EXPECT_EQ(r.split->dominant, "transit tilt");
}

// A vertical index error x lifts the back point by 2 D sin x: 0.0008 gon gives 0.0502655 mm
// at 2 m and 0.3015929 mm at 12 m, upwards, nothing across.
TEST(TwoFace, AVerticalIndexErrorAloneIsVertical) {
    const Result r = Evaluated(Readings({.index = 0.0008}));
    const double expected[] = {0.0502654825, 0.1507964474, 0.3015928947};
    for (std::size_t i = 0; i < 3; ++i) {
        const TargetResult& t = r.targets[i];
        EXPECT_NEAR(t.twoFaceError, expected[i], 1e-9) << t.target;
        EXPECT_NEAR(t.vertical, expected[i], 1e-7) << t.target;
        EXPECT_NEAR(t.horizontal, 0, 1e-9) << t.target;
        EXPECT_NEAR(t.dV, 0.0016, 1e-12) << t.target;
    }
    ASSERT_TRUE(r.split);
    EXPECT_NEAR(r.split->verticalIndex.value, 0.0008, 1e-12);
    EXPECT_NEAR(r.split->beamOffset.value, 0, 1e-10);
    EXPECT_NEAR(r.split->transitTilt.value, 0, 1e-10);
    EXPECT_EQ(r.split->dominant, "vertical index");
}

// All three together: the parts add (horizontal from c and i, vertical from x), the error is
// their length, and the split gives each back.
TEST(TwoFace, AllThreeErrorsAreSplitApart) {
    const Result r = Evaluated(Readings({.beam = 0.0005, .tilt = 0.001, .index = 0.0008}));
    const double horizontal[] = {-0.0314159265 + 0.0369316366, -0.0942477796,
                                 -0.1884955592 - 0.1711503863};
    const double vertical[] = {0.0502654825, 0.1507964474, 0.3015928947};
    for (std::size_t i = 0; i < 3; ++i) {
        const TargetResult& t = r.targets[i];
        // To first order: the parts couple by the angles' products (1e-5 of them).
        EXPECT_NEAR(t.horizontal, horizontal[i], 1e-5) << t.target;
        EXPECT_NEAR(t.vertical, vertical[i], 1e-5) << t.target;
        EXPECT_NEAR(t.twoFaceError, std::hypot(horizontal[i], vertical[i]), 1e-5) << t.target;
    }
    ASSERT_TRUE(r.split);
    EXPECT_NEAR(r.split->beamOffset.value, 0.0005, 1e-10);
    EXPECT_NEAR(r.split->transitTilt.value, 0.001, 1e-10);
    EXPECT_NEAR(r.split->verticalIndex.value, 0.0008, 1e-12);
    // At these targets the index error moves the points most (2 x D against 2 c D).
    EXPECT_EQ(r.split->dominant, "vertical index");
}

// The parts' uncertainties at 6 m and level with 0.002 mm and 0.0003 gon in both faces:
// radial sqrt(2) 0.002 = 0.0028284 mm, across sqrt(2) 6000 rad(0.0003) = 0.0399859 mm; a purely
// horizontal error carries the across one.
TEST(TwoFace, UncertaintiesFollowTheTrackersDeviations) {
    const Result r = Evaluated(Readings({.beam = 0.001}));
    const TargetResult& mid = r.targets[1];
    EXPECT_NEAR(mid.uRadial, 0.0028284271, 1e-9);
    EXPECT_NEAR(mid.uHorizontal, 0.0399859464, 1e-9);
    EXPECT_NEAR(mid.uVertical, 0.0399859464, 1e-9);
    EXPECT_NEAR(mid.standardUncertainty, mid.uHorizontal, 1e-9);
    EXPECT_NEAR(mid.expandedUncertainty, 2 * mid.uHorizontal, 1e-9);
    // Tolerance 0.050 mm + 0.015 mm/m x 6 m.
    EXPECT_NEAR(mid.tolerance, 0.14, 1e-12);
    // The split's uncertainties from the same deviations: exact readings, so no widening.
    ASSERT_TRUE(r.split);
    EXPECT_GT(r.split->beamOffset.uncertainty, 0);
    EXPECT_NEAR(r.split->verticalIndex.uncertainty, std::sqrt(2.0) * 0.0003 / 2 / std::sqrt(3.0),
                1e-12);
}

TEST(TwoFace, NoSplitWithoutThreeTargetsAtDifferentZenithAngles) {
    Series two = Readings({});
    two.resize(4);
    const Result r2 = Evaluated(two);
    EXPECT_FALSE(r2.split);
    EXPECT_EQ(r2.noSplitReason, "the split needs three targets or more");

    Series level = Readings({});
    for (Reading& reading : level) {
        reading.value.v = reading.face == Face::Front ? 100.5 : 299.5;
    }
    const Result rl = Evaluated(level);
    EXPECT_FALSE(rl.split);
    EXPECT_EQ(rl.noSplitReason, "the split needs targets at different zenith angles");
}

struct DecideRow {
    double error, u, tolerance;
    Rule rule;
    Decision expected;
};

TEST(TwoFace, DecisionRules) {
    const DecideRow rows[] = {
        {0.099, 0.02, 0.1, Rule::Simple, Decision::Ok},
        {0.1, 0.02, 0.1, Rule::Simple, Decision::NotOk},  // the limit counts as outside
        {0.079, 0.02, 0.1, Rule::Guarded, Decision::Ok},
        {0.08, 0.02, 0.1, Rule::Guarded, Decision::NotOk},  // inside the guard band
        {0.01, 0.1, 0.1, Rule::Simple, Decision::None},     // U at the tolerance
        {0.01, 0.2, 0.1, Rule::Guarded, Decision::None},
        {std::nan(""), 0.01, 0.1, Rule::Simple, Decision::None},
    };
    for (const DecideRow& row : rows) {
        EXPECT_EQ(Decide(row.error, row.u, row.tolerance, row.rule), row.expected)
            << row.error << " " << row.u << " " << RuleText(row.rule);
    }
}

// One NOT OK target makes the check NOT OK, whatever the others; a target without a decision
// leaves an otherwise OK check without one.
TEST(TwoFace, TheCheckTakesItsWorstTarget) {
    Settings tight;
    tight.toleranceAMm = 0.05;
    tight.toleranceBMmPerM = 0;
    // 0.1885 mm at 12 m is over 0.05 mm.
    EXPECT_EQ(Evaluated(Readings({.index = 0.0008}, 0.00001), tight).decision, Decision::NotOk);
    // With 0.0003 gon the far target's U (2 sqrt(2) 12000 rad(0.0003) = 0.16 mm) is over 0.05.
    EXPECT_EQ(Evaluated(Readings({}), tight).decision, Decision::None);
    EXPECT_EQ(Evaluated(Readings({}, 0.00001), tight).decision, Decision::Ok);
}

TEST(TwoFace, ASeriesWithoutBothFacesIsRefused) {
    Series series = Readings({});
    series.pop_back();
    std::string refusal;
    EXPECT_FALSE(Evaluate(series, {}, &refusal));
    EXPECT_EQ(refusal, "target far has no back-face measurement");
    EXPECT_FALSE(Evaluate({}, {}, &refusal));
}

// The last reading of a face counts: a measurement taken again replaces the one before.
TEST(TwoFace, AMeasurementTakenAgainReplacesTheFirst) {
    Series series = Readings({});
    Reading moved = series[0];
    moved.value.hz += 0.01;
    series.insert(series.begin(), moved);
    EXPECT_NEAR(Evaluated(series).targets[0].twoFaceError, 0, 1e-9);
}

TEST(TwoFaceCsv, ReadsWhatItWrites) {
    const Series series = Readings({.beam = 0.0005});
    const std::string text = WriteSeriesCsv(series);
    EXPECT_TRUE(IsTwoFaceCsv("# two-face\n\n" + text));
    EXPECT_FALSE(IsTwoFaceCsv("distance,distance_sd,hz,hz_sd,v,v_sd\n"));
    std::istringstream in(text);
    std::string error;
    const std::optional<Series> read = ReadSeriesCsv(in, &error);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(read->size(), series.size());
    for (std::size_t i = 0; i < series.size(); ++i) {
        EXPECT_EQ((*read)[i].target, series[i].target);
        EXPECT_EQ((*read)[i].face, series[i].face);
        EXPECT_EQ((*read)[i].value.hz, series[i].value.hz);
        EXPECT_EQ((*read)[i].value.v, series[i].value.v);
    }
}

TEST(TwoFaceCsv, BadLinesAreRefusedWithLineAndField) {
    const struct {
        const char* text;
        const char* error;
    } rows[] = {
        {"distance,distance_sd,hz,hz_sd,v,v_sd\n",
         "line 1: expected the header target,face,distance,distance_sd,hz,hz_sd,v,v_sd"},
        {"target,face,distance,distance_sd,hz,hz_sd,v,v_sd\nA,3,1,1,1,1,1,1\n",
         "line 2: field face: \"3\" is neither 1 (front) nor 2 (back)"},
        {"target,face,distance,distance_sd,hz,hz_sd,v,v_sd\nA,1,1,x,1,1,1,1\n",
         "line 2: field distance_sd: \"x\" is not a finite number"},
        {"target,face,distance,distance_sd,hz,hz_sd,v,v_sd\n,1,1,1,1,1,1,1\n",
         "line 2: field target is empty"},
    };
    for (const auto& row : rows) {
        std::istringstream in(row.text);
        std::string error;
        EXPECT_FALSE(ReadSeriesCsv(in, &error));
        EXPECT_EQ(error, row.error);
    }
}

TEST(TwoFaceJson, CarriesTheDecisionTheTargetsAndTheSplit) {
    const std::string json = JudgementJson(Evaluated(Readings({.beam = 0.0005})));
    for (const char* key :
         {"\"kind\": \"two-face\"", "\"decision\": \"OK\"", "\"two_face_error\": ",
          "\"standard_uncertainty\": ", "\"tolerance\": ", "\"beam_offset\": ",
          "\"transit_tilt_uncertainty\": ", "\"vertical_index\": ", "\"targets\": ["}) {
        EXPECT_NE(json.find(key), std::string::npos) << key << "\n" << json;
    }
    const std::size_t at = json.find("\"beam_offset\": ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(json.substr(at + 15)), 0.0005, 1e-12);
    Series two = Readings({});
    two.resize(2);
    EXPECT_NE(JudgementJson(Evaluated(two)).find("\"beam_offset\": null"), std::string::npos);
}

}  // namespace
