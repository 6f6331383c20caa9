/*
 * Folds the fog keys into a primary and a secondary depth range at every update and turns the two
 * into a byte table indexed by view depth. Both ranges are reset first, then the keys are applied
 * in ascending level, so a later key overrides an earlier one that sets the same values. The table
 * is rebuilt only when the folded result differs from the previous one.
 */
#include "meshes/CFogController.h"

#include "core/CList.h"
#include "core/WorldGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

struct FogState
{
    uint32_t packedColour;
    float primary[3]; // start, end, intensity
    float secondary[3];

    bool operator==(const FogState&) const = default;
};

FogState stateOf(const CFogSetting& primary, const CFogSetting& secondary)
{
    return {primary.packedColour,
            {primary.start, primary.end, primary.intensity},
            {secondary.start, secondary.end, secondary.intensity}};
}

// With start 100, end 300 and intensity 0.5 the slope is 0.0025, so z = 200 gives 0.5 - 100 *
// 0.0025 = 0.25.
float fogAt(const CFogSetting& setting, float z)
{
    if (!(setting.intensity > 0.0f) || z <= setting.start)
    {
        return 0.0f;
    }
    return z > setting.end ? setting.intensity
                           : setting.intensity - (setting.end - z) * setting.slope;
}

uint8_t colourByte(float component)
{
    return static_cast<uint8_t>(std::clamp(std::floor(255.0f * component), 0.0f, 255.0f));
}

} // namespace

void CFogSetting::setColour(float r, float g, float b)
{
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    packedColour = static_cast<uint32_t>(colourByte(r)) << 16 |
                   static_cast<uint32_t>(colourByte(g)) << 8 | colourByte(b);
}

void CFogSetting::setRange(float rangeStart, float rangeEnd, float rangeIntensity)
{
    start = rangeStart;
    end = rangeEnd;
    intensity = rangeIntensity;
    // When start equals end the slope is not finite, but fogAt does not use it then: z is either
    // at or before start, or past end.
    slope = intensity / (end - start);
}

void CFogKey::apply(float, CFogSetting& primary, CFogSetting& secondary)
{
    primary.setColour(colour[0], colour[1], colour[2]);
    CFogSetting& range = level >= FOG_SECONDARY_LEVEL ? secondary : primary;
    range.setRange(start, end, intensity);
}

CFogController::CFogController() : CHierarchyNode(nullptr, nullptr)
{
    primary.setColour(0.0f, 0.0f, 0.0f);
    primary.setRange(0.0f, 1.0f, 0.0f);
    secondary.setColour(0.0f, 0.0f, 0.0f);
    secondary.setRange(0.0f, 1.0f, 0.0f);
    // Has to match the settings above: without keys the first update sees no change and leaves the
    // table as it is.
    std::fill(std::begin(fogTable), std::end(fogTable), 255);
    if (gUpdateList != nullptr)
    {
        // Takes a reference for the entry in the update list.
        addRef();
        gUpdateList->append(this);
    }
}

void CFogController::addKey(CFogKey* key, int32_t keyLevel)
{
    key->level = keyLevel;
    const auto after =
        std::find_if(keys.begin(), keys.end(),
                     [keyLevel](const CRef<CFogKey>& k) { return k->level > keyLevel; });
    keys.insert(after, CRef<CFogKey>(key));
}

void CFogController::replaceKeys(CFogKey* key, int32_t keyLevel)
{
    const CRef<CFogKey> held(key); // it may be one of the keys it replaces
    std::erase_if(keys, [keyLevel, key](const CRef<CFogKey>& k)
                  { return k->level == keyLevel || k.get() == key; });
    addKey(key, keyLevel);
}

void CFogController::update(float dt)
{
    // Taken before the reset below, which would otherwise hide what changed.
    const FogState before = stateOf(primary, secondary);
    primary.setColour(0.0f, 0.0f, 0.0f);
    primary.setRange(0.0f, 1.0f, 0.0f);
    secondary.setRange(0.0f, 1.0f, 0.0f);
    for (auto key = keys.begin(); key != keys.end();)
    {
        (*key)->apply(dt, primary, secondary);
        // A retired key is still applied once here before it goes; erase returns the key after it.
        key = (*key)->isAlive() ? key + 1 : keys.erase(key);
    }
    if (!(stateOf(primary, secondary) == before))
    {
        rebuildTable();
    }
}

bool CFogController::save(FILE* stream) { return std::fprintf(stream, "%d\n", 0) > 0; }

void CFogController::rebuildTable()
{
    for (int i = 0; i < FOG_TABLE_SIZE; ++i)
    {
        const auto z = static_cast<float>(i - FOG_TABLE_DEPTH_OFFSET);
        // Fog held to [0, 1]: ranges that give no number (a NaN start or end) give no fog.
        const float f = fogAt(primary, z) + fogAt(secondary, z);
        const float fog = f >= 1.0f ? 1.0f : f > 0.0f ? f : 0.0f;
        // Fog 0.25 gives floor(0.75 * 255) = 191.
        fogTable[i] = static_cast<uint8_t>(std::floor((1.0f - fog) * 255.0f));
    }
}
