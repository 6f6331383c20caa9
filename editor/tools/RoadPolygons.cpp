/*
 * Turns the editor's road curves into CRoad objects and takes them away again. Placement
 * optionally smooths the terrain along a curve, builds its object, and files that object in both
 * gUpdateList and gRoadPolygonList. Removal undoes this by emptying the cluster spans and giving
 * back the references the two lists hold. Placement only appends, so removeRoadPolygons has to run
 * first if an earlier set is to be replaced.
 */
#include "editor/tools/RoadPolygons.h"

#include "core/WorldGlobals.h"
#include "editor/WindowChrome.h"
#include "editor/tools/CEditRoad.h"
#include "editor/tools/RoadSmoothing.h"
#include "editor/tools/RoadTypes.h"
#include "terrain/CCluster.h"
#include "terrain/CRoad.h"
#include "terrain/CTerrain.h"

CList<CRoad> gRoadPolygonList;

namespace
{

CRoad* makeRoadObject(const CEditCurve& curve)
{
    auto* road = new CRoad("Untitled");
    const int32_t type = curve.roadType;
    // A type outside the texture table, such as a negative one, leaves the road with its
    // constructor's texture and lanes.
    if (type >= 0 && size_t(type) < gRoadTypeTextures.size())
    {
        road->setTexture(gRoadTypeTextures[size_t(type)].c_str());
        // The lane table is checked separately because it may be shorter than the texture table.
        if (size_t(type) < gRoadTypeLanes.size())
        {
            road->laneCount = static_cast<uint16_t>(gRoadTypeLanes[size_t(type)]);
        }
    }
    return road;
}

} // namespace

CRoad* buildStraightRoadObject(const CEditCurve& curve)
{
    CRoad* road = makeRoadObject(curve);
    const std::vector<CVector3>* points = curve.getPointList();
    if (points != nullptr && !points->empty())
    {
        // Declared outside the loop so that one variable is handed to every segment in turn.
        float carry = 0.0f;
        for (size_t i = 1; i < points->size(); ++i)
        {
            road->addStraight((*points)[i - 1], (*points)[i], carry);
        }
        // Also reached with a single point, where the loop adds no segment. With no points the
        // road is returned neither finished nor linked.
        road->finish(points->back());
        road->linkToClusters();
    }
    return road;
}

CRoad* buildCurvedRoadObject(const CEditRoad& road)
{
    CRoad* object = makeRoadObject(road);
    const std::vector<RoadKnot>* knots = road.getKnots();
    if (knots != nullptr && !knots->empty())
    {
        float carry = 0.0f;
        for (size_t i = 1; i < knots->size(); ++i)
        {
            const RoadKnot& a = (*knots)[i - 1];
            const RoadKnot& b = (*knots)[i];
            object->addCurved(a.pos, a.handleOut, b.handleIn, b.pos, carry);
        }
        object->finish(knots->back().handleIn);
        object->linkToClusters();
    }
    return object;
}

void placeRoadPolygons(CTerrain* terrain, const CurveList& roads, bool adjustTerrain)
{
    if (terrain == nullptr)
    {
        return;
    }
    terrain->refreshRect(-2147483647, -2147483647, 2147483647, 2147483647);
    if (adjustTerrain)
    {
        showProgressBox("Smoothing the terrain along the roads..."); // can take a while
    }
    for (const std::unique_ptr<CEditCurve>& curve : roads)
    {
        CRoad* object = nullptr;
        if (curve->kind == CEditCurve::KIND_ROAD)
        {
            // The cast is unchecked, so KIND_ROAD may only be set on curves that really are
            // CEditRoad objects.
            auto& road = static_cast<CEditRoad&>(*curve);
            if (adjustTerrain)
            {
                smoothTerrainAlongCurvedRoad(*terrain, road);
            }
            object = buildCurvedRoadObject(road);
        }
        else
        {
            if (adjustTerrain)
            {
                smoothTerrainAlongStraightRoad(*terrain, *curve);
            }
            object = buildStraightRoadObject(*curve);
        }
        // The builder's reference belongs to gRoadPolygonList and this second one to gUpdateList.
        // Without an update list the second is given back at once, leaving a count of one.
        object->addRef();
        if (gUpdateList != nullptr)
        {
            gUpdateList->append(object);
        }
        else
        {
            object->release(); // no world holds it
        }
        gRoadPolygonList.append(object);
    }
    if (adjustTerrain)
    {
        closeProgressBox();
    }
}

void clearClusterRoadSpans(CTerrain* terrain)
{
    // The null test sits in the loop condition, so a null terrain makes this a no-op.
    for (int32_t i = 0; terrain != nullptr && i < GRID_CLUSTERS * GRID_CLUSTERS; ++i)
    {
        if (CCluster* cluster = terrain->getCluster(i); cluster != nullptr)
        {
            cluster->clearRoadSpans();
        }
    }
}

void removeRoadPolygons(CTerrain* terrain)
{
    clearClusterRoadSpans(terrain);
    for (CRoad* road = gRoadPolygonList.first(); road != nullptr; road = gRoadPolygonList.next())
    {
        bool found = false;
        if (gUpdateList != nullptr)
        {
            gUpdateList->remove(road, &found);
        }
        // The world's reference is given back only if the update list still held the road;
        // releasing it regardless would drop one reference too many.
        if (found)
        {
            road->release();
        }
        // Gives back this list's own reference. The entries stay in the list until the walk is
        // over, because first() and next() step through the list itself.
        road->release();
    }
    gRoadPolygonList.removeAll();
}
