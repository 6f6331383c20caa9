/*
 * Holds the grid of ground clusters and sends each question about a point to the one cluster under
 * it. A position goes through clusterIndexAt to a slot, and points off the grid get a fixed answer
 * or have no effect. The constructor leaves the slots null, so the grid must be filled, as
 * createFlat does, before clusters are queried. Segment tests clip the line to the grid and then
 * walk its cells, while the clipboard methods copy whole clusters by row and column. Clusters,
 * objects, lights and zones are reference counted, and the owner here releases what it holds.
 */
#include "terrain/CTerrain.h"

#include "core/ArchiveStream.h"
#include "core/CHierarchyNode.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "meshes/CLight.h"
#include "terrain/CHeightCluster.h"
#include "terrain/CMapWallSet.h"
#include "terrain/CNormalCounts.h"
#include "terrain/CTerrainSaveState.h"
#include "terrain/ClusterLinks.h"
#include "terrain/SegmentHit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CTerrain* gTerrain = nullptr;
float gWaterActivationLevel = 0.5f;
float gTidalFlowRate = 10.0f;
float gWaterAnimationSpeed = 0.2f;
uint8_t gWaterAlpha = 128;
float gWaterPhase = 0.0f;
// Holds one reference, shared by all terrains: the constructor replaces it and the destructor
// gives it back and sets null.
CMaterial* gWaterMaterial = nullptr;

namespace
{

constexpr int FLAT_HEIGHT = 10;

// The water phase follows its target through y = 0.1 x + 0.9 y.
struct CWaterPhaseFilter
{
    float step(float x)
    {
        const float y = 0.1f * x + 0.9f * y1;
        y1 = y;
        return y;
    }
    float y1 = 0.0f;
};
CWaterPhaseFilter gWaterPhaseFilter;

// A cell coordinate that stays an int for any finite input.
int32_t cellCoordinate(double v)
{
    if (std::isnan(v))
    {
        return -1; // off the grid, like any point outside it
    }
    // floor rather than truncation puts -5 in cell -1 instead of 0; 70 lands in cell 2. The clamp
    // comes before the cast because converting a double too large for int32_t is undefined.
    return static_cast<int32_t>(std::clamp(std::floor(v / 32.0), -1.0e9, 1.0e9));
}

// Narrows [t0, t1] to the stretch of p + t d inside [0, TERRAIN_SIZE) on one axis; false when none
// of it is.
bool clipToGridAxis(double p, double d, double& t0, double& t1)
{
    // The segment runs parallel to the edges and never crosses them, so it is wholly in or wholly
    // out and the range stays as it is.
    if (d == 0.0)
    {
        return p >= 0.0 && p < double(TERRAIN_SIZE);
    }
    // For p = -100 and d = 8192 the grid is entered at 100 / 8192 = 0.0122 and left at 4196 / 8192
    // = 0.5122. A negative d gives the two in reverse order, hence the swap.
    double enter = (0.0 - p) / d;
    double leave = (double(TERRAIN_SIZE) - p) / d;
    if (enter > leave)
    {
        std::swap(enter, leave);
    }
    // Only ever narrows, so calling this for x and then z on the same pair leaves the stretch that
    // is inside on both axes.
    t0 = std::max(t0, enter);
    t1 = std::min(t1, leave);
    return t0 <= t1;
}

// Walks along the major axis a cell boundary at a time from a to b; a crossing of the minor axis
// on the way tests the cell entered there too. True at the first cell whose test answers true.
template <typename Test> bool walkSegmentCells(const CVector3& from, const CVector3& to, Test test)
{
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    int cx = cellCoordinate(from.x);
    int cz = cellCoordinate(from.z);
    // No length in x-z means one cell to test; going on would divide zero by zero for the slope.
    if (std::fabs(dx) + std::fabs(dz) == 0.0f)
    {
        return test(cx, cz);
    }
    const bool alongX = std::fabs(dx) > std::fabs(dz);
    // References, so that moving major or minor also moves the cx and cz handed to the test. With
    // the longer axis as major the slope is at most 1 in size, and one 32-unit step crosses about
    // one minor boundary at most.
    int& major = alongX ? cx : cz;
    int& minor = alongX ? cz : cx;
    const int end = cellCoordinate(alongX ? to.x : to.z);
    const float majorFrom = alongX ? from.x : from.z;
    const float majorTo = alongX ? to.x : to.z;
    const int step = (alongX ? dx : dz) > 0 ? 1 : -1;
    const float slope = alongX ? dz / dx : dx / dz;
    float offset = majorFrom - 32.0f * float(major);
    if (offset < 0.0f)
    {
        offset += 32.0f;
    }
    float p = majorFrom;
    float q = alongX ? from.z : from.x;
    for (;;)
    {
        if (test(cx, cz))
        {
            return true;
        }
        // From 70 the cell is 2 and the offset 6: going up, the next boundary is 26 away, going
        // down it is 6 away.
        float advance = step == 1 ? 32.0f - offset : (offset != 0.0f ? -offset : -32.0f);
        // The last stretch is cut at the segment's end; otherwise q would run on and could bring
        // in a minor cell the segment never reaches.
        if (std::fabs(majorTo - p) < std::fabs(advance))
        {
            advance = majorTo - p;
        }
        p += advance;
        q += advance * slope;
        const int crossed = cellCoordinate(q);
        // Tested before major moves on, so the cell beside the current one is not skipped when the
        // segment passes through its corner region.
        if (crossed != minor)
        {
            minor = crossed;
            if (test(cx, cz))
            {
                return true;
            }
        }
        // The stop compares whole cells and major moves by exactly one each round, so rounding in
        // p and q cannot make the walk miss its end.
        if (major == end)
        {
            return false;
        }
        major += step;
        // Re-expresses the position in the next cell. From offset 6 it becomes 6 + 26 - 32 = 0
        // going up and 6 - 6 + 32 = 32 going down, after which each advance is a full cell.
        offset = offset + advance - 32.0f * float(step);
        if (offset < 0.0f)
        {
            offset += 32.0f;
        }
        if (offset > 32.0f)
        {
            offset -= 32.0f;
        }
    }
}

} // namespace

