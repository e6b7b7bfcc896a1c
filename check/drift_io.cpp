#include "check/drift_io.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace check {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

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

std::optional<double> Number(std::string_view text) {
    double value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::vector<DriftPoint>> Refuse(std::string* error, int lineNumber,
                                              const std::string& what) {
    if (error) {
        *error = lineNumber > 0 ? "line " + std::to_string(lineNumber) + ": " + what : what;
    }
    return std::nullopt;
}

std::string JsonDate(const std::optional<DayNumber>& day) {
    return day ? "\"" + IsoDate(*day) + "\"" : "null";
}

std::string JsonOptional(const std::optional<double>& value) {
    return value ? JsonNumber(*value) : "null";
}

}  // namespace

std::optional<std::vector<DriftPoint>> ReadHistoryCsv(std::istream& in, std::string* error) {
    std::vector<DriftPoint> history;
    bool headerSeen = false;
    std::string text;
    for (int lineNumber = 1; std::getline(in, text); ++lineNumber) {
        std::string_view line = Trimmed(text);
        if (lineNumber == 1 && line.starts_with(kUtf8ByteOrderMark)) {
            line = Trimmed(line.substr(kUtf8ByteOrderMark.size()));
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::vector<std::string_view> fields = Split(line);
        if (!headerSeen) {
            if (fields.size() != 3 || fields[0] != "date" || fields[1] != "corrected_deviation" ||
                fields[2] != "standard_uncertainty") {
                return Refuse(error, lineNumber,
                              "expected the header " + std::string(kHistoryHeader));
            }
            headerSeen = true;
            continue;
        }
        if (fields.size() != 3) {
            return Refuse(error, lineNumber,
                          "expected 3 fields (" + std::string(kHistoryHeader) + "), found " +
                              std::to_string(fields.size()));
        }
        const std::optional<DayNumber> day = ParseIsoDate(std::string(fields[0]));
        if (!day) {
            return Refuse(error, lineNumber,
                          "date: \"" + std::string(fields[0]) + "\" is not a date YYYY-MM-DD");
        }
        const std::optional<double> deviation = Number(fields[1]);
        if (!deviation) {
            return Refuse(
                error, lineNumber,
                "corrected_deviation: \"" + std::string(fields[1]) + "\" is not a number");
        }
        const std::optional<double> uncertainty = Number(fields[2]);
        if (!uncertainty || !(*uncertainty > 0)) {
            return Refuse(
                error, lineNumber,
                "standard_uncertainty: \"" + std::string(fields[2]) + "\" is not a number above 0");
        }
        history.push_back({*day, *deviation, *uncertainty});
    }
    if (!headerSeen) {
        return Refuse(error, 0, "no header " + std::string(kHistoryHeader));
    }
    if (history.empty()) {
        return Refuse(error, 0, "no checks after the header");
    }
    return history;
}

std::string DriftJson(const DriftModel& model, DayNumber today) {
    const std::string reason = ReasonKey(model.reason);
    std::string json = "{\n";
    json += "  \"n\": " + std::to_string(model.n) + ",\n";
    json += "  \"tau\": " + JsonNumber(model.tau) + ",\n";
    json += "  \"slope_mm_per_year\": " + JsonOptional(model.slope) + ",\n";
    json += "  \"slope_uncertainty\": " + JsonOptional(model.slopeUncertainty) + ",\n";
    json += "  \"intercept_at_last\": " + JsonNumber(model.atLast) + ",\n";
    json += "  \"crossing\": " + JsonDate(model.crossing) + ",\n";
    json += "  \"crossing_low\": " + JsonDate(model.crossingLow) + ",\n";
    json += "  \"crossing_high\": " + JsonDate(model.crossingHigh) + ",\n";
    json += "  \"next_due\": " + JsonDate(model.nextDue) + ",\n";
    json += std::string("  \"overdue\": ") + (model.Overdue(today) ? "true" : "false") + ",\n";
    json += "  \"reason\": " + (reason.empty() ? std::string("null") : JsonString(reason)) + "\n";
    return json + "}\n";
}

}  // namespace check
