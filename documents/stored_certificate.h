// The certificate of a check kept in the register.
#pragma once

#include <optional>
#include <string>

#include "documents/certificate.h"
#include "register/check_source.h"
#include "register/register.h"
#include "register/tracker_drift.h"

namespace records {

// Where a certificate finds its tracker's trend (register/tracker_drift.h): the checks its
// tracker has in the source up to the certificate's check, and the lab's longest interval
// between checks for the next check due. The history window, the certificate at Protocol and
// morvane-eval --check all take it from here, so they print one trend for one check.
struct TrendFrom {
    CheckSource& source;
    int longestIntervalMonths = check::kDefaultLongestIntervalMonths;
};
// The trend of check's tracker up to check; nullopt (the certificate without it) when the
// source cannot say.
std::optional<TrackerTrend> CertificateTrend(const TrendFrom& from, const CheckSummary& check);

// Composed again from the check's stored measurements, texts and time line, so it carries the
// numbers of its stored report, and the version of the program that made the check. nullopt
// with a reason when the check cannot be composed again (a check stored without its texts).
// It is a re-issue: it carries the check's number under frame, the check's own date as the
// measurement date, and today as its issue date. It is judged under the given settings (the
// lab's, as they stand now), and carries the trend when told where to find it.
std::optional<CertificateInput> StoredCertificate(const CheckDetail& check, std::string* refusal,
                                                  const CertificateFrame& frame = {},
                                                  const check::JudgementSettings& settings = {},
                                                  const std::optional<TrendFrom>& trend = {});

}  // namespace records
