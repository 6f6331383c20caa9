/*
 * Builds an AI mesh from the terrain and its obstacles and writes it as the bytes of a mesh file.
 * Obstacles are first cut into a planar graph, which is then simplified; a flood from the start
 * position collects the reachable regions, and these are split into triangles. If the flood leaks,
 * only the chain of regions from the leak back is kept and its path is reported. Region indexes
 * tie the list, the link table and the keep flags together, so the writer needs all three from the
 * same build.
 */
#include "ai/build/AIMeshBuilder.h"

#include "ai/AIMeshFile.h"
#include "ai/build/AIVectorMath.h"
#include "core/CHierarchyNode.h"
#include "display/CMaterial.h"
#include "platform/CPlatform.h"
#include "platform/CUserInterface.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace
{
CVector3 horizontal(CVector3 v)
{
    v.y = 0.0f;
    return v;
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    // Lowest byte first on every host: 0x01020304 is written as 04 03 02 01.
    for (int k = 0; k < 4; ++k)
    {
        out.push_back(static_cast<uint8_t>(value >> (8 * k)));
    }
}

void putFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    put32(out, bits);
}

float groundUnder(const CTerrain* terrain, float x, float z)
{
    return terrain != nullptr ? terrain->groundAt(x, -10.0f, z, nullptr, nullptr, true) : 0.0f;
}

// The code of the ground texture under (x, z): the zone of the quadrant holding the point, by
// the name of its texture; 0 where the quadrant has no zone.
uint32_t surfaceCodeAt(const CTerrain* terrain, float x, float z)
{
    const CCluster* cluster =
        terrain != nullptr ? terrain->getCluster(terrain->clusterIndexAt(x, z)) : nullptr;
    const CMaterial* zone = cluster != nullptr ? cluster->getQuadrantZone(x, z) : nullptr;
    // A zone without a texture in that slot and a terrain without a zone table give 0 as well.
    if (zone == nullptr || zone->textures[ZONE_TEXTURE_SLOT] == -1 || !terrain->zones)
    {
        return 0;
    }
    return surfaceCodeForTexture(terrain->zones->textureNameOf(zone).c_str());
}

// The other region of a link seen from region r.
int32_t across(const AIRegionLink& link, int32_t r)
{
    return link.regionA == r ? link.regionB : link.regionA;
}

// Keeps only the chain of regions from the leak back towards the start: each step goes to the
// linked neighbour of smallest index. The links are renumbered to join chain entry k to k + 1.
void keepLeakChain(const CAIMeshGraph& graph,
                   std::vector<AIMeshRegion>& list,
                   AILinkTable& links,
                   int32_t leak,
                   std::vector<CVector3>& path)
{
    std::vector<AIMeshRegion> chain;
    AILinkTable chainLinks;
    auto cur = static_cast<uint32_t>(leak);
    for (;;)
    {
        // Starts at the region itself and can only fall, so the indexes strictly decrease, say 7,
        // 3, 0, and the loop must end.
        uint32_t best = cur;
        CVector3 sum;
        int count = 0;
        const AIMeshRegion region = list[cur];
        uint32_t e = region.edge;
        uint32_t v = region.vertex;
        do
        {
            auto link = links.find(e);
            if (link != links.end())
            {
                // A negative index turns into a huge unsigned value here and so never wins.
                best = std::min(
                    best, static_cast<uint32_t>(across(link->second, static_cast<int32_t>(cur))));
            }
            sum.addAssign(graph.vertices[v].position);
            ++count;
            graph.nextAroundFace(e, v);
        } while (e != region.edge || v != region.vertex);
        const auto n = static_cast<int32_t>(chain.size());
        chain.push_back(region);
        if (best != cur)
        {
            do
            {
                auto link = links.find(e);
                if (link != links.end() &&
                    static_cast<uint32_t>(across(link->second, static_cast<int32_t>(cur))) == best)
                {
                    // Entry n + 1 does not exist yet; the next turn of the loop appends it.
                    chainLinks[e] = {n, n + 1, e, link->second.otherVertex, link->second.vertex};
                }
                graph.nextAroundFace(e, v);
            } while (e != region.edge || v != region.vertex);
        }
        sum.scale(1.0f / static_cast<float>(count));
        sum.y = groundUnder(graph.terrain, sum.x, sum.z) + 1.0f;
        // Truncation goes towards zero, 12.7 to 12 and -12.7 to -12, and a point equal to the one
        // before is left out of the path.
        const CVector3 point{std::trunc(sum.x), std::trunc(sum.y), std::trunc(sum.z)};
        if (path.empty() || !(path.back() == point))
        {
            path.push_back(point);
        }
        if (best == cur)
        {
            break;
        }
        cur = best;
    }
    // The leaking region is now entry 0, and all later steps see only the chain.
    list = std::move(chain);
    links = std::move(chainLinks);
}

