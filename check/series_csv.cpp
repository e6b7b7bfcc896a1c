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

enum class LineRead { Line, End, TooLong, FileTooLong };

// The next line without its line feed, read byte by byte up to the bounds: a line longer
// than kMaxSeriesLineBytes, or one that takes the file beyond kMaxSeriesFileBytes, ends the
// reading there.
LineRead NextLine(std::istream& in, std::string& text, std::size_t& fileBytes) {
    text.clear();
    std::streambuf* buffer = in.rdbuf();
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return text.empty() ? LineRead::End : LineRead::Line;
        }
        if (++fileBytes > kMaxSeriesFileBytes) {
            return LineRead::FileTooLong;
        }
        if (c == '\n') {
            return LineRead::Line;
        }
        if (text.size() == kMaxSeriesLineBytes) {
            return LineRead::TooLong;
        }
        text.push_back(static_cast<char>(c));
    }
}

}  // namespace

bool IsSeriesDate(std::string_view text) {
    auto digits = [&text](std::size_t at, std::size_t count) {
        if (at + count > text.size()) {
            return false;
        }
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return false;
            }
        }
        return true;
    };
    auto is = [&text](std::size_t at, char c) { return at < text.size() && text[at] == c; };
    if (!(digits(0, 4) && is(4, '-') && digits(5, 2) && is(7, '-') && digits(8, 2) && is(10, 'T') &&
          digits(11, 2) && is(13, ':') && digits(14, 2))) {
        return false;
    }
    std::size_t at = 16;
    if (is(at, ':')) {
        if (!digits(at + 1, 2)) {
            return false;
        }
        at += 3;
    }
    if (is(at, 'Z')) {
        ++at;
    } else if (is(at, '+') || is(at, '-')) {
        if (!(digits(at + 1, 2) && is(at + 3, ':') && digits(at + 4, 2))) {
            return false;
        }
        at += 6;
    }
    return at == text.size();
}

std::optional<MeasurementSeries> ReadSeriesCsv(std::istream& in, std::string* error,
                                               const SeriesEntryJudge& judge,
                                               std::string* lastDate) {
    MeasurementSeries series;
    bool headerSeen = false;
    bool dated = false;
    std::string text;
    std::size_t fileBytes = 0;
    for (int lineNumber = 1;; ++lineNumber) {
        const LineRead read = NextLine(in, text, fileBytes);
        if (read == LineRead::End) {
            break;
        }
        if (read == LineRead::TooLong) {
            return Refuse(error, lineNumber,
                          "longer than " + std::to_string(kMaxSeriesLineBytes) +
                              " bytes; a series file is not read on");
        }
        if (read == LineRead::FileTooLong) {
            return Refuse(error, lineNumber,
                          "the file is longer than " + std::to_string(kMaxSeriesFileBytes) +
                              " bytes; a series file is not read on");
        }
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
            dated = fields.size() == kFields.size() + 1 && fields.back() == kSeriesDateField;
            bool matches = fields.size() == kFields.size() + (dated ? 1 : 0);
            for (std::size_t i = 0; matches && i < kFields.size(); ++i) {
                matches = fields[i] == kFields[i];
            }
            if (!matches) {
                return Refuse(error, lineNumber,
                              "expected the header " + std::string(kSeriesHeader) + " (or " +
                                  kSeriesHeader + "," + kSeriesDateField + ")");
            }
            headerSeen = true;
            continue;
        }
        if (fields.size() != kFields.size() + (dated ? 1 : 0)) {
            return Refuse(error, lineNumber,
                          "expected " + std::to_string(kFields.size() + (dated ? 1 : 0)) +
                              " fields (" + std::string(kSeriesHeader) +
                              (dated ? std::string(",") + kSeriesDateField : std::string()) +
                              "), found " + std::to_string(fields.size()));
        }
        if (dated && !IsSeriesDate(fields.back())) {
            return Refuse(error, lineNumber,
                          "field date: \"" + std::string(fields.back()) +
                              "\" is not a date and time such as 2026-12-20T09:30+01:00");
        }
        if (series.Count() == kMaxSeriesEntries) {
            return Refuse(error, lineNumber,
                          "measurement " + std::to_string(kMaxSeriesEntries + 1) +
                              ": a check takes at most " + std::to_string(kMaxSeriesEntries) +
                              " measurements");
        }
        double values[MeasurementSeries::ListCount] = {};
        for (std::size_t i = 0; i < kFields.size(); ++i) {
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
        const MeasurementResult entry{values[0], values[1], values[2],
                                      values[3], values[4], values[5]};
        if (judge) {
            if (const std::optional<std::string> wrong = judge(entry)) {
                return Refuse(error, lineNumber, *wrong);
            }
        }
        series.Append(entry);
        if (dated && lastDate) {
            *lastDate = std::string(fields.back());
        }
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
