#include "control/enable_states.h"

namespace control {

EnableStates EnableStatesFor(const SessionState& s, bool seriesEnded) {
    EnableStates e;
    e.connect = !s.connected;
    e.initialization = s.connected;
    e.apply = s.connected;
    e.changeMode = s.connected;
    e.measure = s.connected && s.measureReady;
    e.rotate = s.connected && s.rotateReady;
    e.store = s.connected && s.measurementWaiting;
    e.protocol = s.connected && seriesEnded;
    e.reflectorCombo = s.reflectorChoosing;
    e.modeCombo = s.modeChoosing;
    return e;
}

}  // namespace control
