// The golden report of the suite: what Protocol writes for the six-entry example series
// (tests/check/example_series.h) with "stability control" ticked, a current compensation of
// 0.0150, the tracker "Demo tracker" 4711 at 127.0.0.1, the target "Ball 1.5in" R-17 and the
// meteo texts 21.5 °C, 45 %, 1013.2 hPa, clicked at 14:05 on 21-12-2024.
// six_entry_report.txt holds its bytes: Latin-1, every line ending in CR LF.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

inline constexpr const char* kGoldenReportPath = MORVANE_GOLDEN_REPORT;

// The file's bytes; empty when it cannot be read.
inline std::string GoldenSixEntryReport() {
    std::ifstream in(kGoldenReportPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
