// What the tracker session shows in and reads from the window: texts, enable states, the two
// combo boxes, the inclination-sensor marks and what the operator typed. The dialog
// implements it; tests use a recording view. Message boxes, tones and opening files go
// through platform::Desktop, as everything that reaches the operator's desk.
#pragma once

#include <QString>
#include <QStringList>

#include "check/check_view.h"

namespace control {

// The texts the tracker's answers fill (the status line is check::ICheckView's).
enum class Label {
    Position,
    Result,
    SerialNumber,
    ProductName,
    Temperature,
    Pressure,
    Humidity,
};

// The buttons whose caption changes with their two-click use.
enum class Caption { Apply, ChangeMode };

// What the operator types.
enum class Input { Address, Compensation, TargetSerial };

// Every control whose enable state the session decides, as one record: the window shows
// them together, from one rule (control/enable_states.h).
struct EnableStates {
    bool connect = true;
    bool initialization = false;
    bool measure = false;
    bool apply = false;
    bool rotate = false;
    bool changeMode = false;
    bool store = false;
    bool protocol = false;
    bool reflectorCombo = true;
    bool modeCombo = true;
    bool removeLast = false;
    bool newSeries = false;

    bool operator==(const EnableStates&) const = default;
};

class ITrackerView : public check::ICheckView {
  public:
    // Labels only show: nothing reads their texts back (the session keeps what they show).
    virtual void SetLabel(Label label, const QString& text) = 0;
    // Marks a label's text as no longer live (greyed, with a note why), or live again.
    virtual void MarkStale(Label label, bool stale) = 0;
    virtual void SetCaption(Caption caption, const QString& text) = 0;
    virtual void ShowEnableStates(const EnableStates& states) = 0;

    // The reflector combo box: its items are the reflector table's names, item i entry i.
    virtual void SetReflectorItems(const QStringList& names) = 0;
    virtual void SetReflectorIndex(int index) = 0;
    virtual int ReflectorIndex() const = 0;
    // What the combo box's field shows (typed or chosen).
    virtual QString ReflectorText() const = 0;

    virtual void SetModeIndex(int index) = 0;
    virtual QString ModeText() const = 0;

    // Checks one inclination-sensor mark and clears the other.
    virtual void SetInclinationMark(bool on) = 0;

    virtual QString InputText(Input input) const = 0;
    virtual bool StabilityControl() const = 0;

  protected:
    ~ITrackerView() = default;
};

}  // namespace control
