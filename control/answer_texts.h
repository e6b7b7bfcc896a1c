// The texts the answer reactions show, and the reduction of the tracker's UTF-16 names.
//
// Numbers are never formatted by the C library: QApplication sets the C library's
// locale from the environment, and under a decimal-comma locale printf would write
// "2500,1235".
#pragma once

#include <QString>
#include <cstdint>

struct MeasurementResult;

// Three lines: Hz, Z (the zenith angle V) and the distance, four decimals each.
QString MeasurementResultText(const MeasurementResult& result);
// Note the capital "HZ", against "Hz" in the measurement result.
QString ReflectorPositionText(double hz, double v, double distance);
// The weather, one decimal each; a value that is not a finite number within its range
// (check/value_ranges.h) shows as kNoWeatherValue, as before any measurement arrived.
inline constexpr const char* kNoWeatherValue = "-";
QString TemperatureText(double celsius);
QString PressureText(double millibar);
QString HumidityText(double percent);

// The diagnostic lines of a failed command answer and of an error packet; each ends in a line
// feed, which the message box keeps.
QString CommandAnswerText(std::int32_t command, std::int32_t status);
QString ErrorAnswerText(std::int32_t command, std::int32_t error);
// The sentence added to the box of a refused measurement, half turn, or search for the
// reflector after a half turn at the outside stand: which command failed and what to try.
// Empty for every other command.
QString RefusedCommandAdvice(std::int32_t command);

// A reflector or product name as the tracker sends it: 32 UTF-16 code units. Each unit keeps
// only its low byte, the text ends at the first zero byte, and the bytes are read as Latin-1.
// units need not be aligned.
inline constexpr int kTrackerNameUnits = 32;
QString ReduceTrackerName(const void* units);
