// The two-face check as the operator runs it, target after target: Measure in the front face;
// the tool changes face and asks which face the head is in; Measure in the back face; the tool
// changes face again and confirms the head is back. One button press per measurement; the rest
// follows the tracker's answers. Kept apart from any window and any tracker: the window shows
// what it says, the session carries out its commands and hands it the answers.
//
// Safeguards, each told with what to do:
// - a face that did not change (GetFace answers the face from before ChangeFace): press the
//   button again, which sends ChangeFace once more;
// - a command the tracker refused (ChangeFace, GetFace, the measurement): press the button
//   again once the reason is cleared, which repeats the step;
// - a target that moved between the faces (its two points farther apart than
//   kMovedFactor times its tolerance): both faces of that target are measured again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/two_face.h"

namespace check::two_face {

// What the run needs of the tracker; each returns false when the command could not be sent.
class ITracker {
  public:
    virtual bool Measure() = 0;
    virtual bool ChangeFace() = 0;
    virtual bool GetFace() = 0;

  protected:
    ~ITracker() = default;
};

// Where every measurement is kept as it is taken (the check register).
class IJournal {
  public:
    virtual void Stored(const Reading& reading) = 0;
    // The readings taken so far evaluated into result, to be kept as a check: the check's
    // number, or nullopt when none is kept.
    virtual std::optional<std::int64_t> Evaluated(const Series& readings, const Result& result) {
        (void)readings;
        (void)result;
        return std::nullopt;
    }

  protected:
    ~IJournal() = default;
};

// Default targets: near and low (about 2 m), mid and level (about 6 m), far or high (10 m or
// more, or a steep sight).
std::vector<std::string> DefaultTargets();

// Two points farther apart than this many tolerances mean the target moved, not the angles.
inline constexpr double kMovedFactor = 10.0;

class Run {
  public:
    enum class Step {
        MeasureFront,  // waiting for the operator: aim at the target, press Measure
        Measuring,     // a measurement is on its way
        ChangingFace,  // ChangeFace sent, then GetFace
        MeasureBack,   // waiting for the operator: Measure in the back face
        RetryFace,     // the face did not change, or ChangeFace/GetFace was refused
        Done,          // every target has both faces
    };

    Run(ITracker& tracker, Settings settings, IJournal* journal = nullptr);

    void AddTarget(const std::string& name);
    const std::vector<std::string>& Targets() const { return m_targets; }
    // The target being measured (index into Targets()); Targets().size() when done.
    std::size_t Current() const { return m_current; }
    Step CurrentStep() const { return m_step; }
    // What the operator is asked to do now, or what went wrong and what to do.
    const std::string& Prompt() const { return m_prompt; }
    // The caption of the one guided button for this step.
    std::string ButtonCaption() const;
    bool ButtonEnabled() const;

    // The guided button.
    void Press();
    // The tracker's answers.
    void OnMeasurement(const MeasurementResult& measurement);
    void OnFaceChanged();
    void OnFace(std::int32_t face);
    // A command of the run was refused (the tracker's failure, or no answer).
    void OnRefused(const std::string& command);

    // Every reading taken, in order (the register's series).
    const Series& Readings() const { return m_readings; }
    // The evaluation of the readings so far (nullopt until a target has both faces).
    std::optional<Result> Evaluation() const;
    const Settings& Configuration() const { return m_settings; }

  private:
    void Ask(Step step, std::string prompt);
    void Send(bool sent, const std::string& command);
    void NextTarget();

    ITracker& m_tracker;
    Settings m_settings;
    IJournal* m_journal;
    std::vector<std::string> m_targets;
    std::size_t m_current = 0;
    Step m_step = Step::MeasureFront;
    std::string m_prompt;
    Series m_readings;
    // The face GetFace answered before the target's first measurement (0: not yet asked),
    // and whether the head is now in the other one.
    std::int32_t m_startFace = 0;
    bool m_inOtherFace = false;
    std::int32_t m_backFace = 0;
    bool m_asking = false;  // GetFace sent, its answer not yet in
    bool m_again = false;   // the target moved: measured again once back in the first face
    std::optional<MeasurementResult> m_front;
};

}  // namespace check::two_face
