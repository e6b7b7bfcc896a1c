#include "documents/stored_certificate.h"

#include "register/stored_check.h"

namespace records {

std::optional<TrackerTrend> CertificateTrend(const TrendFrom& from, const CheckSummary& check) {
    return TrendUpTo(from.source, check, from.longestIntervalMonths);
}

std::optional<CertificateInput> StoredCertificate(const CheckDetail& check, std::string* refusal,
                                                  const CertificateFrame& frame,
                                                  const check::JudgementSettings& settings,
                                                  const std::optional<TrendFrom>& trend) {
    const std::optional<check::ComposedReport> report = ComposeAgain(check, refusal, settings);
    if (!report) {
        return std::nullopt;
    }
    CertificateInput input = CertificateOf(*report, *check.texts, check.Series());
    input.frame = frame;
    input.number = CertificateNumber(frame, check.summary.id);
    input.reissue = true;
    input.measuredAt = check.summary.createdAt.toLocalTime();
    if (!check.programVersion.isEmpty()) {
        input.softwareVersion = check.programVersion.toStdString();
    }
    if (trend) {
        input.trend = CertificateTrend(*trend, check.summary);
    }
    return input;
}

}  // namespace records
