#include "register/register.h"

#include "register/check_source.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <atomic>
#include <cmath>
#include <limits>

#include "check/evaluation.h"
#include "check/value_ranges.h"
#include "register/register_schema.h"

namespace records {
namespace {

std::atomic<int> g_connections{0};

// SQLite's primary result codes that decide what the operator is told.
enum SqliteCode {
    kPerm = 3,
    kBusy = 5,
    kLocked = 6,
    kReadOnly = 8,
    kIoErr = 10,
    kCorrupt = 11,
    kFull = 13,
    kCantOpen = 14,
    kNotADb = 26,
};

QString NowUtc() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QDateTime FromUtcText(const QString& text) {
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) {
        time = QDateTime::fromString(text, Qt::ISODate);
    }
    return time.toUTC();
}

QString NewUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// Qt binds a null QString as SQL NULL; a text of the dialog is at most empty.
QString NotNull(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

QString Text(const std::string& utf8) {
    return NotNull(QString::fromStdString(utf8));
}

// One of the weather's numbers, or NULL when there is none, or when it is no finite number
// within its range (check/value_ranges.h) and the window showed "-" for it.
QVariant Number(const std::optional<Weather>& weather, double Weather::*value,
                check::Quantity quantity) {
    if (!weather || !check::InRange(quantity, (*weather).*value)) {
        return QVariant();
    }
    return QVariant((*weather).*value);
}

SeriesState StateOf(const QString& name) {
    if (name == QLatin1String("open")) {
        return SeriesState::Open;
    }
    return name == QLatin1String("protocolled") ? SeriesState::Protocolled : SeriesState::Discarded;
}

int PrimaryCode(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xFF) : -1;
}

Fault FaultOf(int code) {
    switch (code) {
        case kBusy:
        case kLocked:
            return Fault::Locked;
        case kPerm:
        case kReadOnly:
        case kIoErr:
        case kFull:
        case kCantOpen:
            return Fault::Unwritable;
        case kCorrupt:
        case kNotADb:
            return Fault::Corrupt;
        default:
            return Fault::Failed;
    }
}

RegisterError Describe(Fault fault, const QString& path, const QString& detail, int timeoutMs) {
    const QString file = QDir::toNativeSeparators(path);
    QString message;
    switch (fault) {
        case Fault::Unwritable:
            message = QStringLiteral(
                          "The check register %1 cannot be written: the file or its folder "
                          "may be read-only, missing or on a full disk (%2).")
                          .arg(file, detail);
            break;
        case Fault::Locked:
            message = QStringLiteral(
                          "The check register %1 is in use by another program and stayed "
                          "locked for more than %2 seconds.")
                          .arg(file)
                          .arg(timeoutMs / 1000.0, 0, 'g', 3);
            break;
        case Fault::Corrupt:
            message = QStringLiteral(
                          "The check register %1 is damaged or is not a database (%2). It has "
                          "been left as it is; move it away to begin a new register.")
                          .arg(file, detail);
            break;
        default:
            message =
                QStringLiteral("The check register %1 reported a fault: %2.").arg(file, detail);
            break;
    }
    return {fault, message};
}

}  // namespace

// BEGIN IMMEDIATE takes the write lock at once (waiting up to the busy time-out), so that a
// transaction never fails halfway because another program began writing.
template <typename Write>
auto Register::InTransaction(Write&& write) -> decltype(write()) {
    QSqlQuery control(Database());
    if (!control.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        return ErrorOf(control.lastError());
    }
    decltype(write()) outcome = write();
    if (outcome) {
        if (control.exec(QStringLiteral("COMMIT"))) {
            return outcome;
        }
        outcome = ErrorOf(control.lastError());
    }
    QSqlQuery(Database()).exec(QStringLiteral("ROLLBACK"));
    return outcome;
}

Register::Register(QString path, QString connectionName, int busyTimeoutMs)
    : m_path(std::move(path)),
      m_connectionName(std::move(connectionName)),
      m_busyTimeoutMs(busyTimeoutMs) {}

Register::~Register() {
    m_claims.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase Register::Database() const {
    return QSqlDatabase::database(m_connectionName, false);
}

RegisterError Register::ErrorOf(const QSqlError& error) const {
    const int code = PrimaryCode(error);
    QString detail = error.databaseText();
    if (detail.isEmpty()) {
        detail = error.text();
    }
    return Describe(FaultOf(code), m_path, detail, m_busyTimeoutMs);
}

RegisterError Register::Refusal(const QString& what) const {
    return {Fault::Refused, what};
}

Status Register::Exec(QSqlQuery& query) const {
    if (!query.exec()) {
        return ErrorOf(query.lastError());
    }
    return Done{};
}

Result<QSqlQuery> Register::Query(const QString& sql, const QVariantList& values) {
    QSqlQuery query(Database());
    query.prepare(sql);
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        return ErrorOf(query.lastError());
    }
    return query;
}

Status Register::Run(const QString& sql, const QVariantList& values) {
    return Query(sql, values).With(Done{});
}

Result<std::unique_ptr<Register>> Register::Open(const QString& path, OpenOptions options) {
    if (path.isEmpty()) {
        return RegisterError{Fault::Unwritable,
                             QStringLiteral("No check register file was given.")};
    }
    if (!options.create && !QFileInfo::exists(path)) {
        return RegisterError{Fault::NotFound,
                             QStringLiteral("The check register %1 does not exist.")
                                 .arg(QDir::toNativeSeparators(path))};
    }
    const QString name = QStringLiteral("morvane-register-%1").arg(++g_connections);
    std::unique_ptr<Register> reg(new Register(path, name, options.busyTimeoutMs));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        if (!db.isValid()) {
            return RegisterError{Fault::Failed,
                                 QStringLiteral("The check register cannot be opened: Qt's "
                                                "SQLite driver (QSQLITE) is not installed.")};
        }
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(options.busyTimeoutMs));
        if (QFileInfo(path).isDir() || !db.open()) {
            return Describe(Fault::Unwritable, path,
                            db.lastError().databaseText().isEmpty()
                                ? QStringLiteral("it is a folder or cannot be opened")
                                : db.lastError().databaseText(),
                            options.busyTimeoutMs);
        }
    }
    const Result<int> version = reg->Migrate();
    if (!version) {
        return version.Error();
    }
    return reg;
}

