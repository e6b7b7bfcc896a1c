#include "check/two_face_run.h"

#include "check/number_format.h"

namespace check::two_face {
namespace {

// GetFace answers 1 for the front face; any other answer is taken as the back face.
Face FaceOf(std::int32_t answer) {
    return answer == 1 ? Face::Front : Face::Back;
}

std::string FaceName(std::int32_t answer) {
    return FaceOf(answer) == Face::Front ? "front face" : "back face";
}

}  // namespace

std::vector<std::string> DefaultTargets() {
    return {"near and low (about 2 m)", "mid and level (about 6 m)",
            "far or high (10 m or more, or steep)"};
}

Run::Run(ITracker& tracker, Settings settings, IJournal* journal)
    : m_tracker(tracker), m_settings(settings), m_journal(journal), m_targets(DefaultTargets()) {
    Ask(Step::MeasureFront,
        "Target 1, " + m_targets[0] + ": lock on it in the front face and press Measure.");
}

void Run::AddTarget(const std::string& name) {
    m_targets.push_back(name);
    if (m_step == Step::Done) {
        m_current = m_targets.size() - 1;
        NextTarget();
    }
}

std::string Run::ButtonCaption() const {
    switch (m_step) {
        case Step::MeasureFront:
            return "Measure (front face)";
        case Step::MeasureBack:
            return "Measure (back face)";
        case Step::Measuring:
            return "Measuring...";
        case Step::ChangingFace:
            return "Changing face...";
        case Step::RetryFace:
            return m_asking ? "Ask the face again" : "Change face";
        case Step::Done:
            break;
    }
    return "Done";
}

bool Run::ButtonEnabled() const {
    return m_step == Step::MeasureFront || m_step == Step::MeasureBack || m_step == Step::RetryFace;
}

void Run::Ask(Step step, std::string prompt) {
    m_step = step;
    m_prompt = std::move(prompt);
}

void Run::Send(bool sent, const std::string& command) {
    if (sent) {
        return;
    }
    // Not sent at all: the step goes back to the operator, with why.
    const std::string why = command +
                            " could not be sent: the tracker is not ready (its "
                            "start-up answers are still coming, or the connection is lost). "
                            "Wait a moment, then press the button again.";
    if (m_step == Step::Measuring) {
        m_asking = false;
        Ask(m_front ? Step::MeasureBack : Step::MeasureFront, why);
    } else if (m_step == Step::ChangingFace) {
        Ask(Step::RetryFace, why);
    }
}

void Run::Press() {
    switch (m_step) {
        case Step::MeasureFront:
            // The face comes first, then the measurement: the reading is kept with it.
            m_step = Step::Measuring;
            m_startFace = 0;
            m_asking = true;
            Send(m_tracker.GetFace(), "GetFace");
            if (m_step == Step::Measuring) {
                Send(m_tracker.Measure(), "the measurement");
            }
            return;
        case Step::MeasureBack:
            m_step = Step::Measuring;
            Send(m_tracker.Measure(), "the measurement");
            return;
        case Step::RetryFace:
            m_step = Step::ChangingFace;
            if (m_asking) {
                Send(m_tracker.GetFace(), "GetFace");
            } else {
                Send(m_tracker.ChangeFace(), "ChangeFace");
            }
            return;
        case Step::Measuring:
        case Step::ChangingFace:
        case Step::Done:
            return;
    }
}

void Run::OnFace(std::int32_t face) {
    if (!m_asking) {
        return;
    }
    m_asking = false;
    if (m_step == Step::Measuring && !m_front) {
        m_startFace = face;
        return;
    }
    if (m_step != Step::ChangingFace) {
        return;
    }
    const std::string target = "Target " + std::to_string(m_current + 1);
    const bool wanted = m_inOtherFace ? face == m_startFace : face != m_startFace;
    if (!wanted) {
        Ask(Step::RetryFace, "The tracker did not change face: it still answers the " +
                                 FaceName(face) + ". Make sure the head can turn freely, then " +
                                 "press Change face.");
        return;
    }
    if (!m_inOtherFace) {
        m_inOtherFace = true;
        m_backFace = face;
        Ask(Step::MeasureBack, target + " in the " + FaceName(face) +
                                   ": make sure the tracker is locked on it and press Measure.");
        return;
    }
    // Back in the face the target was begun in.
    m_inOtherFace = false;
    m_front.reset();
    if (m_again) {
        m_again = false;
        Ask(Step::MeasureFront, target + ", " + m_targets[m_current] +
                                    ", again: lock on it in the front face and press Measure.");
        return;
    }
    ++m_current;
    NextTarget();
}

void Run::NextTarget() {
    if (m_current >= m_targets.size()) {
        m_current = m_targets.size();
        Ask(Step::Done, "Every target is measured in both faces. Add a target or evaluate.");
        return;
    }
    Ask(Step::MeasureFront, "Target " + std::to_string(m_current + 1) + ", " +
                                m_targets[m_current] +
                                ": lock on it in the front face and press Measure.");
}

void Run::OnFaceChanged() {
    if (m_step != Step::ChangingFace) {
        return;
    }
    m_asking = true;
    Send(m_tracker.GetFace(), "GetFace");
}

void Run::OnMeasurement(const MeasurementResult& measurement) {
    if (m_step != Step::Measuring) {
        return;
    }
    const std::string name = std::to_string(m_current + 1);
    if (!m_front) {
        if (m_startFace == 0) {
            // GetFace's answer did not come before the measurement: no face to keep it with.
            m_asking = false;
            Ask(Step::MeasureFront,
                "The tracker did not say which face it is in. Press "
                "Measure again.");
            return;
        }
        const Reading reading{name, FaceOf(m_startFace), measurement};
        m_readings.push_back(reading);
        if (m_journal) {
            m_journal->Stored(reading);
        }
        m_front = measurement;
        m_step = Step::ChangingFace;
        m_prompt = "Changing face...";
        Send(m_tracker.ChangeFace(), "ChangeFace");
        return;
    }
    const Reading reading{name, FaceOf(m_backFace), measurement};
    m_readings.push_back(reading);
    if (m_journal) {
        m_journal->Stored(reading);
    }
    // The two points of this target alone: far apart means the target moved.
    Series pair = {{name, FaceOf(m_startFace), *m_front}, reading};
    std::string refusal;
    const std::optional<Result> result = Evaluate(pair, m_settings, &refusal);
    if (result && !result->targets.empty() &&
        !(result->targets[0].twoFaceError <= kMovedFactor * result->targets[0].tolerance)) {
        m_again = true;
        m_step = Step::ChangingFace;
        m_prompt = "Target " + name +
                   " seems to have moved between the faces: its two points "
                   "are " +
                   FormatFixed(result->targets[0].twoFaceError, 3) +
                   " mm apart. The tracker goes back to the first face; then measure it again "
                   "in both faces.";
        Send(m_tracker.ChangeFace(), "ChangeFace");
        return;
    }
    m_step = Step::ChangingFace;
    m_prompt = "Changing face back...";
    Send(m_tracker.ChangeFace(), "ChangeFace");
}

void Run::OnRefused(const std::string& command) {
    if (m_step == Step::Measuring) {
        m_asking = false;
        const bool back = m_front.has_value();
        Ask(back ? Step::MeasureBack : Step::MeasureFront,
            "The tracker refused " + command +
                ". Clear what it reports (is it locked on the "
                "target?), then press Measure again.");
        return;
    }
    if (m_step == Step::ChangingFace) {
        Ask(Step::RetryFace, "The tracker refused " + command +
                                 ". Clear what it reports, then "
                                 "press the button to try again.");
    }
}

std::optional<Result> Run::Evaluation() const {
    std::string refusal;
    Series complete;
    // Only targets with both faces: the one being measured may have its front alone.
    for (const Reading& r : m_readings) {
        bool front = false, back = false;
        for (const Reading& other : m_readings) {
            if (other.target == r.target) {
                (other.face == Face::Front ? front : back) = true;
            }
        }
        if (front && back) {
            complete.push_back(r);
        }
    }
    if (complete.empty()) {
        return std::nullopt;
    }
    return Evaluate(complete, m_settings, &refusal);
}

}  // namespace check::two_face