CZoneList::~CZoneList()
{
    for (CMaterial* zone = materials.first(); zone != nullptr; zone = materials.next())
    {
        zone->release();
    }
}

void CZoneList::addZone(CMaterial* zone, const std::string& textureName)
{
    materials.append(zone);
    // materials, m_names and listCount have to change together: zoneAt takes its positions from
    // m_names, while the destructor releases through materials.
    m_names.emplace_back(zone, textureName);
    ++listCount;
}

bool CZoneList::removeZone(CMaterial* zone)
{
    const auto named = std::find_if(m_names.begin(), m_names.end(),
                                    [zone](const auto& entry) { return entry.first == zone; });
    bool found = false;
    materials.remove(zone, &found);
    if (named == m_names.end() || !found)
    {
        return false;
    }
    m_names.erase(named);
    --listCount;
    // Comes last because it may destroy the material; a caller without a reference of its own must
    // not use the pointer afterwards.
    zone->release();
    return true;
}

std::string CZoneList::textureNameOf(const CMaterial* zone) const
{
    const int32_t texture = zone->textures[ZONE_TEXTURE_SLOT];
    if (gDisplayManager != nullptr && texture >= 0 && texture < gDisplayManager->textureCount)
    {
        return gDisplayManager->texture(texture)->name;
    }
    for (const auto& [material, name] : m_names)
    {
        if (material == zone)
        {
            return name;
        }
    }
    return {};
}

ClusterClipboard::~ClusterClipboard()
{
    for (ClusterClipboardEntry& entry : clipEntries)
    {
        entry.clusterCopy->release();
    }
}

CTerrain::CTerrain(int x0, int z0)
    : CObjectHeader("Terrain"), minZ(z0), endZ(z0 + TERRAIN_SIZE), minX(x0),
      endX(x0 + TERRAIN_SIZE), mapWalls(std::make_unique<CMapWallSet>()),
      clusters(OUTSIDE_INDEX + 1, nullptr), zones(CRef<CZoneList>::adopt(new CZoneList()))
{
    gShowZoneCounts = false;
    palette[0].set(0.0f, 1.0f, 0.0f);
    gWaterPhase = 0.0f;
    if (gWaterMaterial != nullptr)
    {
        gWaterMaterial->release();
    }
    gWaterMaterial = new CMaterial();
    gWaterMaterial->textures[MATERIAL_BASE_SLOT] =
        gDisplayManager != nullptr ? gDisplayManager->findTexture("hg44sa1.bmp", 11, 0) : -1;
}

