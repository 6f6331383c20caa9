/*
 * Gives sound instances their voices, admits them to channels and limits how many instances of one
 * name play together. createVoice() builds the voice and picks the channel, startInstance()
 * applies the limits, and releaseSound() undoes both. Sounds played by name go through named(),
 * which also links the instance into a queue whose head decides whether a newcomer is dropped or
 * clears others out. Channels and groups hold bare pointers, so an instance has to leave them
 * before its voice or the instance itself is destroyed.
 */
#include "sound/CSoundManager.h"

#include "core/CRandom.h"

#include <algorithm>
#include <cstring>

// The constructor does not set this. While it is null, stopSound(), applyVolume() and the
// functions that play by name do nothing, but releaseSound() still frees the instance.
CSoundManager* gSoundManager = nullptr;

namespace
{

constexpr int32_t STREAM_VOICE = 1;
constexpr int32_t NAMED_CHANNEL = 1; // streams play here
constexpr int32_t NAMED_CLASS = 3;
constexpr int32_t SINGLE_LINE_CLASS = 2;
constexpr int32_t DEFAULT_CHANNEL_CAPACITY = 4;

bool hasText(const char* text) { return text != nullptr && text[0] != '\0'; }

} // namespace

CSoundManager::CSoundManager()
{
    for (CSoundChannel& channel : channels)
    {
        channel.capacity = DEFAULT_CHANNEL_CAPACITY;
        // The channels keep the address, so a new masterVolume is picked up the next time a
        // voice's volume is set.
        channel.master = &masterVolume;
    }
}

CSoundManager::~CSoundManager()
{
    // Channels are emptied first: they only borrow the voices, which go away with the instances
    // released below.
    for (CSoundChannel& channel : channels)
    {
        channel.stopAll();
    }
    while (queueFirst != nullptr)
    {
        CSoundInstance* queued = queueFirst;
        // Unlinked before the releases, since the second one may delete the instance and its links
        // with it.
        unlinkQueued(*queued);
        queued->release(); // the queue's reference
        queued->release(); // the one it was created with
    }
    for (CSoundInstance*& sound : interfaceSounds)
    {
        if (sound != nullptr)
        {
            sound->release();
            sound = nullptr;
        }
    }
}

CSoundInstance*
CSoundManager::createSound(const char*, const void*, int32_t, int32_t, uint32_t flags, int32_t)
{
    return new CSoundInstance(flags);
}

void CSoundManager::setSoundDistances(CSoundInstance* instance,
                                      int32_t nearDistance,
                                      int32_t farDistance)
{
    if (instance != nullptr && instance->voice != nullptr)
    {
        instance->voice->setDistances(nearDistance, farDistance);
    }
}

// Gives up the caller's reference, so the instance must not be used afterwards. The manager's
// cleanup runs first, while the voice and the name are still there to find the channel and group
// by.
void CSoundManager::releaseSound(CSoundInstance* instance)
{
    if (instance == nullptr)
    {
        return;
    }
    if (gSoundManager != nullptr)
    {
        gSoundManager->release(*instance);
    }
    instance->voice.reset();
    instance->die();
    instance->release();
}

void CSoundManager::release(CSoundInstance& instance)
{
    // A stopped voice leaves its channel too, so that the channel never lists a destroyed voice.
    if (instance.voice != nullptr && instance.channel >= 0 && instance.channel < CHANNEL_COUNT)
    {
        channels[instance.channel].stop(instance.voice.get());
    }
    instance.voice.reset();
    removeFromGroup(instance);
    // The queue is searched first because unlinkQueued() must not see an instance that is not
    // queued: with both links null it would pass for the sole entry, and the whole queue would be
    // lost.
    for (CSoundInstance* queued = queueFirst; queued != nullptr;
         queued = static_cast<CSoundInstance*>(queued->next))
    {
        if (queued == &instance)
        {
            unlinkQueued(instance);
            instance.release(); // the queue's reference; the caller still holds one
            break;
        }
    }
    // Nothing in this program takes the manager's extra reference; never drop the caller's.
    if ((instance.flags & CSoundInstance::FLAG_MANAGER_REF) != 0 && instance.refCount() > 1)
    {
        instance.release();
    }
}

void CSoundManager::playSound(CSoundInstance*, int32_t) {}

void CSoundManager::playOneShot(const CVector3&, const CSoundDescriptor*, uint16_t) {}