// The one value a pragma answers with. The query is finished before the next one: an
// unfinished one keeps a read transaction open.
Result<QString> Register::PragmaValue(const QString& pragma) {
    QSqlQuery query(Database());
    if (!query.exec(pragma) || !query.next()) {
        return ErrorOf(query.lastError());
    }
    const QString value = query.value(0).toString();
    query.finish();
    return value;
}

Result<int> Register::Migrate() {
    // Per connection, none of them lasting in the file but the journal mode. Foreign keys are
    // enforced once the file is migrated: a migration that makes a table anew runs without
    // them (they cannot be switched inside a transaction) and checks them before its commit.
    for (const char* pragma : {"PRAGMA foreign_keys=OFF", "PRAGMA synchronous=FULL"}) {
        QSqlQuery query(Database());
        if (!query.exec(QString::fromLatin1(pragma))) {
            return ErrorOf(query.lastError());
        }
    }
    // A damaged or foreign file shows here, before anything is written to it.
    const Result<QString> verdict = PragmaValue(QStringLiteral("PRAGMA quick_check(1)"));
    if (!verdict) {
        return verdict.Error();
    }
    if (verdict.Value() != QLatin1String("ok")) {
        return Describe(Fault::Corrupt, m_path, verdict.Value(), m_busyTimeoutMs);
    }
    const Result<int> found = FileVersion();
    if (!found) {
        return found;
    }
    if (found.Value() > kSchemaVersion) {
        return NewerSchemaError(found.Value());
    }

    const Result<QString> journal = PragmaValue(QStringLiteral("PRAGMA journal_mode=WAL"));
    if (!journal) {
        return journal.Error();
    }
    if (journal.Value().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        return Describe(Fault::Unwritable, m_path,
                        QStringLiteral("the journal stays in mode %1").arg(journal.Value()),
                        m_busyTimeoutMs);
    }

    const Result<int> migrated = InTransaction([this]() -> Result<int> {
        // Again inside the lock: another program may have migrated the file meanwhile.
        const Result<int> locked = FileVersion();
        if (!locked) {
            return locked;
        }
        if (locked.Value() > kSchemaVersion) {
            return NewerSchemaError(locked.Value());
        }
        for (int version = locked.Value() + 1; version <= kSchemaVersion; ++version) {
            if (const Status migrated = Migration(version); !migrated) {
                return migrated.Error();
            }
        }
        if (locked.Value() < kSchemaVersion) {
            Result<QSqlQuery> dangling = Query(QStringLiteral("PRAGMA foreign_key_check"));
            if (!dangling) {
                return dangling.Error();
            }
            if (dangling.Value().next()) {
                return Describe(Fault::Corrupt, m_path,
                                QStringLiteral("a row of table %1 refers to a row that is missing")
                                    .arg(dangling.Value().value(0).toString()),
                                m_busyTimeoutMs);
            }
        }
        // Also the proof that the file can be written: a read-only file fails here, at start,
        // not at the first Store.
        return Run(QStringLiteral("INSERT OR IGNORE INTO register_info (key, value) VALUES (?, ?)"),
                   {QStringLiteral("register_uuid"), NewUuid()})
            .With(kSchemaVersion);
    });
    if (!migrated) {
        return migrated;
    }
    QSqlQuery enforce(Database());
    if (!enforce.exec(QStringLiteral("PRAGMA foreign_keys=ON"))) {
        return ErrorOf(enforce.lastError());
    }
    return migrated;
}

Status Register::Migration(int version) {
    for (const QString& statement : Migrations()[static_cast<std::size_t>(version - 1)]) {
        if (const Status done = Run(statement); !done) {
            return done;
        }
    }
    if (version == kJudgementFiguresMigration) {
        if (const Status filled = FillJudgementFigures(); !filled) {
            return filled;
        }
    }
    return Run(QStringLiteral("UPDATE schema_version SET version = ?"), {version});
}

Status Register::FillJudgementFigures() {
    const Result<std::vector<EvaluatedEntries>> checks =
        EvaluatedEntriesOf(std::nullopt, EntriesOf::ChecksWithoutFigures);
    if (!checks) {
        return checks.Error();
    }
    QSqlQuery update(Database());
    if (!update.prepare(QStringLiteral(
            "UPDATE checks SET figures_version = ?, figure_deviation = ?, figure_error_scale = ?, "
            "figure_distances_variance = ?, figure_zenith_variance = ?, "
            "figure_inside_variance = ?, figure_outside_variance = ?, "
            "figure_sensitivity_squares = ? WHERE uuid = ?"))) {
        return ErrorOf(update.lastError());
    }
    for (const EvaluatedEntries& evaluated : checks.Value()) {
        for (const QVariant& value : FigureValues(check::FiguresOf(evaluated.entries))) {
            update.addBindValue(value);
        }
        update.addBindValue(evaluated.checkUuid);
        if (const Status done = Exec(update); !done) {
            return done;
        }
    }
    return Done{};
}

