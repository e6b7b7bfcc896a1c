#include "register/tracker_drift.h"

#include <algorithm>
#include <cmath>

#include "check/drift_io.h"

namespace records {
namespace {

check::DayNumber UtcDay(const QDateTime& at) {
    const QDate date = at.toUTC().date();
    return check::DayFromCivil(date.year(), date.month(), date.day());
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string CsvField(const QString& text) {
    std::string field = text.toStdString();
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        return field;
    }
    std::string quoted = "\"";
    for (const char c : field) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::string Date(const std::optional<check::DayNumber>& day) {
    return day ? check::IsoDate(*day) : std::string();
}

std::string Number(const std::optional<double>& value) {
    return value ? check::JsonNumber(*value) : std::string();
}

}  // namespace

std::optional<check::DriftPoint> DriftPointOf(const CheckSummary& check) {
    if (!check.createdAt.isValid() || !std::isfinite(check.deviation) ||
        !std::isfinite(check.deviationSd) || !(check.deviationSd > 0)) {
        return std::nullopt;
    }
    return check::DriftPoint{UtcDay(check.createdAt), check.deviation, check.deviationSd};
}

check::DriftModel DriftOf(const std::vector<CheckSummary>& checks, int longestIntervalMonths) {
    std::vector<check::DriftPoint> history;
    history.reserve(checks.size());
    for (const CheckSummary& check : checks) {
        if (const std::optional<check::DriftPoint> point = DriftPointOf(check)) {
            history.push_back(*point);
        }
    }
    return check::FitDrift(std::move(history), longestIntervalMonths);
}

Result<std::vector<TrackerOverview>> Overview(CheckSource& source, int longestIntervalMonths,
                                              check::DayNumber today) {
    Result<QStringList> serials = source.TrackerSerials();
    if (!serials) {
        return serials.Error();
    }
    std::vector<TrackerOverview> trackers;
    for (const QString& serial : serials.Value()) {
        Result<std::vector<CheckSummary>> checks = source.ChecksOf(serial);
        if (!checks) {
            return checks.Error();
        }
        if (checks.Value().empty()) {
            continue;
        }
        TrackerOverview tracker;
        tracker.serial = serial;
        tracker.last = checks.Value().front();  // newest first
        tracker.product = tracker.last.productName;
        tracker.model = DriftOf(checks.Value(), longestIntervalMonths);
        if (tracker.model.n == 0) {
            // No check with an uncertainty: due from the newest check's day.
            tracker.model.nextDue =
                check::AddMonths(UtcDay(tracker.last.createdAt), longestIntervalMonths);
        }
        tracker.overdue = tracker.model.Overdue(today);
        trackers.push_back(std::move(tracker));
    }
    std::stable_sort(trackers.begin(), trackers.end(),
                     [](const TrackerOverview& a, const TrackerOverview& b) {
                         return a.model.nextDue < b.model.nextDue;
                     });
    return trackers;
}

std::string OverviewCsv(const std::vector<TrackerOverview>& trackers) {
    std::string csv = std::string(kOverviewHeader) + "\n";
    for (const TrackerOverview& t : trackers) {
        const check::DriftModel& m = t.model;
        csv += CsvField(t.serial) + "," + CsvField(t.product) + "," +
               check::IsoDate(UtcDay(t.last.createdAt)) + "," + CsvField(t.last.verdict) + "," +
               check::JsonNumber(t.last.deviation) + "," +
               check::JsonNumber(2 * t.last.deviationSd) + "," + Number(m.slope) + "," +
               Number(m.slopeUncertainty) + "," + Date(m.crossing) + "," + Date(m.crossingLow) +
               "," + Date(m.crossingHigh) + "," + check::IsoDate(m.nextDue) + "," +
               (t.overdue ? "yes" : "no") + "," + check::ReasonKey(m.reason) + "\n";
    }
    return csv;
}

}  // namespace records
