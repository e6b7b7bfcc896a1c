// Helpers for tests that wait on the Qt event loop.
#pragma once

#include <functional>

namespace testsupport {

// Pumps Qt events until predicate() is true or timeoutMs has passed; returns the last value
// of predicate().
bool WaitUntil(const std::function<bool()>& predicate, int timeoutMs = 5000);

// Pumps Qt events for about the given time (to show that something does not happen).
void PumpEvents(int milliseconds);

}  // namespace testsupport
