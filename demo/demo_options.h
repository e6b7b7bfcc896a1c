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
    bool trace = false;
    bool help = false;
};

// Parses the arguments (the program name first). False with a one-line reason.
bool ParseDemoOptions(const QStringList& arguments, DemoOptions* options, QString* error);
QString DemoUsage();

// True for "127.x.y.z" or "127.x.y.z:PORT": an unattended run turns the tracker's head, so
// it is only ever pointed at a simulator on this machine.
bool IsLoopbackAddress(const QString& address);

}  // namespace demo
