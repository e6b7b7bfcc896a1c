// morvane-demo's run on the real dialog (programs/demo_main.cpp reads the command line and
// makes the application first).
#pragma once

#include "demo/demo_options.h"

namespace demo {

// The last guard against a hang: whatever blocks, the process ends after seconds with a clear
// message and exit status 4. A watchdog thread of its own, so that it works alike on every
// system and whatever the main thread is stuck in.
void ArmWholeRunTimeout(int seconds);

// The whole run; needs a QApplication. The exit status: 0 done, 1 a step failed, 3 the
// deviation disagrees with --expected-error, 5 the lab register did not take the check.
int RunDemo(const DemoOptions& options);

}  // namespace demo