Result<int> Register::FileVersion() {
    QSqlQuery tables(Database());
    if (!tables.exec(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"))) {
        return ErrorOf(tables.lastError());
    }
    QStringList names;
    while (tables.next()) {
        names << tables.value(0).toString();
    }
    if (names.isEmpty()) {
        return 0;
    }
    if (!names.contains(QStringLiteral("schema_version"))) {
        return NotARegisterError();
    }
    QSqlQuery version(Database());
    if (!version.exec(QStringLiteral("SELECT version FROM schema_version"))) {
        return ErrorOf(version.lastError());
    }
    if (!version.next()) {
        return NotARegisterError();
    }
    const int found = version.value(0).toInt();
    version.finish();
    return found;
}

RegisterError Register::NewerSchemaError(int version) const {
    return {Fault::NewerSchema,
            QStringLiteral("The check register %1 was written by a newer version of the program "
                           "(register version %2; this version knows up to %3). It has been left "
                           "as it is.")
                .arg(QDir::toNativeSeparators(m_path))
                .arg(version)
                .arg(kSchemaVersion)};
}

RegisterError Register::NotARegisterError() const {
    return {Fault::NotARegister,
            QStringLiteral("The file %1 is a database, but not a check register. It has been "
                           "left as it is.")
                .arg(QDir::toNativeSeparators(m_path))};
}

Status Register::AppendEvent(qint64 seriesId, const QString& kind, const QString& measurementUuid,
                             const QString& checkUuid) {
    return Run(QStringLiteral(
                   "INSERT INTO events (uuid, series_id, at, kind, measurement_uuid, check_uuid) "
                   "VALUES (?, ?, ?, ?, ?, ?)"),
               {NewUuid(), seriesId, NowUtc(), kind,
                measurementUuid.isEmpty() ? QVariant() : QVariant(measurementUuid),
                checkUuid.isEmpty() ? QVariant() : QVariant(checkUuid)});
}

Result<qint64> Register::StartSeriesWith(const SeriesStart& start, int entry,
                                         const StoredMeasurement& measurement) {
    if (const Status usable = Storable(measurement); !usable) {
        return usable.Error();
    }
    // One transaction, so one sync to disk, for both; and a refused measurement leaves no
    // empty series behind.
    QString uuid;
    const Result<qint64> id = InTransaction([&] {
        return InsertSeries(start, uuid).Then([&](qint64 series) {
            return InsertMeasurement(series, entry, measurement).With(series);
        });
    });
    if (id) {
        Claim(id.Value(), uuid);
    }
    return id;
}

Result<qint64> Register::InsertSeries(const SeriesStart& start, QString& uuid) {
    uuid = NewUuid();
    const Result<QSqlQuery> inserted =
        Query(QStringLiteral("INSERT INTO series (uuid, started_at, tracker_address, product_name, "
                             "tracker_serial, target, target_serial, stability_control, state, "
                             "kind) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'open', ?)"),
              {uuid, NowUtc(), NotNull(start.trackerAddress), NotNull(start.productName),
               NotNull(start.trackerSerial), NotNull(start.target), NotNull(start.targetSerial),
               start.stabilityControl ? 1 : 0, NotNull(start.kind)});
    if (!inserted) {
        return inserted.Error();
    }
    const qint64 id = inserted.Value().lastInsertId().toLongLong();
    return AppendEvent(id, QStringLiteral("started")).With(id);
}

Result<SeriesState> Register::StateOfSeries(qint64 seriesId) {
    QSqlQuery query(Database());
    query.prepare(QStringLiteral("SELECT state FROM series WHERE id = ?"));
    query.addBindValue(seriesId);
    if (const Status done = Exec(query); !done) {
        return done.Error();
    }
    if (!query.next()) {
        return RegisterError{
            Fault::NotFound,
            QStringLiteral("The check register holds no series %1.").arg(seriesId)};
    }
    return StateOf(query.value(0).toString());
}

Status Register::Storable(const StoredMeasurement& measurement) const {
    const MeasurementResult& m = measurement.values;
    for (double value : {m.distance, m.distanceSigma, m.hz, m.hzSigma, m.v, m.vSigma}) {
        if (!std::isfinite(value)) {
            return Refusal(
                QStringLiteral("A measurement with a value that is not a number is "
                               "not stored."));
        }
    }
    // The same ranges the window judges an arriving measurement by: a register never holds
    // a value no tracker sends, whoever writes it.
    if (const std::optional<std::string> finding = check::OutOfRange(m)) {
        return Refusal(QStringLiteral("A measurement in which %1 is not stored.")
                           .arg(QString::fromStdString(*finding)));
    }
    return Done{};
}

Status Register::StoreMeasurement(qint64 seriesId, int entry,
                                  const StoredMeasurement& measurement) {
    if (const Status usable = Storable(measurement); !usable) {
        return usable;
    }
    return InTransaction([&] { return InsertMeasurement(seriesId, entry, measurement); });
}

Status Register::FollowsLiveMeasurements(qint64 seriesId, int entry) {
    const Result<SeriesState> state = StateOfSeries(seriesId);
    if (!state) {
        return state.Error();
    }
    if (state.Value() == SeriesState::Discarded) {
        return Refusal(
            QStringLiteral("Series %1 was discarded; nothing more is stored in it.").arg(seriesId));
    }
    Result<QSqlQuery> count =
        Query(QStringLiteral(
                  "SELECT count(*) FROM measurements WHERE series_id = ? AND removed_at IS NULL"),
              {seriesId});
    if (!count) {
        return count.Error();
    }
    if (!count.Value().next()) {
        return ErrorOf(count.Value().lastError());
    }
    const int live = count.Value().value(0).toInt();
    if (entry != live + 1) {
        return Refusal(QStringLiteral("The check register holds %1 measurements of this series; "
                                      "measurement %2 does not follow them.")
                           .arg(live)
                           .arg(entry));
    }
    return Done{};
}

Status Register::InsertMeasurement(qint64 seriesId, int entry,
                                   const StoredMeasurement& measurement) {
    const MeasurementResult& m = measurement.values;
    const QString uuid = NewUuid();
    return FollowsLiveMeasurements(seriesId, entry)
        .Then([&] {
            return Run(
                QStringLiteral("INSERT INTO measurements (uuid, series_id, entry, distance, "
                               "distance_sd, hz, hz_sd, v, v_sd, temperature, pressure, humidity, "
                               "temperature_c, pressure_mbar, humidity_percent, stored_at, "
                               "face_target, face) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {uuid, seriesId, entry, m.distance, m.distanceSigma, m.hz, m.hzSigma, m.v, m.vSigma,
                 NotNull(measurement.temperature), NotNull(measurement.pressure),
                 NotNull(measurement.humidity),
                 Number(measurement.weather, &Weather::celsius, check::Quantity::Temperature),
                 Number(measurement.weather, &Weather::millibar, check::Quantity::Pressure),
                 Number(measurement.weather, &Weather::percent, check::Quantity::Humidity),
                 NowUtc(), measurement.face == 0 ? QVariant() : QVariant(measurement.faceTarget),
                 measurement.face == 0 ? QVariant() : QVariant(measurement.face)});
        })
        .Then([&] { return AppendEvent(seriesId, QStringLiteral("stored"), uuid); });
}

Result<int> Register::RemoveLast(qint64 seriesId) {
    return InTransaction([&]() -> Result<int> {
        Result<QSqlQuery> last =
            Query(QStringLiteral("SELECT id, uuid, entry FROM measurements WHERE series_id = ? AND "
                                 "removed_at IS NULL ORDER BY entry DESC LIMIT 1"),
                  {seriesId});
        if (!last) {
            return last.Error();
        }
        if (!last.Value().next()) {
            return Refusal(
                QStringLiteral("Series %1 holds no measurement to remove.").arg(seriesId));
        }
        const qint64 id = last.Value().value(0).toLongLong();
        const QString uuid = last.Value().value(1).toString();
        const int entry = last.Value().value(2).toInt();
        return Run(QStringLiteral("UPDATE measurements SET removed_at = ? WHERE id = ?"),
                   {NowUtc(), id})
            .Then([&] { return AppendEvent(seriesId, QStringLiteral("removed"), uuid); })
            .With(entry);
    });
}

Status Register::DiscardSeries(qint64 seriesId) {
    const Status discarded = InTransaction([&]() -> Status {
        const Result<QSqlQuery> ended =
            Query(QStringLiteral("UPDATE series SET state = 'discarded', ended_at = ? "
                                 "WHERE id = ? AND state = 'open'"),
                  {NowUtc(), seriesId});
        if (!ended) {
            return ended.Error();
        }
        if (ended.Value().numRowsAffected() != 1) {
            return Refusal(QStringLiteral("Series %1 is not open.").arg(seriesId));
        }
        return AppendEvent(seriesId, QStringLiteral("discarded"));
    });
    if (discarded) {
        Release(seriesId);
    }
    return discarded;
}

Status Register::EndTwoFaceSeries(qint64 seriesId, bool evaluated) {
    const QString state = evaluated ? QStringLiteral("protocolled") : QStringLiteral("discarded");
    const Status ended = InTransaction([&]() -> Status {
        const Result<QSqlQuery> changed =
            Query(QStringLiteral("UPDATE series SET state = ?, ended_at = ? WHERE id = ? AND "
                                 "state = 'open' AND kind = 'two-face'"),
                  {state, NowUtc(), seriesId});
        if (!changed) {
            return changed.Error();
        }
        if (changed.Value().numRowsAffected() == 1) {
            return AppendEvent(seriesId, state);
        }
        // Evaluated and recorded while its window was open: protocolled already.
        Result<QSqlQuery> recorded =
            Query(QStringLiteral("SELECT count(*) FROM series WHERE id = ? AND "
                                 "state = 'protocolled' AND kind = 'two-face'"),
                  {seriesId});
        if (!recorded) {
            return recorded.Error();
        }
        if (evaluated && recorded.Value().next() && recorded.Value().value(0).toInt() == 1) {
            return Done{};
        }
        return Refusal(QStringLiteral("Series %1 is no open two-face series.").arg(seriesId));
    });
    if (ended) {
        Release(seriesId);
    }
    return ended;
}

Result<qint64> Register::RecordCheck(qint64 seriesId, const MeasurementSeries& series,
                                     const check::ReportTexts& texts,
                                     const check::ComposedReport& report,
                                     const QString& programVersion) {
    const check::Evaluation& e = report.evaluation;
    if (!std::isfinite(e.k) || !std::isfinite(e.sigmaK)) {
        return Refusal(QStringLiteral("A check whose deviation is not a number is not recorded."));
    }
    const Result<qint64> checkId = InTransaction([&]() -> Result<qint64> {
        const Result<std::vector<qint64>> evaluated = EvaluatedMeasurements(seriesId, series);
        if (!evaluated) {
            return evaluated.Error();
        }
        const QString uuid = NewUuid();
        return InsertCheck(uuid, seriesId, series, texts, report, programVersion)
            .Then([&](qint64 id) {
                return LinkMeasurements(id, evaluated.Value())
                    .Then([&] { return MarkProtocolled(seriesId, uuid); })
                    .With(id);
            });
    });
    if (checkId) {
        Release(seriesId);
    }
    return checkId;
}

namespace {

// The target that decides a two-face check: of those with the check's decision, the one whose
// error and expanded uncertainty together reach furthest against its tolerance.
const check::two_face::TargetResult* DecidingTarget(const check::two_face::Result& result) {
    const check::two_face::TargetResult* worst = nullptr;
    const auto reach = [](const check::two_face::TargetResult& t) {
        return (t.twoFaceError + t.expandedUncertainty) / t.tolerance;
    };
    for (const check::two_face::TargetResult& t : result.targets) {
        if (t.decision == result.decision && (worst == nullptr || reach(t) > reach(*worst))) {
            worst = &t;
        }
    }
    return worst;
}

}  // namespace

Result<qint64> Register::RecordTwoFaceCheck(qint64 seriesId,
                                            const check::two_face::Series& readings,
                                            const check::two_face::Result& result,
                                            const std::string& record,
                                            const QString& programVersion) {
    namespace tf = check::two_face;
    const tf::TargetResult* deciding = DecidingTarget(result);
    if (deciding == nullptr) {
        return Refusal(QStringLiteral("A two-face check without targets is not recorded."));
    }
    for (const tf::TargetResult& t : result.targets) {
        if (!std::isfinite(t.twoFaceError) || !std::isfinite(t.standardUncertainty) ||
            !std::isfinite(t.tolerance)) {
            return Refusal(
                QStringLiteral("A two-face check whose error is not a number is not recorded."));
        }
    }
    return InTransaction([&]() -> Result<qint64> {
        const Result<SeriesRecord> series = ReadSeries(seriesId);
        if (!series) {
            return series.Error();
        }
        if (series.Value().start.kind != QLatin1String(kTwoFaceKind) ||
            series.Value().state == SeriesState::Discarded) {
            return Refusal(
                QStringLiteral("Series %1 is no two-face series being measured; its check is "
                               "not recorded.")
                    .arg(seriesId));
        }
        std::vector<qint64> ids;
        const Result<std::vector<StoredMeasurement>> live = LiveMeasurements(seriesId, &ids);
        if (!live) {
            return live.Error();
        }
        bool same = live.Value().size() == readings.size();
        for (std::size_t i = 0; same && i < readings.size(); ++i) {
            const MeasurementResult& a = readings[i].value;
            const StoredMeasurement& b = live.Value()[i];
            same = a.distance == b.values.distance && a.distanceSigma == b.values.distanceSigma &&
                   a.hz == b.values.hz && a.hzSigma == b.values.hzSigma && a.v == b.values.v &&
                   a.vSigma == b.values.vSigma &&
                   b.faceTarget == QString::fromStdString(readings[i].target) &&
                   b.face == (readings[i].face == tf::Face::Back ? 2 : 1);
        }
        if (!same) {
            return Refusal(
                QStringLiteral("The check register's measurements of this series differ "
                               "from the readings evaluated; the check is not recorded."));
        }
        const SeriesStart& start = series.Value().start;
        const QString uuid = NewUuid();
        const auto estimate = [&](tf::Estimate tf::ErrorSplit::*part, bool uncertainty) {
            if (!result.split) {
                return QVariant();
            }
            const tf::Estimate& e = (*result.split).*part;
            return QVariant(uncertainty ? e.uncertainty : e.value);
        };
        const Result<QSqlQuery> inserted = Query(
            QStringLiteral(
                "INSERT INTO checks (uuid, series_id, created_at, verdict, report, "
                "program_version, ip_address, product_name, tracker_serial, target, "
                "target_serial, kind, largest_error, largest_error_u, largest_error_tolerance, "
                "largest_error_target, targets, beam_offset, beam_offset_u, transit_tilt, "
                "transit_tilt_u, vertical_index, vertical_index_u, tolerance_a, tolerance_b, "
                "decision_rule, coverage_factor) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?)"),
            {uuid,
             seriesId,
             NowUtc(),
             QString::fromLatin1(tf::DecisionText(result.decision).data(),
                                 static_cast<qsizetype>(tf::DecisionText(result.decision).size())),
             QByteArray(record.data(), static_cast<qsizetype>(record.size())),
             NotNull(programVersion),
             NotNull(start.trackerAddress),
             NotNull(start.productName),
             NotNull(start.trackerSerial),
             NotNull(start.target),
             NotNull(start.targetSerial),
             QString::fromLatin1(kTwoFaceKind),
             deciding->twoFaceError,
             deciding->standardUncertainty,
             deciding->tolerance,
             QString::fromStdString(deciding->target),
             static_cast<int>(result.targets.size()),
             estimate(&tf::ErrorSplit::beamOffset, false),
             estimate(&tf::ErrorSplit::beamOffset, true),
             estimate(&tf::ErrorSplit::transitTilt, false),
             estimate(&tf::ErrorSplit::transitTilt, true),
             estimate(&tf::ErrorSplit::verticalIndex, false),
             estimate(&tf::ErrorSplit::verticalIndex, true),
             result.settings.toleranceAMm,
             result.settings.toleranceBMmPerM,
             QString::fromLatin1(tf::RuleText(result.settings.rule).data(),
                                 static_cast<qsizetype>(tf::RuleText(result.settings.rule).size())),
             result.settings.coverageFactor});
        if (!inserted) {
            return inserted.Error();
        }
        const qint64 id = inserted.Value().lastInsertId().toLongLong();
        return LinkMeasurements(id, ids)
            .Then([&] { return MarkProtocolled(seriesId, uuid); })
            .With(id);
    });
}

Result<std::vector<qint64>> Register::EvaluatedMeasurements(qint64 seriesId,
                                                            const MeasurementSeries& series) {
    const Result<SeriesState> state = StateOfSeries(seriesId);
    if (!state) {
        return state.Error();
    }
    if (state.Value() == SeriesState::Discarded) {
        return Refusal(
            QStringLiteral("Series %1 was discarded; its check is not recorded.").arg(seriesId));
    }
    // The register must hold exactly the series that was evaluated, or the stored check
    // would claim measurements it was not made from.
    std::vector<qint64> ids;
    const Result<std::vector<StoredMeasurement>> live = LiveMeasurements(seriesId, &ids);
    if (!live) {
        return live.Error();
    }
    bool same = live.Value().size() == series.Count();
    for (std::size_t i = 0; same && i < series.Count(); ++i) {
        const MeasurementResult a = series.Entry(i);
        const MeasurementResult& b = live.Value()[i].values;
        same = a.distance == b.distance && a.distanceSigma == b.distanceSigma && a.hz == b.hz &&
               a.hzSigma == b.hzSigma && a.v == b.v && a.vSigma == b.vSigma;
    }
    if (!same) {
        return Refusal(
            QStringLiteral("The check register's measurements of this series differ "
                           "from the series evaluated; the check is not recorded."));
    }
    return ids;
}

Result<qint64> Register::InsertCheck(const QString& uuid, qint64 seriesId,
                                     const MeasurementSeries& series,
                                     const check::ReportTexts& texts,
                                     const check::ComposedReport& report,
                                     const QString& programVersion) {
    const check::Evaluation& e = report.evaluation;
    const std::optional<double> stability = check::StabilityValue(series);
    QVariantList values = {
        uuid,
        seriesId,
        NowUtc(),
        Text(texts.compensation),
        e.k,
        e.sigmaK,
        report.compensation + e.k,
        check::TolerancePercent(e.k),
        stability ? QVariant(*stability) : QVariant(),
        check::IsCheckOk(e.k) ? QStringLiteral("OK") : QStringLiteral("NOT OK"),
        QByteArray(report.bytes.data(), static_cast<qsizetype>(report.bytes.size())),
        NotNull(programVersion),
        Text(report.time),
    };
    for (const std::string* text :
         {&texts.ipAddress, &texts.productName, &texts.serialNumber, &texts.target,
          &texts.targetSerial, &texts.temperature, &texts.humidity, &texts.pressure}) {
        values << Text(*text);
    }
    // What its judgement is made of, so that a tracker's checks are judged without reading
    // their measurements again.
    values << FigureValues(series.Count() >= check::kEvaluatedEntries
                               ? std::optional(check::FiguresOf({series.Entry(0), series.Entry(1),
                                                                 series.Entry(2), series.Entry(3)}))
                               : std::nullopt);
    const Result<QSqlQuery> inserted =
        Query(QStringLiteral(
                  "INSERT INTO checks (uuid, series_id, created_at, compensation, deviation, "
                  "deviation_sd, new_compensation, tolerance_used, stability, verdict, report, "
                  "program_version, report_time, ip_address, product_name, tracker_serial, target, "
                  "target_serial, temperature, humidity, pressure, %1) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                  "?, ?, ?, ?, ?, ?, ?, ?)")
                  .arg(FigureColumnList()),
              values);
    if (!inserted) {
        return inserted.Error();
    }
    return inserted.Value().lastInsertId().toLongLong();
}

Status Register::LinkMeasurements(qint64 checkId, const std::vector<qint64>& measurementIds) {
    for (std::size_t i = 0; i < measurementIds.size(); ++i) {
        const Status linked = Run(
            QStringLiteral("INSERT INTO check_measurements (uuid, check_id, entry, measurement_id) "
                           "VALUES (?, ?, ?, ?)"),
            {NewUuid(), checkId, static_cast<int>(i + 1), measurementIds[i]});
        if (!linked) {
            return linked;
        }
    }
    return Done{};
}

Status Register::MarkProtocolled(qint64 seriesId, const QString& checkUuid) {
    return Run(QStringLiteral("UPDATE series SET state = 'protocolled', ended_at = ? "
                              "WHERE id = ? AND state = 'open'"),
               {NowUtc(), seriesId})
        .Then([&] { return AppendEvent(seriesId, QStringLiteral("protocolled"), {}, checkUuid); });
}

Result<std::vector<StoredMeasurement>> Register::LiveMeasurements(qint64 seriesId,
                                                                  std::vector<qint64>* ids) {
    QSqlQuery query(Database());
    query.prepare(QStringLiteral(
        "SELECT id, distance, distance_sd, hz, hz_sd, v, v_sd, temperature, pressure, humidity, "
        "temperature_c, pressure_mbar, humidity_percent, face_target, face "
        "FROM measurements WHERE series_id = ? AND removed_at IS NULL ORDER BY entry"));
    query.addBindValue(seriesId);
    if (const Status done = Exec(query); !done) {
        return done.Error();
    }
    std::vector<StoredMeasurement> measurements;
    while (query.next()) {
        if (ids) {
            ids->push_back(query.value(0).toLongLong());
        }
        StoredMeasurement m = ReadMeasurement(query, 1);
        if (!query.value(14).isNull()) {
            m.faceTarget = query.value(13).toString();
            m.face = query.value(14).toInt();
        }
        measurements.push_back(std::move(m));
    }
    return measurements;
}

StoredMeasurement Register::ReadMeasurement(const QSqlQuery& query, int first) {
    StoredMeasurement m;
    m.values = {query.value(first).toDouble(),     query.value(first + 1).toDouble(),
                query.value(first + 2).toDouble(), query.value(first + 3).toDouble(),
                query.value(first + 4).toDouble(), query.value(first + 5).toDouble()};
    m.temperature = query.value(first + 6).toString();
    m.pressure = query.value(first + 7).toString();
    m.humidity = query.value(first + 8).toString();
    // Measurements stored before the numbers were kept have their texts only. A number left
    // out because it was no sound value (Number above) reads back as not a number, which
    // everything that shows a weather value shows as not given.
    const auto number = [&](int column) {
        const QVariant value = query.value(first + column);
        return value.isNull() ? std::numeric_limits<double>::quiet_NaN() : value.toDouble();
    };
    if (!query.value(first + 9).isNull() || !query.value(first + 10).isNull() ||
        !query.value(first + 11).isNull()) {
        m.weather = Weather{number(9), number(10), number(11)};
    }
    return m;
}

Result<SeriesRecord> Register::ReadSeries(qint64 seriesId) {
    QSqlQuery query(Database());
    query.prepare(QStringLiteral(
        "SELECT uuid, started_at, tracker_address, product_name, tracker_serial, target, "
        "target_serial, stability_control, state, kind FROM series WHERE id = ?"));
    query.addBindValue(seriesId);
    if (const Status done = Exec(query); !done) {
        return done.Error();
    }
    if (!query.next()) {
        return RegisterError{
            Fault::NotFound,
            QStringLiteral("The check register holds no series %1.").arg(seriesId)};
    }
    SeriesRecord record;
    record.id = seriesId;
    record.uuid = query.value(0).toString();
    record.startedAt = FromUtcText(query.value(1).toString());
    record.start.trackerAddress = query.value(2).toString();
    record.start.productName = query.value(3).toString();
    record.start.trackerSerial = query.value(4).toString();
    record.start.target = query.value(5).toString();
    record.start.targetSerial = query.value(6).toString();
    record.start.stabilityControl = query.value(7).toInt() != 0;
    record.state = StateOf(query.value(8).toString());
    record.start.kind = query.value(9).toString();
    Result<std::vector<StoredMeasurement>> measurements = LiveMeasurements(seriesId);
    if (!measurements) {
        return measurements.Error();
    }
    record.measurements = std::move(measurements).Value();
    return record;
}

Result<SeriesRecord> Register::LoadSeries(qint64 seriesId) {
    return ReadSeries(seriesId);
}

Result<std::optional<SeriesRecord>> Register::FindOpenSeries() {
    QSqlQuery query(Database());
    // Only the first check's series are resumed; a two-face series ends with its window.
    if (!query.exec(QStringLiteral("SELECT id, uuid FROM series WHERE state = 'open' AND "
                                   "kind = 'additive-constant' ORDER BY id DESC"))) {
        return ErrorOf(query.lastError());
    }
    while (query.next()) {
        const qint64 id = query.value(0).toLongLong();
        if (Claimed(query.value(1).toString())) {
            continue;
        }
        Result<SeriesRecord> record = ReadSeries(id);
        if (!record) {
            return record.Error();
        }
        return std::optional<SeriesRecord>(std::move(record).Value());
    }
    return std::optional<SeriesRecord>();
}

Result<SeriesRecord> Register::ResumeSeries(qint64 seriesId) {
    Result<SeriesRecord> record = ReadSeries(seriesId);
    if (!record) {
        return record;
    }
    if (record.Value().state != SeriesState::Open) {
        return Refusal(QStringLiteral("Series %1 is not open.").arg(seriesId));
    }
    if (!Claim(seriesId, record.Value().uuid) && Claimed(record.Value().uuid)) {
        return Refusal(
            QStringLiteral("Series %1 is being measured by another program.").arg(seriesId));
    }
    const Status resumed =
        InTransaction([&] { return AppendEvent(seriesId, QStringLiteral("resumed")); });
    if (!resumed) {
        return resumed.Error();
    }
    return record;
}

Result<QStringList> Register::TrackerSerials() {
    QSqlQuery query(Database());
    if (!query.exec(QStringLiteral("SELECT DISTINCT s.tracker_serial FROM checks c "
                                   "JOIN series s ON s.id = c.series_id ORDER BY 1"))) {
        return ErrorOf(query.lastError());
    }
    QStringList serials;
    while (query.next()) {
        serials << query.value(0).toString();
    }
    return serials;
}

namespace {

// The reads below filter on the kind of check with +c.kind: the unary plus keeps SQLite from
// reading the checks through the index by kind, which holds nearly every check under one kind,
// instead of through the tracker's series (one tracker's history of 100,000 checks: 50 ms
// against 5).
//
// The columns of a CheckSummary, in the order ReadSummary reads them; %1 counts the
// measurements the check evaluated.
const char* const kSummaryColumns =
    "c.id, c.uuid, c.series_id, c.created_at, s.tracker_serial, COALESCE(c.target, s.target), "
    "COALESCE(c.target_serial, s.target_serial), %1, c.compensation, "
    "c.deviation, c.deviation_sd, c.new_compensation, c.tolerance_used, c.stability, c.verdict, "
    "COALESCE(c.product_name, s.product_name), c.kind, c.largest_error, c.largest_error_u, "
    "c.largest_error_tolerance, c.largest_error_target, c.targets, c.coverage_factor, ";
constexpr int kFiguresColumn = 23;
// Columns a query reads after them start here.
constexpr int kAfterSummary = kFiguresColumn + kFiguresColumnCount;

QString SummaryColumns() {
    return QString::fromLatin1(kSummaryColumns)
               .arg(QLatin1String(
                   "(SELECT count(*) FROM check_measurements cm WHERE cm.check_id = c.id)")) +
           FiguresSelection();
}

CheckSummary ReadSummary(const QSqlQuery& query) {
    CheckSummary c;
    c.id = query.value(0).toLongLong();
    c.uuid = query.value(1).toString();
    c.seriesId = query.value(2).toLongLong();
    c.createdAt = FromUtcText(query.value(3).toString());
    c.trackerSerial = query.value(4).toString();
    c.target = query.value(5).toString();
    c.targetSerial = query.value(6).toString();
    c.entries = query.value(7).toInt();
    c.compensation = query.value(8).toString();
    c.deviation = query.value(9).toDouble();
    c.deviationSd = query.value(10).toDouble();
    c.newCompensation = query.value(11).toDouble();
    c.toleranceUsed = query.value(12).toDouble();
    if (!query.value(13).isNull()) {
        c.stability = query.value(13).toDouble();
    }
    c.verdict = query.value(14).toString();
    c.productName = query.value(15).toString();
    c.kind = query.value(16).toString();
    if (!query.value(17).isNull()) {
        c.twoFace = TwoFaceFigures{query.value(17).toDouble(), query.value(18).toDouble(),
                                   query.value(19).toDouble(), query.value(20).toString(),
                                   query.value(21).toInt(),    query.value(22).toDouble()};
    }
    c.figures = ReadFigures(query, kFiguresColumn);
    return c;
}

}  // namespace

Result<std::vector<CheckSummary>> Register::ChecksOf(const QString& trackerSerial,
                                                     const QString& kind) {
    QSqlQuery query(Database());
    query.prepare(QStringLiteral("SELECT %1 FROM checks c JOIN series s ON s.id = c.series_id "
                                 "WHERE s.tracker_serial = ? AND +c.kind = ? "
                                 "ORDER BY c.created_at DESC, c.id DESC")
                      .arg(SummaryColumns()));
    query.addBindValue(trackerSerial);
    query.addBindValue(kind);
    if (const Status done = Exec(query); !done) {
        return done.Error();
    }
    std::vector<CheckSummary> checks;
    while (query.next()) {
        checks.push_back(ReadSummary(query));
    }
    return checks;
}

Result<std::vector<EvaluatedEntries>> Register::EvaluatedEntriesOf(
    const std::optional<QString>& trackerSerial, EntriesOf which) {
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT c.uuid, cm.entry, m.distance, m.distance_sd, m.hz, m.hz_sd, m.v, "
                       "m.v_sd FROM checks c JOIN series s ON s.id = c.series_id "
                       "JOIN check_measurements cm ON cm.check_id = c.id "
                       "JOIN measurements m ON m.id = cm.measurement_id "
                       "WHERE %1 %2 +c.kind = '%3' AND cm.entry <= 4 ORDER BY c.id, cm.entry")
            .arg(trackerSerial ? QStringLiteral("s.tracker_serial = ? AND") : QString(),
                 which == EntriesOf::ChecksWithoutFigures ? WithoutCurrentFigures() + " AND"
                                                          : QString(),
                 QLatin1String(kAdditiveConstantKind)));
    if (trackerSerial) {
        query.addBindValue(*trackerSerial);
    }
    if (const Status done = Exec(query); !done) {
        return done.Error();
    }
    return ReadEvaluatedEntries(query);
}

