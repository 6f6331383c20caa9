#pragma once

#include "core/CVector3.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class CEntity;
struct SearchNode;

// A route the AI drives: named points, each with the AI-mesh node it lies on.
struct AIRoute
{
    static constexpr size_t NAME_SIZE = 80;

    char name[NAME_SIZE] = {};
    int32_t pointCount = 0;
    std::vector<CVector3> points; // pointCount of them
    std::vector<int32_t> nodes;   // pointCount of them, -1 off the mesh
};

// One point of a grid-search path.
struct Waypoint
{
    float x = 0.0f;
    float z = 0.0f;
    int32_t onRoad = 0;
    int32_t secondKind = 0;
    CEntity* entity = nullptr; // carried in saves only
};

// A point handed to setWaypoints: kind 1.0 is on a road, 2.0 a second-kind point.
struct WaypointInput
{
    float x = 0.0f;
    float z = 0.0f;
    float kind = 0.0f;
};

// The edge to cross between two consecutive nodes of a mesh path, from (x0, z0) to (x1, z1).
struct Portal
{
    float x0 = 0.0f;
    float z0 = 0.0f;
    float x1 = 0.0f;
    float z1 = 0.0f;
};

// The path state of one AI controller: the route it follows, the result of its last path search
// (waypoints of the grid search or portals of the mesh searches), the saved state of an
// unfinished search and the progress flags the tactics read. Headings are atan2(dx, dz).
class CPathFollower
{
  public:
    static constexpr int MAX_WAYPOINTS = 2000;
    static constexpr int LANES = 5;

    void setWaypoints(const WaypointInput* points, int n);
    void headingToWaypoint(const CVector3& position, float& heading, float& distance) const;
    float waypointHeading(const CVector3& position, bool keepRight, float lookAhead) const;
    void advanceWaypoints(const CVector3& position, bool tight);
    float portalHeading(const CVector3& position, int lane, float lookAhead) const;
    void advancePortals(const CVector3& position, int lane);
    void advanceRoutePoint(const CVector3& position);
    float routePointHeading(const CVector3& position, int ignored) const;
    // Every steering target passes through here; a place for a debugging display.
    void debugPoint(float x, float z) const;

    // The lane point of portal i: lane 0 runs close to its first end.
    void lanePoint(int i, int lane, float& x, float& z) const;
    // The current point of the current route, or null.
    const CVector3* currentRoutePoint() const;

    bool save(FILE* stream);
    bool load(FILE* stream);

    AIRoute route;
    CVector3 vectors[2];
    int32_t expansionTotal = 0; // expansions of the search in progress
    float cruiseSpeed = 0.0f;
    int32_t searchStatus = 0; // 0 path ready, 1 search continuing, 2 search must start
    AIRoute* currentRoute = nullptr;
    AIRoute* assignedRoute = nullptr;
    int32_t spareInteger = 0; // carried in saves only
    uint8_t waypointReached = 0;
    uint8_t pathDone = 0;
    uint8_t routeDone = 0;
    int32_t planMode = 0; // 0 none, 1 on the AI mesh, 2 off it; not saved
    int32_t routeIndex = 0;
    int32_t routeCount = 0;
    int32_t waypointIndex = 0; // current waypoint or portal
    int32_t waypointCount = 0; // waypoints or portals of the current path
    Waypoint waypoints[MAX_WAYPOINTS];
    Portal portals[MAX_WAYPOINTS];
    SearchNode* openSetRoot = nullptr; // sets of an unfinished search
    SearchNode* nodeSetRoot = nullptr;
    float wobbleTime = 0.0f;
    uint8_t wobbleSide = 0;
    float searchMark = 0.0f;

  private:
    bool serialize(FILE* stream, bool writing);
    void steeringPoint(int i, bool keepRight, float& x, float& z) const;
    // Step 2 of both advances: the route point is reached within the squared distance.
    void advanceRoute(const CVector3& position, float reachSquared, bool tight);
};

// Cosine of the angle at a between a-b and a-p; 1.0 when either is too short to say.
float cosToPoint(float ax, float az, float bx, float bz, float px, float pz);