// Unlike releaseSound(), this leaves the instance its voice, its references and any place in the
// queue.
void CSoundManager::stopSound(CSoundInstance* instance)
{
    if (gSoundManager == nullptr || instance == nullptr)
    {
        return;
    }
    if (instance->channel >= 0 && instance->channel < CHANNEL_COUNT)
    {
        gSoundManager->channels[instance->channel].stop(instance->voice.get());
    }
    gSoundManager->removeFromGroup(*instance);
}

void CSoundManager::applyVolume(CSoundInstance* instance, uint16_t volume)
{
    if (gSoundManager != nullptr && instance != nullptr)
    {
        gSoundManager->setVolume(*instance, volume);
    }
}

// Stores the instance's own volume and sends the voice the scaled one. With a table entry of 50
// percent and volume 80 the channel receives 40, which it scales again by its own and the master
// volume. While sound is disabled the new value is not even stored.
void CSoundManager::setVolume(CSoundInstance& instance, uint16_t volume)
{
    if (enabled == 0)
    {
        return;
    }
    instance.volume = volume;
    int32_t percent = 100;
    for (const VolumeEntry& entry : m_volumes)
    {
        // The first match wins, so a later entry with the same key has no effect. A key shorter
        // than VOLUME_KEY_LENGTH must equal the whole name: "door" matches "door" but not "doors".
        if (std::strncmp(entry.key, instance.soundName, VOLUME_KEY_LENGTH) == 0)
        {
            percent = entry.percent;
            break;
        }
    }
    if (instance.voice != nullptr && instance.channel >= 0 && instance.channel < CHANNEL_COUNT)
    {
        channels[instance.channel].setVolume(instance.voice.get(), percent * volume / 100);
    }
}

// Each detail level adds classes to those below it: level 2 admits 0 to 6 but not 7 to 9.
// startInstance() passes the channel number as the class.
bool CSoundManager::isClassEnabled(int32_t soundClass) const
{
    if (soundClass >= 0 && soundClass <= 4)
    {
        return detailLevel >= 1;
    }
    if (soundClass == 5 || soundClass == 6)
    {
        return detailLevel >= 2;
    }
    if (soundClass >= 7 && soundClass <= 9)
    {
        return detailLevel >= 3;
    }
    return true;
}

CSoundGroup& CSoundManager::groupOf(const char* soundName)
{
    if (auto* group = static_cast<CSoundGroup*>(m_groups.findByName(soundName)))
    {
        return *group;
    }
    // Registering has to come before the release below, which gives up the reference the group was
    // created with.
    auto* group = new CSoundGroup(soundName);
    m_groups.registerObject(group, soundName);
    group->release(); // the registry keeps it
    return *group;
}

// Tests everything that can refuse the sound cheaply before touching the group, then makes room in
// the group and last asks the channel.
bool CSoundManager::startInstance(CSoundInstance& instance)
{
    CSoundVoice* voice = instance.voice.get();
    if (voice == nullptr || voice->state != CSoundVoice::STOPPED || instance.channel < 0 ||
        instance.channel >= CHANNEL_COUNT)
    {
        return false;
    }
    // Squared lengths avoid a square root. A sound at exactly farDistance is refused, and so is
    // one whose position gives NaN, because the comparison is negated.
    if ((instance.flags & CSoundInstance::FLAG_POSITIONAL) != 0 &&
        !(instance.position.dot(instance.position) < farDistance * farDistance))
    {
        return false;
    }
    if (!isClassEnabled(instance.channel))
    {
        return false;
    }
    CSoundChannel& channel = channels[instance.channel];
    CSoundGroup& group = groupOf(instance.soundName);
    // Two instances of one name may play at once. If the members' voices have priorities 5 and 3
    // and this channel has 5, the one with 3 gives way; equal priority does not, so with 5 and 5
    // the newcomer is refused.
    if (group.count >= 2)
    {
        // Make room by stopping the first member that came from a less important channel.
        const auto member = std::find_if(group.members.begin(), group.members.end(),
                                         [&](const CSoundInstance* playing) {
                                             return playing->voice != nullptr &&
                                                    playing->voice->priority < channel.priority;
                                         });
        if (member == group.members.end())
        {
            return false;
        }
        CSoundInstance* replaced = *member;
        if (replaced->channel >= 0 && replaced->channel < CHANNEL_COUNT)
        {
            channels[replaced->channel].stop(replaced->voice.get());
        }
        group.members.erase(member);
        --group.count;
    }
    // An instance already listed is not added twice, which keeps count equal to the number of
    // members. The group takes no reference, so release() and stopQueuedNamed() remove the
    // instance before its last reference goes.
    if (std::find(group.members.begin(), group.members.end(), &instance) == group.members.end())
    {
        group.members.push_back(&instance);
        ++group.count;
    }
    // A full channel refuses here, after the instance has joined the group; named() clears that up
    // through releaseSound().
    return channel.start(voice);
}

