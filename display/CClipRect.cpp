/*
 * Cuts lists of polygons against single boundaries and compacts the survivors in place. The public
 * clippers pair a code bit and a position with an intersection method, then hand these to
 * clipPolygons (one boundary over the whole list) or clipEach (several boundaries for each
 * polygon). Both copy a record into an Outline, let cut rebuild it with new vertices from the
 * pool, and let store write it back as one or more records. Inside or outside is read from the
 * clip codes alone, never from positions, so codes and region edges must be set before a clipper
 * runs.
 */
#include "display/CClipRect.h"

#include "display/Rounding.h"

#include <algorithm>

namespace
{

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Where the edge from a to b meets the boundary, measured from a.
float edgeParameter(float boundary, float a, float b)
{
    const float span = b - a;
    // With a = 4, b = 16 and a boundary at 10 the result is 6 / 12 = 0.5. An edge with no extent
    // along the axis would divide by zero, so it yields 0, which places the new vertex at a.
    return span != 0.0f ? (boundary - a) / span : 0.0f;
}

int clampPairs(int pairs) { return std::clamp(pairs, 0, VERTEX_TEX_COORDS); }

// Each 8-bit channel on its own, rounded; equal colours are copied.
uint32_t lerpColour(uint32_t a, uint32_t b, float t)
{
    if (a == b)
    {
        return a;
    }
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float ca = static_cast<float>((a >> shift) & 0xFF);
        const float cb = static_cast<float>((b >> shift) & 0xFF);
        out |= roundChannel(lerp(ca, cb, t)) << shift;
    }
    return out;
}

uint8_t lerpFog(uint8_t a, uint8_t b, float t)
{
    return a == b ? a : static_cast<uint8_t>(roundChannel(lerp(a, b, t)));
}

// q = ((qb rb - qa ra) t + qa ra) / r: linear in screen space for q / z.
float perspective(float qa, float qb, float ra, float rb, float t, float inverseR)
{
    // With q from 0 to 1, r from 1 to 0.5 and t = 0.5, r at the cut is 0.75 and q is 0.25 / 0.75 =
    // 0.333, not the 0.5 of plain interpolation: the nearer end weighs more.
    return ((qb * rb - qa * ra) * t + qa * ra) * inverseR;
}

uint32_t perspectiveColour(uint32_t a, uint32_t b, float ra, float rb, float t, float inverseR)
{
    if (a == b)
    {
        return a;
    }
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float ca = static_cast<float>((a >> shift) & 0xFF);
        const float cb = static_cast<float>((b >> shift) & 0xFF);
        out |= roundChannel(perspective(ca, cb, ra, rb, t, inverseR)) << shift;
    }
    return out;
}

// The screen intersections share everything but the axis they cut.
void intersectScreen(const Vertex& a, const Vertex& b, float t, Vertex& out, int pairs)
{
    // rhw must come first, because its inverse scales the colour, fog and coordinates below. The
    // caller sets x, y and clipCode, which depend on the axis being cut.
    out.rhw = lerp(a.rhw, b.rhw, t);
    // A zero rhw gives an inverse of 0, so z and the coordinates become 0 instead of infinite.
    const float inverseR = out.rhw != 0.0f ? 1.0f / out.rhw : 0.0f;
    out.z = inverseR;
    out.colour = perspectiveColour(a.colour, b.colour, a.rhw, b.rhw, t, inverseR);
    out.fog = a.fog == b.fog ? a.fog
                             : static_cast<uint8_t>(roundChannel(
                                   perspective(a.fog, b.fog, a.rhw, b.rhw, t, inverseR)));
    for (int k = 0; k < clampPairs(pairs); ++k)
    {
        out.texCoords[k].u =
            perspective(a.texCoords[k].u, b.texCoords[k].u, a.rhw, b.rhw, t, inverseR);
        out.texCoords[k].v =
            perspective(a.texCoords[k].v, b.texCoords[k].v, a.rhw, b.rhw, t, inverseR);
    }
    out.state = VERTEX_PROJECTED;
}

void lerpPairs(const Vertex& a, const Vertex& b, float t, Vertex& out, int pairs)
{
    for (int k = 0; k < pairs; ++k)
    {
        out.texCoords[k].u = lerp(a.texCoords[k].u, b.texCoords[k].u, t);
        out.texCoords[k].v = lerp(a.texCoords[k].v, b.texCoords[k].v, t);
    }
}

} // namespace

void CClipRect::set(
    float leftEdge, float topEdge, float width, float height, float nearPlane, float farPlane)
{
    left = leftEdge;
    top = topEdge;
    near = nearPlane;
    far = farPlane;
    // Left 0 and width 640 give right = 639, the last column inside the region.
    right = leftEdge + width - 1.0f;
    bottom = topEdge + height - 1.0f;
}

