#include "documents/stored_certificate.h"

#include "register/stored_check.h"

namespace records {

std::optional<CertificateInput> StoredCertificate(const CheckDetail& check, std::string* refusal,
                                                  const CertificateFrame& frame,
                                                  const check::JudgementSettings& settings) {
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
    return input;
}

}  // namespace records
