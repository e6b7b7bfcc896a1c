// Where the register lives when no --register FILE is given.
#pragma once

#include <QString>

#include "register/register_result.h"

namespace records {

inline constexpr const char* kRegisterFileName = "register.sqlite";

// register.sqlite in the program's data location (QStandardPaths::AppDataLocation of
// "morvane", whichever of its programs asks); the folder is made when missing.
Result<QString> DefaultRegisterPath();

}  // namespace records
