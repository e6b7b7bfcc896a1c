// morvane-eval --trend: the drift model of a tracker's history, written as JSON and told in
// one sentence on standard output.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "check/drift.h"

namespace eval {

// Fits history, writes the model's JSON to jsonFile (none when empty) and prints the
// forecast sentence. Returns 0, or 3 when the JSON file could not be written.
int WriteTrend(const std::vector<check::DriftPoint>& history, int longestIntervalMonths,
               const QString& jsonFile);

// The history of a HISTORY.csv file, or nullopt after printing why on standard error.
std::optional<std::vector<check::DriftPoint>> ReadHistoryFile(const QString& file);

// --register FILE --trend SERIAL: the model of a tracker's stored checks, as WriteTrend.
// Returns 2 when the register cannot be read or holds no check of the tracker.
int WriteRegisterTrend(const QString& registerFile, const QString& serial,
                       int longestIntervalMonths, const QString& jsonFile);

// --fleet: every tracker of the register (registerFile) or of the lab (labConnInfo, when not
// empty) as CSV on standard output, the most urgent first. Returns 0, or 2 when the register
// or the lab cannot be read.
int PrintFleet(const QString& registerFile, const QString& labConnInfo, int longestIntervalMonths);

// Today's date on this computer's calendar.
check::DayNumber Today();

}  // namespace eval
