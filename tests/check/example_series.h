// The example series of the check, shared by the check's tests: six entries with
// "stability control" ticked, made-up values from one check.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "check/measurement_series.h"

namespace check_test {

inline const std::vector<MeasurementResult> kSixEntries = {
    // distance, its sd, Hz, its sd, V, its sd
    {2512.3456, 0.0021, 12.3456, 0.0003, 100.0123, 0.0004},
    {3104.5690, 0.0024, 212.3391, 0.0003, 99.9871, 0.0004},
    {8118.2514, 0.0031, 305.1120, 0.0002, 100.0046, 0.0003},
    {2501.3390, 0.0020, 305.1178, 0.0004, 100.0151, 0.0005},
    {2512.3461, 0.0022, 12.3458, 0.0003, 100.0122, 0.0004},
    {3104.5686, 0.0023, 212.3389, 0.0003, 99.9870, 0.0004},
};

// The same series with D_3 = 2501.3500, which puts the deviation outside the tolerance.
inline std::vector<MeasurementResult> NotOkEntries() {
    std::vector<MeasurementResult> entries = kSixEntries;
    entries[3].distance = 2501.3500;
    return entries;
}

inline MeasurementSeries SeriesOf(const std::vector<MeasurementResult>& entries,
                                  std::size_t count) {
    MeasurementSeries series;
    for (std::size_t i = 0; i < count; ++i) {
        series.Append(entries[i % entries.size()]);
    }
    return series;
}

// A path as the program's file calls take it: UTF-8 on every system.
inline std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
  public:
    TempDir() {
        // A name no one else has made: create_directory fails for one that exists.
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            const auto candidate = std::filesystem::temp_directory_path() /
                                   ("morvane-check-" + std::to_string(random() % 1000000000));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) {
                m_path = candidate;
            }
        }
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    // Names of everything in the directory.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
            names.push_back(Utf8(entry.path().filename()));
        }
        return names;
    }

  private:
    std::filesystem::path m_path;
};

}  // namespace check_test
