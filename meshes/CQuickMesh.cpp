/*
 * Builds, copies and dents the triangle lists that meshes are drawn from. A source mesh's faces or
 * a road's edge points pass corner by corner through search-or-append tables: a triangle points to
 * vertices, and a vertex to a position, a normal, a texture coordinate and a colour. These links
 * are plain indices, so entries may be appended but not moved or removed. Planes and the bounding
 * sphere depend on the positions: source faces bring their planes along, while road pieces and
 * dented copies compute theirs. Dents compare positions by index with an undented mesh, so both
 * must list them in the same order.
 */
#include "meshes/CQuickMesh.h"

#include "core/CRandom.h"
#include "display/CClipRect.h"
#include "display/CMaterial.h"
#include "display/CVertexPool.h"
#include "meshes/CMesh.h"
#include "terrain/CCluster.h"
#include "terrain/CRoad.h"
#include "terrain/CRoadSpan.h"

#include <algorithm>
#include <bit>
#include <cmath>

CNamedHeap gQuickMeshHeap("Quick mesh", 0, 0);

namespace
{

constexpr float UNIT_LENGTH = 0.9999999f;
constexpr float SPHERE_BOUNDS_START = 10000.0f;
constexpr size_t DENT_LIMIT_COUNT = 512; // positions beyond reuse the limits from the start
// Compared with a squared distance: a dent reaches positions nearer than the square root of 2,
// about 1.41 units.
constexpr float DENT_REACH_SQUARED = 2.0f;

// How far each position may end up from its rest place; applyDent fills the table on the first
// dent and sets the flag.
struct DentLimits
{
    float limits[DENT_LIMIT_COUNT];
    bool filled = false;
};

DentLimits gDentLimits; // drawn once per run: an index gets the same limit on every object

// Searches from the start, so the cost grows with the table; the road pieces use it through the
// static functions below, while face runs, with many more corners, go through CIndexedTable.
template <typename T> uint32_t findOrAdd(const T& value, std::vector<T>& table)
{
    const auto found = std::find(table.begin(), table.end(), value);
    if (found != table.end())
    {
        return static_cast<uint32_t>(found - table.begin());
    }
    table.push_back(value);
    return static_cast<uint32_t>(table.size() - 1);
}

// Hashes agree with ==: 0 and -0 hash alike; a NaN equals nothing, so each is added anew.
size_t floatHash(float f) { return f == 0.0f ? 0u : std::bit_cast<uint32_t>(f); }

// The seed is shifted and the value is not, so the order of the parts counts: (1, 2, 3) and (3, 2,
// 1) are mixed differently.
size_t combine(size_t seed, size_t value)
{
    return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

struct QuickHash
{
    size_t operator()(const CVector3& v) const
    {
        return combine(combine(floatHash(v.x), floatHash(v.y)), floatHash(v.z));
    }
    size_t operator()(const QuickUv& uv) const { return combine(floatHash(uv.u), floatHash(uv.v)); }
    size_t operator()(const QuickVertex& v) const
    {
        return combine(combine(combine(v.positionIndex, v.normalIndex), v.uvIndex), v.colourIndex);
    }
};

// QuickVertex has no == of its own, so the plain overload, which wins over the template for it,
// compares the four indices.
struct QuickEqual
{
    template <typename T> bool operator()(const T& a, const T& b) const { return a == b; }
    bool operator()(const QuickVertex& a, const QuickVertex& b) const
    {
        return a.positionIndex == b.positionIndex && a.normalIndex == b.normalIndex &&
               a.uvIndex == b.uvIndex && a.colourIndex == b.colourIndex;
    }
};

// findOrAdd by hash for a table being built: the index of the first equal entry, as the search
// from the start gives, in constant time. Open addressing over indices into the table, so that
// an entry costs no allocation of its own.
template <typename T> class CIndexedTable
{
  public:
    // Entries already in the table are indexed at once. From then on the table may grow only
    // through findOrAdd, as an entry pushed directly would have no slot.
    explicit CIndexedTable(std::vector<T>& table) : m_table(table) { rehash(); }

    // The slot is written before the push and not touched after it: rehash refills m_slots, which
    // may leave the reference dangling, so the new index is returned from its own variable.
    uint32_t findOrAdd(const T& value)
    {
        uint32_t& slot = slotOf(value);
        if (slot != EMPTY)
        {
            return slot;
        }
        const auto index = static_cast<uint32_t>(m_table.size());
        slot = index;
        m_table.push_back(value);
        // At least half of the slots stay empty, which ends every probe in slotOf. With 16 slots
        // the ninth entry gives 18 > 16, and the table is rebuilt with bit_ceil(36) = 64 slots.
        if (2 * m_table.size() > m_slots.size())
        {
            rehash();
        }
        return index;
    }

  private:
    static constexpr uint32_t EMPTY = UINT32_MAX;

    // The slot holding an entry equal to the value, else the empty slot where it would go. The
    // hash is spread by a multiplication whose high bits pick the slot: the hashes of round
    // coordinates differ mostly in their high bits.
    uint32_t& slotOf(const T& value)
    {
        const size_t mask = m_slots.size() - 1;
        // With 16 slots the shift is 60, which leaves the top 4 bits, a start of 0 to 15. The slot
        // count is a power of two, so the mask wraps the probe from the last slot to the first.
        size_t at = (uint64_t(QuickHash()(value)) * 0x9E3779B97F4A7C15ull) >> m_shift;
        for (;; at = (at + 1) & mask)
        {
            uint32_t& slot = m_slots[at];
            // The empty test must come first, since EMPTY is no index into m_table.
            if (slot == EMPTY || QuickEqual()(m_table[slot], value))
            {
                return slot;
            }
        }
    }

    // Four slots an entry, every entry placed again; the first of equal entries keeps its slot.
    void rehash()
    {
        const size_t slots = std::bit_ceil(std::max<size_t>(16, 4 * m_table.size()));
        m_slots.assign(slots, EMPTY);
        // The shift has to follow the slot count before any entry is placed again: 64 slots give
        // 64 - 6 = 58.
        m_shift = 64 - std::countr_zero(slots);
        for (size_t i = 0; i < m_table.size(); ++i)
        {
            uint32_t& slot = slotOf(m_table[i]);
            slot = slot == EMPTY ? static_cast<uint32_t>(i) : slot;
        }
    }

    std::vector<T>& m_table;
    std::vector<uint32_t> m_slots;
    int m_shift = 60;
};

} // namespace

// The order of the tests decides when several flags are set: 0x600 gives alpha and 0x500 additive.
int32_t quickMeshRenderState(uint32_t materialFlags)
{
    if ((materialFlags & 0x200) != 0)
    {
        return RS_TEXTURE_ALPHA;
    }
    if ((materialFlags & 0x400) != 0)
    {
        return RS_TEXTURE_ADD;
    }
    return (materialFlags & 0x100) != 0 ? RS_TEXTURE_TRANSPARENT : RS_TEXTURE;
}

uint32_t CQuickMesh::findOrAddVector3(const CVector3& value, std::vector<CVector3>& table)
{
    return findOrAdd(value, table);
}

uint32_t CQuickMesh::findOrAddUv(const QuickUv& value, std::vector<QuickUv>& table)
{
    return findOrAdd(value, table);
}

uint32_t CQuickMesh::findOrAddVertex(const QuickVertex& value, std::vector<QuickVertex>& table)
{
    const auto same = [&value](const QuickVertex& v)
    {
        return v.positionIndex == value.positionIndex && v.normalIndex == value.normalIndex &&
               v.uvIndex == value.uvIndex && v.colourIndex == value.colourIndex;
    };
    const auto found = std::find_if(table.begin(), table.end(), same);
    if (found != table.end())
    {
        return static_cast<uint32_t>(found - table.begin());
    }
    table.push_back(value);
    return static_cast<uint32_t>(table.size() - 1);
}

// The mesh's indices have been checked against its tables by the loader; a mesh without
// normals or texture coordinates gives zero ones.
std::unique_ptr<CQuickMesh> CQuickMesh::constructFromFaces(const CMesh& mesh, CMaterial* material)
{
    size_t first = 0;
    // A limit of SIZE_MAX is never reached, so one run takes in every face of the material.
    return constructFaceRun(mesh, material, first, SIZE_MAX);
}

std::vector<std::unique_ptr<CQuickMesh>> CQuickMesh::constructPartsFromFaces(const CMesh& mesh,
                                                                             CMaterial* material)
{
    std::vector<std::unique_ptr<CQuickMesh>> parts;
    size_t first = 0;
    // The body runs at least once, so a mesh without faces still gives one empty part. A run stops
    // early only at a face of this material, and the next one starts there with empty tables and
    // takes it, so the loop always moves on.
    do
    {
        parts.push_back(constructFaceRun(mesh, material, first, QUICK_MESH_VERTEX_LIMIT));
    } while (first < mesh.faces.size());
    return parts;
}

std::unique_ptr<CQuickMesh> CQuickMesh::constructFaceRun(const CMesh& mesh,
                                                         CMaterial* material,
                                                         size_t& first,
                                                         size_t vertexLimit)
{
    auto quick = std::make_unique<CQuickMesh>();
    quick->material = material;
    // A null material is a valid choice: it gathers the faces that have none and draws them in the
    // plain texture state.
    quick->renderState = material != nullptr ? quickMeshRenderState(material->flags) : RS_TEXTURE;
    const bool coloured = !mesh.colours.empty();
    CIndexedTable<CVector3> positions(quick->positions);
    CIndexedTable<CVector3> normals(quick->normals);
    CIndexedTable<QuickUv> uvs(quick->uvs);
    CIndexedTable<CVector3> colours(quick->colours);
    CIndexedTable<QuickVertex> vertices(quick->vertices);
    for (; first < mesh.faces.size(); ++first)
    {
        const MeshFace& face = mesh.faces[first];
        if (face.material.get() != material)
        {
            continue;
        }
        // Counts three new vertices for the face even if it would share some, so the limit cannot
        // be passed halfway through a triangle. With a limit of 2048, a face is still taken at
        // 2045 vertices, and the run ends at 2046.
        if (quick->vertices.size() + 3 > vertexLimit)
        {
            break; // the next run starts at this face
        }
        QuickTriangle triangle{};
        for (int k = 0; k < 3; ++k)
        {
            const MeshCorner& corner = face.corners[k];
            QuickVertex vertex{};
            vertex.positionIndex = positions.findOrAdd(mesh.positions[corner.positionIndex]);
            const CVector3 normal = corner.normalIndex < mesh.normals.size()
                                        ? mesh.normals[corner.normalIndex]
                                        : CVector3();
            vertex.normalIndex = normals.findOrAdd(normal);
            const MeshUv uv =
                corner.uvIndex < mesh.uvs.size() ? mesh.uvs[corner.uvIndex] : MeshUv{0, 0};
            vertex.uvIndex = uvs.findOrAdd({uv.u, uv.v});
            // Colours run beside the texture coordinates in the source mesh, so the corner's
            // uvIndex picks both.
            if (coloured && corner.uvIndex < mesh.colours.size())
            {
                const MeshColour& c = mesh.colours[corner.uvIndex];
                vertex.colourIndex = colours.findOrAdd({c.red, c.green, c.blue});
            }
            // The corner's table indices must be known first, because they are what makes two
            // vertices equal.
            triangle.vertex[k] = vertices.findOrAdd(vertex);
        }
        // The plane is the source face's own, in the same object space, so recomputePlanes is not
        // needed here.
        std::copy(std::begin(face.plane), std::end(face.plane), triangle.plane);
        quick->triangles.push_back(triangle);
    }
    quick->computeBoundingSphere();
    return quick;
}

// Turns the span's cross-sections into a strip of quads, cuts it to the cluster's square in the
// pool and splits what is left into triangles with their own tables.
std::unique_ptr<CQuickMesh> CQuickMesh::constructRoadPiece(const CRoadSpan& span,
                                                           const CCluster& cluster)
{
    auto quick = std::make_unique<CQuickMesh>();
    const CRoad& road = *span.road;
    quick->material = road.material;
    quick->renderState = RS_TEXTURE;
    quick->receivesProjectedLight = true;
    quick->lightCache = std::make_unique<QuickLightCache>();
    // The span is held to the points that both edges really have; the count may then come out
    // below two, even negative, which the test before the allocation catches.
    const int32_t first = std::max(span.firstPoint, 0);
    const int32_t last =
        std::min({span.lastPoint, road.pointCount - 1, static_cast<int32_t>(road.edgeA.size()) - 1,
                  static_cast<int32_t>(road.edgeB.size()) - 1});
    const int32_t n = last - first + 1;
    // The texture repeats every tile of cross-sections; a road has at least one lane.
    const int32_t tile = std::max(1, static_cast<int32_t>(std::floor(road.laneCount * 5.0 / 2.0)));
    // Its own pool: the piece is built when a road is linked, outside any frame's drawing.
    static CVertexPool pool;
    // The pool is static and serves one piece at a time, so it is emptied before use and again at
    // the end.
    pool.reset();
    // Takes less than half of the pool, which leaves room for the vertices that clipping adds. The
    // range is tested before the cast to 16 bits, so the count cannot wrap.
    const std::optional<uint16_t> base = n >= 2 && 2 * n < pool.capacity() / 2
                                             ? pool.alloc(static_cast<uint16_t>(2 * n))
                                             : std::nullopt;
    // Too few or too many cross-sections give a piece without triangles, which still has its
    // material and an empty light cache.
    if (!base)
    {
        return quick;
    }
    const float x0 = cluster.originX;
    const float z0 = cluster.originZ;
    // Clipped in the ground plane: the pool vertex holds (x, z, height).
    for (int32_t j = 0; j < n; ++j)
    {
        // Starts at the point's place within its tile, so that the pattern runs on from one span
        // to the next: with a tile of 5, first point 12 starts at 2 / 5 = 0.4 and goes on with
        // 0.6.
        const float v = static_cast<float>((first % tile + j)) / static_cast<float>(tile);
        for (int side = 0; side < 2; ++side)
        {
            const CVector3& p =
                side == 0 ? road.edgeA[size_t(first + j)] : road.edgeB[size_t(first + j)];
            Vertex& out = pool[static_cast<uint16_t>(*base + 2 * j + side)];
            out = Vertex{};
            out.x = p.x;
            out.y = p.z;
            out.z = p.y;
            // Across the road the coordinate runs from 0 on edge A to 1 on edge B.
            out.texCoords[0] = {float(side), v};
            // A point exactly on the border gets no code and counts as inside.
            out.clipCode = (p.x > x0 + CLUSTER_SIZE ? CLIP_RIGHT : 0) | (p.x < x0 ? CLIP_LEFT : 0) |
                           (p.z > z0 + CLUSTER_SIZE ? CLIP_BOTTOM : 0) | (p.z < z0 ? CLIP_TOP : 0);
        }
    }
    std::vector<PolygonRecord> quads;
    for (int32_t j = 0; j + 1 < n; ++j)
    {
        const auto at = [&](int32_t k) { return static_cast<uint16_t>(*base + k); };
        // Goes round the quad instead of crossing it: for j = 0 the corners are 0, 2, 3, 1, which
        // is edge A, next A, next B, edge B.
        quads.push_back(PolygonRecord{4, {at(2 * j), at(2 * j + 2), at(2 * j + 3), at(2 * j + 1)}});
    }
    CClipRect rect;
    rect.set(x0, z0, CLUSTER_SIZE + 1, CLUSTER_SIZE + 1, 0.0f, 1.0f);
    // The quads are cut in place, so the code below takes each polygon's corner count from its
    // record and does not assume four.
    rect.clipPolygonsToRect(pool, quads);
    const CVector3 up(0.0f, 1.0f, 0.0f);
    // Swaps height and z back, from the pool's (x, z, height) to (x, height, z). The normal points
    // straight up whatever the slope, so the piece is lit as flat ground.
    const auto vertexOf = [&](uint16_t index)
    {
        const Vertex& p = pool[index];
        QuickVertex vertex{};
        vertex.positionIndex = findOrAddVector3({p.x, p.z, p.y}, quick->positions);
        vertex.normalIndex = findOrAddVector3(up, quick->normals);
        vertex.uvIndex = findOrAddUv({p.texCoords[0].u, p.texCoords[0].v}, quick->uvs);
        return findOrAddVertex(vertex, quick->vertices);
    };
    // A quad cut along the square's edge can leave a sliver without area; it would get no plane.
    const auto hasArea = [&](uint16_t a, uint16_t b, uint16_t c)
    {
        const Vertex& p = pool[a];
        const Vertex& q = pool[b];
        const Vertex& r = pool[c];
        // The cross product is twice the triangle's area in the ground plane, of either sign,
        // hence the absolute value.
        return std::abs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) > 1e-6f;
    };
    for (const PolygonRecord& polygon : quads)
    {
        // Fans out from corner 0: five corners give (0, 1, 2), (0, 2, 3) and (0, 3, 4).
        for (int k = 2; k < polygon.count; ++k)
        {
            if (!hasArea(polygon.indices[0], polygon.indices[k - 1], polygon.indices[k]))
            {
                continue;
            }
            QuickTriangle triangle{};
            triangle.vertex[0] = vertexOf(polygon.indices[0]);
            triangle.vertex[1] = vertexOf(polygon.indices[k - 1]);
            triangle.vertex[2] = vertexOf(polygon.indices[k]);
            quick->triangles.push_back(triangle);
        }
    }
    pool.reset();
    quick->recomputePlanes();
    quick->computeBoundingSphere();
    // Waits until the vertices are final, as the cache holds one colour for each.
    quick->lightCache->colours.resize(quick->vertices.size());
    return quick;
}

