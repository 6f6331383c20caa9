/*
 * Exercises the sound manager over a headless driver that records calls and mixes on request. A
 * sound instance owns a voice, startInstance puts that voice in one of the manager's channels, and
 * the voice's service then moves it through pending, playing and stopped. Named sounds take
 * another path, through a linked queue whose entries carry a class as their priority. The manager
 * is reached through gSoundManager by static functions, so the fixture keeps that pointer and its
 * own manager in step.
 */
#include "SoundTestSupport.h"
#include "core/CRandom.h"
#include "sound/CSurfaceSoundTable.h"

namespace
{

// A manager over the test's pool, installed as gSoundManager; fresh() starts another.
class CSoundManagerTest : public CSoundTest
{
  protected:
    void SetUp() override
    {
        CSoundTest::SetUp();
        openPool();
        fresh();
    }

    void TearDown() override
    {
        // The manager goes before the base class tears down the pool, and the global is cleared so
        // that it doesn't dangle.
        manager.reset();
        gSoundManager = nullptr;
        CSoundTest::TearDown();
    }

    void fresh()
    {
        // Without this reset the assignment below would construct the new manager while the old
        // one still existed. A fresh manager starts with an empty queue and default channels.
        manager.reset();
        manager = std::make_unique<CSoundManager>();
        gSoundManager = manager.get();
    }

    // An instance of the named sound with a voice of the kind.
    CSoundInstance* instance(const char* name, int32_t kind, uint32_t flags = 0)
    {
        // The caller holds the reference that createSound returns and gives it back with
        // releaseSound, which drops the voice too.
        CSoundInstance* sound = CSoundManager::createSound(name, nullptr, 10, 6, flags, 0);
        sound->setSoundName(name);
        manager->createVoice(*sound, kind);
        return sound;
    }

    std::vector<std::string> queued() const
    {
        std::vector<std::string> names;
        // Walks the manager's own links from the front, so the names come out in queue order. The
        // cast relies on the queue holding nothing but sound instances.
        for (const CLinkedObject* link = manager->queueFirst; link != nullptr; link = link->next)
        {
            names.push_back(static_cast<const CSoundInstance*>(link)->soundName);
        }
        // Checked at every call, so a path that unlinks an entry without lowering the count fails
        // in whichever test looks at the queue.
        EXPECT_EQ(manager->queueCount, int32_t(names.size()));
        return names;
    }

    std::unique_ptr<CSoundManager> manager;
    CGlobalScope<CSoundManager*> managerScope{gSoundManager, nullptr};
    // Starts the generator from the state to which the random test below returns after its trial
    // draws.
    CGlobalScope<uint32_t> randomScope{gRandomState, RANDOM_START_STATE};
};

using Names = std::vector<std::string>;

} // namespace

