// The check register: one SQLite file that keeps every series measured, every measurement
// stored and every check protocolled, so that a crash loses nothing and a tracker's history
// can be read back.
//
// Durability: every write is one transaction, begun IMMEDIATE (the write lock is taken at
// once, so the busy time-out applies instead of a failure halfway) and committed with
// synchronous=FULL in WAL mode before the call returns. Two programs on one file wait for
// each other up to the busy time-out and lose nothing.
//
// Nothing is ever deleted or overwritten: "Remove last" sets removed_at, a declined or
// replaced series becomes 'discarded', and every change of state is appended to events.
//
// A series open in one program is claimed by a lock file beside the register
// (QLockFile: a claim of a process that died is stale and taken over), so a second program
// started at the same time never offers that series for resuming.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "check/evaluation.h"
#include "check/judgement.h"
#include "check/measurement_series.h"
#include "check/protocol_report.h"
#include "check/report.h"
#include "check/two_face.h"
#include "register/register_result.h"

class QLockFile;
class QSqlDatabase;
class QSqlError;
class QSqlQuery;

namespace records {

// The schema this program writes; a file of a later version is refused, never touched.
inline constexpr int kSchemaVersion = 6;

// The kinds of check a series and a check belong to (the register's kind column).
inline constexpr const char* kAdditiveConstantKind = "additive-constant";
inline constexpr const char* kTwoFaceKind = "two-face";
inline constexpr int kDefaultBusyTimeoutMs = 5000;

// The dialog's values when a series starts (its first Store).
struct SeriesStart {
    QString trackerAddress;
    QString productName;
    QString trackerSerial;
    QString target;
    QString targetSerial;
    bool stabilityControl = false;
    QString kind = QString::fromLatin1(kAdditiveConstantKind);
};

// One Store: the six values, the weather texts shown with them and the numbers behind
// those texts (none in measurements stored by a register of version 2 or earlier).
struct StoredMeasurement {
    MeasurementResult values;
    QString temperature;
    QString pressure;
    QString humidity;
    std::optional<Weather> weather = std::nullopt;
    // A two-face measurement's target and face (1 front, 2 back); none for the first check's.
    QString faceTarget = QString();
    int face = 0;
};

enum class SeriesState { Open, Protocolled, Discarded };

struct SeriesRecord {
    qint64 id = 0;
    QString uuid;
    QDateTime startedAt;  // UTC
    SeriesStart start;
    SeriesState state = SeriesState::Open;
    std::vector<StoredMeasurement> measurements;  // the ones not removed, entry 1 first

    MeasurementSeries Series() const;
};

// What a two-face check keeps besides its decision: the target that decides it (of those with
// the check's decision, the one whose error and expanded uncertainty reach furthest against
// its tolerance) with its error, and how many targets it measured.
struct TwoFaceFigures {
    double largestError = 0;           // mm
    double largestErrorU = 0;          // its standard uncertainty, mm
    double largestErrorTolerance = 0;  // the tolerance at that target, mm
    QString largestErrorTarget;
    int targets = 0;
    double coverageFactor = check::kCoverageFactor;  // U = coverageFactor * largestErrorU
};

// One row of a tracker's history.
struct CheckSummary {
    qint64 id = 0;
    QString uuid;
    qint64 seriesId = 0;
    QDateTime createdAt;  // UTC
    QString trackerSerial;
    QString productName;
    QString target;
    QString targetSerial;
    int entries = 0;  // measurements the check evaluated
    QString compensation;
    double deviation = 0;
    double deviationSd = 0;
    double newCompensation = 0;
    double toleranceUsed = 0;  // per cent
    std::optional<double> stability;
    QString verdict;  // "OK" or "NOT OK"; a two-face check's decision may be "No decision"
    QString laptop;   // the host name of the laptop that made it; empty for this laptop's own
    // kAdditiveConstantKind or kTwoFaceKind; the deviation's figures above are an
    // additive-constant check's only (0 in another), twoFace a two-face check's only.
    QString kind = QString::fromLatin1(kAdditiveConstantKind);
    std::optional<TwoFaceFigures> twoFace;
    // What its judgement is made of, as kept with it; none where it keeps no current ones
    // (it is then judged from the measurements it evaluated, where those are kept).
    std::optional<check::JudgementFigures> figures;
};

// What the overview of every tracker reads of each check: where it stands in its tracker's
// history and what its judgement is made of (the full summary only of each tracker's newest).
struct CheckBrief {
    qint64 id = 0;  // in this laptop's register; 0 in the lab's
    QString uuid;
    QString trackerSerial;
    QDateTime createdAt;  // UTC
    std::optional<check::JudgementFigures> figures;
};

// The measurements a check evaluated (entries 1 to 4), what its judgement is made of.
struct EvaluatedEntries {
    QString checkUuid;
    std::array<MeasurementResult, check::kEvaluatedEntries> entries{};
};

// Everything a check keeps: enough to show it, open its report and compose it again.
struct CheckDetail {
    CheckSummary summary;
    QByteArray report;  // the report file's bytes
    QString programVersion;
    // The texts and time line the report printed, and the measurements it evaluated, in
    // entry order. A check recorded by a register of version 1 has no texts (nullopt).
    std::optional<check::ReportTexts> texts;
    std::string timeLine;
    std::vector<StoredMeasurement> measurements;
    // A two-face check's settings it was judged under, and the tracker's address it printed.
    std::optional<check::two_face::Settings> twoFaceSettings;
    QString trackerAddress;