// Points of the corners of a triangle, walking from its record.
void corners(const CAIMeshGraph& graph,
             const AIMeshRegion& region,
             uint32_t (&v)[3],
             uint32_t (&e)[3])
{
    uint32_t edge = region.edge;
    uint32_t vertex = region.vertex;
    for (int k = 0; k < 3; ++k)
    {
        v[k] = vertex;
        e[k] = edge;
        graph.nextAroundFace(edge, vertex);
    }
}

// The travel-cost term of a triangle edge with no neighbour: A-B the edge, O the opposite corner.
float boundaryWidthTerm(CVector3 a, CVector3 b, CVector3 o)
{
    a = horizontal(a);
    b = horizontal(b);
    o = horizontal(o);
    const CVector3 e = sub(b, a);
    const CVector3 f = sub(o, a);
    CVector3 u = e;
    const float l = u.length();
    if (l > 0.0f)
    {
        u.scale(0.9999999f / l);
    }
    // Distance of O from the line through A and B, signed by the winding. If the foot of the
    // perpendicular falls outside the edge, the distance to the nearer end replaces it.
    float w = u.z * f.x - u.x * f.z;
    const float tA = u.dot(e);
    const float tB = u.dot(f);
    if (tB < 0.0f || tB > tA)
    {
        const CVector3 g = sub(o, b);
        w = std::sqrt(std::min(f.dot(f), g.dot(g)));
    }
    // Keeps the quotient finite for flat triangles and for an edge of no length. A width of 22.63
    // gives 1, a sixteenth of it gives 2, and the floor of 0.05 gives about 4.6.
    w = std::max(w, 0.05f);
    return std::pow(22.63f / w, 0.25f);
}
} // namespace