CTerrain::~CTerrain()
{
    if (gWaterMaterial != nullptr)
    {
        gWaterMaterial->release();
        gWaterMaterial = nullptr;
    }
    mapWalls.reset();
    for (CObjectHeader* object = clusterObjects.first(); object != nullptr;
         object = clusterObjects.next())
    {
        object->release();
    }
    for (CObjectHeader* object = globalObjects.first(); object != nullptr;
         object = globalObjects.next())
    {
        object->release();
    }
    for (auto* records : {&tag1Lights, &staticLights, &dynamicLights})
    {
        for (const TerrainLightRecord& record : *records)
        {
            record.light->release();
        }
    }
    for (CCluster*& cluster : clusters)
    {
        if (cluster != nullptr)
        {
            cluster->release();
            cluster = nullptr;
        }
    }
}

void CTerrain::setCluster(int32_t index, CCluster* cluster)
{
    // The slot takes over the caller's reference and gives up the old cluster's. Passing the
    // cluster already in the slot would release the very reference being stored.
    if (clusters[index] != nullptr)
    {
        clusters[index]->release();
    }
    clusters[index] = cluster;
}

void CTerrain::reset()
{
    createFlat();
    // The first save of the new terrain refreshes its seams and builds its palette whole: what
    // the last save of the terrain before left describes other clusters, and the cells each
    // cluster counts into are noted only by that build.
    m_saveState.reset();
    m_normalCounts.reset();
    buildUnkeptNormalPalette();
}

void CTerrain::createFlat()
{
    for (int r = 0; r < GRID_CLUSTERS; ++r)
    {
        for (int c = 0; c < GRID_CLUSTERS; ++c)
        {
            auto* cluster = new CHeightCluster(minX + 32 * c, minZ + 32 * r);
            cluster->setFlatHeight(FLAT_HEIGHT);
            // Row 1, column 2 goes to slot 130, with its corner 64 units along x and 32 along z
            // from the terrain's own.
            setCluster(GRID_CLUSTERS * r + c, cluster);
        }
    }
    for (int i = 0; i < OUTSIDE_INDEX; ++i)
    {
        clusters[i]->refine(1);
    }
    auto* outside = new CHeightCluster(0, 0);
    outside->setFlatHeight(FLAT_HEIGHT);
    setCluster(OUTSIDE_INDEX, outside);
    completeGrid();
}

void CTerrain::completeGrid()
{
    for (CCluster*& cluster : clusters)
    {
        if (cluster == nullptr)
        {
            auto* filler = new CHeightCluster(0, 0);
            filler->setFlatHeight(FLAT_HEIGHT);
            cluster = filler;
        }
    }
    // A separate pass after the filling, so that no slot is null when linkCell is given the array.
    for (int32_t cell = 0; cell < OUTSIDE_INDEX; ++cell)
    {
        linkCell(clusters, cell);
    }
}

uint32_t CTerrain::memoryUsed() const
{
    uint32_t total = 0;
    for (int i = 0; i < OUTSIDE_INDEX; ++i)
    {
        total += clusters[i] != nullptr ? clusters[i]->memoryUsed() : 0;
    }
    return total;
}

void CTerrain::update(float dt)
{
    // The input is the filter's own last output plus a step, so while the two agree the phase
    // grows by a tenth of the step: 0.1 (y + s) + 0.9 y = y + 0.1 s. With dt 1 and speed 0.2 that
    // is 0.02 per update.
    gWaterPhase = gWaterPhaseFilter.step(gWaterPhase + dt * gWaterAnimationSpeed);
    // A level changed through setWaterActivationLevel reaches gWaterLevel only here, at the next
    // update.
    gWaterLevel = gWaterActivationLevel;
}

bool CTerrain::save(FILE* stream) { return writeInt(stream, 0, true); }