// Needs the sound name to be set already, as both the voice and the volume lookup use it. The
// positional flag overrides kind when the voice type is chosen.
void CSoundManager::createVoice(CSoundInstance& instance, int32_t kind)
{
    // The old voice leaves its channel before it is replaced below, and before channel can change,
    // or the list would keep a pointer to a destroyed voice.
    if (instance.voice != nullptr && instance.channel >= 0 && instance.channel < CHANNEL_COUNT)
    {
        channels[instance.channel].stop(instance.voice.get());
    }
    instance.voiceKind = kind;
    if ((instance.flags & CSoundInstance::FLAG_POSITIONAL) != 0)
    {
        instance.voice = std::make_unique<CSample3DVoice>(instance.soundName);
    }
    else if (kind == STREAM_VOICE)
    {
        instance.voice = std::make_unique<CStreamVoice>(instance.soundName);
    }
    else
    {
        instance.voice = std::make_unique<CSampleVoice>(instance.soundName);
    }
    // Kinds 1 to 9 double as channel numbers; any other kind leaves the channel as it was.
    if (kind >= 1 && kind <= 9)
    {
        instance.channel = kind;
    }
    if ((instance.flags & CSoundInstance::FLAG_LOOP) != 0)
    {
        instance.voice->flags |= CSoundVoice::FLAG_LOOP;
    }
    // Done last, because it needs the new voice and the final channel.
    setVolume(instance, instance.volume);
}

void CSoundManager::removeFromGroup(CSoundInstance& instance)
{
    // The group is found by name, so the name must not change while the instance is a member.
    CSoundGroup& group = groupOf(instance.soundName);
    const auto member = std::find(group.members.begin(), group.members.end(), &instance);
    if (member != group.members.end())
    {
        group.members.erase(member);
        --group.count;
    }
}

// A missing neighbour means the instance is at that end, so queueFirst or queueLast moves instead.
// The queue's reference is left for the caller to release.
void CSoundManager::unlinkQueued(CSoundInstance& instance)
{
    auto* previous = static_cast<CSoundInstance*>(instance.previous);
    auto* next = static_cast<CSoundInstance*>(instance.next);
    if (previous != nullptr)
    {
        previous->next = next;
    }
    else
    {
        queueFirst = next;
    }
    if (next != nullptr)
    {
        next->previous = previous;
    }
    else
    {
        queueLast = previous;
    }
    instance.previous = nullptr;
    instance.next = nullptr;
    --queueCount;
}

// The instance must not be queued already, since its links are overwritten.
void CSoundManager::appendQueued(CSoundInstance& instance)
{
    instance.addRef(); // the queue's reference
    instance.previous = queueLast;
    instance.next = nullptr;
    if (queueLast != nullptr)
    {
        queueLast->next = &instance;
    }
    else
    {
        queueFirst = &instance;
    }
    queueLast = &instance;
    ++queueCount;
}

void CSoundManager::stopQueuedNamed()
{
    channels[NAMED_CHANNEL].stopAll();
    // Works from the tail and stops at the head: of A, B and C, C and then B are released and A
    // stays linked.
    while (queueLast != nullptr && queueLast != queueFirst)
    {
        CSoundInstance* queued = queueLast;
        unlinkQueued(*queued);
        // The creation reference keeps the instance alive for the steps that follow.
        queued->release(); // the queue's reference
        removeFromGroup(*queued);
        queued->voice.reset();
        queued->die();
        queued->release(); // the one it was created with
    }
}

void CSoundManager::playNamed(const char* name, int32_t, int32_t soundClass)
{
    if (gSoundManager != nullptr)
    {
        gSoundManager->named(name, soundClass);
    }
}

