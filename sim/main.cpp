#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "sim/options.h"
#include "sim/server.h"

int main(int argc, char** argv) {
    sim::Options options;
    std::string error;
    if (!sim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        return cli::Refuse(QStringLiteral("morvane-sim"), QString::fromStdString(error));
    }
    if (options.help) {
        std::fputs(sim::UsageText().c_str(), stdout);
        return cli::kExitOk;
    }
    if (options.version) {
        std::puts(qPrintable(cli::VersionLine(QStringLiteral("morvane-sim"))));
        return cli::kExitOk;
    }
    return sim::RunServer(options);
}
