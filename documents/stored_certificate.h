// The certificate of a check kept in the register.
#pragma once

#include <optional>
#include <string>

#include "documents/certificate.h"
#include "register/register.h"

namespace records {

// Composed again from the check's stored measurements, texts and time line, so it carries the
// numbers of its stored report, and the version of the program that made the check. nullopt
// with a reason when the check cannot be composed again (a check stored without its texts).
// It is a re-issue: it carries the check's number under frame, the check's own date as the
// measurement date, and today as its issue date. It is judged under the given settings (the
// lab's, as they stand now).
std::optional<CertificateInput> StoredCertificate(const CheckDetail& check, std::string* refusal,
                                                  const CertificateFrame& frame = {},
                                                  const check::JudgementSettings& settings = {});

}  // namespace records
