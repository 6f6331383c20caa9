#pragma once

#include "core/CRefCounted.h"

#include <cstdint>

constexpr int FOG_TABLE_SIZE = 400; // entry i is the fog byte of view depth i - 50

// One fog range: no fog before start, rising to intensity at end.
struct CFogSetting
{
    uint32_t packedColour = 0; // 0x00RRGGBB
    float start = 0.0f;
    float end = 1.0f;
    float intensity = 0.0f; // above 0: this range adds fog
};

// The scene's fog: a primary and a secondary range and the table that maps view depth to the
// vertex fog byte (255 no fog, 0 full fog). Without fog keys there is no fog.
class CFogController : public CRefCounted
{
  public:
    CFogController();

    CFogSetting primary;
    CFogSetting secondary;
    uint8_t fogTable[FOG_TABLE_SIZE];
};
