#pragma once

#include "core/CBlockPool.h"
#include "display/PolygonRecord.h"
#include "terrain/CCluster.h"

#include <array>
#include <cstdint>

constexpr int MAX_GRID_POINTS = 16;

// The texture corners of a quadrant by orientation code (rotation + 4 flip A + 8 flip B), and the
// signs of the texture-coordinate change along its edges.
struct QuadrantOrientation
{
    float corner[4][2];
    float su1, su3, sv3, sv1;
};
const std::array<QuadrantOrientation, 16>& quadrantOrientations();

// Height clusters come from blocks of "Height Clusters": a terrain makes and frees 16,385 of them
// at every load.
extern CBlockPool gHeightClusterPool;

extern float gTerrainAnimPhase; // tint factor of selected clusters, 0 to 20
// The water surface's material ("hg44sa1.bmp"), one reference held; made by the terrain and
// released with it.
extern CMaterial* gWaterMaterial;

// A grid point on its way to the screen.
struct WorkVertex
{
    CVector3 view;
    float rhw;
    uint8_t fog;
    uint8_t clipCode;
    uint32_t lit; // packed ARGB: the sun from the lit palette plus the cluster's lights
};

// A quadrant's share of its cluster's submission: the render state and texture it asks for and
// its front-facing triangles (none when the vertex pool had no room).
struct QuadrantDraw
{
    int32_t state;
    int32_t texture;
    int count;
    PolygonRecord triangles[2];
};

// Spacing of a height cluster's grid points by its level (0: 32 units, 1: 16 units) and its
// reciprocal.
extern const int gCellSize[2];
extern const float gCellScale[2];

// The terrain cluster with a height grid: (2^level + 1)^2 points over its 32 x 32 square, heights
// in hundredths of a unit, and the ground queries, file chunk, seam stitching and normals on it.
// Edge points are shared with the neighbours, each of which stores its own copy.
class CHeightCluster : public CCluster
{
  public:
    static constexpr uint32_t TAG = typeTag("CLHM");

    // Level 0 with 2 x 2 points; the creator sets the heights at once.
    CHeightCluster(int x, int z);

    POOLED_ALLOCATION(gHeightClusterPool)

    uint32_t memoryUsed() const override;
    // Sets the grid point at or below the point and its copies in the neighbours; edgeMask
    // stops a copy from travelling back the way it came.
    void setHeightAt(float x, float z, float h, int edgeMask) override;
    void setAllHeights(float x, float z, float h) override;
    float heightAt(float x, float z) const override;
    bool getQuadrantBit(float x, float z) const override;
    void setQuadrantBit(float x, float z, bool on) override;
    bool
    intersectSegment(const CVector3& from, const CVector3& to, SegmentHit& hit, int mode) override;
    // The ground under the point: its triangle's plane, raised to the highest driveable
    // structure that a probe from y + 1.5 crosses.
    float groundAt(float x,
                   float y,
                   float z,
                   CVector3* normal,
                   const SurfaceQuality** surface,
                   bool probeObjects) override;
    bool readChunk(CByteReader& file, int version) override;
    // readChunk in its two steps, for a reader of many chunks: the fields and grids, then what
    // the heights give (the bounds' height and radius, the under-water flag). The second waits on
    // a long chain of arithmetic, which overlaps when it runs over many clusters in a row.
    bool readChunkGrids(CByteReader& file, int version);
    void summariseHeights();
    // summariseHeights on each of the clusters, 3 x 3 grids four at a time, bit for bit as one at a
    // time.
    static void summariseHeights(CHeightCluster* const* clusters, int count);
    // Moves past a chunk's body as readChunk would read it, refusing what it refuses with the
    // same report, and takes nothing.
    static bool skipChunk(CByteReader& file, int version);
    bool writeChunk(CByteWriter& file) const override;
    int32_t writeChunkHeader(CByteWriter& file) const override;
    void setFlatHeight(int h) override;
    void refine(int unused) override;
    void smoothEqualSeams() override;
    void stitchMixedSeams() override;
    void stitchMixedCorner() override;
    void setGridHeight(int column, int row, uint16_t value) override;
    int getGridHeight(int column, int row) const override;
    void setNormalIndex(int column, int row, uint16_t index) override;
    int getNormalIndex(int column, int row) const override;
    void countCornerNormal(CColourQuantiser& quantiser) override;
    void countSeamNormals(CColourQuantiser& quantiser) override;
    void countInteriorNormals(CColourQuantiser& quantiser) override;
    void assignCornerNormal(CPaletteSearch& palette) override;
    void assignSeamNormals(CPaletteSearch& palette) override;
    void assignInteriorNormals(CPaletteSearch& palette) override;
    bool isKindOf(uint32_t tag) const override { return tag == TAG || CCluster::isKindOf(tag); }
    bool draw(CCameraView& view, const uint32_t* litColours, const CVector3* palette) override;
    // The ground and the water; false when the cluster is culled.
    bool drawSurface(CCameraView& view, const uint32_t* litColours, const CVector3* palette);

    // The corners (x, height, z) of the grid cell holding the point: low x low z, high x low z,
    // high x high z, low x high z.
    void
    getCellCorners(float x, float z, CVector3& p0, CVector3& p1, CVector3& p2, CVector3& p3) const;
    void updateBounds();
    // What a change of the heights updates, as a height set through setHeightAt does: the
    // under-water flag, the steep marks and the bounds. For heights written into the grid.
    void heightsChanged();
    // Marks the steep ground triangles (normal y at most 0.74) in the quadrant flag bytes, and
    // clears the marks of those that are not.
    void classifySteepness();
    // The lanes the steep marks are worked out on: eight where the processor has AVX2 (what
    // classifySteepness takes), else four. Both give the same marks.
    enum class SteepLanes
    {
        FOUR,
        EIGHT,
    };
    static bool hasEightSteepLanes();
    void classifySteepness(SteepLanes lanes);
    // A bare cluster that holds no zone and whose one reference is its owner's, left as
    // CHeightCluster(0, 0) makes one: a load remakes 16,384 clusters in place, and a reset does
    // without the destruction and construction.
    void resetBare();
    void copyFrom(const CHeightCluster& source);
    void pasteFrom(const CHeightCluster& source);
    void resetCluster();

    uint16_t heights[MAX_GRID_POINTS] = {};
    uint16_t normalIndices[MAX_GRID_POINTS] = {};
    uint8_t splitBits = 0; // four bits, one per cell: set splits low-low to high-high

  private:
    int gridIndexOf(float x, float z) const;
    void cellAt(float x, float z, int& column, int& row) const;
    // The corners, in plane order, of the ground triangle under the point, which lies in the
    // given cell.
    void triangleAt(
        float x, float z, int column, int row, CVector3& p0, CVector3& p1, CVector3& p2) const;
    bool guardsSeam(int xi, int zi) const;
    void refreshUnderWater();
    // The summary of the heights in world units: the lowest point, the mean and the radius.
    void takeSummary(float lowest, float mean, float radius);
    float mergeStructures(float x, float y, float z, float ground, CVector3* normal);
    bool intersectSteepWalls(const CVector3& from, const CVector3& to, SegmentHit& hit) const;
    bool intersectGround(const CVector3& from, const CVector3& to, SegmentHit& hit) const;
    QuadrantDraw
    prepareQuadrant(CCameraView& view, int q, const WorkVertex* work, const CVector3& eye) const;
    static void
    submitQuadrants(CCameraView& view, const QuadrantDraw (&quadrants)[4], bool clipNeeded);
    void drawWater(CCameraView& view, bool clipNeeded);
};
