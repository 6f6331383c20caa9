/*
 * Checks the mixer through its headless version by comparing exact output frames, handles, status
 * values and the recorded calls. Most tests put a WAV image built in memory into a lent handle,
 * set it up, start it and pull frames with mix. Each pull moves the playing position on, so the
 * order of the mixFrames calls is part of what is checked.
 */
#include "platform/headless/CHeadlessAudio.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

namespace
{

constexpr uint32_t RATE = CHeadlessAudio::OUTPUT_RATE;

// The next frames as {left, right} pairs.
std::vector<std::pair<int, int>> mixFrames(CAudioMixer& mixer, size_t frames)
{
    std::vector<int16_t> out(2 * frames);
    mixer.mix(out.data(), frames);
    std::vector<std::pair<int, int>> pairs;
    for (size_t i = 0; i < frames; ++i)
    {
        pairs.emplace_back(out[2 * i], out[2 * i + 1]);
    }
    return pairs;
}

using Frames = std::vector<std::pair<int, int>>;

// Callers declare the image before the mixer, so the bytes handed over by address outlive it.
AudioSample playing(CAudioMixer& mixer, const std::vector<uint8_t>& image)
{
    const AudioSample sample = mixer.allocateSample();
    mixer.setSampleFile(sample, image.data(), image.size());
    mixer.startSample(sample);
    return sample;
}

} // namespace

