// What the dialog's line says of the lab register after each turn of events, and how it
// counts the checks waiting: the last push that reached the lab, plus checks made since.
#include "lab/lab_status.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using records::PushResult;
using records::PushStatus;

// One push, in checks made so far (counted from the window's start).
struct Step {
    int asked;            // checks made when the push was asked for
    int ended;            // checks made when it ended
    PushStatus status;    // how it ended
    int checksWaiting;    // what it said the lab lacks (-1: not reached)
    int localChecks = 0;  // -1: the register could not be read
};

PushResult Result(const Step& step) {
    PushResult r;
    r.status = step.status;
    r.labLabel = QStringLiteral("lab-db:5432");
    r.checksWaiting = step.checksWaiting;
    r.localChecks = step.localChecks;
    if (step.status != PushStatus::kUpToDate) {
        r.message = QStringLiteral("the reason");
    }
    return r;
}

struct Case {
    const char* legend;
    std::vector<Step> steps;
    int madeAfter;  // checks made after the last step
    const char* text;
    int waiting;
};

constexpr PushStatus kUp = PushStatus::kUpToDate;
constexpr PushStatus kDown = PushStatus::kUnreachable;
constexpr PushStatus kNo = PushStatus::kFailed;

TEST(LabStatus, SaysInAFewWordsHowTheLabRegisterStands) {
    const Case cases[] = {
        {"before the first push ends", {}, 0, "Lab register: reaching lab-db:5432", -1},
        {"a check made before any push ended", {}, 1, "Lab register: reaching lab-db:5432", -1},
        {"the first push sent everything", {{0, 0, kUp, 0}}, 0, "Lab register: up to date", 0},
        {"a Protocol since: its push is under way",
         {{0, 0, kUp, 0}},
         1,
         "Lab register: 1 check waiting",
         1},
        {"two since", {{0, 0, kUp, 0}}, 2, "Lab register: 2 checks waiting", 2},
        {"the push after it sent it",
         {{0, 0, kUp, 0}, {1, 1, kUp, 0}},
         0,
         "Lab register: up to date",
         0},
        {"a check made while a push ran that had read the register before it",
         {{0, 1, kUp, 0}},
         0,
         "Lab register: 1 check waiting",
         1},
        {"the lab down from the start",
         {{0, 0, kDown, -1}},
         1,
         "Lab register: cannot reach lab-db:5432 \u2014 checks kept on this laptop",
         -1},
        {"the lab gone after it took everything, a check made since",
         {{0, 0, kUp, 0}, {1, 1, kDown, -1}},
         0,
         "Lab register: cannot reach lab-db:5432 \u2014 checks kept on this laptop",
         1},
        {"back again: the retry sent the waiting check",
         {{0, 0, kUp, 0}, {1, 1, kDown, -1}, {1, 1, kUp, 0}},
         0,
         "Lab register: up to date",
         0},
        {"the lab refused a series: its checks still wait",
         {{0, 0, kNo, 3}},
         0,
         "Lab register: lab-db:5432 refused the push \u2014 checks kept on this laptop",
         3},
        {"the lab refused the login",
         {{0, 0, kNo, -1}},
         0,
         "Lab register: lab-db:5432 refused the push \u2014 checks kept on this laptop",
         -1},
        {"the register cannot be read",
         {{0, 0, kNo, -1, -1}},
         0,
         "Lab register: this laptop's register cannot be read \u2014 nothing pushed",
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        records::LabStatus status(QStringLiteral("lab-db:5432"));
        for (const Step& step : c.steps) {
            while (status.ChecksMade() < step.ended) {
                status.CheckMade();
            }
            status.PushEnded(Result(step), step.asked);
        }
        for (int i = 0; i < c.madeAfter; ++i) {
            status.CheckMade();
        }
        EXPECT_EQ(status.Text().toStdString(), c.text);
        EXPECT_EQ(status.Waiting(), c.waiting);
        const bool failed = !c.steps.empty() && c.steps.back().status != kUp;
        EXPECT_EQ(status.Failed(), failed);
        EXPECT_EQ(status.Detail().contains(QStringLiteral("the reason")), failed);
    }
}

}  // namespace
