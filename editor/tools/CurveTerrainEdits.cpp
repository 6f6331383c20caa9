// The terrain edits a curve drives: grading along it and gathering the smoothing grid near it.
#include "editor/dialogs/WorldDialogs.h"
#include "editor/tools/CEditRoad.h"
#include "editor/tools/CTerrainUndo.h"
#include "editor/tools/RoadTypes.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace
{

constexpr double GRID = 16.0;       // world units between smoothing samples
constexpr float GRADE_LIFT = 0.9f;  // the grade runs this far above the ground at its ends
constexpr int GRADE_STEPS = 100;    // a segment is graded at 99 inner samples
constexpr float GRADE_LIMIT = 4095; // grade samples at or beyond this world coordinate are skipped

// The square of gRoadGradeWidth samples from (x, z) toward +x and +z takes the height h.
void gradeSquare(CTerrain& terrain, int x0, int z0, int scale, float h)
{
    for (int row = 0; row < gRoadGradeWidth; ++row)
    {
        const float z = float(z0 + row * scale);
        if (z >= GRADE_LIMIT)
        {
            break;
        }
        for (int column = 0; column < gRoadGradeWidth; ++column)
        {
            const float x = float(x0 + column * scale);
            if (x >= GRADE_LIMIT)
            {
                break;
            }
            terrain.setHeightAt(x, z, h);
        }
    }
}

// The grid samples before a grade, for its undo to record the stored value of every sample the
// grade changed. A square need not start on a grid post: a height written within half a cell of
// a seam moves the neighbour's copy of the seam post but not this cluster's own, so the heights
// the grade addressed could not put both copies back.
const CTerrainGridSnapshot& gradeSnapshot(const CTerrain& terrain)
{
    static CTerrainGridSnapshot before; // its storage is reused from grade to grade
    before.take(terrain, -INT_MAX, -INT_MAX, INT_MAX, INT_MAX);
    return before;
}

// Calls visit(gx, gz) for the 16-unit grid points of the square of half-side reach around (x, z).
template <typename Visit> void forGridAround(double x, double z, double reach, Visit visit)
{
    for (double gx = std::floor((x - reach) / GRID) * GRID; gx < x + reach; gx += GRID)
    {
        for (double gz = std::floor((z - reach) / GRID) * GRID; gz < z + reach; gz += GRID)
        {
            visit(gx, gz);
        }
    }
}

bool outsideTerrain(const CTerrain& terrain, double x, double z)
{
    return terrain.clusterIndexAt(float(x), float(z)) >= GRID_CLUSTERS * GRID_CLUSTERS;
}

RoadSmoothCell newCell(const CTerrain& terrain, double x, double z, double weight)
{
    RoadSmoothCell cell;
    cell.x = x;
    cell.z = z;
    cell.weight = float(weight);
    cell.height = terrain.heightAt(float(x), float(z));
    return cell;
}

} // namespace

int64_t smoothCellKey(double x, double z)
{
    return int64_t(std::trunc(x / GRID)) + 65536 * int64_t(std::trunc(z / GRID));
}

void CEditCurve::applyGrade(CTerrain& terrain, int scale)
{
    if (points == nullptr || points->empty())
    {
        return;
    }
    const CTerrainGridSnapshot& before = gradeSnapshot(terrain);
    for (size_t k = 1; k < points->size(); ++k)
    {
        CVector3 a = (*points)[k - 1];
        CVector3 b = (*points)[k];
        const double d = std::hypot(double(a.x) - b.x, double(a.z) - b.z);
        float ha = terrain.heightAt(a.x, a.z) + GRADE_LIFT;
        float hb = terrain.heightAt(b.x, b.z) + GRADE_LIFT;
        if (hb > ha)
        {
            std::swap(a, b);
            std::swap(ha, hb);
        }
        if (ha == hb)
        {
            continue;
        }
        for (int i = 1; i < GRADE_STEPS; ++i)
        {
            const double t = i * (d / GRADE_STEPS) / d;
            const double x = b.x + (double(a.x) - b.x) * t;
            const double z = b.z + (double(a.z) - b.z) * t;
            gradeSquare(terrain, int(x), int(z), scale, float(hb + (ha - hb) * t));
        }
    }
    gTerrainUndo.recordChanges(terrain, before);
}

