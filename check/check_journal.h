// Where the check run keeps what it does, so that a crash loses nothing: the check register
// (register/) implements it. Each call returns once the change is kept; a journal that cannot
// keep it tells the operator itself, and the check goes on either way.
#pragma once

#include <QString>
#include <cstddef>
#include <optional>

#include "check/measurement_series.h"
#include "check/protocol_report.h"
#include "check/report.h"

namespace check {

// What the window shows at a Store besides the six values: the series is kept with it. The
// weather texts are those shown; weather holds the numbers behind them (none before the
// tracker has sent any).
struct StoreContext {
    QString trackerAddress;
    QString productName;
    QString trackerSerial;
    QString target;
    QString targetSerial;
    bool stabilityControl = false;
    QString temperature;
    QString pressure;
    QString humidity;
    std::optional<Weather> weather;
};

class ICheckJournal {
  public:
    // Entry (1-based) was appended to the series; called before its line is listed.
    virtual void Stored(std::size_t entry, const MeasurementResult& measurement,
                        const StoreContext& context) = 0;
    // Protocol wrote this report of the series; called once the file is on disk.
    virtual void Protocolled(const MeasurementSeries& series, const ReportTexts& texts,
                             const ComposedReport& report) = 0;
    // The last entry was taken back.
    virtual void Removed(std::size_t entry) = 0;
    // The series was put aside; the next Store begins a new one.
    virtual void NewSeries() = 0;

  protected:
    ~ICheckJournal() = default;
};

}  // namespace check
