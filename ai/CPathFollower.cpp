/*
 * Turns a planned path into headings and tracks how far a vehicle has come along it. A path is
 * followed as plain waypoints or as portals crossed in a chosen lane; both share waypointIndex,
 * waypointCount and pathDone. The advance methods move the index and the heading methods just read
 * it, so a heading reflects the last advance. A longer route of points runs alongside with its own
 * routeIndex, moved by advanceRoute during path following or by advanceRoutePoint when the route
 * is followed directly.
 */
#include "ai/CPathFollower.h"

#include "core/NumericHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{
// Share of the way from a portal's end 1 to its end 0: lane 0 runs near end 0, lane 4 near end 1.
constexpr float LANE_TABLE[CPathFollower::LANES] = {0.9f, 0.7f, 0.5f, 0.3f, 0.1f};
constexpr float KEEP_RIGHT_OFFSET = 5.0f;
constexpr float FIRST_WAYPOINT_REACH = 725.0f; // squared: about 26.9 units
// The path's end counts as reached within 10 units, or within 4 on a tight path.
constexpr float PATH_END_REACH = 100.0f;       // squared
constexpr float TIGHT_PATH_END_REACH = 16.0f;  // squared

// A heading is only trusted strictly between -7 and 7 (a heading that is not a number is not).
float validHeading(float heading) { return heading > -7.0f && heading < 7.0f ? heading : 0.0f; }

float headingOf(float dx, float dz) { return validHeading(std::atan2(dx, dz)); }

// atan2 stays within pi of zero, so this fails just for input that is not a number.
bool isValidHeading(float dx, float dz)
{
    const float heading = std::atan2(dx, dz);
    return heading > -7.0f && heading < 7.0f;
}

float squared(float dx, float dz) { return dx * dx + dz * dz; }
} // namespace

// Cosine of the angle at a between the directions to b and to p, approximate through fastInvSqrt.
// With a at (0, 0) and b at (10, 0), p at (0, 5) gives 0 and p at (-5, 0) about -1. When b or p
// almost coincides with a there is no direction, and 1 is returned as if p lay straight ahead.
float cosToPoint(float ax, float az, float bx, float bz, float px, float pz)
{
    const float ux = bx - ax;
    const float uz = bz - az;
    const float vx = px - ax;
    const float vz = pz - az;
    const float uu = squared(ux, uz);
    const float vv = squared(vx, vz);
    if (std::fabs(uu) < 1e-5f || std::sqrt(uu) < 0.01f || std::fabs(vv) < 1e-5f ||
        std::sqrt(vv) < 0.01f)
    {
        return 1.0f;
    }
    return static_cast<float>((ux * vx + uz * vz) * fastInvSqrt(uu) * fastInvSqrt(vv));
}

// Points beyond MAX_WAYPOINTS are dropped. pathDone is left as it is, so while it is set
// advanceWaypoints ignores the new path.
void CPathFollower::setWaypoints(const WaypointInput* points, int n)
{
    n = std::clamp(n, 0, MAX_WAYPOINTS);
    for (int i = 0; i < n; ++i)
    {
        waypoints[i] = Waypoint();
        waypoints[i].x = points[i].x;
        waypoints[i].z = points[i].z;
        waypoints[i].onRoad = points[i].kind == 1.0f ? 1 : 0;
        waypoints[i].secondKind = points[i].kind == 2.0f ? 1 : 0;
    }
    waypointIndex = 0;
    waypointCount = n;
}

void CPathFollower::debugPoint(float, float) const {}

// Null means there is no point to head for: no route, or an index outside either the stated count
// or the stored points.
const CVector3* CPathFollower::currentRoutePoint() const
{
    if (currentRoute == nullptr || routeIndex < 0 || routeIndex >= currentRoute->pointCount ||
        static_cast<size_t>(routeIndex) >= currentRoute->points.size())
    {
        return nullptr;
    }
    return &currentRoute->points[static_cast<size_t>(routeIndex)];
}

// Waypoint i, moved 5 units to the right of the stretch that leads to it when keepRight is set.
void CPathFollower::steeringPoint(int i, bool keepRight, float& x, float& z) const
{
    x = waypoints[i].x;
    z = waypoints[i].z;
    if (!keepRight)
    {
        return;
    }
    // Waypoint 0 has no stretch leading to it and borrows the one to waypoint 1. A single waypoint
    // gives a zero stretch, and so no shift.
    const int from = i > 0 ? i - 1 : i;
    const int to = i > 0 ? i : std::min(i + 1, waypointCount - 1);
    const float dx = waypoints[to].x - waypoints[from].x;
    const float dz = waypoints[to].z - waypoints[from].z;
    const float dd = squared(dx, dz);
    // The fixed factor avoids the inverse root of zero; with so short a stretch the shift stays
    // close to nothing.
    const float k = dd > -1e-5f && dd < 1e-5f ? 0.2f : static_cast<float>(fastInvSqrt(dd));
    // From (0, 0) to (0, 10), k is about 0.1 and the point moves 5 toward +x, the right-hand side
    // when heading along +z.
    x += KEEP_RIGHT_OFFSET * k * dz;
    z -= KEEP_RIGHT_OFFSET * k * dx;
}

