// The socket side of morvane-sim: one listening socket, one client at a time, the clock and
// the control lines on standard input. Everything the client sees comes from a Session.
#pragma once

#include "sim/options.h"

namespace sim {

// Runs until SIGINT or SIGTERM (on Windows Ctrl+C, Ctrl+Break or closing the console). Returns
// the process exit code.
int RunServer(const Options& options);

}  // namespace sim
