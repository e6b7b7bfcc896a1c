// The push of a laptop's register to the lab database.
//
// Rules:
// - It sends what the local register holds and the lab lacks, found by uuid: the register's
//   own row, then series by series (in the order they were started) the series, its
//   measurements, its checks with their report bytes and the measurements each evaluated, and
//   its events, one transaction each.
// - Every insert is INSERT ... ON CONFLICT (uuid) DO NOTHING, so a push that is repeated, cut
//   off half-way or run from two laptops (or twice from one) at once never duplicates a row,
//   and a series either arrives whole or not at all. A row the lab holds is never changed or
//   removed; the laptop's register is only read.
// - Every value goes in as a bound value; the SQL text is fixed.
// - The lab gone (nothing answers, the connection breaks, the server stops) ends the push as
//   kUnreachable: what is committed stays, the rest goes with the next push. A refusal by the
//   lab (login, rights, tables, a row it rejects) ends it as kFailed; a rejected series does
//   not hold up the others.
//
// The function makes its own connections and closes them, so it may run on any thread.
#pragma once

#include <QString>
#include <functional>

namespace records {

enum class PushStatus {
    kUpToDate,     // the lab holds every row of the register
    kUnreachable,  // the lab could not be reached or went away; nothing lost, try again later
    kFailed,       // the register could not be read or the lab refused; nothing lost
};

struct PushCounts {
    int series = 0, measurements = 0, checks = 0, events = 0;
    int checkMeasurements = 0;  // which measurements each check evaluated
};

struct PushResult {
    PushStatus status = PushStatus::kFailed;
    QString labLabel;      // "lab-db:5432"
    QString message;       // one line for people, empty when up to date
    PushCounts pushed;     // rows this push added to the lab
    int localChecks = -1;  // the register's checks; -1 when it could not be read
    // Checks of the register the lab does not hold after this push; -1 when the lab was not
    // reached, so that nobody can tell.
    int checksWaiting = -1;
};

struct PushOptions {
    // Called inside a series' transaction once its rows are written, before the commit, and
    // again after the commit (with committed true). For progress, and for tests that stop the
    // server at either point.
    std::function<void(const QString& seriesUuid, bool committed)> onSeries;
};

PushResult PushRegister(const QString& registerPath, const QString& conninfo,
                        const PushOptions& options = {});

// Creates or migrates the lab's tables only (for the lab's administrator, whose role may).
PushResult SetUpLab(const QString& conninfo);

}  // namespace records
