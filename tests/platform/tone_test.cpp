// The tone layer: on Linux the sound library is opened by the first tone that has something
// to play, not when the program starts; on every system a tone never writes to standard
// error, with or without a sound device.
#include "platform/tone.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace {

#ifndef _WIN32
constexpr const char* kSoundLibrary = "libasound.so.2";

bool IsLoaded(const char* library) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}
#endif

TEST(Tone, SoundLibraryIsOpenedByTheFirstToneAndStaysSilent) {
#ifdef _WIN32
    GTEST_SKIP() << "the sound library opened on demand is ALSA's on Linux; Windows sounds the "
                    "tone with Beep from kernel32, loaded with every program";
#else
    ASSERT_FALSE(IsLoaded(kSoundLibrary)) << "linked at start again";
    EXPECT_TRUE(platform::PlayTone(1000, 0));  // nothing to play
    EXPECT_FALSE(IsLoaded(kSoundLibrary));

    // One millisecond: a click at most where a sound device exists. Without one, the library
    // would print several lines here unless its error handler has been replaced.
    testing::internal::CaptureStderr();
    platform::PlayTone(1000, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(IsLoaded(kSoundLibrary));
#endif
}

TEST(Tone, NothingToPlayAndAShortToneLeaveStandardErrorAlone) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(platform::PlayTone(1000, 0));
    EXPECT_TRUE(platform::PlayTone(0, 100));
    platform::PlayTone(1000, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
