#include "records/stored_certificate.h"

#include "records/stored_check.h"

namespace records {

std::optional<CertificateInput> StoredCertificate(const CheckDetail& check, std::string* refusal,
                                                  const check::JudgementSettings& settings) {
    const std::optional<check::ComposedReport> report = ComposeAgain(check, refusal, settings);
    if (!report) {
        return std::nullopt;
    }
    CertificateInput input = CertificateOf(*report, *check.texts, check.Series());
    if (!check.programVersion.isEmpty()) {
        input.softwareVersion = check.programVersion.toStdString();
    }
    return input;
}

}  // namespace records
