#include "register/tracker_drift.h"

#include <QHash>

#include <map>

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

std::vector<JudgedCheck> Judged(const std::vector<CheckSummary>& checks,
                                const std::vector<EvaluatedEntries>& entries,
                                const check::JudgementSettings& settings) {
    QHash<QString, const EvaluatedEntries*> byUuid;
    for (const EvaluatedEntries& evaluated : entries) {
        byUuid.insert(evaluated.checkUuid, &evaluated);
    }
    std::vector<JudgedCheck> judged;
    judged.reserve(checks.size());
    for (const CheckSummary& summary : checks) {
        JudgedCheck check{summary, std::nullopt};
        if (const auto found = byUuid.find(summary.uuid); found != byUuid.end()) {
            // The compensation only moves the new compensation, which the drift does not use.
            const double compensation = QString(summary.compensation)
                                            .replace(QLatin1Char(','), QLatin1Char('.'))
                                            .toDouble();
            check.judgement = check::Judge((*found)->entries, compensation, settings);
        }
        judged.push_back(std::move(check));
    }
    return judged;
}

Result<std::vector<JudgedCheck>> JudgedChecksOf(CheckSource& source, const QString& trackerSerial,
                                                const check::JudgementSettings& settings) {
    Result<std::vector<CheckSummary>> checks = source.ChecksOf(trackerSerial);
    if (!checks) {
        return checks.Error();
    }
    const Result<std::vector<EvaluatedEntries>> entries = source.EvaluatedEntriesOf(trackerSerial);
    if (!entries) {
        return entries.Error();
    }
    return Judged(checks.Value(), entries.Value(), settings);
}

std::optional<check::DriftPoint> DriftPointOf(const JudgedCheck& check) {
    if (!check.judgement || !check.summary.createdAt.isValid()) {
        return std::nullopt;
    }
    const double k = check.judgement->correctedDeviation;
    const double u = check.judgement->standardUncertainty;
    if (!std::isfinite(k) || !std::isfinite(u) || !(u > 0)) {
        return std::nullopt;
    }
    return check::DriftPoint{UtcDay(check.summary.createdAt), k, u};
}

check::DriftModel DriftOf(const std::vector<JudgedCheck>& checks, int longestIntervalMonths) {
    std::vector<check::DriftPoint> history;
    history.reserve(checks.size());
    for (const JudgedCheck& check : checks) {
        if (const std::optional<check::DriftPoint> point = DriftPointOf(check)) {
            history.push_back(*point);
        }
    }
    return check::FitDrift(std::move(history), longestIntervalMonths);
}

std::optional<TrackerTrend> TrendUpTo(CheckSource& source, const CheckSummary& check,
                                      int longestIntervalMonths) {
    const Result<std::vector<JudgedCheck>> checks = JudgedChecksOf(source, check.trackerSerial);
    if (!checks) {
        return std::nullopt;
    }
    std::vector<check::DriftPoint> history;
    for (const JudgedCheck& judged : checks.Value()) {
        if (judged.summary.createdAt > check.createdAt) {
            continue;  // a later check: not part of this check's trend
        }
        if (const std::optional<check::DriftPoint> point = DriftPointOf(judged)) {
            history.push_back(*point);
        }
    }
    if (history.empty()) {
        return std::nullopt;
    }
    TrackerTrend trend;
    trend.model = check::FitDrift(history, longestIntervalMonths);
    std::sort(history.begin(), history.end(),
              [](const check::DriftPoint& a, const check::DriftPoint& b) { return a.day < b.day; });
    const std::size_t first = history.size() > kTrendChecks ? history.size() - kTrendChecks : 0;
    trend.lastChecks.assign(history.begin() + static_cast<std::ptrdiff_t>(first), history.end());
    return trend;
}

