// The two-face check's guidance against a tracker that answers as a test says: the sequence
// front, change, back, change per target, and each safeguard with what it tells.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "check/two_face_run.h"

namespace {

using namespace check::two_face;
// Inside a test, Run names the test's own member.
using TwoFaceRun = check::two_face::Run;

// Records what the run sends; the test answers.
struct FakeTracker final : ITracker {
    std::vector<std::string> sent;
    bool ready = true;  // false: nothing can be sent
    bool Measure() override { return ready && Sent("Measure"); }
    bool ChangeFace() override { return Sent("ChangeFace"); }
    bool GetFace() override { return Sent("GetFace"); }
    bool Sent(const char* command) {
        sent.push_back(command);
        return true;
    }
    std::string Take() {
        std::string all;
        for (const std::string& s : sent) {
            all += (all.empty() ? "" : " ") + s;
        }
        sent.clear();
        return all;
    }
};

struct Journal final : IJournal {
    Series kept;
    void Stored(const Reading& reading) override { kept.push_back(reading); }
};

MeasurementResult Front(double d, double hz, double v) {
    return {d, 0.002, hz, 0.0001, v, 0.0001};
}
MeasurementResult Back(double d, double hz, double v) {
    return {d, 0.002, std::fmod(hz + 200.0, 400.0), 0.0001, 400.0 - v, 0.0001};
}

// One target through: Measure (face asked first), ChangeFace, GetFace, Measure, ChangeFace,
// GetFace.
void MeasureTarget(TwoFaceRun& run, FakeTracker& tracker, double d, double hz, double v) {
    ASSERT_EQ(run.CurrentStep(), TwoFaceRun::Step::MeasureFront);
    run.Press();
    EXPECT_EQ(tracker.Take(), "GetFace Measure");
    run.OnFace(1);
    run.OnMeasurement(Front(d, hz, v));
    EXPECT_EQ(tracker.Take(), "ChangeFace");
    run.OnFaceChanged();
    EXPECT_EQ(tracker.Take(), "GetFace");
    run.OnFace(2);
    ASSERT_EQ(run.CurrentStep(), TwoFaceRun::Step::MeasureBack);
    EXPECT_EQ(run.ButtonCaption(), "Measure (back face)");
    run.Press();
    EXPECT_EQ(tracker.Take(), "Measure");
    run.OnMeasurement(Back(d, hz, v));
    EXPECT_EQ(tracker.Take(), "ChangeFace");
    run.OnFaceChanged();
    EXPECT_EQ(tracker.Take(), "GetFace");
    run.OnFace(1);
}

TEST(TwoFaceRun, ThreeDefaultTargetsEachInBothFacesKeptAsTaken) {
    FakeTracker tracker;
    Journal journal;
    TwoFaceRun run(tracker, {}, &journal);
    ASSERT_EQ(run.Targets().size(), 3u);
    EXPECT_EQ(run.ButtonCaption(), "Measure (front face)");
    MeasureTarget(run, tracker, 2000, 30, 140);
    EXPECT_EQ(run.Current(), 1u);
    EXPECT_EQ(journal.kept.size(), 2u);
    MeasureTarget(run, tracker, 6000, 130, 100);
    MeasureTarget(run, tracker, 12000, 250, 70);
    EXPECT_EQ(run.CurrentStep(), TwoFaceRun::Step::Done);
    EXPECT_FALSE(run.ButtonEnabled());
    ASSERT_EQ(journal.kept.size(), 6u);
    EXPECT_EQ(journal.kept[1].face, Face::Back);
    EXPECT_EQ(journal.kept[1].target, "1");
    const std::optional<Result> result = run.Evaluation();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->targets.size(), 3u);
    EXPECT_EQ(result->decision, Decision::Ok);
    EXPECT_TRUE(result->split);

    // A fourth target may be added after the three.
    run.AddTarget("on the wall");
    EXPECT_EQ(run.CurrentStep(), TwoFaceRun::Step::MeasureFront);
    EXPECT_EQ(run.Current(), 3u);
    MeasureTarget(run, tracker, 8000, 10, 95);
    EXPECT_EQ(run.Evaluation()->targets.size(), 4u);
}

