/*
 * Computes the enable states purely from its arguments, keeping nothing between calls, so the
 * caller must call it again after a flag changes.
 */
#include "control/enable_states.h"

namespace control {

EnableStates EnableStatesFor(const SessionState& s, bool seriesEnded, bool seriesStored) {
    EnableStates e;
    e.connect = !s.connected && !s.connecting;
    e.initialization = s.connected;
    e.apply = s.connected;
    e.changeMode = s.connected;
    e.measure = s.connected && s.measureReady;
    e.rotate = s.connected && s.rotateReady;
    e.store = s.connected && s.measurementWaiting;
    e.protocol = s.connected && seriesEnded;
    // Not tied to connected: with a default SessionState both combo boxes are open.
    e.reflectorCombo = s.reflectorChoosing;
    e.modeCombo = s.modeChoosing;
    // Taking a measurement back needs no tracker.
    e.removeLast = seriesStored;
    e.newSeries = seriesStored;
    return e;
}

}  // namespace control
