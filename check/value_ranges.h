// What a tracker can send and a check can use: the range of every value, in one table.
//
// A value is judged where it enters: a measurement arriving in the window, a line of a series
// file, a measurement the register is asked to store. A value outside its range (not a
// finite number included) is refused with what was wrong; a weather value outside its range
// is shown and written as "-", as when none arrived.
//
// The limits are those of the instruments, not of a particular check: a laser tracker
// measures from its own head out to well under 200 m; it reports a direction within two
// turns either way (0 to 400 gon or -200 to 200 gon by make, and some count on past a turn
// while they follow a target) and a zenith angle within one turn; a standard deviation is
// never negative. The weather limits take in every laboratory and
// every site a tracker works at.
#pragma once

#include <optional>
#include <string>

#include "check/measurement_series.h"

namespace check {

enum class Quantity {
    Distance,
    DistanceSigma,
    Hz,
    HzSigma,
    V,
    VSigma,
    Temperature,
    Pressure,
    Humidity,
};

struct ValueRange {
    Quantity quantity;
    const char* name;  // as the operator reads it: "distance", "Hz deviation"
    const char* unit;
    double lowest;       // both limits belong to the range
    double highest;      // infinity: no upper limit but finiteness
    const char* limits;  // the range in words, for the messages and the manual
};

// One row per Quantity, in its order.
extern const ValueRange kValueRanges[9];

const ValueRange& RangeOf(Quantity quantity);

// Whether value is a finite number within the range of quantity.
bool InRange(Quantity quantity, double value);

// The first value of m outside its range, as one sentence without a full stop:
// "the distance is -2500 mm; a distance is from 1 to 200000 mm". nullopt when all fit.
std::optional<std::string> OutOfRange(const MeasurementResult& m);

// The shortest text that reads back as value: "-2250", "-0.0003", "1e+308", "5e-324", "nan".
std::string ShortNumber(double value);

}  // namespace check
