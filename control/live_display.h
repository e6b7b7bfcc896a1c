// LiveDisplay: what the tracker streams, shown at a pace a person can read.
//
// While it follows the reflector the tracker sends its position about a thousand times a
// second, and in continuous mode measurements come among them. Each packet's numbers are kept
// as they arrive (nothing formatted, nothing allocated); a display refresh, at most kRefreshHz
// times a second and only after something changed, builds each changed text once and shows
// it. What the window shows is therefore always the last packet's text, at most one refresh
// period late, and a stream costs one text a refresh instead of one a packet. Whoever reads a
// label's text for a record (Store, the report) flushes first.
#pragma once

#include <QTimer>

#include "check/measurement_series.h"
#include "control/tracker_view.h"

namespace control {

class LiveDisplay {
  public:
    static constexpr int kRefreshHz = 25;

    explicit LiveDisplay(ITrackerView& view);
    LiveDisplay(const LiveDisplay&) = delete;
    LiveDisplay& operator=(const LiveDisplay&) = delete;

    // A reflector position (gon, gon, mm); shown by the next refresh.
    void SetPosition(double hz, double v, double distance);
    // Empties the position now; a position not shown yet is dropped.
    void ClearPosition();
    // The text of the last position that arrived (shown or not), empty when none arrived
    // since the last Forget.
    QString LastPositionText() const;
    // The link that sent them is gone: the position stays, marked as no longer live, until a
    // new one arrives; the result (a measurement that can no longer be stored) is emptied.
    void Forget();
    // A measurement's result, and the weather it came with; shown by the next refresh.
    void SetMeasurement(const MeasurementResult& result);
    void SetWeather(double celsius, double millibar, double percent);
    // Empties the result now; a result not shown yet is dropped.
    void ClearResult();
    // Shows now what the next refresh would show (for replays, which show each packet's
    // effect as a person sees it when packets come slower than the refresh).
    void Flush();

  private:
    void Changed();
    void Refresh();
    void MarkPositionStale(bool stale);

    ITrackerView& m_view;
    QTimer m_refresh;
    bool m_refreshArmed = false;  // m_refresh runs (asked for every packet: kept here)
    bool m_positionChanged = false;
    double m_hz = 0, m_v = 0, m_distance = 0;
    bool m_positionKnown = false;
    bool m_positionStale = false;
    bool m_resultChanged = false;
    MeasurementResult m_result;
    bool m_weatherChanged = false;
    double m_celsius = 0, m_millibar = 0, m_percent = 0;
};

}  // namespace control