    MeasurementSeries Series() const;
    // A two-face check's readings, each with its target and face.
    check::two_face::Series TwoFaceReadings() const;
};

enum class EntriesOf { EveryCheck, ChecksWithoutFigures };

struct OpenOptions {
    int busyTimeoutMs = kDefaultBusyTimeoutMs;
    // False: a missing file is refused (NotFound) instead of made.
    bool create = true;
};

class Register {
  public:
    // Opens the file, creating it when it does not exist (its folder must), and migrates it
    // to kSchemaVersion. A file that cannot be written, is locked past the time-out, is
    // damaged, is of a later version or holds something else is refused and left as it is.
    static Result<std::unique_ptr<Register>> Open(const QString& path, OpenOptions options = {});
    ~Register();
    Register(const Register&) = delete;
    Register& operator=(const Register&) = delete;

    const QString& Path() const { return m_path; }

    // Stores entry (1-based); it must be the next one of the series.
    Status StoreMeasurement(qint64 seriesId, int entry, const StoredMeasurement& measurement);
    // A new open series, claimed by this program, with its first entry stored in the same
    // write: both or neither.
    Result<qint64> StartSeriesWith(const SeriesStart& start, int entry,
                                   const StoredMeasurement& measurement);
    // Marks the last live measurement removed; gives its entry.
    Result<int> RemoveLast(qint64 seriesId);
    // An open series that will not be continued (a new series, or a declined resume).
    Status DiscardSeries(qint64 seriesId);
    // A two-face series at its window's end: protocolled once evaluated, discarded otherwise.
    Status EndTwoFaceSeries(qint64 seriesId, bool evaluated);
    // Records the check of a Protocol: its values from the composed report, the report's
    // bytes, the texts it printed, and which stored measurements it evaluated. series is the
    // series the report was composed from; it must equal the register's live measurements.
    Result<qint64> RecordCheck(qint64 seriesId, const MeasurementSeries& series,
                               const check::ReportTexts& texts, const check::ComposedReport& report,
                               const QString& programVersion);
    // Records the evaluation of a two-face series: its decision and figures, record (the bytes
    // of its judgement as JSON, check/two_face_json.h) as its report, and every live
    // measurement of the series, which must be the readings evaluated, as the measurements it
    // evaluated. The series is protocolled and stays claimed: its window may go on measuring
    // and evaluate again (another check).
    Result<qint64> RecordTwoFaceCheck(qint64 seriesId, const check::two_face::Series& readings,
                                      const check::two_face::Result& result,
                                      const std::string& record, const QString& programVersion);

    // The newest open series that no running program has claimed, with its measurements.
    Result<std::optional<SeriesRecord>> FindOpenSeries();
    // Claims an open series for this program and records that it was resumed.
    Result<SeriesRecord> ResumeSeries(qint64 seriesId);
    Result<SeriesRecord> LoadSeries(qint64 seriesId);