Result<std::vector<CheckBrief>> Register::EveryCheck(const QString& kind) {
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT c.id, c.uuid, s.tracker_serial, c.created_at, %1 FROM "
                                 "checks c JOIN series s ON s.id = c.series_id WHERE +c.kind = ?")
                      .arg(FiguresSelection()));
    query.addBindValue(kind);
    if (const Status done = Exec(query); !done) {
        return done.Error();
    }
    std::vector<CheckBrief> checks;
    while (query.next()) {
        checks.push_back({query.value(0).toLongLong(), query.value(1).toString(),
                          query.value(2).toString(), FromUtcText(query.value(3).toString()),
                          ReadFigures(query, 4)});
    }
    SortByTrackerNewestFirst(checks);
    return checks;
}

Result<std::vector<CheckSummary>> Register::Summaries(const std::vector<qint64>& checkIds) {
    std::vector<CheckSummary> checks;
    // In parts, each well within the count of values a statement may bind.
    constexpr std::size_t kPart = 500;
    for (std::size_t first = 0; first < checkIds.size(); first += kPart) {
        const std::size_t end = std::min(checkIds.size(), first + kPart);
        QStringList marks;
        QVariantList ids;
        for (std::size_t i = first; i < end; ++i) {
            marks << QStringLiteral("?");
            ids << checkIds[i];
        }
        Result<QSqlQuery> read = Query(
            QStringLiteral(
                "SELECT %1 FROM checks c JOIN series s ON s.id = c.series_id WHERE c.id IN (%2)")
                .arg(SummaryColumns(), marks.join(QLatin1Char(','))),
            ids);
        if (!read) {
            return read.Error();
        }
        QSqlQuery& query = read.Value();
        while (query.next()) {
            checks.push_back(ReadSummary(query));
        }
    }
    return checks;
}

