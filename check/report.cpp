#include "check/report.h"

#include <array>

#include "check/number_format.h"

namespace check {
namespace {

std::string F4(double value) {
    return FormatFixed(value, 4);
}

// Decodes the UTF-8 sequence at text[i] and advances i past the bytes that belong to it.
// Returns -1 for a malformed sequence.
long NextCodePoint(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) {
        return lead;
    }
    int more = 0;
    long cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        more = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        cp = lead & 0x07;
    } else {
        return -1;
    }
    // Overlong forms are malformed: the shortest encoding of each length starts here.
    const long minimum = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
    for (int k = 0; k < more; ++k) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return -1;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return -1;
    }
    return cp;
}

}  // namespace

ReportTexts DefaultReportTexts() {
    ReportTexts t;
    // What the dialog shows before any answer. Copied from one string: GCC 12 warns falsely
    // (-Wrestrict) on assigning the literal in a chain.
    const std::string dash(1, '-');
    for (std::string* text :
         {&t.productName, &t.serialNumber, &t.temperature, &t.humidity, &t.pressure}) {
        *text = dash;
    }
    return t;
}

std::string MeasurementLine(const MeasurementResult& m) {
    return "Hz:" + F4(m.hz) + " +- " + F4(m.hzSigma) + "g  Z:" + F4(m.v) + " +- " + F4(m.vSigma) +
           "g  dis:" + F4(m.distance) + " +- " + F4(m.distanceSigma) + "mm";
}

std::string ListLine(std::size_t n, const MeasurementResult& m) {
    return std::to_string(n) + ")  Hz:" + F4(m.hz) + " +- " + F4(m.hzSigma) + "g  Z:" + F4(m.v) +
           " +- " + F4(m.vSigma) + "g  Dis:" + F4(m.distance) + " +- " + F4(m.distanceSigma) +
           "mm ";
}

std::string ReportTime(std::time_t time) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &time);
#else
    localtime_r(&time, &local);
#endif
    // Only numeric fields, which strftime writes alike in every locale.
    std::array<char, 64> text{};
    const std::size_t size = std::strftime(text.data(), text.size(), "%H:%M, %d-%m-%Y", &local);
    return std::string(text.data(), size);
}

std::vector<std::string> ReportLines(const MeasurementSeries& series, const Evaluation& evaluation,
                                     const ReportTexts& texts, double compensation,
                                     std::string_view time) {
    const double k = evaluation.k;
    // Entries 0 to 5 have a line each; an entry the series does not hold reads zeros.
    auto entryLine = [&series](std::size_t i) {
        return MeasurementLine(i < series.Count() ? series.Entry(i) : MeasurementResult{});
    };
    std::vector<std::string> lines = {
        "----------------Protocol--------------",
        "Time: " + std::string(time),
        "RESULT:" + std::string(ResultText(k)) + " ",
        "Total measurements: " + std::to_string(series.Count()),
        "Stability control: " + StabilityText(series),
        "New compensation: " + F4(compensation + k) + "mm ",
        "Standart deviation: " + F4(evaluation.sigmaK) + "mm",
        "Current compensation: " + texts.compensation + "mm",
        "Deviation: " + F4(k) + "mm",
        "Tolerance used:" + FormatFixed(TolerancePercent(k), 0) + "% ",
        "---------------Tracker-----------------",
        "Product name:" + texts.productName,
        "Serial Number:" + texts.serialNumber,
        "IP adress: " + texts.ipAddress,
        "Target:" + texts.target + "   serial number: " + texts.targetSerial + " ",
        "-------------Meteo Data----------------",
        "Temperature:" + texts.temperature,
        "Humidity:" + texts.humidity,
        "Pressure:" + texts.pressure,
        "-----------Measured data---------------",
        "First inside stand:",
        entryLine(0),
        entryLine(1),
        "Outside stand:",
        entryLine(2),
        entryLine(3),
        "Second inside stand:",
        entryLine(4),
        entryLine(5),
    };
    return lines;
}

std::string ToLatin1(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const long cp = NextCodePoint(utf8, i);
        bytes.push_back(cp >= 0 && cp <= 0xFF ? static_cast<char>(cp) : '?');
    }
    return bytes;
}

std::string EncodeReport(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += '\n';
    }
    bytes = ToLatin1(bytes);
    // Text mode: every line feed, also one inside a copied text, becomes CR LF.
    std::string out;
    out.reserve(bytes.size() + lines.size());
    for (char c : bytes) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

}  // namespace check
