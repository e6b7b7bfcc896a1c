/*
 * Writes stored checks out as CSV and composes their reports again to compare them with what was
 * stored. ReEvaluateCheck runs the chain: LoadStoredCheck parses the number, opens the register
 * and reads the check, then ComposeAgain builds the report from it. A failure at either step ends
 * in nullopt, with the reason written to refusal where one is given. The CSV functions stand apart
 * from this and work on checks already in memory, sharing the helpers for numbers, quoting and
 * line breaks.
 */
#include "register/stored_check.h"

#include <array>
#include <charconv>

#include "check/series_csv.h"
#include "register/register_location.h"

namespace records {
namespace {

// The shortest text that std::from_chars reads back as the same double.
std::string Number(double value) {
    // The longest shortest form of a double, such as -2.2250738585072014e-308, has 24 characters,
    // so 32 always hold it and the error code needs no test. to_chars writes no terminating zero;
    // the text's length comes from result.ptr.
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

// RFC 4180: quoted when it holds a separator, a quote or a line end; quotes doubled.
std::string Field(const QString& text) {
    // For example, the text 5" ball, steel comes out as "5"" ball, steel".
    const std::string utf8 = text.toStdString();
    if (utf8.find_first_of(",\"\r\n") == std::string::npos) {
        return utf8;
    }
    std::string quoted = "\"";
    for (char c : utf8) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    return quoted + '"';
}

// A text inside a comment line stays on that line.
std::string OneLine(const std::string& text) {
    // Each CR and LF becomes one space, so a CR LF pair leaves two.
    std::string line = text;
    for (char& c : line) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return line;
}

}  // namespace

std::optional<check::ComposedReport> ComposeAgain(const CheckDetail& check, std::string* refusal,
                                                  const check::JudgementSettings& settings) {
    // Without the texts there is nothing to compose from, which is a refusal and not an empty
    // report.
    if (!check.texts) {
        if (refusal) {
            *refusal = "check " + std::to_string(check.summary.id) +
                       " was recorded without the texts of its report; only its stored report "
                       "can be shown";
        }
        return std::nullopt;
    }
    // The check's own time line goes in; one made at the time of this call would make the bytes
    // differ from the stored report.
    return check::ComposeReportAt(check.Series(), *check.texts, check.timeLine, refusal, settings);
}

std::optional<CheckDetail> LoadStoredCheck(const QString& path, const QString& checkId,
                                           std::string* refusal, std::unique_ptr<Register>* reg) {
    auto refuse = [refusal](const QString& why) {
        if (refusal) {
            *refusal = why.toStdString();
        }
        return std::nullopt;
    };
    bool numeric = false;
    // toLongLong clears numeric for empty text, for trailing letters as in 12a and for a number
    // beyond 64 bits, so none of these is looked up as check 0.
    const qint64 id = checkId.toLongLong(&numeric);
    if (!numeric) {
        return refuse(QStringLiteral("\"%1\" is not a check number").arg(checkId));
    }
    QString file = path;
    if (file.isEmpty()) {
        const Result<QString> location = DefaultRegisterPath();
        if (!location) {
            return refuse(location.Error().message);
        }
        file = location.Value();
    }
    OpenOptions options;
    // A mistyped path thus ends in a refusal rather than in a new register without checks.
    options.create = false;
    Result<std::unique_ptr<Register>> opened = Register::Open(file, options);
    if (!opened) {
        return refuse(opened.Error().message);
    }
    Result<CheckDetail> stored = opened.Value()->LoadCheck(id);
    if (!stored) {
        return refuse(stored.Error().message);
    }
    // Handed over only once the check is read: after a refusal *reg is as the caller left it, and
    // the register opened here is destroyed on return.
    if (reg) {
        *reg = std::move(opened).Value();
    }
    return std::move(stored).Value();
}

std::optional<ReEvaluated> ReEvaluateCheck(const QString& path, const QString& checkId,
                                           std::string* refusal,
                                           const check::JudgementSettings& settings) {
    std::unique_ptr<Register> reg;
    std::optional<CheckDetail> stored = LoadStoredCheck(path, checkId, refusal, &reg);
    if (!stored) {
        return std::nullopt;
    }
    std::optional<check::ComposedReport> report = ComposeAgain(*stored, refusal, settings);
    if (!report) {
        return std::nullopt;
    }
    // A reference into stored, so the comparison has to come before stored and report are moved
    // into the result.
    const QByteArray& original = stored->report;
    ReEvaluated again;
    again.identical = std::string_view(original.constData(),
                                       static_cast<std::size_t>(original.size())) == report->bytes;
    again.report = std::move(*report);
    again.check = std::move(*stored);
    again.reg = std::move(reg);
    return again;
}

namespace {

// A check's number in this laptop's register; a check read from the lab has none, its uuid
// names it.
std::string CheckIdText(const CheckSummary& c) {
    return c.id > 0 ? std::to_string(c.id) : c.uuid.toStdString();
}

// Thirteen columns without a line end, so that the judged export can append its three. ChecksLine
// has to keep the same number and order.
constexpr const char* kChecksHeader =
    "check_id,created_at,tracker_serial,target,target_serial,entries,compensation,"
    "deviation,deviation_sd,new_compensation,tolerance_used,stability,verdict";

// A check's line without its end, in the columns of kChecksHeader.
std::string ChecksLine(const CheckSummary& c) {
    // The compensation is text and goes through Field because it may have a decimal comma: 34,4 is
    // written as "34,4" and stays one column. A check without a stability leaves that column
    // empty.
    return CheckIdText(c) + ',' + c.createdAt.toUTC().toString(Qt::ISODateWithMs).toStdString() +
           ',' + Field(c.trackerSerial) + ',' + Field(c.target) + ',' + Field(c.targetSerial) +
           ',' + std::to_string(c.entries) + ',' + Field(c.compensation) + ',' +
           Number(c.deviation) + ',' + Number(c.deviationSd) + ',' + Number(c.newCompensation) +
           ',' + Number(c.toleranceUsed) + ',' +
           (c.stability ? Number(*c.stability) : std::string()) + ',' + Field(c.verdict);
}

}  // namespace

std::string ChecksCsv(const std::vector<CheckSummary>& checks) {
    std::string csv = std::string(kChecksHeader) + '\n';
    for (const CheckSummary& c : checks) {
        csv += ChecksLine(c) + '\n';
    }
    return csv;
}

std::string ChecksCsv(const std::vector<JudgedCheck>& checks) {
    std::string csv =
        std::string(kChecksHeader) + ",decision,corrected_deviation,expanded_uncertainty\n";
    for (const JudgedCheck& c : checks) {
        const std::optional<check::Judgement>& j = c.judgement;
        // Without a judgement the comma before the bracket and the two inside it make three empty
        // columns, so the line still has sixteen.
        csv += ChecksLine(c.summary) + ',' +
               (j ? std::string(check::DecisionName(j->decision)) + ',' +
                        Number(j->correctedDeviation) + ',' + Number(j->expandedUncertainty)
                  : std::string(",,")) +
               '\n';
    }
    return csv;
}

std::string MeasurementsCsv(const CheckDetail& check) {
    const CheckSummary& c = check.summary;
    // The free texts go through OneLine because a line break in a serial number would end the
    // comment, and the rest of it would be read as a measurement.
    std::string csv = "# check " + CheckIdText(c) + " of tracker " +
                      OneLine(c.trackerSerial.toStdString()) + ", " +
                      c.createdAt.toUTC().toString(Qt::ISODateWithMs).toStdString() + ", verdict " +
                      c.verdict.toStdString() + "\n";
    csv += "# target " + OneLine(c.target.toStdString()) + ", serial number " +
           OneLine(c.targetSerial.toStdString()) + "; current compensation " +
           OneLine(c.compensation.toStdString()) + " mm\n";
    csv += std::string(check::kSeriesHeader) + '\n';
    for (const StoredMeasurement& stored : check.measurements) {
        const MeasurementResult& m = stored.values;
        // One line per measurement, each value followed by its sigma; the order has to stay that
        // of kSeriesHeader.
        csv += Number(m.distance) + ',' + Number(m.distanceSigma) + ',' + Number(m.hz) + ',' +
               Number(m.hzSigma) + ',' + Number(m.v) + ',' + Number(m.vSigma) + '\n';
    }
    return csv;
}

}  // namespace records
