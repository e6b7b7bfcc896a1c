// The command line of morvane-demo.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "demo/check_driver.h"

namespace demo {

struct DemoOptions {
    CheckPlan plan;                       // plan.address is the tracker's, always on loopback
    std::optional<double> expectedError;  // the simulator's --additive-error, mm
    QString workDir;                      // empty: a fresh temporary directory
    QString screenshotDir;                // empty: no pictures
    int timeoutSeconds = 120;             // the whole run
    bool show = false;                    // on the desktop's display instead of offscreen
    bool trace = false;                   // the trace categories on (platform/trace_category.h)
    QString recordPath;                   // empty: no session recording
    QString registerPath;                 // empty: no check register
    QString labConnInfo;                  // empty: no lab register
    bool twoFace = false;                 // the two-face check instead of the first check
};

// Parses the arguments (the program name first) under the programs' one convention
// (cli/command_line.h). nullopt: the demo runs with *options. Otherwise the process exit
// code, after --help or --version has been answered or a usage error written.
std::optional<int> ParseDemoOptions(const QStringList& arguments, DemoOptions* options);

// True for "127.x.y.z", "::1", with or without a port: an unattended run turns the tracker's
// head, so it is only ever pointed at a simulator on this machine.
bool IsLoopbackAddress(const QString& address);

}  // namespace demo
