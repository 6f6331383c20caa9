#pragma once

#include "core/CRefCounted.h"

#include <cstdint>

// Surface description a mesh face carries into drawing; shared by reference count.
class CMaterial : public CRefCounted
{
  public:
    int32_t textures[4] = {-1, -1, -1, -1}; // slot 0 light map, slot 2 base texture
    float lightMapScaleU = 1.0f;
    float lightMapScaleV = 1.0f;
    uint32_t flags = 0;
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float alpha = 1.0f;
    int32_t surfaceType = 0;
    int32_t uvSequenceCount = 0;
};