void CSoundManager::named(const char* name, int32_t soundClass)
{
    if (enabled == 0 || !hasText(name))
    {
        return;
    }
    auto* instance = new CSoundInstance(0);
    // Replaces the default of 80; with no voice yet the value is only stored, and createVoice()
    // applies it.
    setVolume(*instance, 100);
    instance->setSoundName(name);
    createVoice(*instance, STREAM_VOICE);
    // What is queued decides the newcomer's fate. Class 1 clears out what is there, classes below
    // 5 do so only when the head is of class 5 or more, and classes 5 and 6 are dropped. With an
    // empty queue none of this applies.
    if (queueFirst != nullptr)
    {
        if (soundClass < 5 && queueFirst->priority >= 5)
        {
            stopQueuedNamed();
        }
        if (soundClass == 1)
        {
            stopQueuedNamed();
        }
        if (soundClass == 5 || soundClass == 6)
        {
            releaseSound(instance); // dropped: something is already being said
            return;
        }
    }
    instance->priority = soundClass;
    if (!startInstance(*instance))
    {
        releaseSound(instance);
        return;
    }
    // Queued only once started, so a refused sound never enters the queue. From here the instance
    // has two references, which is why the code that empties the queue releases twice.
    appendQueued(*instance);
}

// Counts from 0 within the kind. With three entries of a kind, index 1 gives the second; an index
// past the end gives the last, as found is updated before the test. Null means the kind has no
// entries.
const CSoundManager::NamedSound* CSoundManager::pick(int32_t kind, int32_t index) const
{
    const NamedSound* found = nullptr;
    int32_t seen = 0;
    for (const NamedSound& entry : m_namedSounds)
    {
        if (entry.kind == kind)
        {
            found = &entry;
            if (seen++ == index)
            {
                break;
            }
        }
    }
    return found;
}

void CSoundManager::playRandomOfKinds(int32_t, const void*, const char* name)
{
    if (gSoundManager != nullptr)
    {
        gSoundManager->randomOfKinds(name);
    }
}

void CSoundManager::randomOfKinds(const char* name)
{
    const bool given = hasText(name);
    if (!given && m_namedCounts[0] == 0)
    {
        return;
    }
    // The count is tested first to avoid a remainder by zero. A draw of 10 with 4 entries gives
    // index 2, the third entry.
    const auto draw = [&](int32_t kind) -> const NamedSound*
    { return m_namedCounts[kind] != 0 ? pick(kind, random15() % m_namedCounts[kind]) : nullptr; };
    const NamedSound* leadIn = draw(1);
    const NamedSound* body = given ? nullptr : draw(0);
    const NamedSound* tail = draw(2);
    if (leadIn != nullptr)
    {
        named(leadIn->name.c_str(), NAMED_CLASS);
    }
    // body is not null when no name was given: the early return has ruled out an empty kind 0. A
    // given name replaces only the body, so lead-in and tail are still drawn.
    named(given ? name : body->name.c_str(), NAMED_CLASS);
    if (tail != nullptr)
    {
        named(tail->name.c_str(), NAMED_CLASS);
    }
}

void CSoundManager::playNamedOrRandom(int32_t, const char* name)
{
    if (gSoundManager != nullptr)
    {
        gSoundManager->namedOrRandom(name);
    }
}

void CSoundManager::namedOrRandom(const char* name)
{
    if (hasText(name))
    {
        named(name, NAMED_CLASS);
        return;
    }
    const int32_t count = m_namedCounts[3];
    if (count == 0)
    {
        return;
    }
    const NamedSound* line = pick(3, random15() % count);
    // addNamedSound() accepts empty names, so a drawn line may have nothing to play.
    if (line != nullptr && !line->name.empty())
    {
        named(line->name.c_str(), SINGLE_LINE_CLASS);
    }
}

void CSoundManager::addVolume(const char* key, uint16_t percent)
{
    VolumeEntry entry{};
    // strncpy adds no terminator to a key of full length, so readers must compare with the same
    // limit, as setVolume() does.
    std::strncpy(entry.key, key != nullptr ? key : "", VOLUME_KEY_LENGTH);
    entry.percent = percent;
    m_volumes.push_back(entry);
}

bool CSoundManager::addNamedSound(int32_t kind, const char* name)
{
    // Checked before kind is used as an index into the counts.
    if (kind < 0 || kind >= NAMED_KIND_COUNT)
    {
        return false;
    }
    m_namedSounds.push_back({kind, name != nullptr ? name : ""});
    // The count must grow with the table: random draws take their remainder from it, and pick()
    // then walks the table to that index.
    ++m_namedCounts[kind];
    return true;
}
