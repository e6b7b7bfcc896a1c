// The measurement modes of the mode combo box, in combo order, with the numbers the tracker
// uses for them (sent with SetMeasurementMode, received in the GetMeasurementMode answer).
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

struct MeasurementMode {
    const char* text;
    std::int32_t number;
};

inline constexpr std::array<MeasurementMode, 4> kMeasurementModes = {{
    {"Standard", 21},
    {"Fast", 20},
    {"Precise", 22},
    {"Outdoor", 23},
}};

// The number of the mode whose text equals text exactly (case-sensitive), if any.
std::optional<std::int32_t> ModeNumberForText(const QString& text);
// The combo index of the mode with this number, or -1.
int ModeIndexForNumber(std::int32_t number);