// Table order is kept, so the copy can be dented against its source. The material pointer is
// shared, while staticLight and dynamicLightWeight keep their defaults, being set around or by a
// draw.
std::unique_ptr<CQuickMesh> CQuickMesh::copyConstruct(const CQuickMesh& source)
{
    auto copy = std::make_unique<CQuickMesh>();
    copy->positions = source.positions;
    copy->normals = source.normals;
    copy->uvs = source.uvs;
    copy->colours = source.colours;
    copy->vertices = source.vertices;
    copy->triangles = source.triangles;
    copy->renderState = source.renderState;
    copy->receivesProjectedLight = source.receivesProjectedLight;
    copy->material = source.material;
    copy->sphereCentre = source.sphereCentre;
    copy->sphereRadius = source.sphereRadius;
    return copy;
}

// In any other render state the switch ends up off, even when asked for on.
void CQuickMesh::setFlag(bool on) { receivesProjectedLight = renderState == RS_TEXTURE && on; }

// The winding decides which side is the front: (0,0,0), (0,0,1), (1,0,0) gives the normal (0,1,0).
// The same triangle at height 2 has d = -2, so an eye at height 5 gets 5 - 2 = 3 and is in front.
// Must run after any change of positions, or culling uses the old surface.
void CQuickMesh::recomputePlanes()
{
    for (QuickTriangle& triangle : triangles)
    {
        const CVector3& p0 = positions[vertices[triangle.vertex[0]].positionIndex];
        const CVector3& p1 = positions[vertices[triangle.vertex[1]].positionIndex];
        const CVector3& p2 = positions[vertices[triangle.vertex[2]].positionIndex];
        CVector3 n = vectorCross(vectorSubtract(p1, p0), vectorSubtract(p2, p0));
        float d = -n.dot(p0);
        const float length = n.length();
        // The zero plane gives 0 for every eye, which the draw's test counts as facing, so such a
        // triangle is not culled.
        const float scale = length > 0.0f ? UNIT_LENGTH / length : 0.0f; // degenerate: zero plane
        n.scale(scale);
        d *= scale;
        triangle.plane[0] = n.x;
        triangle.plane[1] = n.y;
        triangle.plane[2] = n.z;
        triangle.plane[3] = d;
    }
}