int32_t CTerrain::clusterIndexAt(float x, float z) const
{
    const double dx = std::floor(double(x) - minX);
    const double dz = std::floor(double(z) - minZ);
    // Written as a negated test because NaN fails each comparison and so ends up outside. The
    // range check also keeps the int casts below within bounds. With the corner at 0, x = 70 and z
    // = 40 give 1 * 128 + 2 = 130, and x = 4096 is already outside.
    if (!(dx >= 0 && dx < endX - minX && dz >= 0 && dz < endZ - minZ))
    {
        return outsideIndex;
    }
    return int32_t(dz) / 32 * GRID_CLUSTERS + int32_t(dx) / 32;
}

int32_t CTerrain::cellIndex(int column, int row)
{
    if (column < 0 || column >= GRID_CLUSTERS || row < 0 || row >= GRID_CLUSTERS)
    {
        return OUTSIDE_INDEX;
    }
    return row * GRID_CLUSTERS + column;
}

int32_t CTerrain::cellOf(float v) { return cellCoordinate(v); }

bool CTerrain::isOutside(float x, float z)
{
    // A strip 5 units wide along each edge counts as outside here, although clusterIndexAt still
    // finds a grid cluster there.
    return x < 5.0f || x > 4091.0f || z < 5.0f || z > 4091.0f;
}

// A cluster stores only where its entries start, and they end where the next cluster's begin, so
// starts have to rise with the index. The outside cluster's start closes the last grid cell, and
// its own range is empty. The max turns a falling start into an empty range instead of a negative
// one.
void CTerrain::getWallEntryRange(int32_t index, int32_t* first, int32_t* end) const
{
    const auto clusterOf = [this](int32_t i)
    { return clusters[i >= 0 && i <= OUTSIDE_INDEX ? i : OUTSIDE_INDEX]; };
    *first = clusterOf(index)->firstWallEntry;
    *end = std::max(*first, clusterOf(index + 1)->firstWallEntry);
}

void CTerrain::setWallEntryStart(int32_t index, int32_t first)
{
    clusters[index >= 0 && index <= OUTSIDE_INDEX ? index : OUTSIDE_INDEX]->firstWallEntry = first;
}

float CTerrain::groundAt(float x,
                         float y,
                         float z,
                         CVector3* normal,
                         const SurfaceQuality** surface,
                         bool probeObjects) const
{
    const int32_t index = clusterIndexAt(x, z);
    // Off the grid the ground is level at 10 and has no surface, so a caller that asks for the
    // surface must be ready for null.
    if (index == outsideIndex)
    {
        if (normal != nullptr)
        {
            normal->set(0.0f, 1.0f, 0.0f);
        }
        if (surface != nullptr)
        {
            *surface = nullptr;
        }
        return 10.0f;
    }
    return clusters[index]->groundAt(x, y, z, normal, surface, probeObjects);
}

float CTerrain::heightAt(float x, float z) const
{
    const int32_t index = clusterIndexAt(x, z);
    // Off the grid this gives 0, unlike groundAt with its 10.
    return index == outsideIndex ? 0.0f : clusters[index]->heightAt(x, z);
}

// Heights are kept in hundredths in 16 bits: outside 0 .. 655.35 they would wrap.
void CTerrain::setHeightAt(float x, float z, float h)
{
    const int32_t index = clusterIndexAt(x, z);
    if (index != outsideIndex)
    {
        // NaN is handled first because std::clamp would pass it through. The upper limit is 65535
        // hundredths, the most 16 bits hold.
        clusters[index]->setHeightAt(x, z, std::isnan(h) ? 0.0f : std::clamp(h, 0.0f, 655.35f), 0);
    }
}

void CTerrain::coarsenClusterAt(float x, float z)
{
    const int32_t index = clusterIndexAt(x, z);
    if (index != outsideIndex)
    {
        clusters[index]->coarsen();
    }
}

uint8_t CTerrain::getQuadrantFlags(float x, float z) const
{
    const int32_t index = clusterIndexAt(x, z);
    return index == outsideIndex ? 0 : clusters[index]->getQuadrantFlags(x, z);
}