    // Tracker serials that have checks, in text order.
    Result<QStringList> TrackerSerials();
    // The checks of one tracker of one kind, newest first.
    Result<std::vector<CheckSummary>> ChecksOf(
        const QString& trackerSerial,
        const QString& kind = QString::fromLatin1(kAdditiveConstantKind));
    Result<CheckDetail> LoadCheck(qint64 checkId);
    // The evaluated measurements of every additive-constant check of one tracker (of every
    // tracker for nullopt) that keeps them (a check recorded by a register of version 1 does
    // not), or of those of them without current judgement figures, in one query.
    Result<std::vector<EvaluatedEntries>> EvaluatedEntriesOf(
        const std::optional<QString>& trackerSerial, EntriesOf which = EntriesOf::EveryCheck);
    // Every check of one kind in brief, by tracker serial, each tracker's newest first (as
    // SortByTrackerNewestFirst of check_source.h orders them).
    Result<std::vector<CheckBrief>> EveryCheck(
        const QString& kind = QString::fromLatin1(kAdditiveConstantKind));
    // The summaries of the checks with these ids (in no particular order).
    Result<std::vector<CheckSummary>> Summaries(const std::vector<qint64>& checkIds);

  private:
    // The one way a write reaches the file: write (a callable giving a Result) runs inside
    // one transaction, committed when it succeeds and rolled back when it or the commit
    // fails; its value or the failure.
    template <typename Write>
    auto InTransaction(Write&& write) -> decltype(write());

    // The parts of a write, run inside its transaction.
    Result<qint64> InsertSeries(const SeriesStart& start, QString& uuid);
    Status InsertMeasurement(qint64 seriesId, int entry, const StoredMeasurement& measurement);
    Status Storable(const StoredMeasurement& measurement) const;
    // Refused unless entry is the next one of an open (or protocolled) series.
    Status FollowsLiveMeasurements(qint64 seriesId, int entry);
    // The ids of the live measurements of the series, refused unless they are the series
    // evaluated.
    Result<std::vector<qint64>> EvaluatedMeasurements(qint64 seriesId,
                                                      const MeasurementSeries& series);
    Result<qint64> InsertCheck(const QString& uuid, qint64 seriesId,
                               const MeasurementSeries& series, const check::ReportTexts& texts,
                               const check::ComposedReport& report, const QString& programVersion);
    Status LinkMeasurements(qint64 checkId, const std::vector<qint64>& measurementIds);
    // The series protocolled by that check (it may have been already: a second Protocol).
    Status MarkProtocolled(qint64 seriesId, const QString& checkUuid);
    Status Migration(int version);
    // The judgement figures of the checks that have none, from the measurements they evaluated.
    Status FillJudgementFigures();

    Register(QString path, QString connectionName, int busyTimeoutMs);
    QSqlDatabase Database() const;
    RegisterError ErrorOf(const QSqlError& error) const;
    RegisterError Refusal(const QString& what) const;
    RegisterError NewerSchemaError(int version) const;
    RegisterError NotARegisterError() const;
    Status Exec(QSqlQuery& query) const;
    // Runs sql with values bound in order: the query (to read its rows, the id it inserted or
    // the rows it changed), or the failure.
    Result<QSqlQuery> Query(const QString& sql, const QVariantList& values = {});
    Status Run(const QString& sql, const QVariantList& values = {});
    Result<int> Migrate();
    // 0 for a file without tables.
    Result<int> FileVersion();
    Result<QString> PragmaValue(const QString& pragma);
    Status AppendEvent(qint64 seriesId, const QString& kind, const QString& measurementUuid = {},
                       const QString& checkUuid = {});
    Result<SeriesState> StateOfSeries(qint64 seriesId);
    Result<SeriesRecord> ReadSeries(qint64 seriesId);
    Result<std::vector<StoredMeasurement>> LiveMeasurements(qint64 seriesId,
                                                            std::vector<qint64>* ids = nullptr);
    static StoredMeasurement ReadMeasurement(const QSqlQuery& query, int first);

    QString ClaimPath(const QString& seriesUuid) const;
    bool Claim(qint64 seriesId, const QString& seriesUuid);
    // By this program or by another one that is running.
    bool Claimed(const QString& seriesUuid) const;
    void Release(qint64 seriesId);

    QString m_path;
    QString m_connectionName;
    int m_busyTimeoutMs;
    std::map<qint64, std::unique_ptr<QLockFile>> m_claims;
};

// Plain words for the operator about a register fault during a check.
QString CheckGoesOnText(const RegisterError& error);

}  // namespace records
