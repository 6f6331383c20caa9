#pragma once

#include "core/CNamedObject.h"
#include "core/CVector3.h"
#include "sound/CSoundVoice.h"

#include <cstdint>
#include <memory>

// One sound an object may make, kept by the object for its life: it moves with the object and is
// played, stopped and re-volumed through the sound manager.
class CSoundInstance : public CLinkedObject
{
  public:
    static constexpr size_t SOUND_NAME_LENGTH = 31;
    static constexpr uint32_t FLAG_LOOP = 1;
    static constexpr uint32_t FLAG_ALWAYS = 4;
    static constexpr uint32_t FLAG_POSITIONAL = 8;   // played by a 3D voice
    static constexpr uint32_t FLAG_MANAGER_REF = 16; // the manager holds one more reference

    explicit CSoundInstance(uint32_t creatorFlags);

    // Relative to the listener; passed on to the voice.
    void setPosition(const CVector3& newPosition);
    // Cut to 31 characters.
    void setSoundName(const char* name);
    void die() { setAlive(false); }

    char soundName[SOUND_NAME_LENGTH + 1] = {}; // its first 8 characters key the volume table
    std::unique_ptr<CSoundVoice> voice;
    int32_t channel = 0;   // 0 to 9
    int32_t voiceKind = 0; // 1 a stream, else a sample
    CVector3 position;
    int32_t kind = 0;     // 0 and 2, and 17, have lists of their own in the manager
    int32_t priority = 3; // named sounds keep their queue class here
    uint16_t volume = 80; // percent
    uint32_t flags = FLAG_ALWAYS;
};