void CPathFollower::headingToWaypoint(const CVector3& p, float& heading, float& distance) const
{
    // For an empty path both bounds are 0, so slot 0 is read whatever it holds.
    const int i = std::clamp(waypointIndex, 0, std::max(waypointCount - 1, 0));
    const float dx = waypoints[i].x - p.x;
    const float dz = waypoints[i].z - p.z;
    debugPoint(waypoints[i].x, waypoints[i].z);
    heading = headingOf(dx, dz);
    distance = std::sqrt(squared(dx, dz));
}

// Aims at a point lookAhead units along the path, so that the vehicle rounds corners smoothly. The
// distance is measured straight to the current waypoint and then along the stretches after it.
float CPathFollower::waypointHeading(const CVector3& p, bool keepRight, float lookAhead) const
{
    const int last = std::max(waypointCount - 1, 0);
    const int i = std::clamp(waypointIndex, 0, last);
    float qx = 0.0f;
    float qz = 0.0f;
    steeringPoint(i, keepRight, qx, qz);
    const float near = squared(qx - p.x, qz - p.z);
    if (near > lookAhead * lookAhead || i == last)
    {
        debugPoint(qx, qz);
        return headingOf(qx - p.x, qz - p.z);
    }
    // With lookAhead 10 and the waypoint 6 away, 4 units remain; on a next stretch of 20 the aim
    // lies a fifth of the way along.
    float rest = lookAhead - std::sqrt(near);
    for (int j = i + 1; j <= last; ++j)
    {
        float wx = 0.0f;
        float wz = 0.0f;
        steeringPoint(j, keepRight, wx, wz);
        const float length = std::sqrt(squared(wx - qx, wz - qz));
        if (rest < length)
        {
            const float tx = qx + (wx - qx) * rest / length;
            const float tz = qz + (wz - qz) * rest / length;
            if (isValidHeading(tx - p.x, tz - p.z))
            {
                debugPoint(tx, tz);
                return headingOf(tx - p.x, tz - p.z);
            }
        }
        rest -= length;
        qx = wx;
        qz = wz;
    }
    // The path ended before the look-ahead was used up. The aim is then the current waypoint,
    // without the shift to the right.
    float heading = 0.0f;
    float distance = 0.0f;
    headingToWaypoint(p, heading, distance);
    return heading;
}

void CPathFollower::advanceWaypoints(const CVector3& p, bool tight)
{
    if (pathDone != 0)
    {
        return;
    }
    const float end = tight ? TIGHT_PATH_END_REACH : PATH_END_REACH;
    waypointIndex = std::max(waypointIndex, 0);
    // Loops so that one call can pass several waypoints.
    while (waypointCount > 0)
    {
        const int i = std::min(waypointIndex, waypointCount - 1);
        const Waypoint& w = waypoints[i];
        const float d = squared(w.x - p.x, w.z - p.z);
        if (i >= waypointCount - 1)
        {
            if (d < end)
            {
                pathDone = 1;
                waypointReached = 1;
                return;
            }
            break;
        }
        // The first waypoint is passed by distance. Later ones are passed by direction: once the
        // vehicle is less than about 96 degrees off the next stretch, seen from the waypoint, it
        // no longer counts as behind it, however far away it is.
        if (i == 0)
        {
            if (d >= FIRST_WAYPOINT_REACH)
            {
                break;
            }
        }
        else if (cosToPoint(w.x, w.z, waypoints[i + 1].x, waypoints[i + 1].z, p.x, p.z) <= -0.1f)
        {
            break;
        }
        ++waypointIndex;
    }
    // The reach is 40 units. Arriving at the path's end returns earlier, so the route does not
    // step in that call.
    advanceRoute(p, 1600.0f, tight);
}

// Moves the route on by at most one point a call, and not at all while searchStatus is 1.
void CPathFollower::advanceRoute(const CVector3& p, float reachSquared, bool tight)
{
    const CVector3* point = currentRoutePoint();
    if (searchStatus == 1 || point == nullptr ||
        squared(point->x - p.x, point->z - p.z) >= reachSquared)
    {
        return;
    }
    waypointReached = 1;
    // With three points, index 2 becomes 3, which sets routeDone and wraps to 0, so the route
    // starts over.
    if (++routeIndex >= routeCount)
    {
        routeDone = 1;
        if (tight)
        {
            // Takes back the flag set above: on a tight path, finishing the route is reported by
            // routeDone alone.
            waypointReached = 0;
        }
        routeIndex = 0;
    }
}

// For ends x0 = 10 and x1 = 0, lane 0 gives x = 9 and lane 4 gives x = 1. An index or lane out of
// range takes the nearest valid one.
void CPathFollower::lanePoint(int i, int lane, float& x, float& z) const
{
    const Portal& portal = portals[std::clamp(i, 0, MAX_WAYPOINTS - 1)];
    const float t = LANE_TABLE[std::clamp(lane, 0, LANES - 1)];
    x = portal.x1 + (portal.x0 - portal.x1) * t;
    z = portal.z1 + (portal.z0 - portal.z1) * t;
}

