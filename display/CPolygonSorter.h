#pragma once

#include "display/CVertexPool.h"
#include "display/MiscRavioli.h"
#include "display/PolygonRecord.h"
#include "display/RenderRequest.h"
#include "platform/D3DTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class CDisplay;

// The word of state, clip code and fog that the device reads as the specular colour, fog factor in
// its top byte.
inline uint32_t specularWordOf(const Vertex& v)
{
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(&v) + offsetof(Vertex, state),
                sizeof word);
    return word;
}

// The first 24 bytes of a pool vertex as a device vertex; the pairs are the caller's.
inline void copyDeviceFields(TLVertex& out, const Vertex& in)
{
    out.sx = in.x;
    out.sy = in.y;
    out.sz = in.z;
    out.rhw = in.rhw;
    out.diffuse = in.colour;
    out.specular = specularWordOf(in);
}

constexpr int SORTER_DRAW_VERTICES = 128; // vertices of one indexed draw call
constexpr int SORTER_FLUSH_AT = SORTER_DRAW_VERTICES - POLYGON_MAX_VERTICES; // pending: draw first

// Whole polygons drawn in an order rather than grouped by state: back to front by depth, or by
// a fixed priority bucket. Vertices are copied at submission; the draw walks the buckets from the
// last to the first, changing states and textures only where consecutive polygons differ, and
// collects triangles into indexed draws of at most 128 vertices.
class CPolygonSorter
{
  public:
    NAMED_HEAP_ALLOCATION(gMiscRavioliHeap)

    CPolygonSorter(int bucketCount, int polygonCapacity, bool depthTest, bool useFixedBucket);
    CPolygonSorter(const CPolygonSorter&) = delete;
    CPolygonSorter& operator=(const CPolygonSorter&) = delete;

    void configure(const RenderRequest& request);
    // Copies the polygon's screen-space vertices and files it; drops it (and counts the drop)
    // when the sorter is full, its bucket is out of range or its record is malformed.
    void insert(const CVertexPool& pool, const PolygonRecord& polygon);
    // Draws everything in order on the display's device, then empties the sorter.
    void draw(CDisplay& display);

    uint32_t droppedPolygons() const { return m_droppedPolygons; }

  private:
    static constexpr int32_t NONE = -1;
    enum Mode
    {
        MODE_PLAIN = 0,
        MODE_FIRST = 1,
        MODE_STATE = 2,
    };
    struct SortedPolygon
    {
        int32_t next;
        int32_t texture;
        int32_t stateCode;
        uint16_t vertexCount;
        int32_t firstVertex; // its vertices are consecutive in m_vertices
    };
    struct Pass
    {
        int32_t state = NONE;
        int32_t texture = -2;
        bool changeStates = true;
    };

    void drawList(CDisplay& display, int32_t& head, Pass& pass);
    void drawPending(CDisplay& display);
    bool setStates(CDisplay& display, int32_t code) const;

    std::vector<SortedPolygon> m_polygons;
    std::vector<TLVertex> m_vertices;
    std::vector<int32_t> m_plainLists;
    std::vector<int32_t> m_firstLists;
    int32_t m_stateList = NONE;
    int32_t m_polygonCount = 0;
    int32_t m_vertexCount = 0;
    int32_t m_polygonCapacity;
    int32_t m_vertexCapacity;
    int32_t m_bucketCount;
    Mode m_mode = MODE_PLAIN;
    int32_t m_texture = -1;
    int32_t m_stateCode = 0;
    int32_t m_fixedBucket = 0;
    bool m_useFixedBucket;
    bool m_depthTest;
    uint32_t m_droppedPolygons = 0;
};
