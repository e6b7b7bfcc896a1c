// The command line of morvane-sim, and the control lines it reads on standard input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/check_model.h"
#include "sim/session.h"

namespace sim {

struct Options {
    std::string listenHost = "127.0.0.1";
    std::uint16_t listenPort = 7000;
    bool allowRemote = false;
    bool verbose = false;
    bool help = false;     // --help: print UsageText() instead of serving
    bool version = false;  // --version
    SessionConfig session;
};

// Parses the arguments after the program name (QCommandLineParser under the programs' one
// convention, cli/command_line.h). False with a one-line reason.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);
std::string UsageText();

// True for 127.0.0.0/8 written as a dotted IPv4 address.
bool IsLoopbackAddress(const std::string& host);

// Applies one control line ("stand outside", "target 2", "where", ...) to the model and says
// what it did. False for a line that is not understood (reply then says why).
bool ApplyControlLine(const std::string& line, CheckModel* model, std::string* reply);

}  // namespace sim
