#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// What a surface or an object plays for one event: the sound to hand to
// CSoundManager::playOneShot.
struct CSoundDescriptor
{
    static constexpr size_t NAME_LENGTH = 31;

    char soundName[NAME_LENGTH + 1] = {};
};

// One event of a surface-sound type ("Impact", "Skid", "RoadNoise", "Collision" ...).
struct CSurfaceSoundEvent
{
    static constexpr size_t NAME_LENGTH = 31;

    char name[NAME_LENGTH + 1] = {};
    CSoundDescriptor sound;
};

// A named surface-sound type and its events, in the order they were added.
class CSurfaceSound
{
  public:
    static constexpr size_t NAME_LENGTH = 15;

    explicit CSurfaceSound(const char* typeName);

    // The sound of the first event of that name, without regard to case; null when none.
    const CSoundDescriptor* findEvent(const char* eventName) const;
    CSurfaceSoundEvent& addEvent(const char* eventName);

    char name[NAME_LENGTH + 1] = {};

  private:
    std::vector<std::unique_ptr<CSurfaceSoundEvent>> m_events;
};

// A list of surface-sound types searched by name. Each editor view empties both lists when it
// starts and nothing fills them there, so every lookup finds nothing.
class CSurfaceSoundTable
{
  public:
    // The first type of that name, without regard to case; null when none.
    const CSurfaceSound* findType(const char* typeName) const;
    CSurfaceSound& addType(const char* typeName);
    void clear() { m_types.clear(); }

  private:
    std::vector<std::unique_ptr<CSurfaceSound>> m_types;
};

// Searched by the surface-quality reader.
extern CSurfaceSoundTable gSurfaceSoundTable;
// Searched by the entity data reader for the type an object file names.
extern CSurfaceSoundTable gEntitySoundTable;
