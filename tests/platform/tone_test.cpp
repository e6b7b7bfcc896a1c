// The tone layer: the sound library is opened by the first tone that has something to play,
// not when the program starts, and a tone never writes to standard error, with or without a
// sound device.
#include "platform/tone.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

constexpr const char* kSoundLibrary = "libasound.so.2";

bool IsLoaded(const char* library) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

TEST(Tone, SoundLibraryIsOpenedByTheFirstToneAndStaysSilent) {
    ASSERT_FALSE(IsLoaded(kSoundLibrary)) << "linked at start again";
    EXPECT_TRUE(platform::PlayTone(1000, 0));  // nothing to play
    EXPECT_FALSE(IsLoaded(kSoundLibrary));

    // One millisecond: a click at most where a sound device exists. Without one, the library
    // would print several lines here unless its error handler has been replaced.
    testing::internal::CaptureStderr();
    platform::PlayTone(1000, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(IsLoaded(kSoundLibrary));
}

}  // namespace
