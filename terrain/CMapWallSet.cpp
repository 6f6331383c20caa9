/*
 * Holds closed wall polygons, tests moves against their edges and indexes the edges by terrain
 * cluster. Corners arrive through addWall, transfer or read, and each path runs updateBounds to
 * derive the normals that depthBehindEdge and crossesEdge rely on. buildCellIndex packs wall and
 * edge numbers into cellEntries and gives the terrain each cluster's start in that list;
 * getCellEntry unpacks them. Entries refer to walls by position, so the index has to be built
 * after the walls are in place.
 */
#include "terrain/CMapWallSet.h"

#include "core/ArchiveStream.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

// A NaN fails the comparison and is rejected too. The limit keeps the float to int conversions in
// buildCellIndex small, about 31250 at most. The height y is not restricted.
bool isCornerInRange(const CVector3& point)
{
    return std::fabs(point.x) <= MAX_WALL_COORDINATE && std::fabs(point.z) <= MAX_WALL_COORDINATE;
}

} // namespace

void CMapWall::allocate(int count)
{
    // A count of 0 or less leaves the wall as it was, so a new wall stays empty. Otherwise the
    // three arrays get the same length as pointCount, which the edge methods index by without
    // checks.
    if (count <= 0)
    {
        return;
    }
    points.assign(size_t(count), CVector3());
    edgeNormals.assign(size_t(count), CVector3());
    edgeFlags.assign(size_t(count), 0);
    pointCount = count;
}

void CMapWall::release()
{
    points.clear();
    edgeNormals.clear();
    edgeFlags.clear();
    pointCount = 0;
}

void CMapWall::updateBounds()
{
    // Without corners the bounds stay inverted, minimum above maximum, so no point can lie within
    // them.
    minX = minZ = 1.0e30f;
    maxX = maxZ = -1.0e30f;
    for (int i = 0; i < pointCount; ++i)
    {
        const CVector3& corner = points[size_t(i)];
        const CVector3& previous = points[size_t(i == 0 ? pointCount - 1 : i - 1)];
        edgeFlags[size_t(i)] = 0;
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minZ = std::min(minZ, corner.z);
        maxZ = std::max(maxZ, corner.z);
        const float dx = corner.x - previous.x;
        const float dz = corner.z - previous.z;
        const float length = std::sqrt(dx * dx + dz * dz);
        // The normal is the edge direction turned a quarter: from (0, 0) to (10, 0) it is +z. The
        // order of the corners therefore decides which side is the front. Two equal corners get a
        // zero normal, which makes every distance 0, so such an edge is never crossed.
        edgeNormals[size_t(i)] =
            length > 0.0f ? CVector3{-dz / length, 0.0f, dx / length} : CVector3();
    }
}

void CMapWall::clearEdgeFlags() { std::fill(edgeFlags.begin(), edgeFlags.end(), uint8_t(0)); }

float CMapWall::depthBehindEdge(int edge, const CVector3& point) const
{
    const CVector3& corner = points[size_t(edge)];
    const CVector3& n = edgeNormals[size_t(edge)];
    // Signed distance to the endless line through the edge, positive in front; the edge's ends
    // play no part. With normal +z and the corner at z = 0, a point at z = -3 has depth 3.
    const float s = (point.x - corner.x) * n.x + (point.z - corner.z) * n.z;
    return s < 0.0f ? -s : 0.0f;
}

bool CMapWall::crossesEdge(const CVector3& from, const CVector3& to, int edge, float* depth) const
{
    const CVector3& a = points[size_t(edge == 0 ? pointCount - 1 : edge - 1)];
    const CVector3& b = points[size_t(edge)];
    const CVector3& n = edgeNormals[size_t(edge)];
    // For an edge from (0, 0) to (10, 0) and a move from (4, 2) to (4, -3), sTo is -3 and sFrom is
    // 2, so the line is crossed from front to back.
    const float sTo = (to.x - b.x) * n.x + (to.z - b.z) * n.z;
    if (sTo >= 0.0f)
    {
        return false;
    }
    const float sFrom = (from.x - b.x) * n.x + (from.z - b.z) * n.z;
    if (sFrom < 0.0f)
    {
        return false;
    }
    // Tells on which side of the move's line a corner lies. In the same move the corners give -20
    // and 30; opposite signs put the crossing between them. A product of 0 is accepted, so a move
    // through a corner counts. depth is written only on success.
    const auto side = [&](const CVector3& p)
    { return (p.x - to.x) * (from.z - to.z) + (p.z - to.z) * (to.x - from.x); };
    if (side(a) * side(b) > 0.0f)
    {
        return false;
    }
    *depth = -sTo;
    return true;
}