TEST(CAudioMixer, MixesTwoDimensionalSamples)
{
    const auto mono = makeWav(1, RATE, {100, 200, 300, 400});
    // Pan 64 leaves both sides at full level, while 0 silences the right one. Volume 63 of 127
    // rounds to the nearest integer: 100 * 63 / 127 is 49.6, heard as 50. At twice the output rate
    // every second source frame is skipped.
    const struct
    {
        const char* what;
        std::vector<uint8_t> image;
        int32_t volume;
        int32_t pan;
        int32_t rate;
        Frames expected;
    } cases[] = {
        {"centre", mono, 127, 64, RATE, {{100, 100}, {200, 200}, {300, 300}, {400, 400}, {0, 0}}},
        {"stereo", makeWav(2, RATE, {1, -1, 2, -2}), 127, 64, RATE, {{1, -1}, {2, -2}, {0, 0}}},
        {"left", mono, 127, 0, RATE, {{100, 0}, {200, 0}, {300, 0}, {400, 0}, {0, 0}}},
        {"half volume", mono, 63, 64, RATE, {{50, 50}, {99, 99}, {149, 149}, {198, 198}}},
        {"double rate", mono, 127, 64, 2 * RATE, {{100, 100}, {300, 300}, {0, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CHeadlessAudio mixer;
        const AudioSample sample = mixer.allocateSample();
        mixer.setSampleFile(sample, c.image.data(), c.image.size());
        mixer.setSampleVolume(sample, c.volume);
        mixer.setSamplePan(sample, c.pan);
        mixer.setSamplePlaybackRate(sample, c.rate);
        mixer.startSample(sample);
        EXPECT_EQ(mixFrames(mixer, c.expected.size()), c.expected);
        // A trailing silent frame means the mix ran past the data, which turns the status to DONE.
        // The half volume case asks for just the four frames that exist, so its sample still
        // counts as PLAYING.
        EXPECT_EQ(mixer.sampleStatus(sample),
                  c.expected.back() == std::pair(0, 0) ? AudioStatus::DONE : AudioStatus::PLAYING);
    }
}

TEST(CAudioMixer, LoopsStopsAndResumes)
{
    const auto image = makeWav(1, RATE, {10, 20});
    CHeadlessAudio mixer;
    const AudioSample twice = mixer.allocateSample();
    mixer.setSampleFile(twice, image.data(), image.size());
    // The count is the total number of passes: 2 turns two source frames into four, then silence.
    mixer.setSampleLoopCount(twice, 2);
    mixer.startSample(twice);
    EXPECT_EQ(mixFrames(mixer, 5), (Frames{{10, 10}, {20, 20}, {10, 10}, {20, 20}, {0, 0}}));
    EXPECT_EQ(mixer.sampleStatus(twice), AudioStatus::DONE);

    const AudioSample forever = playing(mixer, image);
    // Zero loops without end. The helper has already started the sample, and starting it again
    // plays from the first frame.
    mixer.setSampleLoopCount(forever, 0);
    mixer.startSample(forever);
    // Three frames end one frame into the second pass, so 20 is due next. Stopping keeps that
    // position, and the silent frame mixed meanwhile does not move it.
    EXPECT_EQ(mixFrames(mixer, 3), (Frames{{10, 10}, {20, 20}, {10, 10}}));
    mixer.stopSample(forever);
    EXPECT_EQ(mixer.sampleStatus(forever), AudioStatus::STOPPED);
    EXPECT_EQ(mixFrames(mixer, 1), (Frames{{0, 0}}));
    mixer.resumeSample(forever);
    EXPECT_EQ(mixFrames(mixer, 2), (Frames{{20, 20}, {10, 10}}));
    mixer.endSample(forever);
    EXPECT_EQ(mixer.sampleStatus(forever), AudioStatus::DONE);
}

// Handles run from 1 to MAX_SAMPLES, and 0 means that none is left. With the rest lent, the
// released 5 must come back, and it reports DONE before it is started.
TEST(CAudioMixer, LendsEachHandleOnce)
{
    CHeadlessAudio mixer;
    for (size_t i = 1; i <= CAudioMixer::MAX_SAMPLES; ++i)
    {
        EXPECT_EQ(mixer.allocateSample(), i);
    }
    EXPECT_EQ(mixer.allocateSample(), 0u);
    mixer.releaseSample(5);
    EXPECT_EQ(mixer.sampleStatus(5), AudioStatus::FREE);
    EXPECT_EQ(mixer.allocateSample(), 5u);
    EXPECT_EQ(mixer.sampleStatus(5), AudioStatus::DONE);
}

TEST(CAudioMixer, HearsThreeDimensionalSamplesFromTheListener)
{
    // The listener at the origin looks along +z with +y up: +x is to its right.
    const auto image = makeWav(1, RATE, {1000});
    // Level falls as minimum distance over distance: 1000 * 10 / 40 is 250. At the maximum
    // distance the sound is cut, though the ratio would still give 100. The listener is not set
    // here, so the sides depend on the mixer's starting orientation.
    const struct
    {
        AudioVector position;
        std::pair<int, int> expected;
    } cases[] = {
        {{0.0f, 0.0f, 5.0f}, {1000, 1000}}, // ahead, inside the minimum distance
        {{0.0f, 0.0f, 40.0f}, {250, 250}},  // four times the minimum distance
        {{0.0f, 0.0f, 100.0f}, {0, 0}},     // at the maximum distance
        {{10.0f, 0.0f, 0.0f}, {0, 1000}},   // to the right
        {{-10.0f, 0.0f, 0.0f}, {1000, 0}},  // to the left
    };
    for (const auto& c : cases)
    {
        CHeadlessAudio mixer;
        const AudioSample3D sample = mixer.allocate3DSample();
        mixer.set3DSampleFile(sample, image.data(), image.size());
        mixer.set3DSampleDistances(sample, 100.0f, 10.0f, 100.0f, 10.0f);
        mixer.set3DSamplePosition(sample, c.position);
        mixer.start3DSample(sample);
        EXPECT_EQ(mixFrames(mixer, 1).front(), c.expected) << c.position.x << " " << c.position.z;
    }
}

TEST(CAudioMixer, OpensStreamsFromFiles)
{
    CTempFolder folder;
    const auto image = makeWav(1, 11025, {7, 7});
    folder.write("Voice/Speech.wav", std::string(image.begin(), image.end()));
    folder.write("bad.wav", "RIFF");
    CHeadlessAudio mixer;
    // Names are matched without regard to case, with either separator.
    const AudioStream stream = mixer.openStream(folder.path() + "\\VOICE\\SPEECH.WAV");
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(mixer.streamPlaybackRate(stream), 11025);
    mixer.startStream(stream);
    mixer.pauseStream(stream, true);
    EXPECT_EQ(mixer.streamStatus(stream), AudioStatus::STOPPED);
    mixer.pauseStream(stream, false);
    EXPECT_EQ(mixer.streamStatus(stream), AudioStatus::PLAYING);
    EXPECT_EQ(mixer.openStream(folder / "missing.wav"), 0u);
    EXPECT_EQ(mixer.openStream(folder / "bad.wav"), 0u);
    // Counting starts at 1 because the first stream holds a slot. The two failed opens must not
    // keep one, or this loop would run out early.
    for (size_t more = 1; more < CAudioMixer::MAX_STREAMS; ++more)
    {
        EXPECT_NE(mixer.openStream(folder / "voice/speech.wav"), 0u);
    }
    EXPECT_EQ(mixer.openStream(folder / "voice/speech.wav"), 0u); // every stream is in use
    mixer.closeStream(stream);
    EXPECT_EQ(mixer.streamStatus(stream), AudioStatus::FREE);
    EXPECT_EQ(mixer.openStream(folder / "voice/speech.wav"), stream);
}

TEST(CAudioMixer, RecordsEveryCall)
{
    const auto image = makeWav(1, RATE, {1});
    CHeadlessAudio mixer;
    const AudioSample sample = mixer.allocateSample();
    mixer.setSampleFile(sample, image.data(), image.size());
    // Twenty bytes stop inside the WAV header, so the load fails and the log shows 0. The whole
    // image is 46 bytes: a 44-byte header and one 16-bit mono value.
    mixer.setSampleFile(sample, image.data(), 20);
    mixer.setSampleVolume(sample, 90);
    mixer.sampleStatus(sample);
    const AudioSample3D sample3D = mixer.allocate3DSample();
    mixer.set3DSamplePosition(sample3D, {-1.5f, 2.0f, 3.0f});
    mixer.set3DSampleDistances(sample3D, 50.0f, 5.0f, 50.0f, 5.0f);
    mixer.set3DListener({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    mixer.openStream("nowhere/none.wav");
    mixer.pauseStream(1, true);
    EXPECT_EQ(mixer.calls(), (std::vector<std::string>{
                                 "allocateSample -> 1",
                                 "setSampleFile 1 46 -> 1",
                                 "setSampleFile 1 20 -> 0",
                                 "setSampleVolume 1 90",
                                 "sampleStatus 1 -> done",
                                 "allocate3DSample -> 1",
                                 "set3DSamplePosition 1 -1.5 2 3",
                                 "set3DSampleDistances 1 50 5 50 5",
                                 "set3DListener 0 0 0 0 0 1 0 1 0",
                                 "openStream nowhere/none.wav -> 0",
                                 "pauseStream 1 1",
                             }));
}
