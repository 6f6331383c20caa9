#pragma once

#include "core/CRecordCursor.h"
#include "core/CVector3.h"

#include <cstdint>
#include <string>
#include <vector>

// The AI-mesh file (".aim"): a version line, a point table and a table of convex nodes with their
// planes, centres, neighbour links, surface codes and travel-cost factors. Little-endian, packed.

constexpr int32_t AIM_FILE_VERSION = 2;   // the newest version read; what the build writes
constexpr int AIM_MAX_CORNERS = 7;        // corners a node record holds
constexpr uint32_t AIM_MAX_NODES = 65536; // the cell index keeps 16-bit node indices

// Surface code bits of a node, from the terrain texture under its centre.
constexpr uint16_t AIM_SURFACE_ROAD = 0x01;        // drivable road
constexpr uint16_t AIM_SURFACE_NEAR_ESCAPE = 0x02; // escapes stop at 60 units instead of 120
constexpr uint16_t AIM_SURFACE_KERB = 0x04;        // carried, not read by the navigation
constexpr uint16_t AIM_SURFACE_ROAD_CLASS_3 = 0x08;
constexpr uint16_t AIM_SURFACE_ROAD_CLASS_4 = 0x10;
constexpr uint16_t AIM_SURFACE_ROAD_CLASS_5 = 0x20; // cheapest road

struct AIMeshNodeEdge
{
    uint32_t pointA = 0; // corner k
    uint32_t pointB = 0; // corner (k + 1) mod cornerCount
    int32_t neighbour = -1;
    uint32_t neighbourSurface = 0; // 0 when there is no neighbour
};

struct AIMeshNode
{
    int16_t cornerCount = 0; // 1 to AIM_MAX_CORNERS
    uint16_t surface = 0;
    float costFactor = 1.0f; // 1.0, or more than 1.01
    float plane[4] = {};     // unit normal a, b, c and d = -(normal . corner 0)
    CVector3 centre;
    uint32_t corners[AIM_MAX_CORNERS] = {};
    AIMeshNodeEdge edges[AIM_MAX_CORNERS];
    int32_t visitStamp = 0; // breadth-first search that last took the node from its queue
};

struct AIMeshTables
{
    std::vector<CVector3> points;
    std::vector<AIMeshNode> nodes;
};

// Reads a whole AI-mesh record. Every count is checked against the bytes left, every corner count
// against AIM_MAX_CORNERS and every point and neighbour index against its table. On failure the
// tables are left empty and message holds the text to show the user; fileName goes into it.
bool parseAIMeshFile(const char* fileName,
                     CRecordCursor cursor,
                     AIMeshTables& tables,
                     std::string& message);

// The surface code of a terrain texture file name, compared without regard to case; 0 for a
// texture that is not listed.
uint16_t surfaceCodeForTexture(const char* name);