bool CTerrain::getQuadrantBit(float x, float z) const
{
    const int32_t index = clusterIndexAt(x, z);
    return index != outsideIndex && clusters[index]->getQuadrantBit(x, z);
}

void CTerrain::setQuadrantBit(float x, float z, bool on)
{
    const int32_t index = clusterIndexAt(x, z);
    if (index != outsideIndex)
    {
        clusters[index]->setQuadrantBit(x, z, on);
    }
}

// Every point off the grid belongs to the outside cluster, whose test does not depend on where
// the walk stands: the parts of the segment off the grid (before and after the grid, which is
// convex) are tested there once, and only the part over the grid is walked cell by cell.
bool CTerrain::intersectSegment(const CVector3& from, const CVector3& to, SegmentHit* hit, int mode)
{
    // Infinite or NaN ends could make the divisions in clipToGridAxis yield NaN. Only x and z are
    // checked; y plays no part in choosing cells.
    if (!std::isfinite(from.x) || !std::isfinite(from.z) || !std::isfinite(to.x) ||
        !std::isfinite(to.z))
    {
        return false;
    }
    bool outsideAsked = false; // the outside cluster answers alike wherever it is asked: once
    const auto test = [&](int column, int row)
    {
        const int32_t index = cellIndex(column, row);
        if (index == OUTSIDE_INDEX)
        {
            if (outsideAsked)
            {
                return false;
            }
            outsideAsked = true;
        }
        // The cluster gets the whole original segment, not the clipped one; clipping only chooses
        // which cells are asked. hit must not be null, as it is dereferenced here.
        return clusters[index]->intersectSegment(from, to, *hit, mode);
    };
    const auto testOutside = [&]() { return test(-1, -1); };
    // In double precision: a segment of 1e10 units still meets the grid's edges where it does.
    const double dx = double(to.x) - double(from.x);
    const double dz = double(to.z) - double(from.z);
    double t0 = 0.0;
    double t1 = 1.0;
    // The second call narrows what the first left. A segment from x = -100 to 8092 at z = 50 comes
    // out as 0.0122 to 0.5122, so the walk runs from x = 0 to 4096.
    if (!clipToGridAxis(from.x, dx, t0, t1) || !clipToGridAxis(from.z, dz, t0, t1))
    {
        return testOutside();
    }
    // A positive t0 means the segment starts off the grid, so the outside cluster is asked first
    // to keep the order nearest first.
    if (t0 > 0.0 && testOutside())
    {
        return true;
    }
    // A clipped end stays on the grid's edge against rounding.
    const auto at = [&](double t)
    {
        const double y = double(from.y) + t * (double(to.y) - double(from.y));
        return CVector3(float(std::clamp(double(from.x) + t * dx, 0.0, double(TERRAIN_SIZE))),
                        float(y),
                        float(std::clamp(double(from.z) + t * dz, 0.0, double(TERRAIN_SIZE))));
    };
    const CVector3 a = t0 > 0.0 ? at(t0) : from;
    const CVector3 b = t1 < 1.0 ? at(t1) : to;
    if (walkSegmentCells(a, b, test))
    {
        return true;
    }
    // The far part is asked only if the segment leaves the grid before its end, and after the walk
    // because it lies behind every grid cell.
    return t1 < 1.0 && testOutside();
}

void CTerrain::setClusterSelected(int32_t index, int32_t value)
{
    // The index is not checked here: it has to be 0 to 16384, with the slot filled.
    clusters[index]->setSelection(value);
}

int32_t CTerrain::isClusterSelected(int32_t index) const { return clusters[index]->getSelection(); }

void CTerrain::clearSelection()
{
    for (int i = 0; i < OUTSIDE_INDEX; ++i)
    {
        clusters[i]->clearSelection();
    }
}

