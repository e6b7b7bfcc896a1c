// The one rule for the window's enable states: every button and combo box follows from the
// session's state and the check run's, so no control can be forgotten in some list.
#pragma once

#include "control/tracker_view.h"

namespace control {

// What the session knows that decides the enable states.
struct SessionState {
    bool connected = false;
    // Measure may be pressed: no measurement is on its way and the series has not ended (or
    // the tracker was initialised since).
    bool measureReady = false;
    // Rotate may be pressed: no turn is on its way.
    bool rotateReady = false;
    // A measurement has arrived and is not stored yet.
    bool measurementWaiting = false;
    // A measurement was started and has not arrived (nor been refused): nothing may change
    // the series until it is here, or the measurement would land on another entry.
    bool measurementPending = false;
    // The operator may choose a reflector / a mode (first click of Apply / Change mode, or
    // no answer of the tracker has fixed it yet).
    bool reflectorChoosing = true;
    bool modeChoosing = true;
    // A Connect is under way (bounded; the window repaints meanwhile).
    bool connecting = false;
};

// seriesStored: the check run holds at least one measurement (it can be taken back, or the
// series thrown away for a new one).
EnableStates EnableStatesFor(const SessionState& session, bool seriesEnded,
                             bool seriesStored = false);

}  // namespace control