Result<CheckDetail> Register::LoadCheck(qint64 checkId) {
    QSqlQuery query(Database());
    query.prepare(
        QStringLiteral("SELECT %1, c.report, c.program_version, c.report_time, c.ip_address, "
                       "c.product_name, c.tracker_serial, c.target, c.target_serial, "
                       "c.temperature, c.humidity, c.pressure "
                       "FROM checks c JOIN series s ON s.id = c.series_id WHERE c.id = ?")
            .arg(SummaryColumns()));
    query.addBindValue(checkId);
    if (const Status done = Exec(query); !done) {
        return done.Error();
    }
    if (!query.next()) {
        return RegisterError{Fault::NotFound,
                             QStringLiteral("The check register holds no check %1.").arg(checkId)};
    }
    CheckDetail detail;
    detail.summary = ReadSummary(query);
    detail.report = query.value(kAfterSummary).toByteArray();
    detail.programVersion = query.value(kAfterSummary + 1).toString();
    // A two-face check keeps no report texts; its report is its judgement's record.
    if (!query.value(kAfterSummary + 2).isNull() &&
        detail.summary.kind == QLatin1String(kAdditiveConstantKind)) {
        auto utf8 = [&query](int i) { return query.value(i).toString().toStdString(); };
        check::ReportTexts texts;
        texts.compensation = detail.summary.compensation.toStdString();
        texts.ipAddress = utf8(kAfterSummary + 3);
        texts.productName = utf8(kAfterSummary + 4);
        texts.serialNumber = utf8(kAfterSummary + 5);
        texts.target = utf8(kAfterSummary + 6);
        texts.targetSerial = utf8(kAfterSummary + 7);
        texts.temperature = utf8(kAfterSummary + 8);
        texts.humidity = utf8(kAfterSummary + 9);
        texts.pressure = utf8(kAfterSummary + 10);
        detail.texts = texts;
        detail.timeLine = utf8(kAfterSummary + 2);
    }

    QSqlQuery measurements(Database());
    measurements.prepare(QStringLiteral(
        "SELECT m.distance, m.distance_sd, m.hz, m.hz_sd, m.v, m.v_sd, m.temperature, "
        "m.pressure, m.humidity, m.temperature_c, m.pressure_mbar, m.humidity_percent, "
        "m.face_target, m.face FROM check_measurements cm "
        "JOIN measurements m ON m.id = cm.measurement_id WHERE cm.check_id = ? "
        "ORDER BY cm.entry"));
    measurements.addBindValue(checkId);
    if (const Status done = Exec(measurements); !done) {
        return done.Error();
    }
    while (measurements.next()) {
        StoredMeasurement m = ReadMeasurement(measurements, 0);
        if (!measurements.value(13).isNull()) {
            m.faceTarget = measurements.value(12).toString();
            m.face = measurements.value(13).toInt();
        }
        detail.measurements.push_back(std::move(m));
    }
    if (detail.summary.kind == QLatin1String(kTwoFaceKind)) {
        QSqlQuery settings(Database());
        settings.prepare(
            QStringLiteral("SELECT c.tolerance_a, c.tolerance_b, c.decision_rule, "
                           "c.coverage_factor, COALESCE(c.ip_address, s.tracker_address) "
                           "FROM checks c JOIN series s ON s.id = c.series_id WHERE c.id = ?"));
        settings.addBindValue(checkId);
        if (const Status done = Exec(settings); !done) {
            return done.Error();
        }
        if (settings.next()) {
            check::two_face::Settings judged;
            judged.toleranceAMm = settings.value(0).toDouble();
            judged.toleranceBMmPerM = settings.value(1).toDouble();
            judged.rule = settings.value(2).toString() == QLatin1String("guarded")
                              ? check::two_face::Rule::Guarded
                              : check::two_face::Rule::Simple;
            judged.coverageFactor = settings.value(3).toDouble();
            detail.twoFaceSettings = judged;
            detail.trackerAddress = settings.value(4).toString();
        }
    }
    return detail;
}