std::unique_ptr<ClusterClipboard> CTerrain::copySelection()
{
    auto clip = std::make_unique<ClusterClipboard>();
    int firstRow = GRID_CLUSTERS;
    int firstColumn = GRID_CLUSTERS;
    for (int i = 0; i < OUTSIDE_INDEX; ++i)
    {
        if (clusters[i]->getSelection() == 0 || !clusters[i]->isKindOf(CHeightCluster::TAG))
        {
            continue;
        }
        auto* copy = new CHeightCluster(0, 0);
        copy->copyFrom(*static_cast<CHeightCluster*>(clusters[i]));
        copy->setSelection(0);
        clip->clipEntries.push_back({copy, i});
        // Row and column minima are kept apart, so the block's corner may be a cell that was not
        // selected itself.
        firstRow = std::min(firstRow, i / GRID_CLUSTERS);
        firstColumn = std::min(firstColumn, i % GRID_CLUSTERS);
    }
    if (clip->clipEntries.empty())
    {
        return nullptr;
    }
    for (ClusterClipboardEntry& entry : clip->clipEntries)
    {
        // With cells 130 (row 1, column 2) and 257 (row 2, column 1) the corner is 129, which
        // leaves 1 and 128: row 0 column 1, and row 1 column 0. No column falls below the
        // corner's, so division and remainder by 128 recover both parts.
        entry.relativeIndex -= firstRow * GRID_CLUSTERS + firstColumn;
    }
    return clip;
}

std::unique_ptr<ClusterClipboard> CTerrain::cutSelection()
{
    // The copies must exist before resetCluster wipes the originals. When nothing was copied clip
    // is null and the loop does not run. The selection marks are not cleared by this method.
    auto clip = copySelection();
    for (int i = 0; clip != nullptr && i < OUTSIDE_INDEX; ++i)
    {
        if (clusters[i]->getSelection() != 0 && clusters[i]->isKindOf(CHeightCluster::TAG))
        {
            static_cast<CHeightCluster*>(clusters[i])->resetCluster();
        }
    }
    return clip;
}

void CTerrain::pasteClusters(const ClusterClipboard* clip, int32_t baseIndex)
{
    if (clip == nullptr || baseIndex < 0 || baseIndex >= OUTSIDE_INDEX)
    {
        return;
    }
    for (const ClusterClipboardEntry& entry : clip->clipEntries)
    {
        // Row and column are added separately so that a block at the right edge is cut off, not
        // wrapped. Base 127 plus relative column 1 gives column 128, which is off the grid,
        // whereas adding plain indices would give 128, the first cell of the next row.
        const int relativeRow = entry.relativeIndex / GRID_CLUSTERS;
        const int relativeColumn = entry.relativeIndex % GRID_CLUSTERS;
        const int row = baseIndex / GRID_CLUSTERS + relativeRow;
        const int column = baseIndex % GRID_CLUSTERS + relativeColumn;
        const int32_t target = cellIndex(column, row);
        // Checking the kind is what makes the downcast below valid; clusters of another kind are
        // left as they are.
        if (target != OUTSIDE_INDEX && clusters[target]->isKindOf(CHeightCluster::TAG))
        {
            static_cast<CHeightCluster*>(clusters[target])->pasteFrom(*entry.clusterCopy);
        }
    }
}

void CTerrain::setEditBrush(const ClusterClipboard* clip, int32_t index)
{
    // Only the pointer is kept, without ownership: the clipboard has to outlive its use as a
    // brush, or be replaced by null first.
    previewClipboard = clip;
    previewIndex = index;
}

void CTerrain::setWaterActivationLevel(float value)
{
    gWaterActivationLevel = std::max(value, 0.0f);
}
void CTerrain::setTidalFlowRate(float value) { gTidalFlowRate = std::max(value, 0.0f); }
void CTerrain::setWaterAnimationSpeed(float value) { gWaterAnimationSpeed = std::max(value, 0.0f); }

float groundHeightAt(
    float x, float y, float z, CVector3* normal, const SurfaceQuality** surface, bool probeObjects)
{
    if (gTerrain != nullptr)
    {
        return gTerrain->groundAt(x, y, z, normal, surface, probeObjects);
    }
    // Without a terrain the outputs are still filled in, so callers never read unset values. The
    // height is 0 here, not the 10 that a terrain reports beyond its grid.
    if (normal != nullptr)
    {
        normal->set(0.0f, 1.0f, 0.0f);
    }
    if (surface != nullptr)
    {
        *surface = nullptr;
    }
    return 0.0f;
}