// The static functions must accept a missing manager: play, stop and volume calls then change
// nothing, while creation, position, distances and release still act on the instance itself.
TEST_F(CSoundManagerTest, WithoutAManagerInstancesStillWork)
{
    manager.reset();
    gSoundManager = nullptr;
    CSoundInstance* sound = CSoundManager::createSound("cardeath.wav", nullptr, 10, 7, 10, 0);
    // The flags passed in are 10, and the instance adds the bit of value 4, giving 14.
    EXPECT_EQ(sound->flags, 14u);
    EXPECT_EQ(sound->volume, 80);
    EXPECT_EQ(sound->priority, 3);
    EXPECT_STREQ(sound->soundName, "");
    EXPECT_EQ(sound->voice, nullptr);

    // Without a manager createSound leaves the voice null, so the test attaches one by hand to see
    // what is forwarded to it.
    sound->voice = std::make_unique<CSample3DVoice>("TONE.WAV");
    auto* voice = static_cast<CSample3DVoice*>(sound->voice.get());
    sound->setPosition({1.0f, 2.0f, 3.0f});
    CSoundManager::setSoundDistances(sound, 3, 10);
    EXPECT_EQ(voice->position, (CVector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(voice->nearDistance, 3);
    EXPECT_EQ(voice->farDistance, 10);

    CSoundManager::playSound(sound, -1);
    CSoundManager::stopSound(sound);
    CSoundManager::applyVolume(sound, 30);
    CSoundManager::playNamed("SPEECH.WAV", 0, 3);
    CSoundManager::playRandomOfKinds(0, nullptr, "SPEECH.WAV");
    CSoundManager::playNamedOrRandom(0, "SPEECH.WAV");
    // A type without events finds nothing, so the descriptor passed here is null.
    CSoundManager::playOneShot({}, CSurfaceSound("Gravel").findEvent("Impact"), 50);
    EXPECT_EQ(sound->volume, 80);
    EXPECT_EQ(voice->state, CSoundVoice::STOPPED);

    // The extra reference keeps the object readable after releaseSound, which marks it dead, drops
    // its voice and gives back one of the two references. The release below gives back the last.
    sound->addRef();
    CSoundManager::releaseSound(sound);
    EXPECT_FALSE(sound->isAlive());
    EXPECT_EQ(sound->refCount(), 1);
    EXPECT_EQ(sound->voice, nullptr);
    sound->release();
    EXPECT_TRUE(audio.calls().empty());
}

// The limit counts voices of one sound name over all the channels, not per channel. When it is
// reached, a voice from a channel of higher priority replaces one that is already in, and others
// are refused.
TEST_F(CSoundManagerTest, PlaysAtMostTwoOfOneSoundFromOneChannel)
{
    manager->channels[3].priority = 2;
    manager->channels[4].priority = 5;
    CSoundInstance* first = instance("TONE.WAV", 3);
    CSoundInstance* second = instance("TONE.WAV", 3);
    CSoundInstance* third = instance("TONE.WAV", 3);
    CSoundInstance* louder = instance("TONE.WAV", 4);
    EXPECT_TRUE(manager->startInstance(*first));
    EXPECT_TRUE(manager->startInstance(*second));
    EXPECT_FALSE(manager->startInstance(*third));
    // From a more important channel the new one takes the place of the first.
    EXPECT_TRUE(manager->startInstance(*louder));
    // The replaced voice also leaves its channel, so the count of channel 3 falls from 2 to 1
    // while channel 4 gains one.
    EXPECT_EQ(first->voice->state, CSoundVoice::STOPPED);
    EXPECT_EQ(manager->channels[3].count, 1);
    EXPECT_EQ(manager->channels[4].count, 1);
    // A started voice is not started again.
    EXPECT_FALSE(manager->startInstance(*second));
    for (CSoundInstance* sound : {first, second, third, louder})
    {
        CSoundManager::releaseSound(sound);
    }
    // Releasing an instance unlists its voice, and it must also cope with voices that were refused
    // or replaced and are in no channel.
    EXPECT_EQ(manager->channels[3].count, 0);
    EXPECT_EQ(manager->channels[4].count, 0);
}

// Each level adds to the one below it: level 1 brings classes 0 to 4, level 2 adds 5 and 6, and
// level 3 adds 7 to 9. Classes -1 and 10 are enabled even at level 0.
TEST_F(CSoundManagerTest, TheDetailLevelEnablesChannelClasses)
{
    const struct
    {
        int32_t level;
        std::vector<int32_t> enabled; // of the classes -1 to 10
    } cases[] = {
        {0, {-1, 10}},
        {1, {-1, 0, 1, 2, 3, 4, 10}},
        {2, {-1, 0, 1, 2, 3, 4, 5, 6, 10}},
        {3, {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const auto& c : cases)
    {
        manager->detailLevel = c.level;
        std::vector<int32_t> enabled;
        for (int32_t soundClass = -1; soundClass <= 10; ++soundClass)
        {
            if (manager->isClassEnabled(soundClass))
            {
                enabled.push_back(soundClass);
            }
        }
        EXPECT_EQ(enabled, c.enabled) << "level " << c.level;
    }

    manager->detailLevel = 1;
    // Level 1 ends at class 4, so this sound of kind 5 gets its voice but is refused at the start.
    CSoundInstance* sound = instance("TONE.WAV", 5);
    EXPECT_FALSE(manager->startInstance(*sound));
    CSoundManager::releaseSound(sound);
}

TEST_F(CSoundManagerTest, PositionalSoundsStartOnlyInsideTheFarDistance)
{
    manager->farDistance = 100.0f;
    // Distances run from the origin here. 59 and 80 give 3481 + 6400 = 9881, just under 100
    // squared, while 60 and 80 give exactly 10000 and are refused, so the comparison is strict.
    const struct
    {
        CVector3 position;
        bool starts;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, true},
        {{59.0f, 0.0f, 80.0f}, true},
        {{60.0f, 0.0f, 80.0f}, false}, // exactly at the far distance
        {{0.0f, -300.0f, 0.0f}, false},
    };
    for (const auto& c : cases)
    {
        CSoundInstance* sound = instance("TONE.WAV", 2, CSoundInstance::FLAG_POSITIONAL);
        sound->setPosition(c.position);
        EXPECT_EQ(manager->startInstance(*sound), c.starts) << c.position.x << " " << c.position.y;
        CSoundManager::releaseSound(sound);
    }
}

TEST_F(CSoundManagerTest, MakesTheVoiceTheKindAsks)
{
    // The positional flag outranks the kind: kind 1 makes a stream without it and a 3D voice with
    // it. A kind with no channel of its own, such as 12, falls back to channel 0.
    const struct
    {
        uint32_t flags;
        int32_t kind;
        const char* voice;
        int32_t channel;
    } cases[] = {
        {CSoundInstance::FLAG_POSITIONAL, 3, "3D", 3},
        {CSoundInstance::FLAG_POSITIONAL, 1, "3D", 1},
        {0, 1, "stream", 1},
        {0, 9, "2D", 9},
        {0, 0, "2D", 0},
        {0, 12, "2D", 0},
        {CSoundInstance::FLAG_LOOP, 2, "2D", 2},
    };
    for (const auto& c : cases)
    {
        CSoundInstance* sound = instance("TONE.WAV", c.kind, c.flags);
        const CSoundVoice* voice = sound->voice.get();
        // 2D is what remains when neither cast succeeds, so a null voice would pass as 2D here and
        // fail at the flags below.
        const char* made = dynamic_cast<const CSample3DVoice*>(voice) ? "3D"
                           : dynamic_cast<const CStreamVoice*>(voice) ? "stream"
                                                                      : "2D";
        EXPECT_STREQ(made, c.voice);
        EXPECT_EQ(sound->channel, c.channel);
        // The loop flag is the one flag handed on to the voice. The positional rows therefore
        // expect 0.
        EXPECT_EQ(voice->flags, c.flags & CSoundInstance::FLAG_LOOP);
        EXPECT_EQ(voice->volume, 80);
        CSoundManager::releaseSound(sound);
    }
}

TEST_F(CSoundManagerTest, VolumeTableAndChannelsScaleTheVolume)
{
    // The table entry has no extension but matches ENGINE01.WAV.
    manager->addVolume("ENGINE01", 50);
    manager->addVolume("ENGINE01", 10); // only the first match counts
    // The table's percentage is applied first, then channel and master: 80 x 50 / 100 = 40, and 40
    // x 50 x 80 / 10000 = 16. Had the second entry counted, the first row would give 8.
    const struct
    {
        const char* name;
        int32_t channelVolume;
        int32_t master;
        int32_t voiceVolume;
    } cases[] = {
        {"ENGINE01.WAV", 100, 100, 40},
        {"HORN.WAV", 100, 100, 80},
        {"ENGINE01.WAV", 50, 80, 16},
    };
    for (const auto& c : cases)
    {
        manager->channels[2].volume = c.channelVolume;
        manager->masterVolume = c.master;
        CSoundInstance* sound = instance(c.name, 2);
        CSoundManager::applyVolume(sound, 80);
        EXPECT_EQ(sound->voice->getVolume(), c.voiceVolume) << c.name;
        CSoundManager::releaseSound(sound);
    }

    // With the manager disabled, applyVolume returns before it stores anything, so the instance
    // keeps 80 and not 20.
    manager->enabled = 0;
    CSoundInstance* sound = instance("HORN.WAV", 2);
    CSoundManager::applyVolume(sound, 20);
    EXPECT_EQ(sound->volume, 80);
    CSoundManager::releaseSound(sound);
}

TEST_F(CSoundManagerTest, StoppingAndReleasingTakeTheVoiceOutOfItsChannel)
{
    CSoundInstance* stopped = instance("TONE.WAV", 2);
    CSoundInstance* finished = instance("TONE.WAV", 2);
    ASSERT_TRUE(manager->startInstance(*stopped));
    ASSERT_TRUE(manager->startInstance(*finished));
    CSoundManager::stopSound(stopped);
    EXPECT_EQ(stopped->voice->state, CSoundVoice::STOPPED);
    EXPECT_EQ(manager->channels[2].count, 1);

    // The other plays to its end and is noticed; releasing it then still unlists it.
    finished->voice->service();
    // Starting through a channel leaves the voice pending, and the service above starts its
    // sample. Mixing four stereo frames runs past the end of the tone, which the voice notices at
    // its next service.
    int16_t frames[2 * 4];
    audio.mix(frames, 4);
    finished->voice->service();
    ASSERT_EQ(finished->voice->state, CSoundVoice::STOPPED);
    CSoundManager::releaseSound(finished);
    // The voice had already stopped by itself but was still listed. Release must therefore unlist
    // it whatever its state, or the channel would keep a pointer to a destroyed voice.
    EXPECT_EQ(manager->channels[2].count, 0);
    EXPECT_TRUE(manager->channels[2].voices.isEmpty());

    // Both left the group: two more of the sound may start.
    CSoundInstance* again = instance("TONE.WAV", 2);
    // Stopping doesn't use an instance up: its voice can be started again once it has left the
    // channel.
    EXPECT_TRUE(manager->startInstance(*stopped));
    EXPECT_TRUE(manager->startInstance(*again));
    CSoundManager::releaseSound(stopped);
    CSoundManager::releaseSound(again);
}

TEST_F(CSoundManagerTest, QueuesNamedSoundsByClass)
{
    for (const char* name : {"A.WAV", "B.WAV", "C.WAV"})
    {
        CSoundManager::playNamed(name, 0, 3);
    }
    EXPECT_EQ(queued(), (Names{"A.WAV", "B.WAV", "C.WAV"}));
    // Queued names also take room in channel 1, so its count follows the queue here.
    EXPECT_EQ(manager->channels[1].count, 3);

    CSoundManager::playNamed("D.WAV", 0, 1); // class 1 stops all but the first
    EXPECT_EQ(queued(), (Names{"A.WAV", "D.WAV"}));
    EXPECT_EQ(manager->channels[1].count, 1);

    // Classes 5 and 6 are dropped while something is queued. The class 6 entry further down gets
    // in because it finds the queue empty.
    for (int32_t dropped : {5, 6})
    {
        CSoundManager::playNamed("E.WAV", 0, dropped);
    }
    CSoundManager::playNamed(nullptr, 0, 3);
    CSoundManager::playNamed("", 0, 3);
    EXPECT_EQ(queued(), (Names{"A.WAV", "D.WAV"}));

    // Behind a class of 5 or more, a lesser class clears the queue behind the first.
    fresh();
    CSoundManager::playNamed("X.WAV", 0, 6);
    CSoundManager::playNamed("Y.WAV", 0, 3);
    // Y is queued behind X first. Z then clears what stands behind X, so Y goes and X stays.
    CSoundManager::playNamed("Z.WAV", 0, 4);
    EXPECT_EQ(queued(), (Names{"X.WAV", "Z.WAV"}));
    EXPECT_EQ(manager->queueLast->priority, 4);

    // Disabling the manager refuses new names but leaves the entries already queued.
    manager->enabled = 0;
    CSoundManager::playNamed("W.WAV", 0, 3);
    EXPECT_EQ(queued(), (Names{"X.WAV", "Z.WAV"}));
}

TEST_F(CSoundManagerTest, PlaysRandomSetsOfNamedSounds)
{
    // The three calls below queue 3 + 3 + 1 = 7 entries, so the capacity is raised out of their
    // way.
    manager->channels[1].capacity = 10;
    CSoundManager::playRandomOfKinds(0, nullptr, nullptr); // no name and no bodies: nothing
    EXPECT_TRUE(queued().empty());

    // Kind 0 holds bodies, 1 lead-ins, 2 tails and 3 single lines. Other kinds, such as 4, are
    // refused.
    const std::pair<int32_t, const char*> entries[] = {
        {1, "IN1"},   {0, "BODY1"}, {1, "IN2"},   {0, "BODY2"},
        {0, "BODY3"}, {2, "TAIL1"}, {3, "LINE1"}, {3, "LINE2"},
    };
    for (const auto& [kind, name] : entries)
    {
        EXPECT_TRUE(manager->addNamedSound(kind, name));
    }
    EXPECT_FALSE(manager->addNamedSound(4, "NONE"));

    // The draws, in order: lead-in, body (only without a name), tail, single line.
    const int32_t in = random15() % 2;
    const int32_t body = random15() % 3;
    const int32_t tail = random15() % 1;
    const int32_t inWithName = random15() % 2;
    const int32_t tailWithName = random15() % 1;
    const int32_t line = random15() % 2;
    // Rewinds the generator so that the manager repeats the draws just made.
    gRandomState = RANDOM_START_STATE;
    const std::string ins[] = {"IN1", "IN2"};
    const std::string bodies[] = {"BODY1", "BODY2", "BODY3"};
    const std::string lines[] = {"LINE1", "LINE2"};

    CSoundManager::playRandomOfKinds(0, nullptr, nullptr);
    CSoundManager::playRandomOfKinds(0, nullptr, "GIVEN");
    CSoundManager::playNamedOrRandom(0, nullptr);
    EXPECT_EQ(queued(), (Names{ins[in], bodies[body], "TAIL1", ins[inWithName], "GIVEN", "TAIL1",
                               lines[line]}));
    EXPECT_EQ(tail + tailWithName, 0);
    // The single line is queued with class 2 behind a set that began with class 3, and unlike
    // class 1 it leaves the earlier entries in place.
    EXPECT_EQ(manager->queueLast->priority, 2);
    EXPECT_EQ(manager->queueFirst->priority, 3);
}
