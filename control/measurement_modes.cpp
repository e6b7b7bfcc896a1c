/*
 * Linear searches of kMeasurementModes translate a mode's text to its number and a number to its
 * combo index.
 */
#include "control/measurement_modes.h"

std::optional<std::int32_t> ModeNumberForText(const QString& text) {
    for (const MeasurementMode& mode : kMeasurementModes) {
        if (text == QLatin1String(mode.text)) {
            return mode.number;
        }
    }
    return std::nullopt;
}

int ModeIndexForNumber(std::int32_t number) {
    for (std::size_t i = 0; i < kMeasurementModes.size(); ++i) {
        if (kMeasurementModes[i].number == number) {
            // Number 20 gives index 1, its place in the table.
            return static_cast<int>(i);
        }
    }
    return -1;
}