uint8_t CClipRect::screenCodeForX(float x) const
{
    // Both comparisons are strict, so a point exactly on an edge counts as inside. A vertex placed
    // on a boundary by an intersection method therefore needs no code for that axis.
    return x < left ? CLIP_LEFT : (x > right ? CLIP_RIGHT : 0);
}

uint8_t CClipRect::screenCodeForY(float y) const
{
    return y < top ? CLIP_TOP : (y > bottom ? CLIP_BOTTOM : 0);
}

void CClipRect::intersectWater(
    float boundary, const Vertex& a, const Vertex& b, Vertex& out, int pairs) const
{
    // World-space values are linear along the edge, so plain interpolation is enough. y is then
    // set to the boundary itself rather than interpolated, which keeps rounding from moving the
    // vertex off the water level.
    const float t = edgeParameter(boundary, a.y, b.y);
    out.x = lerp(a.x, b.x, t);
    out.y = boundary;
    out.z = lerp(a.z, b.z, t);
    lerpPairs(a, b, t, out, clampPairs(pairs));
    out.colour = lerpColour(a.colour, b.colour, t);
    out.state = VERTEX_WORLD;
    out.clipCode = 0;
}

void CClipRect::intersectDepth(
    float boundary, const Vertex& a, const Vertex& b, Vertex& out, int pairs) const
{
    // The cut is made in view space, before projection, so attributes interpolate linearly. z
    // takes the exact boundary and rhw its reciprocal, which requires a near or far distance other
    // than zero.
    const float t = edgeParameter(boundary, a.z, b.z);
    out.x = lerp(a.x, b.x, t);
    out.y = lerp(a.y, b.y, t);
    out.z = boundary;
    out.rhw = 1.0f / boundary;
    lerpPairs(a, b, t, out, clampPairs(pairs));
    out.colour = lerpColour(a.colour, b.colour, t);
    out.fog = lerpFog(a.fog, b.fog, t);
    out.state = VERTEX_VIEW;
    // A zero code makes the new vertex count as inside for the boundary that clipNearFar cuts
    // next.
    out.clipCode = 0;
}

void CClipRect::intersectVertical(
    float boundary, const Vertex& a, const Vertex& b, Vertex& out, int pairs) const
{
    const float t = edgeParameter(boundary, a.x, b.x);
    out.x = boundary;
    out.y = lerp(a.y, b.y, t);
    intersectScreen(a, b, t, out, pairs);
    // The new vertex lies on the left or right edge but may still be above or below the region.
    // Its y code lets the later top and bottom cuts treat it correctly; a code of 0 would let it
    // slip through them.
    out.clipCode = screenCodeForY(out.y);
}

void CClipRect::intersectHorizontal(
    float boundary, const Vertex& a, const Vertex& b, Vertex& out, int pairs) const
{
    const float t = edgeParameter(boundary, a.y, b.y);
    out.x = lerp(a.x, b.x, t);
    out.y = boundary;
    intersectScreen(a, b, t, out, pairs);
    // The mirror case of intersectVertical: y is exact, so only x can still be outside.
    out.clipCode = screenCodeForX(out.x);
}

void CClipRect::intersectVerticalFlat(
    float boundary, const Vertex& a, const Vertex& b, Vertex& out, int) const
{
    const float t = edgeParameter(boundary, a.x, b.x);
    out.x = boundary;
    out.y = lerp(a.y, b.y, t);
    // The flat variant interpolates z like a position and handles the first coordinate pair only,
    // whatever count is passed. It writes neither rhw, colour, fog nor state.
    out.z = lerp(a.z, b.z, t);
    lerpPairs(a, b, t, out, 1);
    out.clipCode = screenCodeForY(out.y);
}

void CClipRect::intersectHorizontalFlat(
    float boundary, const Vertex& a, const Vertex& b, Vertex& out, int) const
{
    const float t = edgeParameter(boundary, a.y, b.y);
    out.x = lerp(a.x, b.x, t);
    out.y = boundary;
    out.z = lerp(a.z, b.z, t);
    lerpPairs(a, b, t, out, 1);
    out.clipCode = screenCodeForX(out.x);
}

