// CheckDriver: does a whole additive-constant check on the real dialog the way its operator
// does, pressing the dialog's own buttons in the operator's order and waiting for each answer
// of the tracker before the next press:
//
//   Connect; type the current compensation and the target's serial number; tick (or clear)
//   "stability control";
//   first inside stand:  Measure, Store, Rotate +200g, Measure, Store   -> "Change position!"
//   outside stand:       Measure (far target), Store, Measure (near), Store
//                        -> "Change position!" with stability control, else the series ends
//   second inside stand: as the first                                  -> the series ends
//   Protocol.
//
// The tracker is expected to follow the stands by itself (the simulator's auto-advance moves
// it on at the third measurement started at a stand). Every wait is bounded; a box the step
// did not ask for (a failed command, a lost link) ends the run at once with its text.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class CQuilletDlg;
class QAbstractButton;

namespace demo {

class UnattendedDesktop;

// What the operator types and chooses.
struct CheckPlan {
    QString address;  // typed into the address field before Connect; empty: as pre-filled
    QString compensation = QStringLiteral("0.0150");
    QString targetSerial = QStringLiteral("TS-0815");
    bool stabilityControl = true;
    int stepTimeoutMs = 15000;  // for every answer waited for
    int paceMs = 0;             // a pause after every press, for someone watching
};

class CheckDriver {
  public:
    using Log = std::function<void(const QString& line)>;
    // Called after every completed step with a short name ("03-store-1"), e.g. to take a
    // picture of the dialog.
    using StepHook = std::function<void(const QString& stepName)>;

    // The desktop must be the installed one: the driver reads the boxes from it.
    CheckDriver(CQuilletDlg& dialog, const UnattendedDesktop& desktop, Log log);

    void SetStepHook(StepHook hook) { m_stepHook = std::move(hook); }

    // Runs the check up to and including Protocol; a series the dialog already holds (one
    // resumed from the register) goes on with its next entry. False when a step failed or
    // timed out; Failure() then says which step and why.
    bool Run(const CheckPlan& plan);
    const QString& Failure() const { return m_failure; }
    // The report written by Protocol (absolute path), once Run succeeded.
    const QString& ReportPath() const { return m_reportPath; }

  private:
    bool Connect();
    bool TypeEntries();
    bool Measure(const QString& what);
    bool Store();
    bool Rotate();
    bool Protocol();

    bool Press(QAbstractButton* button, const QString& name);
    // The boxes shown since the last call must be exactly these.
    bool ExpectBoxes(const QString& step, const QStringList& expected);
    // Runs the event loop until done() holds, a box nobody asked for appears or the link is
    // lost, or the step time is up.
    bool WaitFor(const QString& what, const std::function<bool()>& done);
    void Pause(int milliseconds);
    void StepDone(const QString& name);
    bool Fail(const QString& why);

    CQuilletDlg& m_dlg;
    const UnattendedDesktop& m_desktop;
    Log m_log;
    StepHook m_stepHook;
    CheckPlan m_plan;
    qsizetype m_boxesSeen = 0;
    int m_steps = 0;
    QString m_failure;
    QString m_reportPath;
};

}  // namespace demo
