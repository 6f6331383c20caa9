/*
 * Gives the terrain editor its helpers for marking water, placing and turning objects, and picking
 * points with the pointer. Heights come from CTerrain::groundAt, probed from far up, or from the
 * cursor or a neighbouring object. The functions work on the object they are given, and share
 * state with the rest of the editor through globals such as gSnapToGround, gMissionObjects and the
 * mouse position.
 */
#include "editor/TerrainUtilities.h"

#include "core/CEntity.h"
#include "core/CList.h"
#include "core/CObjectHeader.h"
#include "core/WorldGlobals.h"
#include "display/CCameraView.h"
#include "editor/EditorGlobals.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <cstdlib>

uint32_t gNeighbourSearchTurn = 0;

namespace
{

constexpr float GROUND_PROBE_HEIGHT = 1.0e16f;
// A step of 32 takes one sample per cluster, a step of 2 takes 16 by 16, or 256. Levels above 4
// use the last entry.
constexpr int SAMPLE_STEPS[5] = {32, 16, 8, 4, 2}; // by a cluster's detail level

} // namespace

void markWaterClusters(CTerrain* terrain)
{
    if (terrain == nullptr)
    {
        return;
    }
    const float level = CTerrain::getWaterActivationLevel();
    for (int i = 0; i < 128 * 128; ++i)
    {
        CCluster* cluster = terrain->getCluster(i);
        if (cluster == nullptr)
        {
            continue;
        }
        // Cleared before sampling, so a cluster that is no longer reached by the water loses its
        // mark.
        cluster->flags &= ~CLUSTER_UNDER_WATER;
        const int step = SAMPLE_STEPS[cluster->level < 5 ? cluster->level : 4];
        // Clusters are numbered along x first, 128 to a row, and are 32 units wide: cluster 130
        // starts at x = 64, z = 32.
        const float x0 = 32.0f * (i % 128);
        const float z0 = 32.0f * (i / 128);
        bool wet = false;
        for (int dx = 0; dx < 32 && !wet; dx += step)
        {
            for (int dz = 0; dz < 32 && !wet; dz += step)
            {
                // Ground exactly at the water level counts as wet. One wet sample is enough and
                // ends both loops.
                wet = level >= terrain->groundAt(x0 + dx, GROUND_PROBE_HEIGHT, z0 + dz, nullptr,
                                                 nullptr, true);
            }
        }
        if (wet)
        {
            cluster->flags |= CLUSTER_UNDER_WATER;
        }
    }
}

void placeOnGround(CObjectHeader* object, CTerrain* terrain)
{
    if (object == nullptr)
    {
        return;
    }
    // A reference into the transform's translation row, so the assignments below change the object
    // itself.
    float(&position)[3] = object->transform.m[3];
    if (gSnapToGround != 0 && terrain != nullptr)
    {
        position[1] = terrain->groundAt(position[0], GROUND_PROBE_HEIGHT, position[2], nullptr,
                                        nullptr, true);
    }
    else
    {
        position[1] = gCursorHeight;
    }
}

void alignHeightToNeighbour(CObjectHeader* object, CTerrain* terrain)
{
    if (object == nullptr || terrain == nullptr || gMissionObjects == nullptr)
    {
        return;
    }
    const CVector3 own = object->transform.row(3);
    const int32_t c = terrain->clusterIndexAt(own.x, own.z);
    // The cluster offsets of the four directions: left, below, right, above on the map.
    static const int32_t OFFSETS[4] = {1, -128, -1, 128};
    for (int pass = 0; pass < 4; ++pass)
    {
        // The turn is not reset between calls, so repeated calls go round the neighbours. If a
        // search starting at turn 0 succeeds in the second direction, the turn is left at 2 and
        // the next call begins with offset -1.
        const int32_t wanted = c + OFFSETS[gNeighbourSearchTurn & 3];
        ++gNeighbourSearchTurn;
        for (CObjectHeader* other = gMissionObjects->first(); other != nullptr;
             other = gMissionObjects->next())
        {
            const CVector3 p = other->transform.row(3);
            // The first object of that cluster in list order decides, and only its height is
            // taken. The object itself is in cluster c, so it cannot match.
            if (terrain->clusterIndexAt(p.x, p.z) == wanted)
            {
                object->setPosition(CVector3{own.x, p.y, own.z});
                return;
            }
        }
    }
}

bool hasStringNodes(CEntity* entity)
{
    if (entity == nullptr || !entity->geometry)
    {
        return false;
    }
    return entity->geometry->findFrame("NULL_1") != nullptr ||
           entity->geometry->findFrame("NULL_2") != nullptr;
}

void turnObject(CObjectHeader& object, float yaw, float pitch, float roll)
{
    const auto turn = [&](void (CMatrix43::*axis)(float), float angle)
    {
        if (angle == 0.0f)
        {
            return;
        }
        CMatrix43 rotation;
        (rotation.*axis)(angle);
        // The product needs a matrix of its own, because object.transform is still being read
        // while it is formed.
        CMatrix43 turned;
        matrixMultiply(turned, rotation, object.transform);
        object.transform = turned;
    };
    turn(&CMatrix43::setRotationY, yaw);
    turn(&CMatrix43::setRotationX, pitch);
    turn(&CMatrix43::setRotationZ, roll);
    object.setPosition(object.transform.row(3));
}

// Adds half a step and cuts down to a multiple of 32: 40 gives 56 and then 32, while 48 gives 64
// and stays 64.
float snapToStringGrid(float v) { return float(int(v + 16.0f) / 32 * 32); }

void snapBrushToGrid(CObjectHeader* object, const BrushPosition& brush, int32_t step)
{
    CVector3 at;
    // An empty brush is tested before it is called, as calling an empty std::function throws. The
    // step test keeps the division below from dividing by zero.
    if (object == nullptr || !brush || !brush(&at) || step <= 0)
    {
        return;
    }
    const auto snap = [step](float v) { return float(int32_t(float(step / 2) + v) / step * step); };
    object->setPosition({snap(at.x), at.y, snap(at.z)});
}

bool pickPointNearCursor(
    float x, float y, float z, float radius, const CCameraView& view, float* distance)
{
    constexpr int PICK_RANGE = 20; // pixels in x and in y
    const float sphere[4] = {x, y, z, radius};
    if (view.cullSphere(sphere) < 0)
    {
        return false;
    }
    CVector3 eye;
    view.worldToViewPoint(eye, {x, y, z});
    // Tested before projecting, so the projection only gets points with a positive depth.
    if (eye.z <= 0.0f)
    {
        return false; // behind the camera, where the projection mirrors it
    }
    float screen[4];
    view.projectPoint(screen, eye);
    const int dx = int(screen[0]) - gMouseX;
    const int dy = int(screen[1]) - gMouseY;
    // The range is a square, not a circle: 20 pixels off both ways still counts and gives a
    // distance of 800.
    if (std::abs(dx) > PICK_RANGE || std::abs(dy) > PICK_RANGE)
    {
        return false;
    }
    *distance = float(dx * dx + dy * dy);
    return true;
}

bool pickNodeNearCursor(const CObjectHeader& node, const CCameraView& view, float* distance)
{
    const CVector3 at = node.transform.row(3);
    return pickPointNearCursor(at.x, at.y, at.z, node.localRadius, view, distance);
}
