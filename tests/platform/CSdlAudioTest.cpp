#include "platform/sdl2/CSdlAudio.h"

#include "tests/support/WavWriter.h"

#include <cstdlib>
#include <gtest/gtest.h>

// SDL's "dummy" driver takes frames without a sound card; a driver name SDL does not know fails.
TEST(CSdlAudio, OpensTheNamedSdlDriver)
{
    const struct
    {
        const char* driver;
        bool opens;
    } cases[] = {
        {"dummy", true},
        {"no-such-driver", false},
    };
    const auto image = makeWav(1, 22050, {1, 2, 3});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.driver);
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        CSdlAudio audio;
        std::string error;
        EXPECT_EQ(audio.open(error), c.opens);
        EXPECT_EQ(error.empty(), c.opens) << error;
        // Opened or not, the driver takes every call.
        const AudioSample sample = audio.allocateSample();
        EXPECT_TRUE(audio.setSampleFile(sample, image.data(), image.size()));
        EXPECT_EQ(audio.samplePlaybackRate(sample), 22050);
        audio.startSample(sample);
        audio.close();
    }
    unsetenv("SDL_AUDIODRIVER");
}
