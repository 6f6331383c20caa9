/*
 * Turns a point's move through the map walls into a spring force. An update first measures the
 * edges already held as contacts again, then sweeps the move for newly crossed ones; both paths
 * add to totalForce through springStep. Flags on the walls mark the edges held from before, so the
 * sweep passes them over. The point's last clear position is kept as well, and the sweep starts
 * there when the last contact lets go.
 */
#include "weapons/CMapWallContact.h"

#include "terrain/CMapWallSet.h"
#include "terrain/CTerrain.h"

#include <cmath>

namespace
{
constexpr float SHORT_MOVE = 10.0f; // |dx| + |dz| below this: only the two end cells
constexpr float CELL_STEP = 32.0f;
} // namespace

void CMapWallContact::setup(float mass, const CVector3& start)
{
    for (Contact& contact : contacts)
    {
        // For mass 1000, k is 12000 and c is 3 * sqrt(1000 * 12000), about 10392. Critical damping
        // for one such spring would be 2 * sqrt(mass * k), so a single contact is overdamped and
        // does not bounce.
        contact.stiffness = 12.0f * mass;
        contact.damping = 3.0f * std::sqrt(mass * contact.stiffness);
        contact.depth = 0.0f;
        contact.lastDepth = 0.0f;
        contact.force = 0.0f;
    }
    position = start;
    freePosition = start;
}

bool CMapWallContact::isTouching() const
{
    for (const Contact& contact : contacts)
    {
        if (contact.active != 0)
        {
            return true;
        }
    }
    return false;
}

void CMapWallContact::springStep(Contact& contact, float dt)
{
    // A step of 0.0001 s or less gets no damping, which keeps the division from blowing up. With k
    // = 12000 and c = 10392, a depth going from 0 to 0.1 in 0.05 s has a rate of 2 and gives 20784
    // + 1200 = 21984.
    const float rate = dt > 0.0001f ? (contact.depth - contact.lastDepth) / dt : 0.0f;
    contact.force = contact.damping * rate + contact.stiffness * contact.depth;
    contact.lastDepth = contact.depth;
    totalForce.addAssign(vectorScale(contact.force, contact.wall->getEdgeNormal(contact.edge)));
}

bool CMapWallContact::update(const CVector3& newPosition, float dt)
{
    CVector3 from = position;
    position = newPosition;
    totalForce = {};
    bool touched = false;
    const CMapWallSet* walls = gTerrain != nullptr ? gTerrain->mapWalls.get() : nullptr;
    if (walls == nullptr || walls->wallCount() == 0)
    {
        return false;
    }
    // The flags sit on the walls, not in this object, so marks left by an earlier update must go
    // first.
    for (const auto& wall : walls->walls)
    {
        wall->clearEdgeFlags();
    }
    for (Contact& contact : contacts)
    {
        if (contact.active == 0)
        {
            continue;
        }
        contact.wall->edgeFlags[size_t(contact.edge)] = 1; // the sweep does not take it again
        contact.depth = contact.wall->depthBehindEdge(contact.edge, newPosition);
        if (contact.depth > 0.0f)
        {
            touched = true;
            springStep(contact, dt);
            continue;
        }
        contact.active = 0;
        contact.wall = nullptr;
        // This holds only when the last active contact has let go, so the break skips no slot that
        // still pushes. The released edge keeps its flag, so the sweep below cannot take it up
        // again in this update.
        if (!isTouching())
        {
            from = freePosition; // sweep from where the point was last free
            break;
        }
    }
    if (from == newPosition)
    {
        return touched;
    }
    sweep(from, newPosition, dt, touched);
    // While any contact holds, freePosition stays behind at the last clear point.
    if (!isTouching())
    {
        freePosition = newPosition;
    }
    return touched;
}

bool CMapWallContact::sweep(const CVector3& from, const CVector3& to, float dt, bool& touched)
{
    const CMapWallSet& walls = *gTerrain->mapWalls;
    std::vector<int32_t> cells;
    collectCells(*gTerrain, from, to, cells);
    // The cells were collected from start to end, so walking them backwards gives the few contact
    // slots to edges near the destination first.
    for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell)
    {
        int32_t first = 0;
        int32_t end = 0;
        gTerrain->getWallEntryRange(*cell, &first, &end);
        for (int32_t entry = first; entry <= end; ++entry)
        {
            int edge = 0;
            CMapWall* wall = walls.getCellEntry(entry, &edge);
            if (wall == nullptr || edge < 0 || size_t(edge) >= wall->edgeFlags.size() ||
                wall->edgeFlags[size_t(edge)] != 0)
            {
                continue;
            }
            float depth = 0.0f;
            if (!wall->crossesEdge(from, to, edge, &depth))
            {
                continue;
            }
            // Set before a slot is looked for, so the caller learns of the touch even when all
            // slots are taken.
            touched = true;
            Contact* free = nullptr;
            for (Contact& contact : contacts)
            {
                if (contact.active == 0)
                {
                    free = &contact;
                    break;
                }
            }
            if (free == nullptr)
            {
                return false; // four edges push already
            }
            free->active = 1;
            free->wall = wall;
            free->edge = edge;
            // Starting from zero makes the first rate depth / dt, so a fast entry is braked in the
            // same step.
            free->lastDepth = 0.0f;
            free->depth = depth;
            springStep(*free, dt);
        }
    }
    return true;
}

void CMapWallContact::collectCells(const CTerrain& terrain,
                                   const CVector3& from,
                                   const CVector3& to,
                                   std::vector<int32_t>& out)
{
    out.clear();
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    if (std::fabs(dx) + std::fabs(dz) < SHORT_MOVE)
    {
        const int32_t a = terrain.clusterIndexAt(from.x, from.z);
        const int32_t b = terrain.clusterIndexAt(to.x, to.z);
        out.push_back(a);
        if (b != a)
        {
            out.push_back(b);
        }
        return;
    }
    // The short-move test leaves the longer axis at least 5 units, so dividing by major is sound.
    // A move of dx = 100, dz = 50 walks x in steps of 32 with a minor step of 16; at t = 64 it
    // samples z offsets 32, 48 and 16.
    const bool alongX = std::fabs(dx) >= std::fabs(dz);
    const float major = alongX ? dx : dz;
    const float minor = alongX ? dz : dx;
    const float majorStep = major >= 0.0f ? CELL_STEP : -CELL_STEP;
    const float minorStep = minor / major * majorStep;
    const auto cellAt = [&](float along, float across)
    {
        const float x = alongX ? from.x + along : from.x + across;
        const float z = alongX ? from.z + across : from.z + along;
        return terrain.clusterIndexAt(x, z);
    };
    for (float t = 0.0f;; t += majorStep)
    {
        const float across = t * minor / major;
        const int32_t centre = cellAt(t, across);
        const int32_t ahead = cellAt(t, across + minorStep);
        const int32_t behind = cellAt(t, across - minorStep);
        if (centre != OUTSIDE_INDEX)
        {
            out.push_back(centre);
        }
        for (const int32_t side : {ahead, behind})
        {
            if (side != centre && side != OUTSIDE_INDEX)
            {
                out.push_back(side);
            }
        }
        // A step adds up to three cells and can overshoot the cap, hence the trim. A move long
        // enough to reach it loses its far end.
        if (static_cast<int>(out.size()) >= MAX_CELLS)
        {
            out.resize(MAX_CELLS);
            return;
        }
        // Tested after sampling, so the walk goes one step past the end and the last stretch is
        // covered: a length of 100 samples 0, 32, 64, 96 and 128.
        if (std::fabs(t) > std::fabs(major))
        {
            return;
        }
    }
}
