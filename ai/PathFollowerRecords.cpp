/*
 * Reads and writes a path follower and the records around it, with a writing flag choosing the
 * direction, so that save and load share one field order. Routes and search records go into the
 * stream as indexes, not pointers: a route by its place in the route table, a search record by its
 * place in the pool. A load can turn them back into pointers when the table and the pool are
 * already in place.
 */
#include "ai/PathFollowerRecords.h"

#include "ai/CRouteTable.h"
#include "ai/SearchGate.h"
#include "ai/SearchPool.h"
#include "core/ArchiveStream.h"
#include "core/CEntity.h"

CRouteTable* gRouteTable = nullptr;
// These three values travel in each follower's record, so after several loads those of the last
// one loaded stand.
CEntity* gSearchOwner = nullptr;
bool gSearchRefused = false;
bool gSearchRan = false;

namespace
{
constexpr int32_t MAX_ROUTE_POINTS = 65536; // a read refuses larger counts before allocating

// The follower's current or assigned route: 1 for its own route, else 0 and a reference.
bool serializeRouteKind(FILE* stream, AIRoute*& route, AIRoute& own, bool writing, bool text)
{
    // Compared by address. The follower's own route is written as 1 with no reference after it,
    // since a load can point at the own route it has just read.
    int32_t kind = route == &own ? 1 : 0;
    if (!serializeInt(stream, kind, writing, text))
    {
        return false;
    }
    if (kind == 1)
    {
        route = &own;
        return true;
    }
    // Values other than 0 and 1 clear the route and fail the load.
    if (kind != 0)
    {
        route = nullptr;
        return false;
    }
    return serializeRouteRef(stream, route, writing, text);
}

bool serializeFlag(FILE* stream, bool& flag, bool writing, bool text)
{
    // The flag goes through a byte for serializeBool. A nonzero byte reads as true, and a failed
    // call leaves the flag as it was.
    uint8_t value = flag ? 1 : 0;
    if (!serializeBool(stream, value, writing, text))
    {
        return false;
    }
    flag = value != 0;
    return true;
}
} // namespace

AIRoute* CRouteTable::getRoute(int32_t index)
{
    // An index outside the table gives null, and that includes the -1 of indexOfRoute. The pointer
    // leads into the table's own storage, so it does not outlive a reallocation of routes.
    return index >= 0 && static_cast<size_t>(index) < routes.size()
               ? &routes[static_cast<size_t>(index)]
               : nullptr;
}

int32_t CRouteTable::indexOfRoute(const AIRoute* route) const
{
    // A route is known by its address alone, so a follower's own route, or an equal copy outside
    // the table, gives -1.
    if (route == nullptr || routes.empty() || route < routes.data() ||
        route >= routes.data() + routes.size())
    {
        return -1;
    }
    return static_cast<int32_t>(route - routes.data());
}

bool serializeWaypoint(FILE* stream, Waypoint& waypoint, bool writing, bool text)
{
    // The chain stops at the first value that fails; on a read the fields before it have already
    // been replaced.
    return serializeFloat(stream, waypoint.x, writing, text) &&
           serializeFloat(stream, waypoint.z, writing, text) &&
           serializeInt(stream, waypoint.onRoad, writing, text) &&
           serializeInt(stream, waypoint.secondKind, writing, text) &&
           serializeEntityRef(stream, waypoint.entity, writing, text);
}

bool serializePortal(FILE* stream, Portal& portal, bool writing, bool text)
{
    return serializeFloat(stream, portal.x0, writing, text) &&
           serializeFloat(stream, portal.z0, writing, text) &&
           serializeFloat(stream, portal.x1, writing, text) &&
           serializeFloat(stream, portal.z1, writing, text);
}

bool serializeAIStateRecord(FILE* stream, AIStateRecord& record, bool writing, bool text)
{
    for (int32_t& value : record.values)
    {
        if (!serializeInt(stream, value, writing, text))
        {
            return false;
        }
    }
    return serializeFloat(stream, record.scalar, writing, text);
}

bool serializeSearchRoot(FILE* stream, SearchNode*& root, bool writing, bool text)
{
    // What is stored is the record's index and not its contents, so the pool must hold the same
    // records when the index is turned back into a pointer.
    int32_t index = searchPoolIndex(root);
    if (!serializeInt(stream, index, writing, text))
    {
        return false;
    }
    root = searchPoolRecord(index);
    // -1 stands for no root and passes; another index must lead to a record.
    return index == -1 || root != nullptr;
}