// Numbers the points, fixes the order of the triangles, then writes version, points and triangles.
// keep must have an entry for each region of the list, and each region kept must have three
// corners, as only three are read.
std::vector<uint8_t> writeAIMeshFile(const CAIMeshGraph& graph,
                                     const std::vector<AIMeshRegion>& list,
                                     const std::vector<uint8_t>& keep,
                                     const AILinkTable& links)
{
    // Points in the order the triangles first use them, list order, corners in walk order.
    std::vector<int32_t> pointOf(graph.vertices.size(), -1);
    std::vector<uint32_t> pointList;
    std::vector<uint32_t> written;
    for (uint32_t r = 0; r < list.size(); ++r)
    {
        if (keep[r] == 0)
        {
            continue;
        }
        written.push_back(r);
        uint32_t v[3];
        uint32_t e[3];
        corners(graph, list[r], v, e);
        for (uint32_t vertex : v)
        {
            if (pointOf[vertex] < 0)
            {
                pointOf[vertex] = static_cast<int32_t>(pointList.size());
                pointList.push_back(vertex);
            }
        }
    }
    // File order: by the terrain cluster holding the centroid, later regions first within one.
    std::vector<int32_t> cluster(list.size(), 0);
    for (uint32_t r : written)
    {
        const CVector3 c = graph.faceCentroid(list[r]);
        cluster[r] = graph.terrain != nullptr ? graph.terrain->clusterIndexAt(c.x, c.z) : 0;
    }
    // Regions 2, 5 and 9 in clusters 1, 0 and 1 are written as 5, 9, 2. No two entries compare
    // equal, so the order is the same on every run.
    std::sort(written.begin(), written.end(),
              [&](uint32_t a, uint32_t b)
              { return cluster[a] != cluster[b] ? cluster[a] < cluster[b] : a > b; });
    std::vector<int32_t> position(list.size(), -1);
    std::vector<uint32_t> surface(list.size(), 0);
    // Places and surface codes are completed before any triangle is written, because a record
    // names neighbours that may come later in the file.
    for (uint32_t p = 0; p < written.size(); ++p)
    {
        position[written[p]] = static_cast<int32_t>(p);
        uint32_t v[3];
        uint32_t e[3];
        corners(graph, list[written[p]], v, e);
        CVector3 centre = graph.vertices[v[0]].position;
        centre.addAssign(graph.vertices[v[1]].position);
        centre.addAssign(graph.vertices[v[2]].position);
        centre.scale(0.33333334f);
        surface[written[p]] = surfaceCodeAt(graph.terrain, centre.x, centre.z);
    }

    std::vector<uint8_t> out;
    char version[16];
    const int length = std::snprintf(version, sizeof version, "version:%d", AIM_FILE_VERSION);
    // The extra byte is the terminating zero, which belongs to the file.
    out.insert(out.end(), version, version + length + 1);
    put32(out, static_cast<uint32_t>(pointList.size()));
    std::vector<CVector3> points;
    for (uint32_t vertex : pointList)
    {
        CVector3 p = graph.vertices[vertex].position;
        // Heights come from the terrain, not from the graph, whose work is done in the plane.
        p.y = groundUnder(graph.terrain, p.x, p.z);
        points.push_back(p);
        putFloat(out, p.x);
        putFloat(out, p.y);
        putFloat(out, p.z);
    }
    put32(out, static_cast<uint32_t>(written.size()));
    for (uint32_t r : written)
    {
        // A triangle takes 25 values of four bytes, 100 bytes in all: corner count, surface,
        // plane, centre, corners, four values per edge, and cost.
        uint32_t v[3];
        uint32_t e[3];
        corners(graph, list[r], v, e);
        const CVector3 c[3] = {points[static_cast<size_t>(pointOf[v[0]])],
                               points[static_cast<size_t>(pointOf[v[1]])],
                               points[static_cast<size_t>(pointOf[v[2]])]};
        CVector3 centre = c[0];
        centre.addAssign(c[1]);
        centre.addAssign(c[2]);
        centre.scale(0.33333334f);
        const CVector3 u = sub(c[1], c[0]);
        const CVector3 w = sub(c[2], c[0]);
        CVector3 n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
        // The plane is n * p + d = 0; n and d are divided by the same length, so it stays the same
        // plane.
        float d = -n.dot(c[0]);
        const float nl = n.length();
        if (nl > 0.0f)
        {
            n.scale(1.0f / nl);
            d /= nl;
        }
        put32(out, 3);
        put32(out, surface[r]);
        putFloat(out, n.x);
        putFloat(out, n.y);
        putFloat(out, n.z);
        putFloat(out, d);
        putFloat(out, centre.x);
        putFloat(out, centre.y);
        putFloat(out, centre.z);
        for (uint32_t vertex : v)
        {
            put32(out, static_cast<uint32_t>(pointOf[vertex]));
        }
        // Level ground gives 1; a slope of 60 degrees has n.y = 0.5 and gives 4.
        float cost = n.y != 0.0f ? 1.0f / (n.y * n.y) : 1.0f;
        int boundaries = 0;
        for (int k = 0; k < 3; ++k)
        {
            put32(out, static_cast<uint32_t>(pointOf[v[k]]));
            put32(out, static_cast<uint32_t>(pointOf[v[(k + 1) % 3]]));
            auto link = links.find(e[k]);
            const int32_t other =
                link != links.end() ? across(link->second, static_cast<int32_t>(r)) : -1;
            // A linked region that was not kept has position -1 and is treated like a missing
            // neighbour, so no record points to a triangle absent from the file.
            const int32_t neighbour = other >= 0 ? position[static_cast<size_t>(other)] : -1;
            put32(out, static_cast<uint32_t>(neighbour));
            put32(out, neighbour >= 0 ? surface[static_cast<size_t>(other)] : 0u);
            if (neighbour < 0)
            {
                // The first open edge multiplies the cost by 3 and each further one by 18: two
                // give 54, three give 972, before the width terms.
                cost *= boundaries > 0 ? 18.0f : 3.0f;
                ++boundaries;
                cost *= boundaryWidthTerm(c[k], c[(k + 1) % 3], c[(k + 2) % 3]);
            }
        }
        putFloat(out, cost);
    }
    return out;
}

void showAIMeshStage(const char* text)
{
    if (gPlatform == nullptr)
    {
        return;
    }
    CUserInterface& ui = gPlatform->userInterface();
    // The box of the previous stage is closed first; a null text stops there and shows none.
    ui.closeProgressBox();
    if (text != nullptr)
    {
        ui.showProgressBox(text);
    }
}