TEST(TwoFaceRun, AFaceThatDidNotChangeIsToldAndChangedAgain) {
    FakeTracker tracker;
    TwoFaceRun run(tracker, {});
    run.Press();
    run.OnFace(1);
    run.OnMeasurement(Front(2000, 30, 140));
    run.OnFaceChanged();
    tracker.Take();
    run.OnFace(1);  // still the front face
    EXPECT_EQ(run.CurrentStep(), TwoFaceRun::Step::RetryFace);
    EXPECT_NE(run.Prompt().find("did not change face"), std::string::npos) << run.Prompt();
    EXPECT_EQ(run.ButtonCaption(), "Change face");
    run.Press();
    EXPECT_EQ(tracker.Take(), "ChangeFace");
    run.OnFaceChanged();
    run.OnFace(2);
    EXPECT_EQ(run.CurrentStep(), TwoFaceRun::Step::MeasureBack);
}

TEST(TwoFaceRun, ARefusedCommandIsToldAndTriedAgain) {
    FakeTracker tracker;
    TwoFaceRun run(tracker, {});
    run.Press();
    run.OnFace(1);
    run.OnRefused("the measurement");
    EXPECT_EQ(run.CurrentStep(), TwoFaceRun::Step::MeasureFront);
    EXPECT_NE(run.Prompt().find("refused the measurement"), std::string::npos);
    tracker.Take();
    run.Press();
    run.OnFace(1);
    run.OnMeasurement(Front(2000, 30, 140));
    run.OnRefused("ChangeFace");
    EXPECT_EQ(run.CurrentStep(), TwoFaceRun::Step::RetryFace);
    EXPECT_NE(run.Prompt().find("refused ChangeFace"), std::string::npos);
    tracker.Take();
    run.Press();
    EXPECT_EQ(tracker.Take(), "ChangeFace");
    // A refused GetFace is asked again, without turning the head once more.
    run.OnFaceChanged();
    run.OnRefused("GetFace");
    tracker.Take();
    EXPECT_EQ(run.ButtonCaption(), "Ask the face again");
    run.Press();
    EXPECT_EQ(tracker.Take(), "GetFace");
    run.OnFace(2);
    EXPECT_EQ(run.CurrentStep(), TwoFaceRun::Step::MeasureBack);
}

// 5 mm between the faces at 2 m is no angle error: the target moved. The tracker goes back
// and the target is measured again in both faces; the evaluation takes the new readings.
TEST(TwoFaceRun, ATargetThatMovedIsMeasuredAgain) {
    FakeTracker tracker;
    Journal journal;
    TwoFaceRun run(tracker, {}, &journal);
    run.Press();
    run.OnFace(1);
    run.OnMeasurement(Front(2000, 30, 140));
    run.OnFaceChanged();
    run.OnFace(2);
    run.Press();
    run.OnMeasurement(Back(2005, 30, 140));
    EXPECT_NE(run.Prompt().find("seems to have moved"), std::string::npos) << run.Prompt();
    tracker.Take();
    run.OnFaceChanged();
    run.OnFace(1);
    EXPECT_EQ(run.CurrentStep(), TwoFaceRun::Step::MeasureFront);
    EXPECT_EQ(run.Current(), 0u);
    tracker.Take();
    MeasureTarget(run, tracker, 2000, 30, 140);
    EXPECT_EQ(run.Current(), 1u);
    EXPECT_EQ(journal.kept.size(), 4u);
    EXPECT_NEAR(run.Evaluation()->targets[0].twoFaceError, 0, 1e-9);
}

// A command that cannot be sent (the tracker still starting up) gives the step back at once.
TEST(TwoFaceRun, ACommandThatCannotBeSentGivesTheStepBack) {
    FakeTracker tracker;
    tracker.ready = false;
    TwoFaceRun run(tracker, {});
    run.Press();
    EXPECT_EQ(run.CurrentStep(), TwoFaceRun::Step::MeasureFront);
    EXPECT_NE(run.Prompt().find("not ready"), std::string::npos) << run.Prompt();
    EXPECT_TRUE(run.ButtonEnabled());
}

}  // namespace
