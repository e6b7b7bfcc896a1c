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
    e.store = s.connected && s.measurementWaiting && !s.measurementPending;
    e.protocol = s.connected && seriesEnded;
    e.reflectorCombo = s.reflectorChoosing;
    e.modeCombo = s.modeChoosing;
    // Taking a measurement back needs no tracker, but no measurement on its way either.
    e.removeLast = seriesStored && !s.measurementPending;
    e.newSeries = seriesStored && !s.measurementPending;
    return e;
}

}  // namespace control
