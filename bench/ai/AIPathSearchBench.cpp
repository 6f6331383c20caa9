// 1000 path searches over an AI mesh built from a terrain, beside Detour's path query over a
// navigation mesh made of the very same triangles and neighbour links.
#include "ai/AIMeshFile.h"
#include "ai/CAIMesh.h"
#include "ai/CPathFollower.h"
#include "ai/build/AIMeshBuilder.h"
#include "bench/ai/HillyTerrain.h"
#include "platform/headless/CHeadlessPlatform.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace
{
constexpr int SEARCHES = 1000;
constexpr float PAIR_RANGE = 160.0f; // goals lie this close to their start, so no search
                                     // outgrows the shared pool of 1500 records

// The tables of the AI mesh of the hilly terrain's closed square.
const AIMeshTables& meshTables()
{
    // Built on the first call and shared by both benchmarks; an empty node list serves as the mark
    // that it has still to be built. Both call this before their timed loop.
    static AIMeshTables tables;
    if (tables.nodes.empty())
    {
        const AIMeshBuildResult result =
            buildAIMeshFile(&hillyTerrain(), {2040.0f, 10.0f, 2040.0f}, {},
                            [](const std::string&) { return true; });
        std::vector<uint8_t> padded = result.file;
        // The cursor gets the unpadded size, so the 16 zero bytes lie past the end it is told of
        // but still inside memory the vector owns.
        padded.resize(padded.size() + 16, 0);
        std::string message;
        parseAIMeshFile("bench.aim", CRecordCursor(padded.data(), result.file.size()), tables,
                        message);
    }
    return tables;
}

// Start and goal nodes, the goal a node near the start; the same pairs for both searches.
std::vector<std::pair<int32_t, int32_t>> searchPairs(const AIMeshTables& tables)
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    // The fixed seed makes each call return the same list for the same tables, which is what lets
    // the two benchmarks search identical pairs.
    uint32_t seed = 12345;
    auto next = [&seed, &tables]
    {
        // The multiplication wraps at 32 bits, as unsigned arithmetic may. The shift drops the low
        // 8 bits, which repeat after short periods in a generator of this kind.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % tables.nodes.size());
    };
    while (pairs.size() < SEARCHES)
    {
        const int32_t start = next();
        const CVector3& s = tables.nodes[static_cast<size_t>(start)].centre;
        // A start with no accepted goal after 1000 draws is given up and the outer loop draws
        // another, so one isolated node cannot hold up the list. The same pair may occur twice.
        for (int tries = 0; tries < 1000; ++tries)
        {
            const int32_t goal = next();
            const CVector3& g = tables.nodes[static_cast<size_t>(goal)].centre;
            // Distance is measured on the ground plane, without height. Offsets of 90 and 120 give
            // 150 and pass; 96 and 128 give exactly 160 and are refused.
            if (goal != start && std::hypot(g.x - s.x, g.z - s.z) < PAIR_RANGE)
            {
                pairs.emplace_back(start, goal);
                break;
            }
        }
    }
    return pairs;
}