Result<std::vector<TrackerOverview>> Overview(CheckSource& source, int longestIntervalMonths,
                                              check::DayNumber today,
                                              const check::JudgementSettings& settings) {
    // Two queries for every tracker at once: a lab's scale is 100,000 checks of 200 trackers.
    const Result<std::vector<CheckSummary>> checks = source.EveryCheck();
    if (!checks) {
        return checks.Error();
    }
    const Result<std::vector<EvaluatedEntries>> entries = source.EveryEvaluatedEntries();
    if (!entries) {
        return entries.Error();
    }
    const std::vector<JudgedCheck> judged = Judged(checks.Value(), entries.Value(), settings);
    const Result<std::vector<CheckSummary>> twoFace =
        source.EveryCheckOfKind(QString::fromLatin1(kTwoFaceKind));
    if (!twoFace) {
        return twoFace.Error();
    }
    // Each tracker's newest two-face check: the first of its run.
    std::map<QString, const CheckSummary*> newestTwoFace;
    for (const CheckSummary& c : twoFace.Value()) {
        newestTwoFace.emplace(c.trackerSerial, &c);
    }
    std::vector<TrackerOverview> trackers;
    for (std::size_t first = 0; first < judged.size();) {
        // One tracker's checks lie together, newest first.
        std::size_t end = first;
        while (end < judged.size() &&
               judged[end].summary.trackerSerial == judged[first].summary.trackerSerial) {
            ++end;
        }
        const std::vector<JudgedCheck> own(judged.begin() + static_cast<std::ptrdiff_t>(first),
                                           judged.begin() + static_cast<std::ptrdiff_t>(end));
        TrackerOverview tracker;
        tracker.serial = own.front().summary.trackerSerial;
        tracker.last = own.front();
        tracker.product = tracker.last.summary.productName;
        tracker.model = DriftOf(own, longestIntervalMonths);
        if (tracker.model.n == 0) {
            // No check with a judgement: due from the newest check's day.
            tracker.model.nextDue =
                check::AddMonths(UtcDay(tracker.last.summary.createdAt), longestIntervalMonths);
        }
        tracker.overdue = tracker.model.Overdue(today);
        if (const auto found = newestTwoFace.find(tracker.serial); found != newestTwoFace.end()) {
            tracker.lastTwoFace = *found->second;
            newestTwoFace.erase(found);
        }
        trackers.push_back(std::move(tracker));
        first = end;
    }
    // A tracker with two-face checks only: its additive constant never checked, due now.
    for (const auto& [serial, c] : newestTwoFace) {
        TrackerOverview tracker;
        tracker.serial = serial;
        tracker.product = c->productName;
        tracker.model.nextDue = today;
        tracker.lastTwoFace = *c;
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
        const std::optional<check::Judgement>& j = t.last.judgement;
        const std::optional<CheckSummary>& f = t.lastTwoFace;
        const bool twoFace = f && f->twoFace;
        csv +=
            CsvField(t.serial) + "," + CsvField(t.product) + "," +
            (t.last.summary.createdAt.isValid() ? check::IsoDate(UtcDay(t.last.summary.createdAt))
                                                : std::string()) +
            "," + (j ? std::string(check::DecisionName(j->decision)) : std::string()) + "," +
            (j ? check::JsonNumber(j->correctedDeviation) : std::string()) + "," +
            (j ? check::JsonNumber(j->expandedUncertainty) : std::string()) + "," +
            Number(m.slope) + "," + Number(m.slopeUncertainty) + "," + Date(m.crossing) + "," +
            Date(m.crossingLow) + "," + Date(m.crossingHigh) + "," + check::IsoDate(m.nextDue) +
            "," + (t.overdue ? "yes" : "no") + "," + check::ReasonKey(m.reason) + "," +
            (f ? check::IsoDate(UtcDay(f->createdAt)) : std::string()) + "," +
            (f ? CsvField(f->verdict) : std::string()) + "," +
            (twoFace ? check::JsonNumber(f->twoFace->largestError) : std::string()) + "," +
            (twoFace ? check::JsonNumber(f->twoFace->largestErrorTolerance) : std::string()) + "\n";
    }
    return csv;
}

}  // namespace records
