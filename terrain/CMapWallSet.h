#pragma once

#include "core/CRecordCursor.h"
#include "core/CVector3.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CTerrain;

constexpr int MAX_WALL_ENTRIES_PER_CLUSTER = 20;
constexpr int32_t MAX_WALLS = 65536;        // a cell entry keeps the wall in 16 bits
constexpr int32_t MAX_WALL_CORNERS = 65536; // and the edge in the other 16
// World units a corner's x or z may lie from the origin; the map spans 4096, and the cell index
// converts corners to cluster numbers, which must fit an int.
constexpr float MAX_WALL_COORDINATE = 1.0e6f;

// An invisible closed polygon in x-z that vehicles are pushed back from. Edge e runs from corner
// e - 1 to corner e (edge 0 from the last corner); its normal points to its front.
class CMapWall
{
  public:
    void allocate(int count);
    void release();
    // Bounds and edge normals from the corners; the edge flags cleared.
    void updateBounds();
    const CVector3& getEdgeNormal(int edge) const { return edgeNormals[size_t(edge)]; }
    void clearEdgeFlags();
    // How far the point lies behind the edge's line; 0 in front.
    float depthBehindEdge(int edge, const CVector3& point) const;
    // Whether the move goes from in front of (or onto) the edge's line to behind it, between
    // the edge's ends; depth is then the end point's depth behind it.
    bool crossesEdge(const CVector3& from, const CVector3& to, int edge, float* depth) const;

    std::vector<CVector3> points;
    std::vector<CVector3> edgeNormals;
    std::vector<uint8_t> edgeFlags;
    int32_t pointCount = 0;
    float minX = 0.0f;
    float maxX = 0.0f;
    float minZ = 0.0f;
    float maxZ = 0.0f;
};

// The terrain's map walls and their index of wall edges by terrain cluster.
class CMapWallSet
{
  public:
    CMapWall* getWall(int index) const;
    // The wall of a cell entry and its edge, or null past the end.
    CMapWall* getCellEntry(int entryIndex, int* edge) const;
    void addWall(const CVector3* points, int count);
    void clear();
    void buildCellIndex(CTerrain* terrain);
    // The map-wall tail of the terrain file through the save stream's text form.
    bool transfer(FILE* stream, bool saving, bool forceText, int version);
    // The same tail from a loaded terrain file; false, with a message in error, when a line is
    // missing or a count is out of range. A tail older than version 3 brings no cell index: the
    // caller builds it once the terrain's clusters are in place.
    bool read(CRecordCursor& cursor, int version, std::string& error);

    int32_t wallCount() const { return int32_t(walls.size()); }

    std::vector<std::unique_ptr<CMapWall>> walls;
    std::vector<uint32_t> cellEntries;
};
