/*
 * Turns checks into points of drift and fits a model to them, for one tracker or for all. A check
 * is first judged, from its own figures or from entries matched by uuid; PointOf then makes a
 * point of the judgement or drops it, and FitDrift takes the points. The one-tracker functions go
 * through JudgeChecks and DriftPointOf. Overview works from briefs instead, relying on the source
 * to return each tracker's checks together and newest first, and reads full summaries only for the
 * newest checks. OverviewCsv writes its result.
 */
#include "register/tracker_drift.h"

#include <QHash>

#include <algorithm>
#include <cmath>

#include "check/drift_io.h"

namespace records {
namespace {

// The day is taken after the change to UTC, so it doesn't depend on the laptop's time zone: a
// check made at 00:30 in a zone one hour ahead of UTC counts for the day before.
check::DayNumber UtcDay(const QDateTime& at) {
    const QDate date = at.toUTC().date();
    return check::DayFromCivil(date.year(), date.month(), date.day());
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string CsvField(const QString& text) {
    // For example, a"b becomes "a""b", while a text without special characters is returned
    // unchanged.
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

// No day gives an empty text, which keeps the column in place in the CSV line.
std::string Date(const std::optional<check::DayNumber>& day) {
    return day ? check::IsoDate(*day) : std::string();
}

// As with Date, a missing value leaves its column empty rather than showing 0, which would read as
// a real slope.
std::string Number(const std::optional<double>& value) {
    return value ? check::JsonNumber(*value) : std::string();
}

// The one gate to the model: a check without a valid time, with a figure that is NaN or infinite,
// or with an uncertainty of zero or less gives no point. A deviation of 0.3 with an uncertainty of
// 0 is left out, for example. DriftPointOf and Overview both pass through here, so they drop the
// same checks.
std::optional<check::DriftPoint> PointOf(const QDateTime& createdAt,
                                         const check::CorrectedDeviation& corrected) {
    const double k = corrected.value;
    const double u = corrected.standardUncertainty;
    if (!createdAt.isValid() || !std::isfinite(k) || !std::isfinite(u) || !(u > 0)) {
        return std::nullopt;
    }
    return check::DriftPoint{UtcDay(createdAt), k, u};
}

// Takes from a judgement the two figures the drift needs and leaves the tests to the overload
// above.
std::optional<check::DriftPoint> PointOf(const QDateTime& createdAt,
                                         const check::Judgement& judgement) {
    return PointOf(createdAt, check::CorrectedDeviation{judgement.correctedDeviation,
                                                        judgement.standardUncertainty});
}

}  // namespace

// Gives exactly one result per check, in the same order; a check with neither figures nor entries
// stays in the list without a judgement. Overview relies on this when it takes the front of a list
// made from one check.
std::vector<JudgedCheck> Judged(const std::vector<CheckSummary>& checks,
                                const std::vector<EvaluatedEntries>& entries,
                                const check::JudgementSettings& settings) {
    // Holds pointers into entries, which the caller keeps alive for the length of the call. Where
    // a uuid occurs twice, the later entry replaces the earlier one.
    QHash<QString, const EvaluatedEntries*> byUuid;
    for (const EvaluatedEntries& evaluated : entries) {
        byUuid.insert(evaluated.checkUuid, &evaluated);
    }
    std::vector<JudgedCheck> judged;
    judged.reserve(checks.size());
    for (const CheckSummary& summary : checks) {
        JudgedCheck check{summary, std::nullopt};
        // The compensation only moves the new compensation, which the drift does not use.
        const auto compensation = [&summary] {
            return QString(summary.compensation)
                .replace(QLatin1Char(','), QLatin1Char('.'))
                .toDouble();
        };
        // The check's own figures come first; entries are looked up only for a check that has
        // none.
        if (summary.figures) {
            check.judgement = check::JudgeFigures(*summary.figures, compensation(), settings);
        } else if (const auto found = byUuid.find(summary.uuid); found != byUuid.end()) {
            check.judgement = check::Judge((*found)->entries, compensation(), settings);
        }
        judged.push_back(std::move(check));
    }
    return judged;
}

Result<std::vector<JudgedCheck>> JudgeChecks(CheckSource& source,
                                             const std::vector<CheckSummary>& checks,
                                             const std::optional<QString>& trackerSerial,
                                             const check::JudgementSettings& settings) {
    // Also true for an empty list, so no checks means no second query.
    const bool allKeepFigures =
        std::all_of(checks.begin(), checks.end(), [](const CheckSummary& c) { return c.figures; });
    if (allKeepFigures) {
        return Judged(checks, {}, settings);
    }
    const Result<std::vector<EvaluatedEntries>> entries =
        source.EntriesWithoutFigures(trackerSerial);
    if (!entries) {
        // An error while reading the entries fails the whole call, rather than returning those
        // checks as if they had no measurements.
        return entries.Error();
    }
    return Judged(checks, entries.Value(), settings);
}

Result<std::vector<JudgedCheck>> JudgedChecksOf(CheckSource& source, const QString& trackerSerial,
                                                const check::JudgementSettings& settings) {
    const Result<std::vector<CheckSummary>> checks = source.ChecksOf(trackerSerial);
    if (!checks) {
        return checks.Error();
    }
    return JudgeChecks(source, checks.Value(), trackerSerial, settings);
}

// Empty in two cases: the check has no judgement, or PointOf refuses its time or figures.
std::optional<check::DriftPoint> DriftPointOf(const JudgedCheck& check) {
    if (!check.judgement) {
        return std::nullopt;
    }
    return PointOf(check.summary.createdAt, *check.judgement);
}

check::DriftModel DriftOf(const std::vector<JudgedCheck>& checks, int longestIntervalMonths) {
    std::vector<check::DriftPoint> history;
    history.reserve(checks.size());
    for (const JudgedCheck& check : checks) {
        // Checks without a point are passed over, so the model may rest on fewer checks than were
        // given, or on none.
        if (const std::optional<check::DriftPoint> point = DriftPointOf(check)) {
            history.push_back(*point);
        }
    }
    return check::FitDrift(std::move(history), longestIntervalMonths);
}

std::optional<TrackerTrend> TrendUpTo(CheckSource& source, const CheckSummary& check,
                                      int longestIntervalMonths) {
    // The whole history of the tracker is read, and the cut at this check is made below by
    // creation time.
    const Result<std::vector<JudgedCheck>> checks = JudgedChecksOf(source, check.trackerSerial);
    if (!checks) {
        return std::nullopt;
    }
    std::vector<check::DriftPoint> history;
    for (const JudgedCheck& judged : checks.Value()) {
        // Strictly later, so the check itself stays in, as does another one made at the same
        // instant.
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
    // The model gets a copy of all the points, because the list is still needed below for the last
    // few.
    trend.model = check::FitDrift(history, longestIntervalMonths);
    // The source gives the newest first, while lastChecks runs from oldest to newest and is cut
    // from the end.
    std::sort(history.begin(), history.end(),
              [](const check::DriftPoint& a, const check::DriftPoint& b) { return a.day < b.day; });
    // With 15 points first is 3 and the points 3 to 14 are kept; with 5 it is 0 and all are kept.
    // The comparison is needed because the sizes are unsigned and 5 - 12 would wrap to a huge
    // number.
    const std::size_t first = history.size() > kTrendChecks ? history.size() - kTrendChecks : 0;
    trend.lastChecks.assign(history.begin() + static_cast<std::ptrdiff_t>(first), history.end());
    return trend;
}

namespace {

// The newest check of each tracker among checks ordered by SortByTrackerNewestFirst.
std::vector<CheckBrief> NewestOfEach(const std::vector<CheckBrief>& checks) {
    // Compares each check only with the last one kept, which is enough while a tracker's checks
    // lie together: for the serials A, A, B it keeps the first A and the B. A tracker whose checks
    // lay apart would be listed twice.
    std::vector<CheckBrief> newest;
    for (const CheckBrief& c : checks) {
        if (newest.empty() || newest.back().trackerSerial != c.trackerSerial) {
            newest.push_back(c);
        }
    }
    return newest;
}

}  // namespace

Result<std::vector<TrackerOverview>> Overview(CheckSource& source, int longestIntervalMonths,
                                              check::DayNumber today,
                                              const check::JudgementSettings& settings) {
    // Every tracker at once (a lab's scale is 100,000 checks of 200 trackers) in a few
    // queries: every additive-constant check in brief, the measurements of those that keep no
    // figures (if there are any), every two-face check in brief, and the summaries of each
    // tracker's newest check of either kind.
    const Result<std::vector<CheckBrief>> checks = source.EveryCheck();
    if (!checks) {
        return checks.Error();
    }
    const std::vector<CheckBrief>& briefs = checks.Value();
    std::vector<EvaluatedEntries> entries;
    // A single check without figures is enough to need the query; otherwise entries stays empty
    // and the lookups below find nothing.
    if (!std::all_of(briefs.begin(), briefs.end(),
                     [](const CheckBrief& c) { return c.figures.has_value(); })) {
        Result<std::vector<EvaluatedEntries>> read = source.EntriesWithoutFigures(std::nullopt);
        if (!read) {
            return read.Error();
        }
        entries = std::move(read).Value();
    }
    // Points into entries, so that vector must not be changed from here on.
    QHash<QString, const EvaluatedEntries*> entriesByUuid;
    for (const EvaluatedEntries& evaluated : entries) {
        entriesByUuid.insert(evaluated.checkUuid, &evaluated);
    }
    const Result<std::vector<CheckBrief>> twoFaceChecks =
        source.EveryCheckOfKind(QString::fromLatin1(kTwoFaceKind));
    if (!twoFaceChecks) {
        return twoFaceChecks.Error();
    }

    std::vector<TrackerOverview> trackers;
    // One pass per tracker. The inner loop always takes at least the check at first, so end moves
    // on and the loop finishes: for the serials A, A, B first goes 0, 2, 3.
    for (std::size_t first = 0; first < briefs.size();) {
        // One tracker's checks lie together, newest first.
        std::size_t end = first;
        std::vector<check::DriftPoint> history;
        for (; end < briefs.size() && briefs[end].trackerSerial == briefs[first].trackerSerial;
             ++end) {
            const CheckBrief& c = briefs[end];
            // All the drift takes of a judgement (the compensation only moves the new
            // compensation, which the drift does not use).
            std::optional<check::CorrectedDeviation> corrected;
            // The same choice as in Judged, figures before entries, but for briefs; a check with
            // neither leaves corrected empty and adds no point.
            if (c.figures) {
                corrected = check::CorrectedDeviationOf(*c.figures, settings);
            } else if (const auto found = entriesByUuid.find(c.uuid);
                       found != entriesByUuid.end()) {
                const check::Judgement judgement = check::Judge((*found)->entries, 0.0, settings);
                corrected = {judgement.correctedDeviation, judgement.standardUncertainty};
            }
            if (corrected) {
                if (const std::optional<check::DriftPoint> point =
                        PointOf(c.createdAt, *corrected)) {
                    history.push_back(*point);
                }
            }
        }
        TrackerOverview tracker;
        tracker.serial = briefs[first].trackerSerial;
        tracker.model = check::FitDrift(std::move(history), longestIntervalMonths);
        // The first brief of the run is the newest check, whether or not it could be judged.
        if (tracker.model.n == 0) {
            // No check with a judgement: due from the newest check's day.
            tracker.model.nextDue =
                check::AddMonths(UtcDay(briefs[first].createdAt), longestIntervalMonths);
        }
        // Asked only after nextDue may have been replaced above, so that the answer belongs to the
        // final model.
        tracker.overdue = tracker.model.Overdue(today);
        trackers.push_back(std::move(tracker));
        first = end;
    }

    // The summaries of each tracker's newest check and newest two-face check.
    std::vector<CheckBrief> newest = NewestOfEach(briefs);
    const std::vector<CheckBrief> newestTwoFace = NewestOfEach(twoFaceChecks.Value());
    // The two-face checks go behind the others, so newest[i] still belongs to trackers[i]: both
    // hold one element per run of briefs, in the same order. One query then fetches the summaries
    // of both kinds.
    newest.insert(newest.end(), newestTwoFace.begin(), newestTwoFace.end());
    const Result<std::vector<CheckSummary>> summaries = source.SummariesOf(newest);
    if (!summaries) {
        return summaries.Error();
    }
    // Keyed by the uuid in lower case, and looked up the same way, so that a difference in case
    // between brief and summary does not matter. The pointers lead into summaries, which lives to
    // the end of the function.
    QHash<QString, const CheckSummary*> summaryByUuid;
    for (const CheckSummary& summary : summaries.Value()) {
        summaryByUuid.insert(summary.uuid.toLower(), &summary);
    }
    // A summary that did not come back is an error for the whole overview, so no tracker is
    // silently missing or shown without its newest check.
    const auto summaryOf = [&summaryByUuid](const CheckBrief& c) -> Result<CheckSummary> {
        const auto found = summaryByUuid.find(c.uuid.toLower());
        if (found == summaryByUuid.end()) {
            return RegisterError{Fault::Failed,
                                 QStringLiteral("The newest check of tracker %1 could not be read.")
                                     .arg(c.trackerSerial)};
        }
        return **found;
    };
    // Runs over trackers and not over newest, whose tail holds the two-face checks.
    for (std::size_t i = 0; i < trackers.size(); ++i) {
        const Result<CheckSummary> last = summaryOf(newest[i]);
        if (!last) {
            return last.Error();
        }
        // Judged here in full, because the loop above kept only the points. The entries read
        // before serve again, so this needs no further query.
        trackers[i].last = Judged({last.Value()}, entries, settings).front();
        trackers[i].product = trackers[i].last.summary.productName;
    }
    // Holds positions and not pointers, because the loop below appends to trackers and may move
    // its elements. The appended ones need no entry here, as newestTwoFace names each tracker
    // once.
    QHash<QString, std::size_t> trackerBySerial;
    for (std::size_t i = 0; i < trackers.size(); ++i) {
        trackerBySerial.insert(trackers[i].serial, i);
    }
    for (const CheckBrief& c : newestTwoFace) {
        const Result<CheckSummary> last = summaryOf(c);
        if (!last) {
            return last.Error();
        }
        if (const auto found = trackerBySerial.find(c.trackerSerial);
            found != trackerBySerial.end()) {
            trackers[*found].lastTwoFace = last.Value();
            continue;
        }
        // A tracker with two-face checks only: its additive constant never checked, due now.
        TrackerOverview tracker;
        // The member last stays as constructed, without a valid creation time; OverviewCsv tests
        // for that and leaves the last_check column empty.
        tracker.serial = c.trackerSerial;
        tracker.product = last.Value().productName;
        tracker.model.nextDue = today;
        tracker.lastTwoFace = last.Value();
        trackers.push_back(std::move(tracker));
    }
    // Has to come last, since newest[i] and trackerBySerial both rely on the positions from before
    // the sort. Being stable, it leaves trackers due on the same day in the order they were added.
    std::stable_sort(trackers.begin(), trackers.end(),
                     [](const TrackerOverview& a, const TrackerOverview& b) {
                         return a.model.nextDue < b.model.nextDue;
                     });
    return trackers;
}

// The eighteen values of a line follow kOverviewHeader by position only, so a column has to be
// added or moved in both places.
std::string OverviewCsv(const std::vector<TrackerOverview>& trackers) {
    std::string csv = std::string(kOverviewHeader) + "\n";
    for (const TrackerOverview& t : trackers) {
        const check::DriftModel& m = t.model;
        const std::optional<check::Judgement>& j = t.last.judgement;
        const std::optional<CheckSummary>& f = t.lastTwoFace;
        // A two-face check may be there without its figures: its date and verdict are then written
        // and the last two columns stay empty. The test of f comes first because f may hold
        // nothing.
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
