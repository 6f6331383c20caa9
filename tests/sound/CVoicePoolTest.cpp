/*
 * Tests how the pool shares a few driver samples among a larger set of logical ids. An id stays
 * with its holder until it is freed, while the sample behind it can pass to another id, after
 * which the old one has handle 0. Streams are handled apart, by a single flag that allows one at a
 * time.
 */
#include "SoundTestSupport.h"

namespace
{

// Makes the sample behind the id busy in the driver.
void keepBusy(CHeadlessAudio& audio, AudioSample sample)
{
    const auto image = makeWav(1, 22050, {1});
    audio.setSampleFile(sample, image.data(), image.size());
    // Nothing in these tests mixes audio, so even this one-frame sample stays playing until it is
    // ended.
    audio.startSample(sample);
}

} // namespace

using CVoicePoolTest = CSoundTest;

TEST_F(CVoicePoolTest, StealsTheLowestOldestPriorityBelowTheRequest)
{
    openPool();
    // Record 0 priority 5, records 1 and 2 priority 3 started at 2 s and 1 s, the others 9.
    const int32_t priorities[CVoicePool::MAX_SAMPLES] = {5, 3, 3, 9, 9, 9, 9, 9,
                                                         9, 9, 9, 9, 9, 9, 9, 9};
    for (int32_t id = 0; id < CVoicePool::MAX_SAMPLES; ++id)
    {
        // The clock is set before the allocation, since the pool records the start time there.
        gGameClock.frameCount = id == 1 ? 2 : id == 2 ? 1 : 5;
        ASSERT_EQ(pool->allocSample(priorities[id]), id);
        keepBusy(audio, pool->sampleHandle(id));
    }
    const AudioSample stolen = pool->sampleHandle(2);
    audio.clearCalls();

    // A request steals from strictly lower priorities, so an equal 3 isn't enough.
    EXPECT_EQ(pool->allocSample(3), -1); // nothing below 3
    // Records 1 and 2 both lie below 4, and 2 goes because it started earlier. Ids 0 to 15 are
    // still held, so the new one is 16.
    EXPECT_EQ(pool->allocSample(4), 16);
    EXPECT_EQ(pool->sampleHandle(16), stolen);
    EXPECT_EQ(pool->sampleHandle(2), 0u); // the loser keeps its id without a sample
    EXPECT_EQ(audio.calls().back(), "endSample " + std::to_string(stolen));
}

TEST_F(CVoicePoolTest, TakesTheFirstFinishedSample)
{
    openPool(4, 0);
    for (int32_t id = 0; id < 4; ++id)
    {
        ASSERT_EQ(pool->allocSample(1), id);
        keepBusy(audio, pool->sampleHandle(id));
    }
    // Ended in the driver but not freed in the pool: ids 2 and 3 are still held, and the pool must
    // ask the driver to find their samples.
    audio.endSample(pool->sampleHandle(2));
    audio.endSample(pool->sampleHandle(3));
    const AudioSample finished = pool->sampleHandle(2);
    EXPECT_EQ(pool->allocSample(0), 4); // priority 0 steals nothing, but a finished one is free
    EXPECT_EQ(pool->sampleHandle(4), finished);
    EXPECT_EQ(pool->sampleHandle(2), 0u);
}

TEST_F(CVoicePoolTest, RunsOutOfLogicalIdsBeforeSamples)
{
    openPool();
    // The samples are never made busy, so each can be taken over again and the loop gets past the
    // sample limit until the ids run out.
    for (int32_t id = 0; id < CVoicePool::ID_COUNT; ++id)
    {
        ASSERT_EQ(pool->allocSample(1), id);
    }
    EXPECT_EQ(pool->allocSample(1), -1);
    pool->freeSample(17);
    EXPECT_EQ(pool->allocSample(1), 17);
}

TEST_F(CVoicePoolTest, FreesIdsAndIgnoresOnesOutOfRange)
{
    openPool(2, 2);
    const int32_t id = pool->alloc3DSample(1);
    const AudioSample3D sample = pool->sample3DHandle(id);
    audio.clearCalls();
    // ID_COUNT itself is the first value past the end. Bad ids must neither reach the driver nor
    // index the records.
    for (int32_t bad : {-1, -7, CVoicePool::ID_COUNT, 100000})
    {
        pool->free3DSample(bad);
        EXPECT_EQ(pool->sample3DHandle(bad), 0u);
    }
    EXPECT_TRUE(audio.calls().empty());
    pool->free3DSample(id);
    EXPECT_EQ(audio.calls(), std::vector<std::string>{"end3DSample " + std::to_string(sample)});
    EXPECT_EQ(pool->sample3DHandle(id), 0u);
    EXPECT_EQ(pool->alloc3DSample(1), id);
}

TEST_F(CVoicePoolTest, OpensOneStreamAtATime)
{
    openPool(0, 0);
    const AudioStream first = pool->openStream("SPEECH.WAV");
    ASSERT_NE(first, 0u);
    EXPECT_EQ(pool->openStream("REPLY.WAV"), 0u);
    pool->closeStream(first);
    EXPECT_FALSE(pool->streamOpen);
    EXPECT_NE(pool->openStream("REPLY.WAV"), 0u);
    // The refused second open is missing from the list, so it was turned down before the driver
    // was asked.
    EXPECT_EQ(audio.calls(), (std::vector<std::string>{
                                 "openStream voiceover\\SPEECH.WAV -> 1",
                                 "closeStream 1",
                                 "openStream voiceover\\REPLY.WAV -> 1",
                             }));
}

TEST_F(CVoicePoolTest, GivesItsHandlesBack)
{
    openPool(2, 1);
    // Destroying the pool releases the handles, 2D samples before 3D ones, and the global is
    // cleared since it would point to the destroyed pool.
    pool.reset();
    gVoicePool = nullptr;
    EXPECT_EQ(audio.calls(), (std::vector<std::string>{
                                 "releaseSample 1",
                                 "releaseSample 2",
                                 "release3DSample 1",
                             }));
}
