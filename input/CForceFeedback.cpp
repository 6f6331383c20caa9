/*
 * Keeps a table of effect settings that requests change and flush() passes to the device. A
 * request only stores its value and raises a flag, so several changes between two flushes reach
 * the device as one call with the last values. The names come from the device once, at
 * construction; the table and the lookups cut them to the same 8 characters, so longer names still
 * match.
 */
#include "input/CForceFeedback.h"

#include "platform/CInput.h"

#include <cstring>
#include <string>

CForceFeedback* gForceFeedback = nullptr;

namespace
{

// The 8 characters of a name as the table keeps them: cut, or padded with zeros.
void copyEffectName(char (&out)[EFFECT_NAME_CHARS], const char* name)
{
    // The zero padding lets findEffect() compare all 8 bytes, whatever the length of the name.
    std::memset(out, 0, sizeof out);
    std::memcpy(out, name, strnlen(name, EFFECT_NAME_CHARS));
}

} // namespace

CForceFeedback::CForceFeedback(CInputPort* device) : m_device(device)
{
    if (m_device == nullptr)
    {
        return;
    }
    for (const std::string& name : m_device->effectNames())
    {
        if (m_effectCount == MAX_FORCE_EFFECTS)
        {
            break;
        }
        copyEffectName(m_effects[m_effectCount++].name, name.c_str());
    }
}

int CForceFeedback::findEffect(const char* name) const
{
    if (m_device == nullptr || name == nullptr)
    {
        return -1;
    }
    char key[EFFECT_NAME_CHARS];
    copyEffectName(key, name);
    for (size_t index = 0; index < m_effectCount; ++index)
    {
        // Of two device names that share their first 8 characters, the first listed is found.
        if (std::memcmp(m_effects[index].name, key, EFFECT_NAME_CHARS) == 0)
        {
            return static_cast<int>(index);
        }
    }
    return -1;
}

ForceEffect* CForceFeedback::find(const char* name)
{
    const int index = findEffect(name);
    return index >= 0 ? &m_effects[index] : nullptr;
}

void CForceFeedback::startEffect(const char* name)
{
    if (ForceEffect* effect = find(name))
    {
        effect->flags |= EFFECT_START;
    }
}

void CForceFeedback::setEffectMagnitude(const char* name, uint32_t value)
{
    ForceEffect* effect = find(name);
    // Limited before the comparison, so asking twice for 150 from 0 stores 100 and flags a change
    // only the first time.
    value = value > EFFECT_MAX_VALUE ? EFFECT_MAX_VALUE : value;
    if (effect != nullptr && effect->magnitude != value)
    {
        effect->flags |= EFFECT_MAGNITUDE_CHANGED;
        effect->magnitude = value;
    }
}

void CForceFeedback::setEffectParameter(const char* name, int32_t value)
{
    ForceEffect* effect = find(name);
    if (effect != nullptr && effect->parameter != value)
    {
        effect->flags |= EFFECT_PARAMETER_CHANGED;
        effect->parameter = value;
    }
}

void CForceFeedback::setEffectLevel(const char* name, int32_t value)
{
    ForceEffect* effect = find(name);
    // The cast keeps the comparison signed; as an unsigned number, a level of -5 would be huge and
    // be cut to 100.
    value = value > static_cast<int32_t>(EFFECT_MAX_VALUE) ? EFFECT_MAX_VALUE : value;
    if (effect != nullptr && effect->level != value)
    {
        effect->flags |= EFFECT_LEVEL_CHANGED;
        effect->level = value;
    }
}

void CForceFeedback::flush()
{
    if (m_device == nullptr)
    {
        return;
    }
    for (size_t index = 0; index < m_effectCount; ++index)
    {
        ForceEffect& effect = m_effects[index];
        if (effect.flags == 0)
        {
            continue;
        }
        // All three settings go out even when only one of them changed.
        const InputEffect settings{effect.magnitude, effect.parameter, effect.level,
                                   (effect.flags & EFFECT_START) != 0};
        m_device->applyEffect(std::string(effect.name, strnlen(effect.name, EFFECT_NAME_CHARS)),
                              settings);
        effect.flags = 0;
    }
}
