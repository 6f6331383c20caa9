/*
 * Collects polygons into linked lists by depth or priority and draws them in one go with few state
 * changes. configure sets the texture, state code and list kind that later insert calls stamp on
 * their polygons, so it has to come before them. insert copies the vertices, which lets the caller
 * reuse its pool, and draw walks the lists, batches triangles in a buffer shared by all sorters
 * and leaves the lists empty. Because that buffer is shared, one draw must finish before another
 * sorter's begins.
 */
#include "display/CPolygonSorter.h"

#include "display/CDisplay.h"
#include "display/TextureBinding.h"

#include <cmath>

namespace
{

// The draw buffer all sorters share: pending vertices and their triangle indices.
TLVertex gDrawVertices[SORTER_DRAW_VERTICES];
// A fan of n vertices needs 3(n - 2) indices, so the vertex buffer always fills before this one
// does.
uint16_t gDrawIndices[3 * SORTER_DRAW_VERTICES];
int gPendingVertices = 0;
int gPendingIndices = 0;

} // namespace

// Vertex room is pooled at four per polygon: a capacity of 100 gives 400 vertices, and larger
// polygons use up what smaller ones leave.
CPolygonSorter::CPolygonSorter(int bucketCount,
                               int polygonCapacity,
                               bool depthTest,
                               bool useFixedBucket)
    : m_polygons(static_cast<size_t>(polygonCapacity)),
      m_vertices(static_cast<size_t>(4 * polygonCapacity)),
      m_plainLists(static_cast<size_t>(bucketCount), NONE),
      m_firstLists(static_cast<size_t>(bucketCount), NONE), m_polygonCapacity(polygonCapacity),
      m_vertexCapacity(4 * polygonCapacity), m_bucketCount(bucketCount),
      m_useFixedBucket(useFixedBucket), m_depthTest(depthTest)
{
}

void CPolygonSorter::configure(const RenderRequest& request)
{
    const RenderRequestEntry& first = request.entries[0];
    m_texture = first.texture;
    m_stateCode = first.stateCode & 0xFF;
    // A higher priority gives a lower bucket, which is drawn later and so on top: priority 15
    // lands in bucket 0, priority 0 in bucket 15.
    m_fixedBucket = 15 - first.priority;
    // Code 16 takes precedence over the RENDER_FIRST flag, which is tested on the whole word and
    // not on the masked code.
    m_mode = m_stateCode == 16                       ? MODE_STATE
             : (first.stateCode & RENDER_FIRST) != 0 ? MODE_FIRST
                                                     : MODE_PLAIN;
}

void CPolygonSorter::insert(const CVertexPool& pool, const PolygonRecord& polygon)
{
    const int n = polygon.count;
    bool wellFormed = n > 0 && n <= POLYGON_MAX_VERTICES;
    // A bad count ends the loop before it starts, so indices is not read beyond its end.
    for (int k = 0; wellFormed && k < n; ++k)
    {
        wellFormed = polygon.indices[k] < pool.capacity();
    }
    if (!wellFormed || m_polygonCount >= m_polygonCapacity || m_vertexCount + n >= m_vertexCapacity)
    {
        ++m_droppedPolygons;
        return;
    }
    SortedPolygon& record = m_polygons[static_cast<size_t>(m_polygonCount)];
    record.texture = m_texture;
    record.stateCode = m_stateCode;
    record.vertexCount = static_cast<uint16_t>(n);
    record.firstVertex = m_vertexCount;
    // The farthest vertex decides a polygon's depth. With 256 buckets, a largest z of 0.5 gives
    // floor(255 * 0.5) = 127, and 1.0 gives the last bucket, 255.
    float maxZ = -1.0f;
    for (int k = 0; k < n; ++k)
    {
        const Vertex& source = pool[polygon.indices[k]];
        TLVertex& copy = m_vertices[static_cast<size_t>(m_vertexCount++)];
        copyDeviceFields(copy, source);
        copy.tu0 = source.texCoords[0].u;
        copy.tv0 = source.texCoords[0].v;
        copy.tu1 = 0.0f;
        copy.tv1 = 0.0f;
        if (source.z > maxZ)
        {
            maxZ = source.z;
        }
    }
    // The depth key is floored: (bucketCount - 1) x depth is exact in double precision.
    const double key = m_useFixedBucket ? m_fixedBucket
                                        : std::floor(static_cast<double>(m_bucketCount - 1) * maxZ);
    // The range is tested on the double, before the conversion to an index. The negated form also
    // turns away a NaN. MODE_STATE polygons must pass too, although they do not use the bucket.
    if (!(key >= 0.0 && key < m_bucketCount))
    {
        ++m_droppedPolygons;
        return;
    }
    const auto bucket = static_cast<size_t>(key);
    int32_t& head = m_mode == MODE_STATE   ? m_stateList
                    : m_mode == MODE_FIRST ? m_firstLists[bucket]
                                           : m_plainLists[bucket];
    // Pushing at the head means that within one list the polygon inserted last is drawn first.
    record.next = head;
    head = m_polygonCount++;
}