bool serializeRouteRef(FILE* stream, AIRoute*& route, bool writing, bool text)
{
    // Without a table, or for a route outside it, -1 is written, which reads back as null.
    int32_t index = gRouteTable != nullptr ? gRouteTable->indexOfRoute(route) : -1;
    const bool read = serializeInt(stream, index, writing, text);
    if (!writing)
    {
        route = read && gRouteTable != nullptr ? gRouteTable->getRoute(index) : nullptr;
    }
    // The answer is true even when a read fails; the route is null then.
    return true;
}

bool serializeRoute(FILE* stream, AIRoute& route, bool writing, bool text)
{
    // The count is read into a copy, so a refused one does not reach pointCount.
    int32_t count = route.pointCount;
    if (!serializeString(stream, route.name, sizeof route.name, writing, text) ||
        !serializeInt(stream, count, writing, text) || count < 0 || count > MAX_ROUTE_POINTS)
    {
        return false;
    }
    if (!writing)
    {
        // Both lists are sized first because the loops below run over the lists. When writing,
        // each must hold pointCount entries, or a reader would take the values that follow for the
        // wrong ones.
        route.pointCount = count;
        route.points.assign(static_cast<size_t>(count), CVector3());
        route.nodes.assign(static_cast<size_t>(count), -1);
    }
    for (CVector3& point : route.points)
    {
        if (!serializeVec3(stream, point, writing, text))
        {
            return false;
        }
    }
    for (int32_t& node : route.nodes)
    {
        if (!serializeInt(stream, node, writing, text))
        {
            return false;
        }
    }
    return true;
}

bool CPathFollower::save(FILE* stream)
{
    serialize(stream, true);
    return true;
}

bool CPathFollower::load(FILE* stream) { return serialize(stream, false); }

bool CPathFollower::serialize(FILE* stream, bool writing)
{
    const bool text = false; // the archive's own text switch decides
    if (!serializeRoute(stream, route, writing, text) ||
        !serializeVec3(stream, vectors[0], writing, text) ||
        !serializeVec3(stream, vectors[1], writing, text) ||
        !serializeInt(stream, expansionTotal, writing, text) ||
        !serializeFloat(stream, cruiseSpeed, writing, text) ||
        !serializeInt(stream, searchStatus, writing, text) ||
        !serializeRouteKind(stream, currentRoute, route, writing, text) ||
        !serializeRouteKind(stream, assignedRoute, route, writing, text) ||
        !serializeInt(stream, spareInteger, writing, text) ||
        !serializeBool(stream, waypointReached, writing, text) ||
        !serializeBool(stream, pathDone, writing, text) ||
        !serializeBool(stream, routeDone, writing, text) ||
        !serializeInt(stream, routeIndex, writing, text) ||
        !serializeInt(stream, routeCount, writing, text) ||
        !serializeInt(stream, waypointIndex, writing, text) ||
        !serializeInt(stream, waypointCount, writing, text))
    {
        return false;
    }
    // The tables index by these counts: a save from elsewhere must keep within them.
    if (waypointCount < 0 || waypointCount > MAX_WAYPOINTS || waypointIndex < 0 ||
        waypointIndex > MAX_WAYPOINTS || routeIndex < 0 || routeCount < 0)
    {
        // A count equal to MAX_WAYPOINTS is a full table and an index equal to it stands one past
        // the last entry, so both pass.
        return false;
    }
    // A finished search sets expansionTotal to zero, and the tables are then left out of the
    // stream. The total comes earlier in the stream, so a load takes the same branch as the save;
    // at zero the tables keep what they held.
    if (expansionTotal > 0)
    {
        for (int i = 0; i < MAX_WAYPOINTS; ++i)
        {
            if (!serializeWaypoint(stream, waypoints[i], writing, text) ||
                !serializePortal(stream, portals[i], writing, text))
            {
                return false;
            }
        }
    }
    // Read into locals first, so a failure below leaves the globals untouched, though the
    // follower's own fields have changed by then.
    CEntity* owner = gSearchOwner;
    bool refused = gSearchRefused;
    bool ran = gSearchRan;
    if (!serializeSearchRoot(stream, openSetRoot, writing, text) ||
        !serializeSearchRoot(stream, nodeSetRoot, writing, text) ||
        !serializeFloat(stream, wobbleTime, writing, text) ||
        !serializeBool(stream, wobbleSide, writing, text) ||
        !serializeFloat(stream, searchMark, writing, text) ||
        !serializeEntityRef(stream, owner, writing, text) ||
        !serializeFlag(stream, refused, writing, text) ||
        !serializeFlag(stream, ran, writing, text))
    {
        return false;
    }
    // No owner is accepted; an owner that is set must be of the ACTR kind, since the reference
    // alone does not tell what sort of entity it leads to.
    if (owner != nullptr && !owner->isKindOf(typeTag("ACTR")))
    {
        return false;
    }
    gSearchOwner = owner;
    gSearchRefused = refused;
    gSearchRan = ran;
    return true;
}
