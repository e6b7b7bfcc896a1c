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
std::optional<CertificateInput> StoredCertificate(const CheckDetail& check, std::string* refusal);

}  // namespace records
