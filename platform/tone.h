// The tone layer: a sine of a given frequency and length on the default sound device.
#pragma once

namespace platform {

// Plays the tone and returns once it has been played (about durationMs). False, at once and
// without printing anything, when no sound device can be opened or the sound library cannot
// be loaded (it is opened by the first tone); the caller then falls back to the desktop's own
// beep.
bool PlayTone(int frequencyHz, int durationMs);

}  // namespace platform