void CQuickMesh::computeBoundingSphere()
{
    if (positions.empty())
    {
        sphereCentre = CVector3();
        sphereRadius = 0.0f;
        return;
    }
    // The box starts inside out, so the first position sets both corners, provided its coordinates
    // lie within -10000 to 10000.
    CVector3 min(SPHERE_BOUNDS_START, SPHERE_BOUNDS_START, SPHERE_BOUNDS_START);
    CVector3 max(-SPHERE_BOUNDS_START, -SPHERE_BOUNDS_START, -SPHERE_BOUNDS_START);
    for (const CVector3& p : positions)
    {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    // The centre is the middle of the box, not the mean of the positions, so crowded detail on one
    // side does not pull it over. The radius needs a second pass because it is measured from here.
    sphereCentre = vectorScale(0.5f, vectorAdd(min, max));
    float farthest = 0.0f;
    for (const CVector3& p : positions)
    {
        const CVector3 d = vectorSubtract(p, sphereCentre);
        farthest = std::max(farthest, d.dot(d));
    }
    // Adds a margin of 5 percent: a farthest squared distance of 4 gives 2.1.
    sphereRadius = 1.05f * std::sqrt(farthest);
}

// Moves positions only, and rest is read by the same index, so this mesh must list them in rest's
// order. Triangles that share a position stay joined, as they see the same moved point.
void CQuickMesh::applyDent(const CQuickMesh& rest,
                           const CVector3& point,
                           const CVector3& direction,
                           float force)
{
    const CVector3 push = vectorScale(force / 3000.0f, direction);
    if (!gDentLimits.filled)
    {
        for (float& limit : gDentLimits.limits)
        {
            const int r = random15() % 1000;
            // r runs from 0 to 999, which gives limits from 0.1 to just under 0.3.
            limit = static_cast<float>(r - 500) * 0.1f / 500.0f + 0.2f;
        }
        gDentLimits.filled = true;
    }
    const size_t count = std::min(positions.size(), rest.positions.size());
    for (size_t i = 0; i < count; ++i)
    {
        CVector3& p = positions[i];
        const CVector3& origin = rest.positions[i];
        // A position still at rest has a zero offset and a product of 0, so a first dent from any
        // direction passes.
        if (push.dot(vectorSubtract(p, origin)) < 0.0f)
        {
            continue; // already pushed the other way
        }
        const CVector3 toPoint = vectorSubtract(p, point);
        const float s = toPoint.dot(toPoint);
        // Written as a negation so that a NaN distance is skipped too.
        if (!(s < DENT_REACH_SQUARED))
        {
            continue;
        }
        // The push fades with the squared distance: half of it at the point itself, a quarter at s
        // = 1, nothing at s = 2. A force of 3000 along a unit direction thus moves the nearest
        // position by 0.5 before the limit.
        p = vectorAdd(p, vectorScale((1.0f - s / DENT_REACH_SQUARED) * 0.5f, push));
        const CVector3 offset = vectorSubtract(p, origin);
        const float length = offset.length();
        const float limit = gDentLimits.limits[i % DENT_LIMIT_COUNT];
        // Pulls the position back along its offset: a length of 0.5 with limit 0.2 is scaled by
        // 0.4. Limits are at least about 0.1, so the division never meets a zero length, and
        // repeated dents cannot add up past the limit.
        if (length > limit)
        {
            p = vectorAdd(origin, vectorScale(limit / length, offset));
        }
    }
    recomputePlanes();
}