bool CPolygonSorter::setStates(CDisplay& display, int32_t code) const
{
    C3DDevice& device = *display.device;
    // Code 12 uses the alpha test where the display supports the comparison and falls back to
    // blending where it does not.
    const bool alphaTest12 = code == 12 && display.canAlphaTestGreaterEqual;
    const bool blends = code == 13 || code == 14 || code == 15 || (code == 12 && !alphaTest12);
    // For any other code the device is left untouched, and the false result keeps drawList from
    // recording the code as set.
    if (code != 3 && code != 7 && code != 8 && code != 12 && !blends)
    {
        return false;
    }
    if (blends)
    {
        // Code 14 adds source to destination (ONE, ONE); the other blended codes mix by source
        // alpha.
        const uint32_t factor = code == 14 ? D3DBLEND_ONE : D3DBLEND_SRCALPHA;
        device.setRenderState(D3DRENDERSTATE_SRCBLEND, factor);
        device.setRenderState(D3DRENDERSTATE_DESTBLEND,
                              code == 14 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
    }
    device.setRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, blends ? 1 : 0);
    device.setRenderState(D3DRENDERSTATE_ALPHATESTENABLE, alphaTest12 ? 1 : 0);
    if (code != 12 || alphaTest12)
    {
        device.setRenderState(D3DRENDERSTATE_ALPHAREF, alphaTest12 ? 1 : 0);
    }
    const bool clamp = code == 8 || code == 15;
    device.setTextureStageState(0, D3DTSS_ADDRESS, clamp ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
    return true;
}

void CPolygonSorter::drawPending(CDisplay& display)
{
    if (gPendingVertices > 0)
    {
        display.device->drawIndexedPrimitive(D3DPT_TRIANGLELIST, gDrawVertices,
                                             static_cast<uint32_t>(gPendingVertices), gDrawIndices,
                                             static_cast<uint32_t>(gPendingIndices));
    }
    gPendingVertices = 0;
    gPendingIndices = 0;
}

void CPolygonSorter::drawList(CDisplay& display, int32_t& head, Pass& pass)
{
    while (head != NONE)
    {
        const SortedPolygon& r = m_polygons[static_cast<size_t>(head)];
        // The caller's head moves along with the walk, so the list is already empty when drawing
        // ends.
        head = r.next;
        // The pending triangles belong to the old states and must go out before these change. At
        // or below SORTER_FLUSH_AT there is still room for one polygon of the largest size.
        if (pass.changeStates && (r.stateCode != pass.state || gPendingVertices > SORTER_FLUSH_AT))
        {
            drawPending(display);
            if (r.stateCode != pass.state && setStates(display, r.stateCode))
            {
                pass.state = r.stateCode;
            }
        }
        // This repeats the room test because a pass with changeStates off skips the one above.
        if (r.texture != pass.texture || gPendingVertices > SORTER_FLUSH_AT)
        {
            drawPending(display);
            display.device->setTexture(0, deviceSurfaceOf(display, r.texture));
            pass.texture = r.texture;
        }
        const int first = gPendingVertices;
        for (int k = 0; k < r.vertexCount; ++k)
        {
            gDrawVertices[gPendingVertices++] = m_vertices[static_cast<size_t>(r.firstVertex + k)];
        }
        // Splits the polygon into a fan around its first vertex: five vertices give (0,1,2),
        // (0,2,3) and (0,3,4). Indices count from the start of the shared buffer, hence the offset
        // by first.
        for (int j = 2; j < r.vertexCount; ++j)
        {
            gDrawIndices[gPendingIndices++] = static_cast<uint16_t>(first);
            gDrawIndices[gPendingIndices++] = static_cast<uint16_t>(first + j - 1);
            gDrawIndices[gPendingIndices++] = static_cast<uint16_t>(first + j);
        }
    }
}

void CPolygonSorter::draw(CDisplay& display)
{
    C3DDevice& device = *display.device;
    device.setTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device.setTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device.setRenderState(D3DRENDERSTATE_ZENABLE, m_depthTest ? 1 : 0);
    // Sorted polygons do not write depth, so their order alone decides how they cover one another.
    device.setRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    device.setRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    device.setTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device.setTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device.setTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device.setTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device.setTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device.setTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device.setTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device.setTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device.setTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    device.setTextureStageState(0, D3DTSS_MIPFILTER, display.mipFilter);
    device.setRenderState(D3DRENDERSTATE_WRAP0, 0);

    gPendingVertices = 0;
    gPendingIndices = 0;
    // A new Pass matches no real state code (those are 0 to 255) and not the texture number -1
    // either, so its first polygon sets both.
    Pass first;
    for (int b = m_bucketCount - 1; b >= 0; --b)
    {
        drawList(display, m_firstLists[static_cast<size_t>(b)], first);
    }
    // Must precede the state changes below, which would otherwise apply to triangles still pending
    // from this pass.
    drawPending(display);

    device.setRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device.setRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device.setRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device.setRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 0);
    device.setRenderState(D3DRENDERSTATE_ALPHAREF, 0);
    // These polygons share the alpha blending set just above; only textures change between them.
    Pass stateOnly;
    stateOnly.changeStates = false;
    drawList(display, m_stateList, stateOnly);
    drawPending(display);

    // Starting afresh makes the first polygon set its own states over those of the previous pass.
    Pass plain;
    for (int b = m_bucketCount - 1; b >= 0; --b)
    {
        drawList(display, m_plainLists[static_cast<size_t>(b)], plain);
    }
    drawPending(display);

    // Storage is reused from the start for the next round, while the dropped count carries on.
    m_polygonCount = 0;
    m_vertexCount = 0;
}
