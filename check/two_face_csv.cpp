#include "check/two_face_csv.h"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace check::two_face {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

constexpr std::array<std::string_view, 8> kFields = {"target", "face",  "distance", "distance_sd",
                                                     "hz",     "hz_sd", "v",        "v_sd"};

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

std::optional<Series> Refuse(std::string* error, int lineNumber, const std::string& what) {
    if (error) {
        *error = "line " + std::to_string(lineNumber) + ": " + what;
    }
    return std::nullopt;
}

// The line as read, without a leading byte-order mark on line 1; empty for blank lines and
// comments.
std::string_view Content(std::string_view text, int lineNumber) {
    std::string_view line = Trimmed(text);
    if (lineNumber == 1 && line.starts_with(kUtf8ByteOrderMark)) {
        line = Trimmed(line.substr(kUtf8ByteOrderMark.size()));
    }
    if (!line.empty() && line.front() == '#') {
        return {};
    }
    return line;
}

std::string Shortest(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

bool IsTwoFaceCsv(std::string_view text) {
    int lineNumber = 1;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Content(text.substr(0, end), lineNumber++);
        if (!line.empty()) {
            return line.starts_with("target,") || line.starts_with("target ,");
        }
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return false;
}

std::optional<Series> ReadSeriesCsv(std::istream& in, std::string* error) {
    Series series;
    bool headerSeen = false;
    std::string text;
    for (int lineNumber = 1; std::getline(in, text); ++lineNumber) {
        const std::string_view line = Content(text, lineNumber);
        if (line.empty()) {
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
                          "expected 8 fields (" + std::string(kSeriesHeader) + "), found " +
                              std::to_string(fields.size()));
        }
        if (fields[0].empty()) {
            return Refuse(error, lineNumber, "field target is empty");
        }
        if (fields[1] != "1" && fields[1] != "2") {
            return Refuse(
                error, lineNumber,
                "field face: \"" + std::string(fields[1]) + "\" is neither 1 (front) nor 2 (back)");
        }
        double values[6] = {};
        for (std::size_t i = 0; i < 6; ++i) {
            const std::string_view field = fields[i + 2];
            const auto result = std::from_chars(field.data(), field.data() + field.size(),
                                                values[i], std::chars_format::general);
            if (field.empty() || result.ec != std::errc() ||
                result.ptr != field.data() + field.size() || !std::isfinite(values[i])) {
                return Refuse(error, lineNumber,
                              "field " + std::string(kFields[i + 2]) + ": \"" + std::string(field) +
                                  "\" is not a finite number");
            }
        }
        series.push_back({std::string(fields[0]),
                          fields[1] == "1" ? Face::Front : Face::Back,
                          {values[0], values[1], values[2], values[3], values[4], values[5]}});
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

std::string WriteSeriesCsv(const Series& series) {
    std::string text = std::string(kSeriesHeader) + "\n";
    for (const Reading& r : series) {
        const MeasurementResult& m = r.value;
        // A comma would split the name into two fields.
        std::string target = r.target;
        for (char& c : target) {
            if (c == ',' || c == '\n') {
                c = ' ';
            }
        }
        text += target + "," + (r.face == Face::Front ? "1" : "2");
        for (double value : {m.distance, m.distanceSigma, m.hz, m.hzSigma, m.v, m.vSigma}) {
            text += "," + Shortest(value);
        }
        text += "\n";
    }
    return text;
}

}  // namespace check::two_face
