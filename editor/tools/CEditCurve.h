#pragma once

#include "core/CVector3.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

class CMissionCursor;
class CTerrain;

constexpr size_t CURVE_NAME_SIZE = 256; // 255 characters and the terminator

// An editable curve of the 2D editor: paths, roads and map walls. Points are world positions
// (x and z horizontal, y the height); map coordinates are world x and z divided by the scale.
// A point of the 16-unit smoothing grid near a road, as the Smooth Road tool relaxes it.
struct RoadSmoothCell
{
    double x = 0.0; // world position, a multiple of 16
    double z = 0.0;
    double unused[2] = {0.0, 0.0};
    float weight = 0.0f; // 1 on the road's centre line, falling to 0 at the smoothing width
    double height = 0.0;
    double change = 0.0; // accumulated in one relaxation step
};
// Keyed by column + 65536 x row of the grid point.
using RoadSmoothTable = std::map<int64_t, RoadSmoothCell>;
int64_t smoothCellKey(double x, double z);

class CEditCurve
{
  public:
    static constexpr int32_t KIND_ROAD = 1;
    static constexpr int32_t KIND_STRAIGHT = 5;

    explicit CEditCurve(uint32_t colour);
    virtual ~CEditCurve() = default;
    CEditCurve(const CEditCurve&) = delete;
    CEditCurve& operator=(const CEditCurve&) = delete;

    // An empty point list; the last and cursor points become (-1, -1, -1).
    virtual void init();
    virtual void addPoint(double x, double y, double z);
    virtual void appendPoint(const CVector3& point);
    // Appends a copy unless the point equals the last point; both edit points become it.
    void addPointIfMoved(const CVector3& point);
    // True while the curve has no point list (one without points is not empty).
    virtual bool isEmpty() const;
    // The points the script link file carries for the curve.
    virtual std::vector<CVector3> linkPoints() const;
    // The point sequence of the link file: a 32-bit count, then x, y, z of each point.
    void writePointsBinary(std::vector<uint8_t>& out) const;
    // The curve's segment blocks inside its mission block.
    virtual bool writeText(FILE* file) const = 0;
    // Segment blocks as long as they read; false, the cursor back where it was, for none.
    virtual bool readText(CMissionCursor& in) = 0;
    // First and last point, both null without points.
    virtual void getEndpoints(const CVector3** first, const CVector3** last) const;

    // Writes straight grades between consecutive points into squares of gRoadGradeWidth samples,
    // scale world units apart, recording every old height in gTerrainUndo.
    virtual void applyGrade(CTerrain& terrain, int scale);
    // The grid points within width of the curve's segments; the first segment to reach a point
    // decides its weight.
    virtual void collectSmoothingSamples(const CTerrain& terrain,
                                         RoadSmoothTable& table,
                                         double width,
                                         bool banking) const;

    // The 2D map's scroll, from a world point truncated.
    void setScrollFromPoint(const CVector3& point);

    const char* getName() const { return name; }
    // Texts longer than 255 characters are cut.
    void setName(const char* text);
    // Named "mapwall" in any case: one wall of the terrain's map-wall set.
    bool isMapWall() const;

    const std::vector<CVector3>* getPointList() const { return points.get(); }

    std::unique_ptr<std::vector<CVector3>> points; // null until init
    int32_t lastPoint[3] = {-1, -1, -1};
    int32_t cursorPoint[3] = {-1, -1, -1};
    uint32_t xorColour;
    int32_t scroll[3] = {0, 0, 0};
    char name[CURVE_NAME_SIZE] = "Untitled";
    int32_t kind = KIND_STRAIGHT;
    int32_t roadType; // index into the road types, -1 for none
    uint16_t smoothIterations = 4;
    int32_t smoothWidth = 26;
};

// Writes x, y and z of each point after a 32-bit count.
void appendPointSequence(std::vector<uint8_t>& out, const std::vector<CVector3>& points);
