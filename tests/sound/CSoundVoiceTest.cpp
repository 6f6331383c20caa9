/*
 * Tests the three voice kinds (2D sample, 3D sample and stream) against the headless driver,
 * mostly by comparing its recorded calls. Starting a voice takes an id or a stream from the pool,
 * loads the file, sends the stored settings and starts playback. After that, setters go straight
 * to the driver, and service is where a voice learns that its sample has ended or been taken. The
 * pool's size is set per test to force sharing or shortage.
 */
#include "sound/CSoundVoice.h"

#include "SoundTestSupport.h"

using Calls = std::vector<std::string>;
using CSoundVoiceTest = CSoundTest;

TEST_F(CSoundVoiceTest, StartsEachKindWithTheDriverCallsInOrder)
{
    openPool(2, 2);
    CSampleVoice sample("TONE.WAV");
    CSample3DVoice positioned("TONE.WAV");
    CStreamVoice stream("SPEECH.WAV");
    positioned.position = {1.0f, 2.0f, 3.0f};
    positioned.setDistances(5, 50);
    // The rate is a percentage of the file's own rate, so that rate is asked for first: 22050 x 50
    // / 100 = 11025, and 11025 x 50 / 100 = 5512 after truncation. Position x changes sign on its
    // way to the driver, and the loop flag becomes a loop count of 0.
    const struct
    {
        CSoundVoice* voice;
        Calls calls;
    } cases[] = {
        {&sample,
         {"sampleStatus 1 -> done", "initSample 1", "setSampleFile 1 46 -> 1",
          "samplePlaybackRate 1 -> 22050", "setSampleVolume 1 90", "setSamplePlaybackRate 1 11025",
          "setSampleLoopCount 1 0", "startSample 1"}},
        {&positioned,
         {"sample3DStatus 1 -> done", "set3DSampleFile 1 46 -> 1",
          "sample3DPlaybackRate 1 -> 22050", "set3DSampleVolume 1 90",
          "set3DSampleDistances 1 50 5 50 5", "set3DSamplePlaybackRate 1 11025",
          "set3DSamplePosition 1 -1 2 3", "set3DSampleLoopCount 1 0", "start3DSample 1"}},
        {&stream,
         {"openStream voiceover\\SPEECH.WAV -> 1", "streamPlaybackRate 1 -> 11025",
          "setStreamVolume 1 90", "setStreamPlaybackRate 1 5512", "setStreamLoopCount 1 0",
          "startStream 1"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.calls.back());
        c.voice->volume = 90;
        c.voice->rate = 50;
        c.voice->flags = CSoundVoice::FLAG_LOOP;
        // Drops the calls of the previous row and of opening the pool, so the list compared holds
        // this start alone.
        audio.clearCalls();
        EXPECT_TRUE(c.voice->start());
        EXPECT_EQ(c.voice->state, CSoundVoice::PLAYING);
        EXPECT_EQ(audio.calls(), c.calls);
    }
    // The file's rate is remembered because later rate changes are percentages of it too.
    EXPECT_EQ(positioned.nativeRate, 22050);
    EXPECT_EQ(stream.nativeRate, 11025);
}

TEST_F(CSoundVoiceTest, PassesChangesToAPlayingSample)
{
    openPool(1, 1);
    CSample3DVoice voice("TONE.WAV");
    ASSERT_TRUE(voice.start());
    audio.clearCalls();
    voice.setPosition({4.0f, 5.0f, 6.0f});
    voice.setVolume(30);
    voice.setRate(200);
    voice.setDistances(3, 10);
    // Pausing asks the driver for the sample's status and stops it only if it is playing, so the
    // second call adds a status query and no stop. Resuming asks as well.
    voice.pause(true);
    voice.pause(true); // already stopped: nothing more
    EXPECT_EQ(voice.state, CSoundVoice::PAUSED);
    voice.pause(false);
    EXPECT_EQ(voice.state, CSoundVoice::PLAYING);
    // The rate of 200 percent gives 44100 from 22050, and x is negated here as it is at the start.
    EXPECT_EQ(audio.calls(), (Calls{
                                 "set3DSamplePosition 1 -4 5 6",
                                 "set3DSampleVolume 1 30",
                                 "set3DSamplePlaybackRate 1 44100",
                                 "set3DSampleDistances 1 10 3 10 3",
                                 "sample3DStatus 1 -> playing",
                                 "stop3DSample 1",
                                 "sample3DStatus 1 -> stopped",
                                 "sample3DStatus 1 -> stopped",
                                 "resume3DSample 1",
                             }));
}

TEST_F(CSoundVoiceTest, WithoutAPoolOnlyStores)
{
    CSampleVoice sample("TONE.WAV");
    CSample3DVoice positioned("TONE.WAV");
    CStreamVoice stream("SPEECH.WAV");
    // The casts give the list one element type. Without them the pointers have three different
    // types and the loop doesn't compile.
    for (CSoundVoice* voice :
         {static_cast<CSoundVoice*>(&sample), static_cast<CSoundVoice*>(&positioned),
          static_cast<CSoundVoice*>(&stream)})
    {
        EXPECT_FALSE(voice->start());
        voice->setVolume(70);
        voice->setRate(120);
        voice->setPosition({1.0f, 1.0f, 1.0f});
        voice->setDistances(2, 20);
        voice->pause(true);
        voice->stop();
        voice->service();
        EXPECT_EQ(voice->volume, 70);
        // Pausing a stopped voice must not turn it into a paused one.
        EXPECT_EQ(voice->state, CSoundVoice::STOPPED);
    }
    EXPECT_EQ(sample.rate, 120);
    // A stream ignores the rate while it has nothing open, where a sample voice stores it for its
    // next start.
    EXPECT_EQ(stream.rate, 0);
    EXPECT_EQ(positioned.farDistance, 20);
    EXPECT_TRUE(audio.calls().empty());
}

TEST_F(CSoundVoiceTest, RestartingALoopKeepsItPlaying)
{
    openPool(2, 0);
    CSampleVoice voice("TONE.WAV");
    voice.flags = CSoundVoice::FLAG_LOOP;
    ASSERT_TRUE(voice.start());
    const int32_t id = voice.id;
    audio.clearCalls();
    // A loop that is still playing counts as started: the call succeeds, keeps the id and doesn't
    // reach the driver.
    EXPECT_TRUE(voice.start());
    EXPECT_EQ(voice.id, id);
    EXPECT_TRUE(audio.calls().empty());

    voice.flags = 0; // a one-shot gives its sample back and starts again from the beginning
    EXPECT_TRUE(voice.start());
    EXPECT_EQ(audio.calls().front(), "endSample 1");
    EXPECT_EQ(audio.calls().back(), "startSample 1");
}

TEST_F(CSoundVoiceTest, NoticesALostSampleAtItsNextService)
{
    openPool(1, 0);
    CSampleVoice loser("TONE.WAV");
    CSampleVoice winner("TONE.WAV");
    loser.priority = 1;
    winner.priority = 5;
    ASSERT_TRUE(loser.start());
    ASSERT_TRUE(winner.start());
    // The pool took the sample away without telling the voice, so the id stays valid but its
    // handle is 0. The voice still has to hand that id back.
    EXPECT_EQ(loser.id, 0);
    EXPECT_EQ(pool->sampleHandle(0), 0u);
    loser.service();
    EXPECT_EQ(loser.state, CSoundVoice::STOPPED);
    EXPECT_EQ(loser.id, -1);
    // Ends the winner's sample in the driver so that the pool's single sample can be allocated
    // again, even at priority 0.
    audio.endSample(pool->sampleHandle(winner.id));
    EXPECT_EQ(pool->allocSample(0), 0); // the lost id is free again
}

TEST_F(CSoundVoiceTest, RestartingAfterALossGivesTheOldIdBack)
{
    openPool(1, 0);
    CSampleVoice loser("TONE.WAV");
    CSampleVoice winner("TONE.WAV");
    loser.priority = 1;
    winner.priority = 5;
    ASSERT_TRUE(loser.start());
    ASSERT_TRUE(winner.start());
    audio.endSample(pool->sampleHandle(winner.id)); // the winner is done; the loser starts again
    ASSERT_TRUE(loser.start());
    // The winner still holds id 1. Getting 0 again shows that start returns the old id before it
    // asks for a new one; otherwise ids would leak with every loss.
    EXPECT_EQ(loser.id, 0);
}

TEST_F(CSoundVoiceTest, ServiceStartsPendingVoicesAndEndsFinishedOnes)
{
    openPool(1, 0);
    CSampleVoice voice("TONE.WAV");
    // Sets by hand the state in which a channel leaves a voice it has accepted.
    voice.state = CSoundVoice::START_PENDING;
    voice.service();
    EXPECT_EQ(voice.state, CSoundVoice::PLAYING);
    int16_t frames[2 * 4];
    audio.mix(frames, 4); // plays its one frame to the end
    voice.service();
    EXPECT_EQ(voice.state, CSoundVoice::STOPPED);
    EXPECT_EQ(voice.id, -1);
}

TEST_F(CSoundVoiceTest, SoundsThatCannotPlayFailToStart)
{
    openPool(1, 1);
    // Has the RIFF and WAVE marks but no usable format or sound data behind them.
    folder.write("BROKEN.WAV", "RIFF....WAVEdata");
    CSampleVoice missing("NOFILE.WAV");
    CSample3DVoice missing3D("NOFILE.WAV");
    CStreamVoice missingStream("NOFILE.WAV");
    for (CSoundVoice* voice :
         {static_cast<CSoundVoice*>(&missing), static_cast<CSoundVoice*>(&missing3D),
          static_cast<CSoundVoice*>(&missingStream)})
    {
        EXPECT_FALSE(voice->start());
        EXPECT_EQ(voice->state, CSoundVoice::STOPPED);
        EXPECT_EQ(voice->id, -1);
    }
    // If the failed start had kept its id, this would return 1.
    EXPECT_EQ(pool->allocSample(1), 0); // the missing sample gave its id back

    // A file that is not a sound starts, is silent and ends at its next service.
    pool->freeSample(0);
    CSampleVoice broken("BROKEN.WAV");
    ASSERT_TRUE(broken.start());
    // The driver has nothing to play for this voice, so service finds it done and stops it.
    broken.service();
    EXPECT_EQ(broken.state, CSoundVoice::STOPPED);
}

TEST_F(CSoundVoiceTest, StreamsOneAtATime)
{
    // Streams need no samples, so an empty pool is enough.
    openPool(0, 0);
    CStreamVoice first("SPEECH.WAV");
    CStreamVoice second("REPLY.WAV");
    ASSERT_TRUE(first.start());
    EXPECT_FALSE(second.start());
    // Unlike a sample voice, a stream that is already open refuses a second start. The failure
    // must not close or forget the stream it owns.
    EXPECT_FALSE(first.start()); // its own stream stays open and stays its own
    EXPECT_NE(first.stream, 0u);
    first.stop();
    EXPECT_EQ(first.stream, 0u);
    EXPECT_TRUE(second.start());
}
