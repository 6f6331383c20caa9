/*
 * Levels the terrain under roads. For a straight road, each segment's ground heights are sampled
 * one world unit apart, smoothed by moving averages, and written to the grid posts of the clusters
 * along the segment and along both edges of a band around it. The pass count and the band's half
 * width travel through two globals, the first being set from the curve before each segment. A
 * curved road instead runs its own measuring, sampling and smoothing methods in that order.
 */
#include "editor/tools/RoadSmoothing.h"

#include "editor/tools/CEditRoad.h"
#include "editor/tools/DebugListing.h"
#include "editor/tools/MovingAverage.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>
#include <vector>

int32_t gSmoothIterations = 20;
// Length of the side offset, in world units. It decides how far from the centre line the outer
// rows of clusters are gathered.
int32_t gSmoothBandHalfWidth = 32;

namespace
{

constexpr float CLUSTER_SIZE = 32.0f; // world units per cluster side
constexpr float POST_SPACING = 16.0f;
// Multiplies the side vector, which is already about gSmoothBandHalfWidth long. At the default 32
// the crossing segment reaches about 1024 units each way, so the choice of clusters limits the
// width, not this reach.
constexpr double CROSSING_REACH = 32.0; // the crossing segment's ends, in side offsets

// Zero has no sign here, so an end point lying exactly on the other line counts as a crossing.
bool sameSign(double a, double b) { return (a > 0.0 && b > 0.0) || (a < 0.0 && b < 0.0); }

float ground(const CTerrain& terrain, double x, double z)
{
    return terrain.groundAt(float(x), 1.0e16f, float(z), nullptr, nullptr, true);
}

// Keeps the order of first appearance. The linear search suits the short lists one segment gives.
void addOnce(std::vector<int32_t>& list, int32_t index)
{
    if (std::find(list.begin(), list.end(), index) == list.end())
    {
        list.push_back(index);
    }
}

// Posts of the cluster whose perpendicular foot lies on p0 -> p1 take the profile's height there.
void flattenClusterPosts(int32_t cluster,
                         CTerrain& terrain,
                         const CVector3& side,
                         const CVector3& p0,
                         const CVector3& p1,
                         const std::vector<double>& profile)
{
    if (cluster < 0 || cluster >= GRID_CLUSTERS * GRID_CLUSTERS)
    {
        return; // the outside cluster has no posts of its own
    }
    // Cluster indices run along x first, so the remainder gives the column and the quotient the
    // row.
    const float originX = float(cluster % GRID_CLUSTERS) * CLUSTER_SIZE;
    const float originZ = float(cluster / GRID_CLUSTERS) * CLUSTER_SIZE;
    // Posts stand at 0, 16 and 32, so the border ones are shared with neighbouring clusters. A
    // post visited twice for one segment gets the same height again, since the profile is fixed by
    // then.
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            const float x = originX + float(column) * POST_SPACING;
            const float z = originZ + float(row) * POST_SPACING;
            const CVector3 from{float(x + CROSSING_REACH * side.x), 0.0f,
                                float(z + CROSSING_REACH * side.z)};
            const CVector3 to{float(x - CROSSING_REACH * side.x), 0.0f,
                              float(z - CROSSING_REACH * side.z)};
            CVector3 meet;
            // Skips posts whose foot falls beyond either end of the segment, and also the result
            // 2, for which meet is not set.
            if (segmentsIntersect2D(p0, p1, from, to, meet) != 1)
            {
                continue;
            }
            const double d = std::hypot(double(meet.x) - p0.x, double(meet.z) - p0.z);
            // Profile entries are one unit apart from p0, so the distance is the index: a foot
            // 37.6 units along takes entry 37.
            const size_t at = size_t(d);
            if (at < profile.size())
            {
                terrain.setHeightAt(x, z, float(profile[at]));
            }
        }
    }
}

} // namespace

// Returns 0 when the segments miss, 1 when they meet, and 2 when no single point exists; out is
// written only for 1. Each line is held as a * x + b * z + c = 0, whose sign tells the side of a
// point. For (0,0)-(10,0) and (4,-5)-(4,5) the denominator is 100 and the meeting point (4, 0).
int segmentsIntersect2D(
    const CVector3& a, const CVector3& b, const CVector3& c, const CVector3& d, CVector3& out)
{
    const double a1 = double(b.z) - a.z;
    const double b1 = double(a.x) - b.x;
    const double c1 = double(b.x) * a.z - double(a.x) * b.z;
    if (sameSign(a1 * c.x + b1 * c.z + c1, a1 * d.x + b1 * d.z + c1))
    {
        return 0;
    }
    const double a2 = double(d.z) - c.z;
    const double b2 = double(c.x) - d.x;
    const double c2 = double(d.x) * c.z - double(c.x) * d.z;
    if (sameSign(a2 * a.x + b2 * a.z + c2, a2 * b.x + b2 * b.z + c2))
    {
        return 0;
    }
    const double denominator = a1 * b2 - a2 * b1;
    // Parallel lines that lie apart have already returned 0, so this is a shared line or a segment
    // without length.
    if (denominator == 0.0)
    {
        return 2;
    }
    // The meeting point is taken exact rather than rounded to whole units.
    out = CVector3{float((b1 * c2 - b2 * c1) / denominator), 0.0f,
                   float((a2 * c1 - a1 * c2) / denominator)};
    return 1;
}

