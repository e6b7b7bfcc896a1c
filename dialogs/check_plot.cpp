#include "dialogs/check_plot.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegendMarker>
#include <algorithm>

namespace records {
namespace {

constexpr double kHourMs = 3600.0 * 1000.0;

}  // namespace

PlotSpan SpanOf(double first, double last) {
    const double margin = std::max((last - first) * 0.05, 0.5 * kHourMs);
    return {first - margin, last + margin};
}

void ClearChart(QChart* chart) {
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

QLineSeries* AddBar(QChart* chart, const QString& name, const QColor& color, double x,
                    const PlotSpan& span, double bottom, double top) {
    const double cap = span.Cap();
    auto* bar = new QLineSeries;
    bar->setName(name);
    bar->append({{x - cap, top},
                 {x + cap, top},
                 {x, top},
                 {x, bottom},
                 {x - cap, bottom},
                 {x + cap, bottom}});
    bar->setColor(color);
    chart->addSeries(bar);
    return bar;
}

void OneLegendEntry(QChart* chart, const std::vector<QLineSeries*>& bars) {
    for (std::size_t i = 1; i < bars.size(); ++i) {
        for (QLegendMarker* marker : chart->legend()->markers(bars[i])) {
            marker->setVisible(false);
        }
    }
}

void AttachAxes(QChart* chart, QValueAxis* value, const PlotSpan& span) {
    auto* time = new QDateTimeAxis;
    time->setFormat(span.right - span.left < 5.0 * 24.0 * kHourMs ? QStringLiteral("MM-dd HH:mm")
                                                                  : QStringLiteral("yyyy-MM-dd"));
    time->setTitleText(QStringLiteral("Date of the check"));
    time->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(span.left)),
                   QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(span.right)));
    time->setTickCount(6);
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(value, Qt::AlignLeft);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(time);
        series->attachAxis(value);
    }
}

}  // namespace records
