#pragma once

#include "core/CNamedHeap.h"
#include "core/CRefCounted.h"

#include <cstdint>

struct SurfaceQuality;

extern CNamedHeap gMaterialsHeap; // "Materials": every material

// Material flags this record knows; the other bits belong to the mesh reader and renderers.
constexpr uint32_t MATERIAL_BASE_TEXTURE = 0x4;
constexpr uint32_t MATERIAL_LIGHT_MAP = 0x20;

// Texture slots.
constexpr int MATERIAL_LIGHT_MAP_SLOT = 0;
constexpr int MATERIAL_BASE_SLOT = 2;

// The surface description a face, zone, font or effect carries into drawing: its textures (by
// index into the display manager's table, -1 none), colour, opacity, options, surface quality and
// texture-coordinate animation. Shared by reference count; users set the fields after making it.
class CMaterial : public CRefCounted
{
  public:
    NAMED_HEAP_ALLOCATION(gMaterialsHeap)

    int32_t textures[4] = {-1, -1, -1, -1};
    float lightMapScaleU = 1.0f;
    float lightMapScaleV = 1.0f;
    uint32_t flags = 0;
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float alpha = 1.0f;
    int32_t surfaceType = 0;
    const SurfaceQuality* surface = nullptr; // the surface-quality entry; null until set
    int32_t uvSequenceCount = 0;
    // Time, u offset, v offset, u scale, v scale: at rest until an animation moves them.
    float uvState[5] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    // The texture-coordinate animation controller; its reference goes with the material.
    CRef<CRefCounted> uvAnimation;
};
