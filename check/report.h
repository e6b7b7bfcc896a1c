// The protocol report: 29 lines of single-byte text with CR LF line ends, and the list line
// of a stored measurement.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "check/evaluation.h"
#include "check/measurement_series.h"

namespace check {

inline constexpr int kReportLines = 29;

// The dialog's texts as they stand at the moment of the click, in UTF-8.
struct ReportTexts {
    std::string compensation;  // printed as typed
    std::string ipAddress;
    std::string productName;
    std::string serialNumber;
    std::string target;
    std::string targetSerial;
    std::string temperature;
    std::string humidity;
    std::string pressure;
};

// The texts of the dialog before the tracker has answered anything.
ReportTexts DefaultReportTexts();

// "Hz:... +- ...g  Z:... +- ...g  dis:... +- ...mm" of one entry.
std::string MeasurementLine(const MeasurementResult& m);
// The line of the n-th stored measurement in the measurements list (ends with a blank).
std::string ListLine(std::size_t n, const MeasurementResult& m);

// Local time as the report's time line shows it: "14:05, 21-12-2024".
std::string ReportTime(std::time_t time);

// The 29 lines (UTF-8, without line ends). The series is only read: its measurement lines
// show entries 0 to 5, with zeros where the series has no entry. c is the compensation
// value already read from texts.compensation.
std::vector<std::string> ReportLines(const MeasurementSeries& series, const Evaluation& evaluation,
                                     const ReportTexts& texts, double compensation,
                                     std::string_view time);

// The bytes of the file: each code point up to U+00FF as one byte of that value, anything
// beyond (and malformed UTF-8) as "?", every line ended by CR LF.
std::string EncodeReport(const std::vector<std::string>& lines);
// One text as single bytes, by the same rule.
std::string ToLatin1(std::string_view utf8);

}  // namespace check
