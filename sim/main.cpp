#include <cstdio>
#include <string>
#include <vector>

#include "sim/options.h"
#include "sim/server.h"

int main(int argc, char** argv) {
    sim::Options options;
    std::string error;
    if (!sim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "morvane-sim: %s\n(--help lists the options)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(sim::UsageText().c_str(), stdout);
        return 0;
    }
    return sim::RunServer(options);
}