AIMeshBuildResult buildAIMeshFile(const CTerrain* terrain,
                                  const CVector3& start,
                                  const std::vector<const CHierarchyNode*>& obstacles,
                                  const AIMeshAskStop& askStop,
                                  const AIMeshStage& stage)
{
    AIMeshBuildResult result;
    stage("One Moment - Finding Intersections...");
    CAIMeshGraph graph(terrain);
    // Every way out once the graph exists cleans up under its own box, then closes it.
    struct CleaningUp
    {
        const AIMeshStage& stage;
        ~CleaningUp()
        {
            stage("One Moment - Cleaning up AI Mesh...");
            stage(nullptr);
        }
    } cleaningUp{stage};
    // Set before the first obstacle goes in, since reportSnag asks through it.
    graph.askStop = askStop;
    for (const CHierarchyNode* obstacle : obstacles)
    {
        if (!graph.addObstacle(*obstacle, obstacle->transform))
        {
            char text[128];
            std::snprintf(text, sizeof text, "Object %s caused the AI mesh construction to fail.",
                          obstacle->name());
            result.notices.push_back(text);
            return result;
        }
    }
    stage("One Moment - Connecting AI Mesh...");
    graph.markShortTerrainEdges();
    while (graph.simplify() != 0)
    {
    }
    AIMeshRegion first;
    if (!graph.findStartRegion(start.x, start.z, first))
    {
        result.notices.push_back("The start position lies outside the map.");
        return result;
    }
    std::vector<AIMeshRegion> list{first};
    AIFrontierTable frontier;
    AILinkTable links;
    // The flood answers false at a leak. A leak in the start region itself gives index 0, and the
    // loop below is then skipped.
    int32_t leak = graph.floodRegion(first, frontier, links, 0) ? -1 : 0;
    while (leak < 0 && frontier.count() != 0)
    {
        // A copy, as the flood changes the frontier that holds the link.
        const AIRegionLink link = *frontier.first();
        const auto index = static_cast<int32_t>(list.size());
        // The link's edge taken from its other vertex starts the walk around the region on the far
        // side. The index was read before this line, so it is the place the region gets.
        list.push_back({link.otherVertex, link.edge});
        if (!graph.floodRegion(list.back(), frontier, links, index))
        {
            leak = index;
        }
    }
    if (leak >= 0)
    {
        // A leak does not end the build: the file is still written, with the triangles of the
        // chain alone.
        result.leaked = true;
        keepLeakChain(graph, list, links, leak, result.leakPath);
    }
    stage("One Moment - Constructing AI Mesh...");
    std::vector<uint8_t> keep(list.size(), 1);
    // The size is read anew at each turn, so regions that triangulateRegion appends are visited
    // too.
    for (uint32_t k = 0; k < list.size(); ++k)
    {
        if (!graph.triangulateRegion(k, links, list))
        {
            char text[256];
            const CVector3& p = graph.vertices[list[k].vertex].position;
            std::snprintf(
                text, sizeof text,
                "The AI Mesh Constructor choked on non-convex polygon %04x starting at X = "
                "%f, Z = %f.  Please adjust your map.",
                k, static_cast<double>(p.x), static_cast<double>(p.z));
            // Stopping returns without a file; going on records the notice, and the polygon is
            // left out below unless it has three corners.
            if (askStop(text))
            {
                return result;
            }
            result.notices.push_back(text);
        }
        // Gives appended regions their flag, set to kept, before keep[k] is reached for them.
        keep.resize(list.size(), 1);
        if (graph.regionCorners(list[k]) != 3)
        {
            keep[k] = 0;
        }
    }
    // Checked before writing, so that a graph that ran out of room yields a notice and no file.
    if (graph.overflowed())
    {
        result.notices.push_back("The AI mesh is too large for the construction graph.");
        return result;
    }
    // Only kept triangles count, and exactly AIM_MAX_NODES of them still fit.
    if (std::count(keep.begin(), keep.end(), 1) > static_cast<std::ptrdiff_t>(AIM_MAX_NODES))
    {
        result.notices.push_back("The AI mesh has more triangles than an AI-mesh file can hold.");
        return result;
    }
    result.file = writeAIMeshFile(graph, list, keep, links);
    result.ok = true;
    return result;
}
