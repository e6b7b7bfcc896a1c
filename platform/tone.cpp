#include "platform/tone.h"

// The header gives the types and prototypes only: the library itself is opened on the first
// tone, so that a start of the program (which usually sounds nothing) does not pay for
// loading it.
#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

namespace platform {
namespace {

constexpr unsigned kSampleRate = 44100;
constexpr int kMaxDurationMs = 5000;
constexpr const char* kSoundLibrary = "libasound.so.2";

// Without a handler, ALSA prints several lines to standard error whenever a device fails to
// open, which on a machine without a sound card is every tone.
void SilentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// The few calls of the sound library that a tone needs.
struct SoundLibrary {
    decltype(&snd_pcm_open) open;
    decltype(&snd_pcm_set_params) setParams;
    decltype(&snd_pcm_nonblock) nonblock;
    decltype(&snd_pcm_writei) writei;
    decltype(&snd_pcm_drain) drain;
    decltype(&snd_pcm_close) close;
};

template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

std::optional<SoundLibrary> LoadSoundLibrary() {
    void* library = dlopen(kSoundLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return std::nullopt;
    }
    SoundLibrary calls{};
    decltype(&snd_lib_error_set_handler) setErrorHandler = nullptr;
    if (!Resolve(library, "snd_pcm_open", calls.open) ||
        !Resolve(library, "snd_pcm_set_params", calls.setParams) ||
        !Resolve(library, "snd_pcm_nonblock", calls.nonblock) ||
        !Resolve(library, "snd_pcm_writei", calls.writei) ||
        !Resolve(library, "snd_pcm_drain", calls.drain) ||
        !Resolve(library, "snd_pcm_close", calls.close) ||
        !Resolve(library, "snd_lib_error_set_handler", setErrorHandler)) {
        dlclose(library);
        return std::nullopt;
    }
    setErrorHandler(&SilentAlsaErrors);
    // Stays loaded for the rest of the process: the next tone uses it again.
    return calls;
}

// Nullptr when the library cannot be loaded; tried once.
const SoundLibrary* TheSoundLibrary() {
    static const std::optional<SoundLibrary> library = LoadSoundLibrary();
    return library ? &*library : nullptr;
}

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
    const SoundLibrary* alsa = TheSoundLibrary();
    if (alsa == nullptr) {
        return false;
    }

    snd_pcm_t* pcm = nullptr;
    // Non-blocking open: a device held by another program must not stall the window.
    if (alsa->open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        return false;
    }
    bool played = false;
    if (alsa->setParams(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRate, 1,
                        100000) >= 0 &&
        alsa->nonblock(pcm, 0) >= 0) {
        const std::vector<std::int16_t> samples = SineSamples(frequencyHz, durationMs);
        const snd_pcm_sframes_t written = alsa->writei(pcm, samples.data(), samples.size());
        if (written >= 0) {
            alsa->drain(pcm);
            played = true;
        }
    }
    alsa->close(pcm);
    return played;
}

}  // namespace platform