CMapWall* CMapWallSet::getWall(int index) const
{
    return index < 0 || index >= wallCount() ? nullptr : walls[size_t(index)].get();
}

CMapWall* CMapWallSet::getCellEntry(int entryIndex, int* edge) const
{
    if (entryIndex < 0 || entryIndex >= int(cellEntries.size()))
    {
        return nullptr;
    }
    // The low half is the wall, the high half the edge: 0x00030002 is edge 3 of wall 2. Both are
    // checked here because loaded entries are stored without comparing them with the walls.
    const uint32_t entry = cellEntries[size_t(entryIndex)];
    CMapWall* wall = getWall(int(entry & 0xFFFF));
    const int edgeIndex = int(entry >> 16);
    if (wall == nullptr || edgeIndex >= wall->pointCount)
    {
        return nullptr;
    }
    *edge = edgeIndex;
    return wall;
}

void CMapWallSet::addWall(const CVector3* points, int count)
{
    auto wall = std::make_unique<CMapWall>();
    // With a count of 0 or less nothing is allocated or copied, but an empty wall is still
    // appended and takes a wall number.
    wall->allocate(count);
    std::copy(points, points + std::max(count, 0), wall->points.begin());
    wall->updateBounds();
    walls.push_back(std::move(wall));
}

void CMapWallSet::clear()
{
    walls.clear();
    cellEntries.clear();
}

void CMapWallSet::buildCellIndex(CTerrain* terrain)
{
    // Each cluster has a fixed row of slots here, and used tells how many are filled. Only the
    // filled part is copied into cellEntries, so the filler value never gets there.
    std::vector<uint32_t> table(size_t(OUTSIDE_INDEX) * MAX_WALL_ENTRIES_PER_CLUSTER, 0xFFFFFFFFu);
    std::vector<uint8_t> used(OUTSIDE_INDEX, 0);
    size_t entryCount = 0;
    for (size_t w = 0; w < walls.size(); ++w)
    {
        const CMapWall& wall = *walls[w];
        for (int e = 0; e < wall.pointCount; ++e)
        {
            const CVector3& a = wall.points[size_t(e == 0 ? wall.pointCount - 1 : e - 1)];
            const CVector3& b = wall.points[size_t(e)];
            // Widens the edge's bounding box by 10 units and turns it into a half-open range of
            // clusters: v = 100 gives low 2 and high 4, so clusters 2 and 3. The 0.05 keeps out a
            // cluster that the widened box merely touches: v = 86 reaches 96 exactly and gives
            // high 3.
            const auto low = [](float v) { return int(std::trunc((v - 10.0f) / 32.0f)); };
            const auto high = [](float v)
            { return int(std::trunc((v + 10.0f + 32.0f - 0.05f) / 32.0f)); };
            const int i0 = std::max(low(std::min(a.x, b.x)), -1);
            const int i1 = std::min(high(std::max(a.x, b.x)), GRID_CLUSTERS + 1);
            const int k0 = std::max(low(std::min(a.z, b.z)), -1);
            const int k1 = std::min(high(std::max(a.z, b.z)), GRID_CLUSTERS + 1);
            // Enters the edge in every cluster under its box, so a slanting edge also appears in
            // clusters it does not pass through. The clamps above bound the loops for corners far
            // off the map.
            for (int i = i0; i < i1; ++i)
            {
                for (int k = k0; k < k1; ++k)
                {
                    const int32_t c =
                        terrain->clusterIndexAt(float(i * 32 + 16), float(k * 32 + 16));
                    // A cluster keeps at most 20 entries; further edges near it are not indexed.
                    if (c < OUTSIDE_INDEX && used[size_t(c)] < MAX_WALL_ENTRIES_PER_CLUSTER)
                    {
                        table[size_t(c) * MAX_WALL_ENTRIES_PER_CLUSTER + used[size_t(c)]++] =
                            uint32_t(w) + uint32_t(e) * 65536u;
                        ++entryCount;
                    }
                }
            }
        }
    }
    cellEntries.clear();
    if (entryCount == 0)
    {
        // The starts kept by the terrain are not updated here, but with cellEntries empty
        // getCellEntry returns null for any of them.
        return;
    }
    cellEntries.reserve(entryCount);
    for (int32_t c = 0; c < OUTSIDE_INDEX; ++c)
    {
        // A cluster's entries end where the next cluster's start. Counts of 2, 0 and 3 give starts
        // 0, 2 and 2, so an empty cluster shares its start with the next.
        terrain->setWallEntryStart(c, int32_t(cellEntries.size()));
        const uint32_t* row = &table[size_t(c) * MAX_WALL_ENTRIES_PER_CLUSTER];
        cellEntries.insert(cellEntries.end(), row, row + used[size_t(c)]);
    }
}

