// The names of the tracker's commands, for what the operator is told.
#pragma once

#include <string>

#include "link/packets.h"

namespace TrackerApi {

// "StartMeasurement" for code 49, as the handler table names it; "command N" for a code
// the table does not know.
std::string CommandName(CommandCode command);

}  // namespace TrackerApi
