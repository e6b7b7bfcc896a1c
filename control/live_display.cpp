#include "control/live_display.h"

#include "control/answer_texts.h"

namespace control {

LiveDisplay::LiveDisplay(ITrackerView& view) : m_view(view) {
    // Armed by the first change after a refresh: an idle link wakes nothing up.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(1000 / kRefreshHz);
    m_refresh.callOnTimeout([this] { Refresh(); });
}

void LiveDisplay::SetPosition(double hz, double v, double distance) {
    m_hz = hz;
    m_v = v;
    m_distance = distance;
    m_positionChanged = true;
    if (!m_refresh.isActive()) {
        m_refresh.start();
    }
}

void LiveDisplay::ClearPosition() {
    m_positionChanged = false;
    m_view.SetLabel(Label::Position, QString());
}

void LiveDisplay::Flush() {
    m_refresh.stop();
    Refresh();
}

void LiveDisplay::Refresh() {
    if (m_positionChanged) {
        m_positionChanged = false;
        m_view.SetLabel(Label::Position, ReflectorPositionText(m_hz, m_v, m_distance));
    }
}

}  // namespace control
