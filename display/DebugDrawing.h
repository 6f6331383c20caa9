#pragma once

#include "core/CMatrix43.h"
#include "core/CVector3.h"
#include "display/PolygonRecord.h"
#include "display/Vertex.h"

#include <cstdint>

class CCameraView;

constexpr int DEBUG_POLYGONS = 128;           // records of gDebugPolygons
constexpr int DEBUG_SPHERE_MIN_SEGMENTS = 8;  // fewer draws nothing
constexpr int DEBUG_SPHERE_MAX_SEGMENTS = 64; // more are drawn with 64 (the pool's room)

// The polygon records every debug primitive fills from its start and submits; a shape that
// needs more is submitted in runs of DEBUG_POLYGONS.
extern PolygonRecord gDebugPolygons[DEBUG_POLYGONS];

// Untextured shapes for what has no geometry of its own (paths, spawn points, lights), built in
// the view's camera space and submitted through its pipeline at priority 8. Colours are ARGB.

// The box whose faces are parallel to the camera's axes, with the two world corners, once
// transformed, as opposite corners. matrix is not used.
void drawDebugBox(const CMatrix43& matrix,
                  CCameraView& view,
                  const CVector3& cornerA,
                  const CVector3& cornerB,
                  uint32_t colour);
// A square facing the camera, half-size size (world units) around the world position; filled,
// or else in wireframe.
void drawDebugMarker(
    CCameraView& view, bool filled, const CVector3& position, float size, uint32_t colour);
// A flat ring facing the camera, from 0.8 x radius to radius around the world centre.
void drawDebugCircle(CCameraView& view, const CVector3& centre, float radius, uint32_t colour);
// A sphere around centre, given in matrix's space, of segments around (raised to even) by
// segments / 2 rings.
void drawDebugSphere(const CMatrix43& matrix,
                     CCameraView& view,
                     const CVector3& centre,
                     float radius,
                     int segments,
                     uint32_t colour);
// A filled polygon of up to DEBUG_POLYGON_CORNERS world corners, drawn without texture.
constexpr int DEBUG_POLYGON_CORNERS = 8;
void drawDebugPolygon(CCameraView& view, const CVector3* corners, int count, uint32_t colour);
// The same polygon with a texture (a display-manager index): render state 13 and corner k at
// uvs[k]; without a texture (-1) the plain diffuse polygon.
void drawDebugPolygon(CCameraView& view,
                      const CVector3* corners,
                      int count,
                      uint32_t colour,
                      int32_t texture,
                      const TexCoord* uvs);
// A strip 1.0 unit wide from A to B, facing the camera; nothing when seen exactly end-on.
void drawDebugLine(CCameraView& view, const CVector3& a, const CVector3& b, uint32_t colour);
