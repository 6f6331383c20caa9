/*
 * Drives a channel directly, with no manager, pool or driver: voices made with a null name are
 * queued and taken out, and the channel's count and list must agree after each change. The last
 * test uses no queue and checks the arithmetic that turns a requested volume into the one the
 * voice gets.
 */
#include "sound/CSoundChannel.h"

#include "sound/CSoundVoice.h"

#include <gtest/gtest.h>

TEST(CSoundChannel, QueuesVoicesUpToItsCapacity)
{
    CSoundChannel channel;
    channel.capacity = 2;
    channel.priority = 6;
    CSampleVoice first(nullptr);
    CSampleVoice second(nullptr);
    CSampleVoice third(nullptr);
    EXPECT_FALSE(channel.start(nullptr));
    EXPECT_TRUE(channel.start(&first));
    EXPECT_TRUE(channel.start(&second));
    EXPECT_FALSE(channel.start(&third));
    EXPECT_EQ(channel.count, 2);
    EXPECT_EQ(first.state, CSoundVoice::START_PENDING);
    EXPECT_EQ(first.priority, 6);
    EXPECT_EQ(third.state, CSoundVoice::STOPPED);
    // A refused voice keeps its initial priority of -1, so the channel must check its capacity
    // before it writes to the voice.
    EXPECT_EQ(third.priority, -1);
}

TEST(CSoundChannel, StopTakesEveryEntryOfTheVoiceOut)
{
    CSoundChannel channel;
    channel.capacity = 4;
    CSampleVoice twice(nullptr);
    CSampleVoice other(nullptr);
    channel.start(&twice);
    channel.start(&other);
    // The list accepts a voice twice, so stop has to search on after its first match.
    channel.start(&twice);
    channel.stop(&twice);
    EXPECT_EQ(channel.count, 1);
    EXPECT_EQ(channel.voices.first(), &other);
    EXPECT_EQ(channel.voices.next(), nullptr);
    channel.stopAll();
    EXPECT_EQ(channel.count, 0);
    EXPECT_TRUE(channel.voices.isEmpty());
}

TEST(CSoundChannel, ScalesVolumeByChannelAndMaster)
{
    const int32_t master80 = 80;
    const int32_t master33 = 33;
    // The channel and master volumes are percentages: 40 x 50 x 80 / 10000 = 16. A null master
    // counts as 100.
    const struct
    {
        int32_t channelVolume;
        const int32_t* master;
        int32_t given;
        int32_t expected;
    } cases[] = {
        {100, nullptr, 80, 80},
        {50, nullptr, 80, 40},
        {50, &master80, 40, 16},
        {33, &master33, 99, 10}, // 99 x 33 x 33 / 10000 = 10.78, truncated
    };
    for (const auto& c : cases)
    {
        CSoundChannel channel;
        channel.volume = c.channelVolume;
        channel.master = c.master;
        CSampleVoice voice(nullptr);
        channel.setVolume(&voice, c.given);
        EXPECT_EQ(voice.volume, c.expected);
    }
}
