// Filing objects and lights on the clusters they reach.
#include "core/CHierarchyNode.h"
#include "meshes/CLight.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

// Files objects and lights on the terrain clusters their bounding spheres reach, and takes them
// off again. Both kinds pass through clusterRectOfSphere, which turns a sphere into a clipped cell
// rectangle, and anything off the grid is not filed. Objects keep their rectangle for removal,
// while light records store it beside the light pointer. A reference is taken when an entry joins
// a list and released when it leaves.
ClusterRect lightRect(const CLight& light, bool& onGrid)
{
    const CMatrix43 world =
        light.owner != nullptr ? light.owner->getWorldTransform(nullptr) : CMatrix43();
    // Row 3 of the world matrix supplies the position; a light without an owner uses a
    // default-constructed matrix.
    const float sphere[4] = {world.m[3][0], world.m[3][1], world.m[3][2], light.range};
    ClusterRect rect;
    onGrid = CTerrain::clusterRectOfSphere(sphere, &rect);
    return rect;
}

} // namespace

// Height (sphere[1]) plays no part. With 32-unit cells, x = 40 and radius 10 span 30 to 50, giving
// columns 0 to 1.
bool CTerrain::clusterRectOfSphere(const float sphere[4], ClusterRect* out)
{
    // Floor sends -1 to cell -1, where truncation would give 0 and pull in spheres lying just
    // outside. Clamping keeps huge finite values within int32_t range.
    const auto cell = [](double v)
    { return int32_t(std::clamp(std::floor(v / 32.0), -1.0e9, 1.0e9)); };
    const int32_t firstColumn = cell(double(sphere[0]) - sphere[3]);
    const int32_t firstRow = cell(double(sphere[2]) - sphere[3]);
    const int32_t lastColumn = cell(double(sphere[0]) + sphere[3]);
    const int32_t lastRow = cell(double(sphere[2]) + sphere[3]);
    const bool finite =
        std::isfinite(sphere[0]) && std::isfinite(sphere[2]) && std::isfinite(sphere[3]);
    // Partial overlap is enough: columns -2 to 3 are clipped to 0 to 3.
    if (finite && lastColumn >= 0 && firstColumn < GRID_CLUSTERS && lastRow >= 0 &&
        firstRow < GRID_CLUSTERS)
    {
        *out = {std::max(firstColumn, 0), std::max(firstRow, 0),
                std::min(lastColumn, GRID_CLUSTERS - 1), std::min(lastRow, GRID_CLUSTERS - 1)};
        return true;
    }
    *out = ClusterRect();
    return false;
}

// Both ends of the rectangle are inclusive, and cells holding no cluster are skipped.
template <typename F> void CTerrain::forEachCluster(const ClusterRect& rect, F visit) const
{
    for (int row = rect.firstRow; row <= rect.lastRow; ++row)
    {
        for (int column = rect.firstColumn; column <= rect.lastColumn; ++column)
        {
            if (CCluster* cluster = clusters[cellIndex(column, row)])
            {
                visit(*cluster);
            }
        }
    }
}

void CTerrain::insertObject(CObjectHeader* object, bool global)
{
    const CVector3 centre = object->localCentre.transformPoint(object->transform);
    const float sphere[4] = {centre.x, centre.y, centre.z, object->localRadius};
    // The rectangle is stored on the object because removeObject walks it again, so it must not
    // change while the object is filed.
    if (!clusterRectOfSphere(sphere, &object->clusterRect))
    {
        return;
    }
    object->addRef();
    if (global)
    {
        // Global objects live only in this list and are never added to clusters.
        globalObjects.append(object);
        return;
    }
    clusterObjects.append(object);
    forEachCluster(object->clusterRect, [object](CCluster& c) { c.addObject(object); });
}

// Pass the same global flag as at insertion; otherwise the object isn't found and nothing changes.
void CTerrain::removeObject(CObjectHeader* object, bool global)
{
    bool found = false;
    (global ? globalObjects : clusterObjects).remove(object, &found);
    if (!found)
    {
        return;
    }
    if (!global)
    {
        forEachCluster(object->clusterRect, [object](CCluster& c) { c.removeObject(object); });
    }
    // Released last, since this may drop the final reference.
    object->release();
}

std::vector<TerrainLightRecord>* CTerrain::lightRecordsOf(int tag)
{
    switch (tag)
    {
    case 1:
        return &tag1Lights;
    case 2:
        return &staticLights;
    case 3:
        return &dynamicLights;
    default:
        return nullptr;
    }
}

void CTerrain::addLight(CLight* light)
{
    bool onGrid = false;
    const ClusterRect rect = lightRect(*light, onGrid);
    if (!onGrid)
    {
        return;
    }
    if (std::vector<TerrainLightRecord>* records = lightRecordsOf(light->getTag()))
    {
        light->addRef();
        records->push_back({rect, light});
    }
    forEachCluster(rect, [light](CCluster& c) { c.addLight(light); });
}

void CTerrain::removeLight(CLight* light)
{
    std::vector<TerrainLightRecord>* records = lightRecordsOf(light->getTag());
    if (records == nullptr)
    {
        return;
    }
    const auto found =
        std::find_if(records->begin(), records->end(),
                     [light](const TerrainLightRecord& r) { return r.light == light; });
    if (found == records->end())
    {
        return;
    }
    // Sweeps the whole grid, not the recorded rectangle, so removal doesn't depend on where the
    // light was filed.
    for (CCluster* cluster : clusters)
    {
        if (cluster != nullptr)
        {
            cluster->removeLight(light);
        }
    }
    records->erase(found);
    light->release();
}