bool CClipRect::cut(CVertexPool& pool, Outline& outline, const Boundary& boundary, int pairs) const
{
    Outline result;
    // Starting from the last vertex makes the closing edge the first one examined. This reads
    // indices[count - 1], so the outline must hold at least one vertex; the callers ensure that.
    uint16_t previous = outline.indices[outline.count - 1];
    for (int k = 0; k < outline.count; ++k)
    {
        const uint16_t current = outline.indices[k];
        const bool currentInside = (pool[current].clipCode & boundary.mask) == 0;
        const bool previousInside = (pool[previous].clipCode & boundary.mask) == 0;
        // An edge that enters adds two vertices (the crossing and the current one), an edge that
        // leaves adds the crossing alone, an edge wholly inside adds the current one, and an edge
        // wholly outside adds nothing. Checking the total first keeps the writes below within the
        // array.
        const int needed = (currentInside != previousInside ? 1 : 0) + (currentInside ? 1 : 0);
        if (result.count + needed > CLIP_MAX_VERTICES)
        {
            return false;
        }
        if (currentInside != previousInside)
        {
            const std::optional<uint16_t> created = pool.alloc(1);
            if (!created)
            {
                return false;
            }
            (this->*boundary.intersection)(boundary.value, pool[previous], pool[current],
                                           pool[*created], pairs);
            // The crossing goes in before the current vertex, which preserves the winding. For a
            // triangle A, B, C with only C outside, the walk gives the crossing on CA, then A, B
            // and the crossing on BC: four vertices in order.
            result.indices[result.count++] = *created;
        }
        if (currentInside)
        {
            result.indices[result.count++] = current;
        }
        previous = current;
    }
    // The outline is replaced only once the cut is complete; the failing returns leave it as it
    // was.
    outline = result;
    return true;
}

size_t CClipRect::store(std::vector<PolygonRecord>& polygons,
                        size_t write,
                        size_t& read,
                        const Outline& outline)
{
    if (outline.count > POLYGON_MAX_VERTICES)
    {
        ++m_statistics.splitPolygons;
    }
    // A fan about the first vertex: pieces of up to eight vertices sharing their edge vertex.
    int start = 1;
    do
    {
        // Ten vertices with a limit of eight give a first record 0, 1 to 7 and a second 0, 7, 8,
        // 9. Vertex 7 appears in both, so the pieces meet without a gap.
        const int end = std::min(outline.count, start + POLYGON_MAX_VERTICES - 1);
        // The slot at read has already been copied by the caller and may be overwritten, but the
        // next one holds an unread polygon. When write has passed read, a slot is inserted and
        // read moves along with the shifted list, so the caller's loop continues at the right
        // polygon.
        if (write > read)
        {
            polygons.insert(polygons.begin() + static_cast<std::ptrdiff_t>(write), PolygonRecord{});
            ++read;
        }
        // This reference is taken after the insert, which could have moved the vector's storage.
        PolygonRecord& record = polygons[write++];
        record.count = static_cast<int16_t>(end - start + 1);
        record.indices[0] = outline.indices[0];
        std::copy(outline.indices + start, outline.indices + end, record.indices + 1);
        start = end - 1;
    } while (start + 1 < outline.count);
    return write;
}

namespace
{

// The starting values are neutral for OR and AND. A polygon without vertices would keep every at
// 0xFF and look wholly outside, so isValid is checked first.
struct Codes
{
    uint8_t any = 0;      // OR of the vertices' codes
    uint8_t every = 0xFF; // AND of them
};

Codes codesOf(const CVertexPool& pool, const PolygonRecord& polygon)
{
    Codes codes;
    for (int k = 0; k < polygon.count; ++k)
    {
        const uint8_t code = pool[polygon.indices[k]].clipCode;
        codes.any |= code;
        codes.every &= code;
    }
    return codes;
}

bool isValid(const CVertexPool& pool, const PolygonRecord& polygon)
{
    // The count has to be checked before the indices, since it bounds how many of them are read.
    if (polygon.count <= 0 || polygon.count > POLYGON_MAX_VERTICES)
    {
        return false;
    }
    return std::all_of(polygon.indices, polygon.indices + polygon.count,
                       [&](uint16_t index) { return index < pool.capacity(); });
}

} // namespace

void CClipRect::clipPolygons(CVertexPool& pool,
                             std::vector<PolygonRecord>& polygons,
                             int pairs,
                             float boundary,
                             uint8_t mask,
                             Intersection intersection)
{
    const Boundary single{mask, boundary, intersection};
    size_t write = 0;
    for (size_t read = 0; read < polygons.size(); ++read)
    {
        // A copy, because store may overwrite this slot or reallocate the vector while the polygon
        // is still in use.
        const PolygonRecord polygon = polygons[read];
        if (!isValid(pool, polygon))
        {
            // An empty record disappears silently; a negative or oversized count, or a bad index,
            // is counted as dropped.
            m_statistics.droppedPolygons += polygon.count != 0 ? 1 : 0;
            continue;
        }
        const Codes codes = codesOf(pool, polygon);
        // One bit shared by all vertices puts the polygon wholly beyond that boundary. This tests
        // every code bit, not just those in mask, so a polygon can be removed here for a boundary
        // that is cut in another call. It is ordinary culling and is not counted.
        if (codes.every != 0)
        {
            continue;
        }
        // No vertex is beyond this boundary, so the record is moved down unchanged.
        if ((codes.any & mask) == 0)
        {
            polygons[write++] = polygon;
            continue;
        }
        Outline outline;
        outline.count = polygon.count;
        std::copy(polygon.indices, polygon.indices + polygon.count, outline.indices);
        if (!cut(pool, outline, single, pairs))
        {
            ++m_statistics.droppedPolygons;
            continue;
        }
        if (outline.count > 0)
        {
            write = store(polygons, write, read, outline);
        }
    }
    polygons.resize(write);
}