float CPathFollower::portalHeading(const CVector3& p, int lane, float lookAhead) const
{
    const int last = std::clamp(waypointCount - 1, 0, MAX_WAYPOINTS - 1);
    const int i = std::clamp(waypointIndex, 0, last);
    float lx = 0.0f;
    float lz = 0.0f;
    lanePoint(i, lane, lx, lz);
    float dx = lx - p.x;
    float dz = lz - p.z;
    const float dd = squared(dx, dz);
    if (i == last)
    {
        return headingOf(dx, dz);
    }
    if (dd <= lookAhead * lookAhead)
    {
        float rest = lookAhead - std::sqrt(dd);
        float sx = 0.0f;
        float sz = 0.0f;
        for (int j = i + 1; j <= last; ++j)
        {
            float jx = 0.0f;
            float jz = 0.0f;
            lanePoint(j, lane, jx, jz);
            sx = jx - lx;
            sz = jz - lz;
            const float length = std::sqrt(squared(sx, sz));
            if (rest < length)
            {
                const float tx = lx + sx * rest / length;
                const float tz = lz + sz * rest / length;
                if (isValidHeading(tx - p.x, tz - p.z))
                {
                    debugPoint(tx, tz);
                    return headingOf(tx - p.x, tz - p.z);
                }
            }
            rest -= length;
            lx = jx;
            lz = jz;
        }
        // The lane points ran out within the look-ahead, so the vehicle keeps the direction of the
        // last stretch instead of aiming at a point.
        return headingOf(sx, sz);
    }
    if (i >= 1)
    {
        float px = 0.0f;
        float pz = 0.0f;
        lanePoint(i - 1, lane, px, pz);
        const float sx = lx - px;
        const float sz = lz - pz;
        const float ss = squared(sx, sz);
        // Still on the stretch from the previous lane point: project the vehicle onto it and aim
        // lookAhead further along, which draws it back to the lane. From (0, 0) to (0, 20) with
        // the vehicle at (3, 5) and lookAhead 10, t is 5 and the aim is (0, 15). Near the
        // stretch's end the aim stays the lane point.
        if (dd < ss)
        {
            const float length = std::sqrt(ss);
            const float t = ((p.x - px) * sx + (p.z - pz) * sz) / length;
            if (t + lookAhead - 1.0f < length)
            {
                dx = px + sx * (t + lookAhead) / length - p.x;
                dz = pz + sz * (t + lookAhead) / length - p.z;
            }
        }
    }
    debugPoint(p.x + dx, p.z + dz);
    return headingOf(dx, dz);
}

void CPathFollower::advancePortals(const CVector3& p, int lane)
{
    if (pathDone != 0)
    {
        return;
    }
    waypointIndex = std::max(waypointIndex, 0);
    while (waypointCount > 0)
    {
        const int i = std::min(waypointIndex, waypointCount - 1);
        // The last portal is finished by distance to its lane point, not by crossing its line.
        if (i >= waypointCount - 1)
        {
            float lx = 0.0f;
            float lz = 0.0f;
            lanePoint(i, lane, lx, lz);
            if (squared(lx - p.x, lz - p.z) < PATH_END_REACH)
            {
                pathDone = 1;
                waypointReached = 1;
                return;
            }
            break;
        }
        const Portal& e = portals[i];
        // Which side of the portal line the vehicle is on: positive before crossing it.
        const float s = (e.z1 - e.z0) * p.x + (e.x0 - e.x1) * p.z + (e.x1 * e.z0 - e.x0 * e.z1);
        // With end 0 at (5, 0) and end 1 at (-5, 0), s is 10 times p.z: 30 at z = 3, still to
        // cross, and -30 at z = -3, passed. Swapping the ends flips the sign, so their order must
        // fit the direction of travel. The line has no ends here, so passing beside the portal
        // counts too.
        if (s > 0.0f)
        {
            break;
        }
        ++waypointIndex;
    }
    advanceRoute(p, 900.0f, false);
}

void CPathFollower::advanceRoutePoint(const CVector3& p)
{
    while (pathDone == 0)
    {
        const CVector3* point = currentRoutePoint();
        if (point == nullptr)
        {
            return;
        }
        const float d = squared(point->x - p.x, point->z - p.z);
        if (routeIndex >= routeCount - 1)
        {
            if (d < PATH_END_REACH)
            {
                pathDone = 1;
                routeDone = 1;
            }
            return;
        }
        if (d >= 80.0f)
        {
            return;
        }
        ++routeIndex;
    }
}

float CPathFollower::routePointHeading(const CVector3& p, int) const
{
    const CVector3* point = currentRoutePoint();
    if (point == nullptr)
    {
        // The same value as a heading along +z, so a caller cannot tell a missing point from the
        // result.
        return 0.0f;
    }
    debugPoint(point->x, point->z);
    return headingOf(point->x - p.x, point->z - p.z);
}
