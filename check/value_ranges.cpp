#include "check/value_ranges.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace check {
namespace {

constexpr double kNoUpperLimit = std::numeric_limits<double>::infinity();

}  // namespace

const ValueRange kValueRanges[9] = {
    {Quantity::Distance, "distance", "mm", 1.0, 200000.0, "a distance is from 1 to 200000 mm"},
    {Quantity::DistanceSigma, "distance deviation", "mm", 0.0, kNoUpperLimit,
     "a standard deviation is 0 or more"},
    {Quantity::Hz, "Hz", "gon", -800.0, 800.0, "a direction Hz is from -800 to 800 gon"},
    {Quantity::HzSigma, "Hz deviation", "gon", 0.0, kNoUpperLimit,
     "a standard deviation is 0 or more"},
    {Quantity::V, "V", "gon", 0.0, 400.0, "a zenith angle V is from 0 to 400 gon"},
    {Quantity::VSigma, "V deviation", "gon", 0.0, kNoUpperLimit,
     "a standard deviation is 0 or more"},
    {Quantity::Temperature, "temperature",
     "\xC2\xB0"
     "C",
     -50.0, 70.0,
     "a temperature is from -50 to 70 \xC2\xB0"
     "C"},
    {Quantity::Pressure, "pressure", "mBar", 500.0, 1200.0,
     "an air pressure is from 500 to 1200 mBar"},
    {Quantity::Humidity, "humidity", "%", 0.0, 100.0, "a humidity is from 0 to 100 %"},
};

const ValueRange& RangeOf(Quantity quantity) {
    return kValueRanges[static_cast<int>(quantity)];
}

bool InRange(Quantity quantity, double value) {
    const ValueRange& range = RangeOf(quantity);
    // Written so that a value that is not a number fails both comparisons.
    return std::isfinite(value) && value >= range.lowest && value <= range.highest;
}

std::optional<std::string> OutOfRange(const MeasurementResult& m) {
    const struct {
        Quantity quantity;
        double value;
    } values[] = {
        {Quantity::Distance, m.distance},
        {Quantity::DistanceSigma, m.distanceSigma},
        {Quantity::Hz, m.hz},
        {Quantity::HzSigma, m.hzSigma},
        {Quantity::V, m.v},
        {Quantity::VSigma, m.vSigma},
    };
    for (const auto& [quantity, value] : values) {
        if (!InRange(quantity, value)) {
            const ValueRange& range = RangeOf(quantity);
            return std::string("the ") + range.name + " is " + ShortNumber(value) + " " +
                   range.unit + "; " + range.limits;
        }
    }
    return std::nullopt;
}

std::string ShortNumber(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    // The shortest digits that read back as the value: in plain decimals ("-2250",
    // "-0.0003") while they are short, else with an exponent ("1e+308", "5e-324").
    constexpr std::ptrdiff_t kPlainLength = 20;
    char text[400];
    const auto plain = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (plain.ec == std::errc() && plain.ptr - text <= kPlainLength) {
        return std::string(text, plain.ptr);
    }
    const auto scientific =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    return std::string(text, scientific.ptr);
}

}  // namespace check
