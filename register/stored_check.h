// Exports and re-evaluation of stored checks.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "check/protocol_report.h"
#include "register/register.h"
#include "register/tracker_drift.h"

namespace records {

// The report of a stored check composed again from its stored measurements, texts and time
// line; equal to the stored report byte for byte when the evaluation has not changed.
// nullopt with a reason when the check has no stored texts or its series is refused.
// The judgement is made under the given settings (the lab's, as they stand now).
std::optional<check::ComposedReport> ComposeAgain(const CheckDetail& check, std::string* refusal,
                                                  const check::JudgementSettings& settings = {});

struct ReEvaluated {
    check::ComposedReport report;
    bool identical = false;  // to the stored report, byte for byte
    CheckDetail check;       // as stored
    // The register it was read from, still open: its other checks give the trend up to it.
    std::unique_ptr<Register> reg;
};

// Check checkId (its number as text) of the register at path, or of the user's register when
// path is empty, as stored; nullopt with a reason for the operator. A missing register is not
// made. Where reg is given, it is the register the check was read from, left open.
std::optional<CheckDetail> LoadStoredCheck(const QString& path, const QString& checkId,
                                           std::string* refusal,
                                           std::unique_ptr<Register>* reg = nullptr);

// Check checkId (its number as text) of the register at path, or of the user's register when
// path is empty, composed again; nullopt with a reason for the operator. A missing register
// is not made.
std::optional<ReEvaluated> ReEvaluateCheck(const QString& path, const QString& checkId,
                                           std::string* refusal,
                                           const check::JudgementSettings& settings = {});

// The checks as CSV: a header line, then one line per check in the order given. Numbers in
// their shortest form that reads back as the same double, times in UTC.
std::string ChecksCsv(const std::vector<CheckSummary>& checks);
// The same with each check's judgement appended: decision, corrected_deviation and
// expanded_uncertainty (mm), all three empty where a check has no judgement.
std::string ChecksCsv(const std::vector<JudgedCheck>& checks);

// A check's measurements in morvane-eval's series form (check/series_csv.h), preceded by
// comment lines naming the check; the numbers read back as the very values stored.
std::string MeasurementsCsv(const CheckDetail& check);

}  // namespace records
