#include "platform/tone.h"

#include <alsa/asoundlib.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <numbers>
#include <vector>

namespace platform {
namespace {

constexpr unsigned kSampleRate = 44100;
constexpr int kMaxDurationMs = 5000;

// Without a handler, ALSA prints several lines to standard error whenever a device fails to
// open, which on a machine without a sound card is every tone.
void SilentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

std::vector<std::int16_t> SineSamples(int frequencyHz, int durationMs) {
    const auto count = static_cast<std::size_t>(kSampleRate) * durationMs / 1000;
    std::vector<std::int16_t> samples(count);
    const double step = 2.0 * std::numbers::pi * frequencyHz / kSampleRate;
    // A short ramp at both ends keeps the tone from clicking.
    const std::size_t ramp = std::min<std::size_t>(count / 2, kSampleRate / 200);
    for (std::size_t i = 0; i < count; ++i) {
        double gain = 0.4;
        if (i < ramp) {
            gain *= static_cast<double>(i) / ramp;
        } else if (count - i <= ramp) {
            gain *= static_cast<double>(count - i) / ramp;
        }
        samples[i] = static_cast<std::int16_t>(gain * 32767.0 * std::sin(step * i));
    }
    return samples;
}

}  // namespace

bool PlayTone(int frequencyHz, int durationMs) {
    if (frequencyHz <= 0 || durationMs <= 0) {
        return true;
    }
    durationMs = std::min(durationMs, kMaxDurationMs);
    static const bool handlerInstalled = [] {
        snd_lib_error_set_handler(&SilentAlsaErrors);
        return true;
    }();
    (void)handlerInstalled;

    snd_pcm_t* pcm = nullptr;
    // Non-blocking open: a device held by another program must not stall the window.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        return false;
    }
    bool played = false;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRate,
                           1, 100000) >= 0 &&
        snd_pcm_nonblock(pcm, 0) >= 0) {
        const std::vector<std::int16_t> samples = SineSamples(frequencyHz, durationMs);
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples.data(), samples.size());
        if (written >= 0) {
            snd_pcm_drain(pcm);
            played = true;
        }
    }
    snd_pcm_close(pcm);
    return played;
}

}  // namespace platform
