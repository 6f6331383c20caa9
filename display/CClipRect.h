#pragma once

#include "display/CVertexPool.h"
#include "display/MiscRavioli.h"
#include "display/PolygonRecord.h"

#include <cstdint>
#include <vector>

// Most vertices a polygon may gain while it is clipped: one per boundary for a convex polygon,
// more for one whose clip codes disagree with its shape. Beyond this the polygon is dropped.
constexpr int CLIP_MAX_VERTICES = 16;

// What clipping could not keep: polygons whose clipped form exceeded a record and was split into
// several, and polygons dropped because the pool had no vertex left for them, their clipped form
// grew past CLIP_MAX_VERTICES, or their record was malformed (more than eight vertices, an index
// beyond the pool).
struct ClipStatistics
{
    uint32_t splitPolygons = 0;
    uint32_t droppedPolygons = 0;
};

// A clip region, a screen rectangle with near and far distances, and the clippers that cut
// polygons against its boundaries one after another (Sutherland-Hodgman). A vertex is outside a
// boundary when its clip code carries that boundary's bit; the code before each clip sets them.
// The clippers rewrite the polygon list in place, survivors in their order; new vertices come
// from the pool. A clipped polygon of more than eight vertices is split into a fan of records.
class CClipRect
{
  public:
    NAMED_HEAP_ALLOCATION(gMiscRavioliHeap)

    using Intersection = void (CClipRect::*)(
        float boundary, const Vertex& a, const Vertex& b, Vertex& out, int pairs) const;

    // Right and bottom are inclusive: left + width - 1, top + height - 1.
    void set(float left, float top, float width, float height, float nearPlane, float farPlane);

    // One boundary: drops what carries a bit of mask, cutting polygons that cross it.
    void clipPolygons(CVertexPool& pool,
                      std::vector<PolygonRecord>& polygons,
                      int pairs,
                      float boundary,
                      uint8_t mask,
                      Intersection intersection);
    // Removes what lies at or above the water level (code 0x40).
    void clipWaterAbove(CVertexPool& pool,
                        std::vector<PolygonRecord>& polygons,
                        int pairs,
                        float waterLevel);
    // Removes what lies below the water level (code 0x80).
    void clipWaterBelow(CVertexPool& pool,
                        std::vector<PolygonRecord>& polygons,
                        int pairs,
                        float waterLevel);
    // View space: near, then far.
    void clipNearFar(CVertexPool& pool, std::vector<PolygonRecord>& polygons, int pairs);
    // Screen space, perspective-correct: left, top, right, bottom.
    void clipToScreen(CVertexPool& pool, std::vector<PolygonRecord>& polygons, int pairs);
    // Flat positions with one coordinate pair, four whole passes: left, top, right, bottom.
    void clipPolygonsToRect(CVertexPool& pool, std::vector<PolygonRecord>& polygons);

    void
    intersectWater(float boundary, const Vertex& a, const Vertex& b, Vertex& out, int pairs) const;
    void
    intersectDepth(float boundary, const Vertex& a, const Vertex& b, Vertex& out, int pairs) const;
    void intersectVertical(
        float boundary, const Vertex& a, const Vertex& b, Vertex& out, int pairs) const;
    void intersectHorizontal(
        float boundary, const Vertex& a, const Vertex& b, Vertex& out, int pairs) const;
    void intersectVerticalFlat(
        float boundary, const Vertex& a, const Vertex& b, Vertex& out, int pairs) const;
    void intersectHorizontalFlat(
        float boundary, const Vertex& a, const Vertex& b, Vertex& out, int pairs) const;

    uint8_t screenCodeForX(float x) const;
    uint8_t screenCodeForY(float y) const;

    const ClipStatistics& statistics() const { return m_statistics; }

    float near = 0.0f;
    float far = 0.0f;
    float top = 0.0f;
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;

  private:
    struct Boundary
    {
        uint8_t mask;
        float value;
        Intersection intersection;
    };
    struct Outline
    {
        uint16_t indices[CLIP_MAX_VERTICES];
        int count = 0;
    };

    // Applies the boundaries (those whose bit is in the polygons' OR) polygon by polygon.
    void clipEach(CVertexPool& pool,
                  std::vector<PolygonRecord>& polygons,
                  int pairs,
                  const Boundary* boundaries,
                  int boundaryCount);
    // Cuts outline against one boundary; false when it must be dropped for want of room.
    bool cut(CVertexPool& pool, Outline& outline, const Boundary& boundary, int pairs) const;
    // Writes outline at position write as one record, or as a fan of records when it exceeds
    // one, making room before unread polygons (and moving read on) when a fan needs it; returns
    // the position after the last record written.
    size_t
    store(std::vector<PolygonRecord>& polygons, size_t write, size_t& read, const Outline& outline);

    ClipStatistics m_statistics;
};