bool CMapWallSet::transfer(FILE* stream, bool saving, bool forceText, int version)
{
    // One walk serves both directions, so the field order cannot differ between saving and
    // loading. Loading drops the old walls first, and a failure leaves those read so far in the
    // set.
    if (!saving)
    {
        clear();
    }
    int32_t count = wallCount();
    if (!serializeInt(stream, count, saving, forceText))
    {
        return false;
    }
    if (!saving)
    {
        if (count < 0 || count > MAX_WALLS)
        {
            return false;
        }
        // The empty walls are made up front so that the loop below can run over them when loading
        // as well as when saving.
        for (int32_t w = 0; w < count; ++w)
        {
            walls.push_back(std::make_unique<CMapWall>());
        }
    }
    for (auto& wall : walls)
    {
        int32_t corners = wall->pointCount;
        if (!serializeInt(stream, corners, saving, forceText))
        {
            return false;
        }
        if (!saving)
        {
            if (corners < 0 || corners > MAX_WALL_CORNERS)
            {
                return false;
            }
            wall->allocate(corners);
        }
        for (CVector3& point : wall->points)
        {
            if (!serializeVec3(stream, point, saving, forceText) ||
                (!saving && !isCornerInRange(point)))
            {
                return false;
            }
        }
        if (!saving)
        {
            wall->updateBounds();
        }
    }
    if (version >= 3)
    {
        int32_t entries = int32_t(cellEntries.size());
        if (!serializeInt(stream, entries, saving, forceText) || entries < 0)
        {
            return false;
        }
        if (!saving)
        {
            // The size is capped before allocating, so a huge count in the file fails the
            // comparison below instead of claiming memory.
            cellEntries.assign(
                size_t(std::min(entries, OUTSIDE_INDEX * MAX_WALL_ENTRIES_PER_CLUSTER)), 0);
            if (int32_t(cellEntries.size()) != entries)
            {
                return false;
            }
        }
        for (uint32_t& entry : cellEntries)
        {
            // Edges from 32768 up set the top bit, so the value is written as a negative number;
            // the cast back restores the same bits.
            int32_t value = int32_t(entry);
            if (!serializeInt(stream, value, saving, forceText))
            {
                return false;
            }
            entry = uint32_t(value);
        }
    }
    else if (version == 2 && !saving && gTerrain != nullptr)
    {
        // Version 2 brings walls without an index, so it is rebuilt from them, provided the global
        // terrain exists.
        buildCellIndex(gTerrain);
    }
    return true;
}

bool CMapWallSet::read(CRecordCursor& cursor, int version, std::string& error)
{
    clear();
    // Each value needs at least two bytes (a digit and a line feed), so no count can be larger
    // than what remains of the record.
    const auto readCount = [&](int32_t& value, int32_t limit, const char* what)
    {
        if (!recReadInt(cursor, value))
        {
            error = std::string("map walls: expected ") + what;
            return false;
        }
        if (value < 0 || value > limit || size_t(value) > cursor.remaining())
        {
            error =
                std::string("map walls: ") + what + " " + std::to_string(value) + " out of range";
            return false;
        }
        return true;
    };
    int32_t count = 0;
    if (!readCount(count, MAX_WALLS, "wall count"))
    {
        return false;
    }
    for (int32_t w = 0; w < count; ++w)
    {
        // The wall joins the set only once all its corners have passed, so a failed read leaves
        // only complete walls behind.
        auto wall = std::make_unique<CMapWall>();
        int32_t corners = 0;
        if (!readCount(corners, MAX_WALL_CORNERS, "corner count"))
        {
            return false;
        }
        wall->allocate(corners);
        for (CVector3& point : wall->points)
        {
            if (!recReadVec3(cursor, point))
            {
                error = "map walls: expected a corner";
                return false;
            }
            if (!isCornerInRange(point))
            {
                char text[96];
                std::snprintf(text, sizeof text, "map walls: corner (%g, %g) out of range", point.x,
                              point.z);
                error = text;
                return false;
            }
        }
        // Must follow the last corner, since edge 0 runs from that corner to the first.
        wall->updateBounds();
        walls.push_back(std::move(wall));
    }
    if (version >= 3)
    {
        int32_t entries = 0;
        if (!readCount(entries, OUTSIDE_INDEX * MAX_WALL_ENTRIES_PER_CLUSTER, "cell entry count"))
        {
            return false;
        }
        cellEntries.assign(size_t(entries), 0);
        for (uint32_t& entry : cellEntries)
        {
            int32_t value = 0;
            if (!recReadInt(cursor, value))
            {
                error = "map walls: expected a cell entry";
                return false;
            }
            entry = uint32_t(value);
        }
    }
    return true;
}