void CEditRoad::applyGrade(CTerrain& terrain, int scale)
{
    const CTerrainGridSnapshot& before = gradeSnapshot(terrain);
    for (size_t k = 1; knots != nullptr && k < knots->size(); ++k)
    {
        const RoadKnot& from = (*knots)[k - 1];
        const RoadKnot& to = (*knots)[k];
        const double len = std::hypot(double(from.pos.x) - to.pos.x, double(from.pos.z) - to.pos.z);
        const float h0 = terrain.heightAt(from.pos.x, from.pos.z) + GRADE_LIFT;
        const float h3 = terrain.heightAt(to.pos.x, to.pos.z) + GRADE_LIFT;
        if (h0 == h3)
        {
            continue;
        }
        for (int i = 1; i < GRADE_STEPS; ++i)
        {
            const CVector3 p = bezierPoint(from, to, float(i) * 0.01f);
            const double share = i * (len / GRADE_STEPS) / len;
            gradeSquare(terrain, int(p.x), int(p.z), scale, float(h0 + (h3 - h0) * share));
        }
    }
    gTerrainUndo.recordChanges(terrain, before);
}

void CEditCurve::collectSmoothingSamples(const CTerrain& terrain,
                                         RoadSmoothTable& table,
                                         double width,
                                         bool) const
{
    const double reach = 1.5 * width;
    for (size_t k = 1; points != nullptr && k < points->size(); ++k)
    {
        const CVector3& a = (*points)[k - 1];
        const CVector3& b = (*points)[k];
        const double len = distance2D(a.x, a.z, b.x, b.z);
        if (len == 0.0)
        {
            continue; // no line to measure from
        }
        const int n = int(len * 2.0 / GRID);
        const double stepX = n > 0 ? (double(b.x) - a.x) / n : 0.0;
        const double stepZ = n > 0 ? (double(b.z) - a.z) / n : 0.0;
        // The signed horizontal distance from the segment's line is nx * x + nz * z + d0.
        double nx = (double(a.z) - b.z) * 10.0;
        double nz = (double(b.x) - a.x) * 10.0;
        double d0 = -(nx * a.x + nz * a.z);
        const double unit = 0.9999999f / std::hypot(nx, nz);
        nx *= unit;
        nz *= unit;
        d0 *= unit;
        for (int i = 0; i <= n; ++i)
        {
            forGridAround(a.x + i * stepX, a.z + i * stepZ, reach,
                          [&](double gx, double gz)
                          {
                              const int64_t key = smoothCellKey(gx, gz);
                              if (table.count(key) != 0 || outsideTerrain(terrain, gx, gz))
                              {
                                  return;
                              }
                              const double dist = nx * gx + nz * gz + d0;
                              if (std::fabs(dist) < width)
                              {
                                  RoadSmoothCell cell =
                                      newCell(terrain, gx, gz, 1.0 - dist * dist / (width * width));
                                  cell.unused[1] = 100.0;
                                  table.emplace(key, cell);
                              }
                          });
        }
    }
}

void CEditRoad::collectSmoothingSamples(const CTerrain& terrain,
                                        RoadSmoothTable& table,
                                        double width,
                                        bool) const
{
    for (size_t k = 1; knots != nullptr && k < knots->size(); ++k)
    {
        const RoadKnot& from = (*knots)[k - 1];
        const RoadKnot& to = (*knots)[k];
        const double longest =
            std::max({distance2D(from.pos.x, from.pos.z, from.handleOut.x, from.handleOut.z),
                      distance2D(from.handleOut.x, from.handleOut.z, to.handleIn.x, to.handleIn.z),
                      distance2D(to.handleIn.x, to.handleIn.z, to.pos.x, to.pos.z)});
        const int n = int(3.0 * longest * 2.0 / GRID);
        const double dt = n > 0 ? 1.0 / n : std::numeric_limits<double>::infinity();
        const double reach = 1.5 * width;
        for (double t = 0.0; t <= 1.0; t += dt)
        {
            const CVector3 centre = bezierPoint(from, to, t);
            forGridAround(centre.x, centre.z, reach,
                          [&](double gx, double gz)
                          {
                              if (outsideTerrain(terrain, gx, gz))
                              {
                                  return;
                              }
                              double d = 1000000.0;
                              const double last = std::min(t + dt / 2.0, 1.0);
                              for (double s = std::max(t - dt / 2.0, 0.0); s <= last; s += dt / 8.0)
                              {
                                  const CVector3 q = bezierPoint(from, to, s);
                                  d = std::min(d, distance2D(gx, gz, q.x, q.z));
                              }
                              if (!(std::fabs(d) < width))
                              {
                                  return;
                              }
                              const double w = 1.0 - d * d / (width * width);
                              const auto [found, added] = table.try_emplace(
                                  smoothCellKey(gx, gz), newCell(terrain, gx, gz, w));
                              if (!added && found->second.weight < float(w))
                              {
                                  found->second.weight = float(w);
                              }
                          });
        }
    }
}
