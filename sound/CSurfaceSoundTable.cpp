#include "sound/CSurfaceSoundTable.h"

#include <cstring>
#include <strings.h>

CSurfaceSoundTable gSurfaceSoundTable;
CSurfaceSoundTable gEntitySoundTable;

namespace
{

template <size_t N> void copyName(char (&target)[N], const char* source)
{
    std::strncpy(target, source != nullptr ? source : "", N - 1);
    target[N - 1] = '\0';
}

} // namespace

CSurfaceSound::CSurfaceSound(const char* typeName) { copyName(name, typeName); }

const CSoundDescriptor* CSurfaceSound::findEvent(const char* eventName) const
{
    if (eventName == nullptr)
    {
        return nullptr;
    }
    for (const auto& event : m_events)
    {
        if (strcasecmp(event->name, eventName) == 0)
        {
            return &event->sound;
        }
    }
    return nullptr;
}

CSurfaceSoundEvent& CSurfaceSound::addEvent(const char* eventName)
{
    auto event = std::make_unique<CSurfaceSoundEvent>();
    copyName(event->name, eventName);
    m_events.push_back(std::move(event));
    return *m_events.back();
}

const CSurfaceSound* CSurfaceSoundTable::findType(const char* typeName) const
{
    if (typeName == nullptr)
    {
        return nullptr;
    }
    for (const auto& type : m_types)
    {
        if (strcasecmp(type->name, typeName) == 0)
        {
            return type.get();
        }
    }
    return nullptr;
}

CSurfaceSound& CSurfaceSoundTable::addType(const char* typeName)
{
    m_types.push_back(std::make_unique<CSurfaceSound>(typeName));
    return *m_types.back();
}
