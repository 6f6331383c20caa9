#pragma once

#include "core/CNameRegistry.h"
#include "core/CNamedObject.h"
#include "core/CVector3.h"
#include "sound/CSoundChannel.h"
#include "sound/CSoundInstance.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct CSoundDescriptor;

// The instances of one sound that are playing, so that no more than two play at once.
class CSoundGroup : public CNamedObject
{
  public:
    using CNamedObject::CNamedObject;

    int32_t count = 0;
    std::vector<CSoundInstance*> members; // borrowed
};

// Plays sound instances in its ten channels, limits the instances of one sound, drops what the
// detail level or the distance rules out, and queues named sounds played as streams.
//
// The operations are reached without an object: each finds the manager in gSoundManager and
// returns at once while there is none, so that callers need not test it. Creating, positioning
// and releasing instances and passing distances to their voices work without a manager.
class CSoundManager
{
  public:
    static constexpr int32_t CHANNEL_COUNT = 10;
    static constexpr int32_t INTERFACE_SOUND_COUNT = 10;
    static constexpr size_t VOLUME_KEY_LENGTH = 8;
    static constexpr int32_t NAMED_KIND_COUNT = 4; // lead-ins, bodies, tails, single lines

    CSoundManager();
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;
    // Releases the queued named sounds and the interface sounds.
    ~CSoundManager();

    // A new instance, volume 80, priority 3, flags 4 | flags; of the arguments only the flags are
    // kept (its sound name stays empty).
    static CSoundInstance* createSound(const char* fileName,
                                       const void* owner,
                                       int32_t priority,
                                       int32_t kind,
                                       uint32_t flags,
                                       int32_t extra);
    static void
    setSoundDistances(CSoundInstance* instance, int32_t nearDistance, int32_t farDistance);
    // Stops and destroys the voice, takes the instance out of the manager, clears its alive flag
    // and releases the caller's reference.
    static void releaseSound(CSoundInstance* instance);

    static void playSound(CSoundInstance* instance, int32_t loops);
    static void
    playOneShot(const CVector3& position, const CSoundDescriptor* sound, uint16_t volume);
    static void stopSound(CSoundInstance* instance);
    static void applyVolume(CSoundInstance* instance, uint16_t volume);
    static void playNamed(const char* name, int32_t unused, int32_t soundClass);
    static void playRandomOfKinds(int32_t unused, const void* speaker, const char* name);
    static void playNamedOrRandom(int32_t unused, const char* name);

    bool isClassEnabled(int32_t soundClass) const;
    bool startInstance(CSoundInstance& instance);
    void createVoice(CSoundInstance& instance, int32_t kind);
    void removeFromGroup(CSoundInstance& instance);
    void stopQueuedNamed();

    // The volume table and the named-sound list; whoever creates the manager fills them.
    void addVolume(const char* key, uint16_t percent);
    // False for a kind outside 0 to 3.
    bool addNamedSound(int32_t kind, const char* name);

    uint32_t enabled = 1;
    int32_t detailLevel = 3; // 0 to 3
    // Positional sounds this far from the listener or further do not start: the current camera
    // view's far distance, kept here by whoever owns the view.
    float farDistance = 0.0f;
    std::array<CSoundChannel, CHANNEL_COUNT> channels;
    int32_t masterVolume = 100; // percent, scales every channel
    int32_t speechVolume = 100;
    int32_t effectsVolume = 100;
    int32_t musicVolume = 100;
    // Sounds of the user interface; the manager holds one reference to each that is set.
    std::array<CSoundInstance*, INTERFACE_SOUND_COUNT> interfaceSounds{};

    // The named sounds being played, first the one playing; linked through the instances.
    CSoundInstance* queueFirst = nullptr;
    CSoundInstance* queueLast = nullptr;
    int32_t queueCount = 0;

  private:
    struct VolumeEntry
    {
        char key[VOLUME_KEY_LENGTH + 1];
        uint16_t percent;
    };
    struct NamedSound
    {
        int32_t kind;
        std::string name;
    };

    void release(CSoundInstance& instance);
    void setVolume(CSoundInstance& instance, uint16_t volume);
    void named(const char* name, int32_t soundClass);
    void randomOfKinds(const char* name);
    void namedOrRandom(const char* name);
    void unlinkQueued(CSoundInstance& instance);
    void appendQueued(CSoundInstance& instance);
    CSoundGroup& groupOf(const char* soundName);
    const NamedSound* pick(int32_t kind, int32_t index) const;

    std::vector<VolumeEntry> m_volumes;
    std::vector<NamedSound> m_namedSounds;
    std::array<int32_t, NAMED_KIND_COUNT> m_namedCounts{};
    CNameRegistry m_groups;
};

// Null: the editor never creates a sound manager.
extern CSoundManager* gSoundManager;