// Takes the ends by value because it may swap them.
void smoothTerrainAlongSegment(CVector3 p0, CVector3 p1, CTerrain& terrain)
{
    p0.y = ground(terrain, p0.x, p0.z);
    p1.y = ground(terrain, p1.x, p1.z);
    // Whole units are compared, so 10.7 along x against 10.2 along z counts as equal and is
    // skipped. Past this test the x extent is at least 1, which keeps the divisions by length and
    // dx valid.
    if (p0.x == p1.x || std::trunc(std::fabs(p1.x - p0.x)) <= std::trunc(std::fabs(p1.z - p0.z)))
    {
        return; // only segments that run mainly along x are smoothed
    }
    // atan below cannot tell a direction from its opposite; with dx positive, the steps lead from
    // p0 toward p1.
    if (p0.x > p1.x)
    {
        std::swap(p0, p1);
    }
    const double dx = double(p1.x) - p0.x;
    const double dz = double(p1.z) - p0.z;
    const double length = std::sqrt(dx * dx + dz * dz);
    // Scales the perpendicular to the band's half width. For (0,0) to (40,30) the length is 50,
    // and a half width of 32 gives a side of about (-19.2, 25.6).
    const double band = 0.9999999 * gSmoothBandHalfWidth / length;
    const CVector3 side{float(-dz * band), 0.0f, float(dx * band)};

    // One sample per unit including the start: a length of 50 gives 51 samples, at 0 to 50.
    const size_t n = size_t(length) + 1;
    const double angle = std::atan(dz / dx);
    const double stepX = std::cos(angle);
    const double stepZ = std::sin(angle);
    std::vector<double> profile(n);
    // The whole profile is read before any post is changed, so the new heights cannot feed back
    // into it.
    for (size_t i = 0; i < n; ++i)
    {
        profile[i] = ground(terrain, p0.x + double(i) * stepX, p0.z + double(i) * stepZ);
    }

    CDebugListing listing("MyDebug.txt");
    // Writes a line per sample and pass, so 51 samples and 20 passes list 1020 lines before the
    // final heights. They reach the file when listing goes out of scope.
    movingAveragePasses(profile, gSmoothIterations, &listing);
    for (const double height : profile)
    {
        listing.writeLine("%d\n", int(height));
    }

    std::vector<int32_t> centre;
    std::vector<int32_t> left;
    std::vector<int32_t> right;
    for (size_t i = 0; i < n; ++i)
    {
        const double x = p0.x + double(i) * stepX;
        const double z = p0.z + double(i) * stepZ;
        addOnce(centre, terrain.clusterIndexAt(float(x), float(z)));
        addOnce(left, terrain.clusterIndexAt(float(x + side.x), float(z + side.z)));
        addOnce(right, terrain.clusterIndexAt(float(x - side.x), float(z - side.z)));
    }
    // A cluster may stand in more than one list; flattening it again repeats the same heights.
    for (const std::vector<int32_t>* list : {&left, &right, &centre})
    {
        for (const int32_t cluster : *list)
        {
            flattenClusterPosts(cluster, terrain, side, p0, p1, profile);
        }
    }
}

void smoothTerrainAlongStraightRoad(CTerrain& terrain, const CEditCurve& curve)
{
    const std::vector<CVector3>* points = curve.getPointList();
    for (size_t i = 1; points != nullptr && i < points->size(); ++i)
    {
        // The segment function takes its pass count from this global, which keeps the curve's
        // value afterwards.
        gSmoothIterations = curve.smoothIterations;
        smoothTerrainAlongSegment((*points)[i - 1], (*points)[i], terrain);
    }
}

// Leaves gSmoothIterations alone and passes a fixed 40 instead. The length is cut to whole units,
// so 153.8 goes in as 153.
void smoothTerrainAlongCurvedRoad(CTerrain& terrain, CEditRoad& road)
{
    const double length = road.measureArcLength();
    road.sampleHeightProfile(terrain);
    road.smoothHeightProfile(int(length), 40);
}
