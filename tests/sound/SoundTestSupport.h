#pragma once

#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "core/ResourceFiles.h"
#include "platform/headless/CHeadlessAudio.h"
#include "sound/CSoundManager.h"
#include "sound/CVoicePool.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>

// Sets a global for the life of a scope, then puts the previous value back.
template <typename T> class CGlobalScope
{
  public:
    CGlobalScope(T& global, T value) : m_global(global), m_previous(std::exchange(global, value)) {}
    CGlobalScope(const CGlobalScope&) = delete;
    CGlobalScope& operator=(const CGlobalScope&) = delete;
    ~CGlobalScope() { m_global = m_previous; }

  private:
    T& m_global;
    T m_previous;
};

inline std::string wavText(uint16_t channels, uint32_t rate, const std::vector<int16_t>& values)
{
    const auto image = makeWav(channels, rate, values);
    return std::string(image.begin(), image.end());
}

// A working folder with the sample "TONE.WAV" (46 bytes, 22050 Hz) and the stream
// "voiceover/SPEECH.WAV", the file system over it, a configuration whose voiceover folder is
// "voiceover", the game clock counting whole seconds by frames, and the recording driver.
// openPool() installs a voice pool over the driver; the manager tests install a manager too.
class CSoundTest : public ::testing::Test
{
  protected:
    static constexpr uint32_t TONE_SIZE = 46;

    void SetUp() override
    {
        folder.cd();
        folder.write("TONE.WAV", wavText(1, 22050, {1}));
        folder.write("voiceover/SPEECH.WAV", wavText(1, 11025, {1, 2}));
        folder.write("voiceover/REPLY.WAV", wavText(1, 11025, {3}));
        initFileSystem(nullptr);
        config.voiceoverDirectory = "voiceover";
        gGameClock.fixedStep = 1.0;
        gGameClock.frameCount = 0;
    }

    void TearDown() override
    {
        pool.reset();
        shutdownFileSystem();
        gGameClock.fixedStep = 0.0;
        gGameClock.frameCount = 0;
    }

    void openPool(int32_t samples = CVoicePool::MAX_SAMPLES,
                  int32_t samples3D = CVoicePool::MAX_3D_SAMPLES)
    {
        pool = std::make_unique<CVoicePool>(audio, samples, samples3D);
        gVoicePool = pool.get();
        audio.clearCalls();
    }

    CTempFolder folder;
    CGameConfig config;
    CGlobalScope<CGameConfig*> configScope{gGameConfig, &config};
    CHeadlessAudio audio;
    CGlobalScope<CVoicePool*> poolScope{gVoicePool, nullptr};
    std::unique_ptr<CVoicePool> pool;
};
