#include <windows.h>

#include <algorithm>

#include "platform/tone.h"

namespace platform {

namespace {
constexpr int kMaxDurationMs = 5000;
// The range Beep accepts.
constexpr int kLowestHz = 37;
constexpr int kHighestHz = 32767;
}  // namespace

bool PlayTone(int frequencyHz, int durationMs) {
    if (frequencyHz <= 0 || durationMs <= 0) {
        return true;
    }
    // Beep plays through the sound device and returns once the tone is over; it fails at once
    // where there is none.
    return ::Beep(static_cast<DWORD>(std::clamp(frequencyHz, kLowestHz, kHighestHz)),
                  static_cast<DWORD>(std::min(durationMs, kMaxDurationMs))) != 0;
}

}  // namespace platform
