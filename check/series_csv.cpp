#include "check/series_csv.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace check {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

constexpr std::array<std::string_view, MeasurementSeries::ListCount> kFields = {
    "distance", "distance_sd", "hz", "hz_sd", "v", "v_sd"};

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> Split(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto comma = line.find(',');
        fields.push_back(Trimmed(line.substr(0, comma)));
        if (comma == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(comma + 1);
    }
}

std::optional<MeasurementSeries> Refuse(std::string* error, int lineNumber,
                                        const std::string& what) {
    if (error) {
        *error = "line " + std::to_string(lineNumber) + ": " + what;
    }
    return std::nullopt;
}

}  // namespace

std::optional<MeasurementSeries> ReadSeriesCsv(std::istream& in, std::string* error) {
    MeasurementSeries series;
    bool headerSeen = false;
    std::string text;
    for (int lineNumber = 1; std::getline(in, text); ++lineNumber) {
        std::string_view line = Trimmed(text);
        // Spreadsheets start a UTF-8 file with a byte-order mark.
        if (lineNumber == 1 && line.starts_with(kUtf8ByteOrderMark)) {
            line = Trimmed(line.substr(kUtf8ByteOrderMark.size()));
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::vector<std::string_view> fields = Split(line);
        if (!headerSeen) {
            bool matches = fields.size() == kFields.size();
            for (std::size_t i = 0; matches && i < fields.size(); ++i) {
                matches = fields[i] == kFields[i];
            }
            if (!matches) {
                return Refuse(error, lineNumber,
                              "expected the header " + std::string(kSeriesHeader));
            }
            headerSeen = true;
            continue;
        }
        if (fields.size() != kFields.size()) {
            return Refuse(error, lineNumber,
                          "expected 6 fields (" + std::string(kSeriesHeader) + "), found " +
                              std::to_string(fields.size()));
        }
        double values[MeasurementSeries::ListCount] = {};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string_view field = fields[i];
            const auto result = std::from_chars(field.data(), field.data() + field.size(),
                                                values[i], std::chars_format::general);
            if (field.empty() || result.ec != std::errc() ||
                result.ptr != field.data() + field.size() || !std::isfinite(values[i])) {
                return Refuse(error, lineNumber,
                              "field " + std::string(kFields[i]) + ": \"" + std::string(field) +
                                  "\" is not a finite number");
            }
        }
        series.Append({values[0], values[1], values[2], values[3], values[4], values[5]});
    }
    if (in.bad()) {
        if (error) {
            *error = "read error";
        }
        return std::nullopt;
    }
    if (!headerSeen) {
        return Refuse(error, 1, "no header line " + std::string(kSeriesHeader));
    }
    return series;
}

}  // namespace check
