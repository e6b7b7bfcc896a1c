// The command line of morvane. Every option is declared in app_options.cpp, in one list.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace app {

struct AppOptions {
    // --address, pre-filled in the dialog's address field; without it the last address
    // connected to (or 127.0.0.1).
    std::optional<QString> address;
    bool trace = false;    // the trace categories on (trace_category.h)
    QString recordPath;    // empty: no session recording
    QString registerPath;  // empty: the user's check register
    // --lab, the lab database's connection string (without a password); nullopt: the one of
    // the settings, if any. Empty: no lab register in this run.
    std::optional<QString> labConnInfo;
};

// Parses the arguments (the program name first) under the programs' one convention
// (cli/command_line.h). nullopt: the dialog opens with *options. Otherwise the process exit
// code, after --help or --version has been answered or a usage error written; that needs no
// display.
std::optional<int> ParseAppOptions(const QStringList& arguments, AppOptions* options);

}  // namespace app
