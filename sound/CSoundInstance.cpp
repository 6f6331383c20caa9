/*
 * Builds a sound instance and stores its name and position, forwarding a new position to the voice
 * if there is one.
 */
#include "sound/CSoundInstance.h"

#include <cstring>

CSoundInstance::CSoundInstance(uint32_t creatorFlags)
    : CLinkedObject(nullptr), flags(FLAG_ALWAYS | creatorFlags)
{
}

void CSoundInstance::setPosition(const CVector3& newPosition)
{
    position = newPosition;
    if (voice != nullptr)
    {
        voice->setPosition(position);
    }
}

void CSoundInstance::setSoundName(const char* name)
{
    // Zeroing all 32 bytes leaves a terminator after the 31 characters strncpy may copy.
    std::memset(soundName, 0, sizeof soundName);
    if (name != nullptr)
    {
        std::strncpy(soundName, name, SOUND_NAME_LENGTH);
    }
}
