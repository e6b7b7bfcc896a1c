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
    m_positionKnown = true;
    m_positionChanged = true;
    Changed();
}

void LiveDisplay::ClearPosition() {
    m_positionChanged = false;
    m_view.SetLabel(Label::Position, QString());
}

void LiveDisplay::MarkPositionStale(bool stale) {
    if (stale != m_positionStale) {
        m_positionStale = stale;
        m_view.MarkStale(Label::Position, stale);
    }
}

QString LiveDisplay::LastPositionText() const {
    return m_positionKnown ? ReflectorPositionText(m_hz, m_v, m_distance) : QString();
}

void LiveDisplay::Forget() {
    // The last position that came is the one left standing, even when it came after the
    // last refresh; a result not stored goes.
    m_resultChanged = false;
    Flush();
    if (m_positionKnown) {
        MarkPositionStale(true);
    }
    m_positionKnown = false;
    ClearResult();
}

void LiveDisplay::SetMeasurement(const MeasurementResult& result) {
    m_result = result;
    m_resultChanged = true;
    Changed();
}

void LiveDisplay::SetWeather(double celsius, double millibar, double percent) {
    m_celsius = celsius;
    m_millibar = millibar;
    m_percent = percent;
    m_weatherChanged = true;
    Changed();
}

void LiveDisplay::ClearResult() {
    m_resultChanged = false;
    m_view.SetLabel(Label::Result, QString());
}

void LiveDisplay::Flush() {
    m_refresh.stop();
    Refresh();
}

void LiveDisplay::Changed() {
    if (!m_refreshArmed) {
        m_refresh.start();
        m_refreshArmed = true;
    }
}

void LiveDisplay::Refresh() {
    m_refreshArmed = false;
    if (m_positionChanged) {
        m_positionChanged = false;
        m_view.SetLabel(Label::Position, ReflectorPositionText(m_hz, m_v, m_distance));
        MarkPositionStale(false);
    }
    if (m_resultChanged) {
        m_resultChanged = false;
        m_view.SetLabel(Label::Result, MeasurementResultText(m_result));
    }
    if (m_weatherChanged) {
        m_weatherChanged = false;
        m_view.SetLabel(Label::Temperature, TemperatureText(m_celsius));
        m_view.SetLabel(Label::Pressure, PressureText(m_millibar));
        m_view.SetLabel(Label::Humidity, HumidityText(m_percent));
    }
}

}  // namespace control
