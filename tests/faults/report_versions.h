// The report versions the report-file fault tests write: complete texts of different
// lengths, each telling by its first line which one it is.
#pragma once

#include <cstddef>
#include <string>

namespace reportversions {

inline constexpr std::size_t kCount = 3;

// Version 0 is short (about 1.5 KB, a real report's size), 1 long (64 KB, more than the
// small tmpfs of the full-disk case holds), 2 in between.
inline std::string Version(std::size_t i) {
    static const std::size_t sizes[kCount] = {1500, 65536, 9000};
    std::string text =
        "----------------Protocol-------------- version " + std::to_string(i) + "\r\n";
    for (std::size_t n = 0; text.size() < sizes[i]; ++n) {
        text += "Hz:" + std::to_string(i * 1000 + n) + " +- 0.0003g  Z:100.0123 +- 0.0004g\r\n";
    }
    return text;
}

}  // namespace reportversions