void CClipRect::clipEach(CVertexPool& pool,
                         std::vector<PolygonRecord>& polygons,
                         int pairs,
                         const Boundary* boundaries,
                         int boundaryCount)
{
    // The union of the boundaries' bits lets a polygon that touches none of them skip the outline
    // work.
    uint8_t routineMask = 0;
    for (int b = 0; b < boundaryCount; ++b)
    {
        routineMask |= boundaries[b].mask;
    }
    size_t write = 0;
    for (size_t read = 0; read < polygons.size(); ++read)
    {
        const PolygonRecord polygon = polygons[read];
        if (!isValid(pool, polygon))
        {
            m_statistics.droppedPolygons += polygon.count != 0 ? 1 : 0;
            continue;
        }
        const Codes codes = codesOf(pool, polygon);
        if (codes.every != 0)
        {
            continue;
        }
        if ((codes.any & routineMask) == 0)
        {
            polygons[write++] = polygon;
            continue;
        }
        Outline outline;
        outline.count = polygon.count;
        std::copy(polygon.indices, polygon.indices + polygon.count, outline.indices);
        bool kept = true;
        for (int b = 0; b < boundaryCount && kept; ++b)
        {
            // The codes of the original vertices suffice here. A new vertex lies between two old
            // ones, so it can only be beyond a later boundary if one of them was, and that bit is
            // already in any.
            if ((codes.any & boundaries[b].mask) == 0)
            {
                continue;
            }
            if (!cut(pool, outline, boundaries[b], pairs))
            {
                ++m_statistics.droppedPolygons;
                kept = false;
            }
            else if (outline.count == 0)
            {
                // Nothing is left inside, which is a normal result and not counted as a drop. The
                // loop must stop, because cut cannot take an empty outline.
                kept = false;
            }
        }
        if (kept)
        {
            write = store(polygons, write, read, outline);
        }
    }
    polygons.resize(write);
}

void CClipRect::clipWaterAbove(CVertexPool& pool,
                               std::vector<PolygonRecord>& polygons,
                               int pairs,
                               float waterLevel)
{
    clipPolygons(pool, polygons, pairs, waterLevel, CLIP_WATER_ABOVE, &CClipRect::intersectWater);
}

void CClipRect::clipWaterBelow(CVertexPool& pool,
                               std::vector<PolygonRecord>& polygons,
                               int pairs,
                               float waterLevel)
{
    clipPolygons(pool, polygons, pairs, waterLevel, CLIP_WATER_BELOW, &CClipRect::intersectWater);
}

void CClipRect::clipNearFar(CVertexPool& pool, std::vector<PolygonRecord>& polygons, int pairs)
{
    // The distances are read from the region at each call, so a later set affects the next clip.
    const Boundary boundaries[] = {
        {CLIP_NEAR, near, &CClipRect::intersectDepth},
        {CLIP_FAR, far, &CClipRect::intersectDepth},
    };
    clipEach(pool, polygons, pairs, boundaries, 2);
}

void CClipRect::clipToScreen(CVertexPool& pool, std::vector<PolygonRecord>& polygons, int pairs)
{
    const Boundary boundaries[] = {
        {CLIP_LEFT, left, &CClipRect::intersectVertical},
        {CLIP_TOP, top, &CClipRect::intersectHorizontal},
        {CLIP_RIGHT, right, &CClipRect::intersectVertical},
        {CLIP_BOTTOM, bottom, &CClipRect::intersectHorizontal},
    };
    clipEach(pool, polygons, pairs, boundaries, 4);
}

void CClipRect::clipPolygonsToRect(CVertexPool& pool, std::vector<PolygonRecord>& polygons)
{
    const Boundary passes[] = {
        {CLIP_LEFT, left, &CClipRect::intersectVerticalFlat},
        {CLIP_TOP, top, &CClipRect::intersectHorizontalFlat},
        {CLIP_RIGHT, right, &CClipRect::intersectVerticalFlat},
        {CLIP_BOTTOM, bottom, &CClipRect::intersectHorizontalFlat},
    };
    // Codes are gathered afresh in each pass, including those given to new vertices by the pass
    // before. A remainder that now lies wholly beyond a later edge is discarded without being cut.
    for (const Boundary& pass : passes)
    {
        clipPolygons(pool, polygons, 1, pass.value, pass.mask, pass.intersection);
        if (polygons.empty())
        {
            return;
        }
    }
}
