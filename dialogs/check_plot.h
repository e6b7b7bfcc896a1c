// What the history's plots (the additive constant's and the two-face check's) draw alike: the
// span of time they show, the bars with a cap at each end, one legend entry for many bars, and
// the time axis under a value axis. Built only where Qt Charts is.
#pragma once

#include <QChart>
#include <QColor>
#include <QLineSeries>
#include <QString>
#include <QValueAxis>
#include <vector>

namespace records {

struct PlotSpan {
    double left = 0;   // ms since 1970
    double right = 0;  // ms since 1970
    // Half the width of a bar's cap, in ms.
    double Cap() const { return (right - left) * 0.006; }
};

// From the first to the last time shown (ms since 1970) with a margin, so that checks minutes
// apart (a repeated check, the first checks of a tracker) are spread out.
PlotSpan SpanOf(double first, double last);

// Removes the series and axes of an earlier drawing.
void ClearChart(QChart* chart);

// A bar from bottom to top at x: the stem with a short cap at each end, added to the chart.
QLineSeries* AddBar(QChart* chart, const QString& name, const QColor& color, double x,
                    const PlotSpan& span, double bottom, double top);

// One legend entry for all the bars of a kind: the first one's.
void OneLegendEntry(QChart* chart, const std::vector<QLineSeries*>& bars);

// The time axis (by time of day for a span under five days, by date otherwise) at the bottom,
// value at the left, and every series of the chart attached to both.
void AttachAxes(QChart* chart, QValueAxis* value, const PlotSpan& span);

}  // namespace records