MeasurementSeries SeriesRecord::Series() const {
    MeasurementSeries series;
    for (const StoredMeasurement& m : measurements) {
        series.Append(m.values);
    }
    return series;
}

MeasurementSeries CheckDetail::Series() const {
    MeasurementSeries series;
    for (const StoredMeasurement& m : measurements) {
        series.Append(m.values);
    }
    return series;
}

check::two_face::Series CheckDetail::TwoFaceReadings() const {
    check::two_face::Series readings;
    for (const StoredMeasurement& m : measurements) {
        readings.push_back(
            {m.faceTarget.toStdString(),
             m.face == 2 ? check::two_face::Face::Back : check::two_face::Face::Front, m.values});
    }
    return readings;
}

// ---- Claims of open series.

QString Register::ClaimPath(const QString& seriesUuid) const {
    return m_path + QStringLiteral(".series-") + seriesUuid + QStringLiteral(".lock");
}

bool Register::Claim(qint64 seriesId, const QString& seriesUuid) {
    auto lock = std::make_unique<QLockFile>(ClaimPath(seriesUuid));
    // Only a dead owner makes a claim stale, never its age: a series may stay open for hours.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        return false;
    }
    m_claims[seriesId] = std::move(lock);
    return true;
}

bool Register::Claimed(const QString& seriesUuid) const {
    for (const auto& [id, lock] : m_claims) {
        if (lock->fileName() == ClaimPath(seriesUuid)) {
            return true;
        }
    }
    QLockFile probe(ClaimPath(seriesUuid));
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
}

void Register::Release(qint64 seriesId) {
    m_claims.erase(seriesId);
}

QString CheckGoesOnText(const RegisterError& error) {
    return error.message +
           QStringLiteral(
               "\n\nThe check goes on and its report file is written, but from now on "
               "nothing is kept in the check register until the program is started "
               "again.");
}

}  // namespace records