void BM_AIMeshPathSearches(benchmark::State& state)
{
    // Declared first so that the platform and its scope outlive the mesh and the follower, which
    // are destroyed before them.
    CHeadlessPlatform platform;
    CPlatformScope scope(platform);
    const AIMeshTables& tables = meshTables();
    CAIMesh mesh("bench.aim"); // not a file: the tables are handed over below
    mesh.points = tables.points;
    mesh.nodes = tables.nodes;
    // Must follow the two assignments above, since the index can cover only what the mesh holds at
    // this point.
    mesh.buildCellIndex();
    const auto pairs = searchPairs(tables);
    auto follower = std::make_unique<CPathFollower>();
    int64_t portals = 0;
    for (auto _ : state)
    {
        // Reset for each pass, so the counter reports the portals of one pass of 1000 searches and
        // doesn't grow with the number of iterations.
        portals = 0;
        for (const auto& [start, goal] : pairs)
        {
            // A result of 1 means the search wants another call with the same follower and nodes.
            // Any other result ends the loop, and the waypoint count is added whichever it was.
            while (mesh.searchPath(*follower, start, goal) == 1)
            {
            }
            portals += follower->waypointCount;
        }
        benchmark::DoNotOptimize(portals);
    }
    // The library multiplies the constant by the iterations and divides by the time: passes of 5
    // ms would show 200,000 searches a second.
    state.counters["searches_per_s"] =
        benchmark::Counter(SEARCHES, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["nodes"] = static_cast<double>(tables.nodes.size());
    state.counters["portals"] = static_cast<double>(portals);
}
BENCHMARK(BM_AIMeshPathSearches)->Unit(benchmark::kMillisecond);

// Owns both Detour objects. The query keeps a pointer to the mesh and is therefore freed first.
// Detour's free functions accept null, so a mesh that failed halfway through its making is cleaned
// up as well.
struct DetourMesh
{
    dtNavMesh* navMesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    ~DetourMesh()
    {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(navMesh);
    }
};

// The AI mesh's triangles as one Detour tile: points quantized to half units, each triangle a
// polygon whose edges keep their neighbours.
bool makeDetourMesh(const AIMeshTables& tables, DetourMesh& out)
{
    // CS is the step for x and z, CH the finer step for height. Coordinates are stored as 16-bit
    // steps from the minimum corner, so a side may span at most 65535 * 0.5 units, about 32,767.
    constexpr float CS = 0.5f;
    constexpr float CH = 0.25f;
    float bmin[3] = {1e9f, 1e9f, 1e9f};
    float bmax[3] = {-1e9f, -1e9f, -1e9f};
    for (const CVector3& p : tables.points)
    {
        const float v[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k)
        {
            bmin[k] = std::min(bmin[k], v[k]);
            bmax[k] = std::max(bmax[k], v[k]);
        }
    }
    std::vector<unsigned short> verts;
    for (const CVector3& p : tables.points)
    {
        // Rounded to the nearest step: a point 13.3 units from the minimum is 26.6 steps and is
        // stored as 27. Order is kept, so the nodes' corner indices remain valid.
        verts.push_back(static_cast<unsigned short>(std::lround((p.x - bmin[0]) / CS)));
        verts.push_back(static_cast<unsigned short>(std::lround((p.y - bmin[1]) / CH)));
        verts.push_back(static_cast<unsigned short>(std::lround((p.z - bmin[2]) / CS)));
    }
    std::vector<unsigned short> polys;
    for (const AIMeshNode& node : tables.nodes)
    {
        // Detour expects 2 * nvp values a polygon, here six: three corners, then three neighbours,
        // the k-th of which belongs to the edge from corner k to the next corner.
        for (int k = 0; k < 3; ++k)
        {
            polys.push_back(static_cast<unsigned short>(node.corners[k]));
        }
        for (int k = 0; k < 3; ++k)
        {
            const int32_t n = node.edges[k].neighbour;
            // Detour reads 0xffff as a closed edge with nothing behind it, which is what a
            // negative neighbour becomes.
            polys.push_back(n < 0 ? 0xffff : static_cast<unsigned short>(n));
        }
    }
    // The default query filter passes a polygon only if it has at least one flag set, so zeros
    // here would close the whole mesh to the search. Area 0 has the default cost of 1.
    std::vector<unsigned short> flags(tables.nodes.size(), 1);
    std::vector<unsigned char> areas(tables.nodes.size(), 0);
    dtNavMeshCreateParams params{};
    params.verts = verts.data();
    params.vertCount = static_cast<int>(tables.points.size());
    params.polys = polys.data();
    params.polyFlags = flags.data();
    params.polyAreas = areas.data();
    params.polyCount = static_cast<int>(tables.nodes.size());
    params.nvp = 3;
    std::copy(bmin, bmin + 3, params.bmin);
    std::copy(bmax, bmax + 3, params.bmax);
    params.walkableHeight = 2.0f;
    params.walkableRadius = 0.5f;
    params.walkableClimb = 1.0f;
    params.cs = CS;
    params.ch = CH;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size))
    {
        return false;
    }
    out.navMesh = dtAllocNavMesh();
    // DT_TILE_FREE_DATA hands the data to the mesh once init succeeds. After a failure it still
    // belongs to this function, which frees it; the mesh object itself is left to DetourMesh.
    if (dtStatusFailed(out.navMesh->init(data, size, DT_TILE_FREE_DATA)))
    {
        dtFree(data);
        return false;
    }
    out.query = dtAllocNavMeshQuery();
    // 2048 is the number of search nodes the query may use; a search that needs more ends with a
    // partial path.
    return !dtStatusFailed(out.query->init(out.navMesh, 2048));
}

void BM_DetourPathQueries(benchmark::State& state)
{
    const AIMeshTables& tables = meshTables();
    // Detour's corner and neighbour indices are 16-bit and 0xffff is reserved, so 65,534 points
    // still pass and 65,535 are refused before the casts could cut an index short.
    if (tables.points.size() >= 0xffff || tables.nodes.size() >= 0xffff)
    {
        state.SkipWithError("the mesh is too large for one Detour tile");
        return;
    }
    DetourMesh detour;
    if (!makeDetourMesh(tables, detour))
    {
        state.SkipWithError("Detour refused the mesh");
        return;
    }
    const auto pairs = searchPairs(tables);
    const dtNavMesh& navMesh = *detour.navMesh;
    // The mesh has a single tile and Detour keeps the polygons in input order, so a node's index
    // combined with this base is its polygon reference: node 37 is base | 37.
    const dtPolyRef base = navMesh.getPolyRefBase(navMesh.getTile(0));
    const dtQueryFilter filter;
    std::vector<dtPolyRef> path(2048);
    int64_t polygons = 0;
    for (auto _ : state)
    {
        polygons = 0;
        for (const auto& [start, goal] : pairs)
        {
            const CVector3& s = tables.nodes[static_cast<size_t>(start)].centre;
            const CVector3& g = tables.nodes[static_cast<size_t>(goal)].centre;
            const float from[3] = {s.x, s.y, s.z};
            const float to[3] = {g.x, g.y, g.z};
            int count = 0;
            detour.query->findPath(base | static_cast<dtPolyRef>(start),
                                   base | static_cast<dtPolyRef>(goal), from, to, &filter,
                                   path.data(), &count, static_cast<int>(path.size()));
            polygons += count;
        }
        benchmark::DoNotOptimize(polygons);
    }
    state.counters["searches_per_s"] =
        benchmark::Counter(SEARCHES, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["path_polygons"] = static_cast<double>(polygons);
}
BENCHMARK(BM_DetourPathQueries)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
