#include "register/check_source.h"

namespace records {

RegisterChecks::RegisterChecks(Register& reg, QString heading)
    : m_register(reg), m_heading(std::move(heading)) {}

}  // namespace records
