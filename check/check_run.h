// CheckRun: the measurement series of one additive-constant check, Store's guidance from
// stand to stand (first inside, outside, and with "stability control" the second inside),
// and Protocol. It knows nothing of the tracker link: the tracker session decides when a
// Store or Protocol may run and hands over what they need.
#pragma once

#include <QString>
#include <cstddef>

#include "check/check_view.h"
#include "check/measurement_series.h"

namespace check {

// The texts of the window that go into the report, as shown there.
struct ProtocolInputs {
    QString compensation;
    QString ipAddress;
    QString productName;
    QString serialNumber;
    QString target;
    QString targetSerial;
    QString temperature;
    QString humidity;
    QString pressure;
};

class CheckRun {
  public:
    // What Store asked of the operator.
    enum class Guidance {
        None,            // go on at this stand
        ChangePosition,  // the stand is done: its picture and "Change position!" were shown
        EndOfSeries,     // the series is complete: Protocol may run
    };

    explicit CheckRun(ICheckView& view) : m_view(view) {}

    // Appends the measurement, lists it and shows the next stand. The "stability control"
    // choice is read only when the fourth measurement is stored. A ChangePosition box runs
    // a nested event loop; the caller checks afterwards whether the link survived it.
    Guidance Store(const MeasurementResult& measurement, bool stabilityControl);

    // Evaluates the series, writes the report file and opens it. A compensation that is not
    // a number, or a file that cannot be written, is told to the operator; the status line
    // claims "Protocol created" only for a report that is on disk. True when written.
    bool Protocol(const ProtocolInputs& inputs);

    // Takes over a series stored earlier (a check resumed after a restart): lists its lines
    // and shows the picture of the stand its next measurement belongs to, as if each entry
    // had been stored here, without a box.
    void Resume(const MeasurementSeries& series, bool stabilityControl);

    const MeasurementSeries& Series() const { return m_series; }
    // True once Store has ended the series (Protocol is then offered).
    bool SeriesEnded() const { return m_seriesEnded; }

  private:
    ICheckView& m_view;
    MeasurementSeries m_series;
    bool m_seriesEnded = false;
};

}  // namespace check
