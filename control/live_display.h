// LiveDisplay: what the tracker streams, shown at a pace a person can read.
//
// While it follows the reflector the tracker sends its position about a thousand times a
// second. Each packet's numbers are kept as they arrive (nothing formatted, nothing
// allocated); a display refresh, at most kRefreshHz times a second and only after something
// changed, builds the text once and shows it. What the window shows is therefore always the
// last packet's text, at most one refresh period late, and a stream costs one text a refresh
// instead of one a packet.
#pragma once

#include <QTimer>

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
    // Shows now what the next refresh would show (for replays, which show each packet's
    // effect as a person sees it when packets come slower than the refresh).
    void Flush();

  private:
    void Refresh();

    ITrackerView& m_view;
    QTimer m_refresh;
    bool m_positionChanged = false;
    double m_hz = 0, m_v = 0, m_distance = 0;
};

}  // namespace control
