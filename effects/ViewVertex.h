#pragma once

#include "core/CVector3.h"
#include "display/CClipRect.h"
#include "display/Vertex.h"

#include <cstdint>

// A vertex of an effect's polygon given in camera space: reciprocal depth, full fog, and the
// near or far clip code of its depth.
inline void setViewVertex(
    Vertex& v, const CVector3& p, uint32_t colour, float u, float t, const CClipRect& clip)
{
    v = Vertex{};
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.rhw = 1.0f / p.z;
    v.colour = colour;
    v.state = VERTEX_VIEW;
    v.clipCode = p.z < clip.near ? CLIP_NEAR : p.z > clip.far ? CLIP_FAR : 0;
    v.fog = 255;
    v.texCoords[0] = {u, t};
}
