/*
 * Smooths terrain heights around the 2D map's selection and paints a material on selected
 * quadrants by slope. Smoothing runs in two passes inside one undo group: first the 16-unit
 * samples in the selection's bounding rectangle, then the finer grids of detail clusters, which
 * therefore read ground the first pass has already softened. Painting turns the two angles into
 * squared cosines and tests them against the ground's normals. The angles come from the caller or
 * from a dialog that starts from the pair last confirmed in gSlopeAngles. Both jobs work on
 * gTerrain2D and do nothing while it is null.
 */
#include "editor/map2d/SelectionSmoothing.h"

#include "core/CRandom.h"
#include "display/CMaterial.h"
#include "editor/CDialogObject.h"
#include "editor/map2d/MapRenderer2D.h"
#include "editor/map2d/MapState2D.h"
#include "editor/tools/CTerrainUndo.h"
#include "terrain/CCluster.h"
#include "terrain/CHeightCluster.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{

// 256 samples of 16 units and 128 clusters of 32 units both span 4096 units, so a cluster is two
// samples wide: cluster column c starts at sample 2 * c.
constexpr int SAMPLES = 256; // height samples along each side, 16 world units apart
constexpr int CLUSTERS = 128;
constexpr int KERNEL[3][3] = {{2, 4, 2}, {4, 8, 4}, {2, 4, 2}}; // weights sum to 32
constexpr float GROUND_PROBE_HEIGHT = 1.0e16f;

// The angles the slope dialog last confirmed.
struct SlopeAngles
{
    // The starting pair covers the full range, which applyTextureBySlope treats as no slope
    // restriction.
    double lower = 0.0;
    double upper = 90.0;
} gSlopeAngles;

void smoothSelectedSamples(CTerrain& terrain)
{
    // The kernel reads from this copy, not from the terrain. Otherwise samples already smoothed
    // would feed into their neighbours' averages and the result would depend on the loop order.
    std::vector<float> heights(SAMPLES * SAMPLES);
    for (int j = 0; j < SAMPLES; ++j)
    {
        for (int i = 0; i < SAMPLES; ++i)
        {
            heights[j * SAMPLES + i] = terrain.heightAt(16.0f * i, 16.0f * j);
        }
    }
    // Only the bounding rectangle is kept, so unselected clusters inside it are smoothed too.
    int minX = INT_MAX;
    int maxX = -1;
    int minZ = INT_MAX;
    int maxZ = -1;
    for (int index = 0; index < CLUSTERS * CLUSTERS; ++index)
    {
        if (terrain.isClusterSelected(index) != 0)
        {
            minX = std::min(minX, index % CLUSTERS);
            maxX = std::max(maxX, index % CLUSTERS);
            minZ = std::min(minZ, index / CLUSTERS);
            maxZ = std::max(maxZ, index / CLUSTERS);
        }
    }
    // maxX is still -1 when nothing is selected. This ends the sample pass alone; the caller goes
    // on to the detail clusters.
    if (maxX < 0)
    {
        return;
    }
    // The rectangle's outer samples stay as they are, so it still meets the ground around it.
    // Selected columns 3 to 5 span samples 6 to 12, and i runs from 8 to 10. A selection one
    // cluster wide or deep gives an empty range. Starting at 2 or more and stopping before 255
    // keeps the kernel's neighbours inside the array.
    for (int j = 2 * minZ + 2; j <= 2 * maxZ && j < SAMPLES - 1; ++j)
    {
        for (int i = 2 * minX + 2; i <= 2 * maxX && i < SAMPLES - 1; ++i)
        {
            float sum = 0.0f;
            for (int l = -1; l <= 1; ++l)
            {
                for (int k = -1; k <= 1; ++k)
                {
                    sum += KERNEL[l + 1][k + 1] * heights[(j + l) * SAMPLES + i + k];
                }
            }
            // The undo record takes the height from before the write.
            gTerrainUndo.record(16.0f * i, 16.0f * j, heights[j * SAMPLES + i]);
            terrain.setHeightAt(16.0f * i, 16.0f * j, sum / 32.0f);
        }
    }
}

// The finer grid of a detail cluster, smoothed at its own sample step.
void smoothDetailCluster(CTerrain& terrain, const CCluster& cluster, int cx, int cz)
{
    const int d = cluster.level;
    // The step counts cells of 2 world units: level 2 gives 16 / 4 / 2 = 2 cells, or 4 units, and
    // level 4 gives 1 cell. From level 5 on the integer division gives 0, which would make the
    // loops below endless, hence the return. The level must not be 0; the caller passes levels
    // above 1.
    const int s = 16 / (2 * d) / 2;
    if (s == 0)
    {
        return;
    }
    const float x0 = 32.0f * cx;
    const float z0 = 32.0f * cz;
    // Indexed by x cell first, then z cell. It is filled completely before the first write, so the
    // averages use unsmoothed neighbours.
    float ground[16][16];
    for (int a = 0; a < 16; ++a)
    {
        for (int b = 0; b < 16; ++b)
        {
            ground[b][a] = terrain.groundAt(x0 + 2 * b, GROUND_PROBE_HEIGHT, z0 + 2 * a, nullptr,
                                            nullptr, true);
        }
    }
    // Starting at s leaves the cluster's first row and column untouched.
    for (int a = s; a < 16; a += s)
    {
        for (int b = s; b < 16; b += s)
        {
            int sum = 0;
            int weight = 0;
            for (int l = -1; l <= 1; ++l)
            {
                for (int k = -1; k <= 1; ++k)
                {
                    const int nb = b + k * s;
                    const int na = a + l * s;
                    if (nb < 0 || nb >= 16 || na < 0 || na >= 16)
                    {
                        continue;
                    }
                    // Samples of no ground (0) or far above it do not count.
                    const int v = static_cast<int>(KERNEL[l + 1][k + 1] * ground[nb][na]);
                    if (v > 0 && v < 999)
                    {
                        sum += v;
                        // Dividing by the weights actually counted keeps the average right when
                        // neighbours drop out. At b = 14 with s = 2 the column at 16 is outside
                        // the grid, so at most 24 of the 32 weights remain.
                        weight += KERNEL[l + 1][k + 1];
                    }
                }
            }
            if (weight != 0)
            {
                gTerrainUndo.record(x0 + 2 * b, z0 + 2 * a,
                                    terrain.heightAt(x0 + 2 * b, z0 + 2 * a));
                terrain.setHeightAt(x0 + 2 * b, z0 + 2 * a,
                                    static_cast<float>(sum) / static_cast<float>(weight));
            }
        }
    }
}

// Tests the two triangles of the cell at x, z, which share the edge from p1 to p3; one of them in
// range is enough. c1 belongs to the lower angle and is the larger bound, because the cosine falls
// as the slope grows. For 30 to 60 degrees the bounds are 0.75 and 0.25, and a 45 degree triangle
// gives 0.5 and passes.
bool slopeInRange(const CHeightCluster& cluster, float x, float z, double c1, double c2)
{
    CVector3 p0;
    CVector3 p1;
    CVector3 p2;
    CVector3 p3;
    cluster.getCellCorners(x, z, p0, p1, p2, p3);
    // The squared cosine of the angle between the triangle's normal and the vertical. Squaring
    // removes the normal's sign, so the winding does not matter, and needs no square root. A
    // triangle without area counts as level.
    const auto ratio = [](const CVector3& u, const CVector3& v)
    {
        const double nx = double(u.y) * v.z - double(u.z) * v.y;
        const double ny = double(u.z) * v.x - double(u.x) * v.z;
        const double nz = double(u.x) * v.y - double(u.y) * v.x;
        const double length = nx * nx + ny * ny + nz * nz;
        return length > 0.0 ? ny * ny / length : 1.0;
    };
    const CVector3 a{p0.x - p1.x, p0.y - p1.y, p0.z - p1.z};
    const CVector3 b{p3.x - p1.x, p3.y - p1.y, p3.z - p1.z};
    const CVector3 c{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    const double r1 = ratio(a, b);
    const double r2 = ratio(b, c);
    return (r1 >= c2 && r1 <= c1) || (r2 >= c2 && r2 <= c1);
}

// The slope angles, each 0 to 90 degrees.
class CSlopeAnglesDialog : public CDialogObject
{
  public:
    int templateId() const override { return 207; }

    void describe(DialogDescription& dialog) override
    {
        // Static because the validators use the limits after describe has returned.
        static const double MINIMUM = 0.0;
        static const double MAXIMUM = 90.0;
        dialog.title = "Apply Texture to Selected Angles";
        DialogField& lower = dialog.addEdit(1007, "Lower Angle", "");
        exchangeDlgDouble(lower, nullptr, &angles.lower, &MINIMUM, &MAXIMUM);
        lower.validator = [this](DialogField& field)
        { return exchangeDlgDouble(field, "Lower Angle", &angles.lower, &MINIMUM, &MAXIMUM) != 0; };
        DialogField& upper = dialog.addEdit(1286, "Upper Angle", "");
        exchangeDlgDouble(upper, nullptr, &angles.upper, &MINIMUM, &MAXIMUM);
        upper.validator = [this](DialogField& field)
        { return exchangeDlgDouble(field, "Upper Angle", &angles.upper, &MINIMUM, &MAXIMUM) != 0; };
    }

    void accept(DialogDescription&) override
    {
        // Entering 60 and 20 gives 20 and 60. Unswapped, the bounds in slopeInRange would cross
        // and no cell could pass.
        if (angles.upper < angles.lower)
        {
            std::swap(angles.lower, angles.upper);
        }
    }

    SlopeAngles angles;
};

} // namespace

void smoothSelection2D()
{
    CTerrain* terrain = gTerrain2D;
    if (terrain == nullptr)
    {
        return;
    }
    gTerrainUndo.beginGroup();
    smoothSelectedSamples(*terrain);
    // Goes through the whole grid and picks clusters by level, not by selection.
    for (int index = 0; index < CLUSTERS * CLUSTERS; ++index)
    {
        const CCluster* cluster = terrain->getCluster(index);
        if (cluster != nullptr && cluster->level > 1)
        {
            smoothDetailCluster(*terrain, *cluster, index % CLUSTERS, index / CLUSTERS);
        }
    }
    terrain->refreshRect(-INT_MAX, -INT_MAX, INT_MAX, INT_MAX);
    gTerrainUndo.endGroup();
}

int askSlopeAngles(double* lower, double* upper)
{
    CSlopeAnglesDialog dialog;
    // The dialog edits a copy, so Cancel leaves the remembered angles alone.
    dialog.angles = gSlopeAngles;
    if (dialog.runModal() == 0)
    {
        return 0;
    }
    gSlopeAngles = dialog.angles;
    if (lower != nullptr)
    {
        *lower = gSlopeAngles.lower;
    }
    if (upper != nullptr)
    {
        *upper = gSlopeAngles.upper;
    }
    return 1;
}

// Angles given by the caller are not reordered: the lower must not exceed the upper. The material
// and terrain are checked first, so the dialog does not open when there is nothing to paint.
void applyTextureBySlope(double lowerDegrees, double upperDegrees)
{
    CTerrain* terrain = gTerrain2D;
    if (!gCurrentMaterial2D || terrain == nullptr)
    {
        return;
    }
    if (lowerDegrees < 0.0 && askSlopeAngles(&lowerDegrees, &upperDegrees) == 0)
    {
        return;
    }
    const double c1 = std::pow(std::cos(lowerDegrees * 0.017453293005625408), 2.0);
    const double c2 = std::pow(std::cos(upperDegrees * 0.017453293005625408), 2.0);
    // The margins absorb rounding: 0 and 90 degrees give about 1 and 0, which counts as
    // unrestricted and skips the slope test.
    const bool restricted = c1 <= 0.99999 || c2 > 0.00001;
    const CRef<CMaterial> material = gCurrentMaterial2D;
    for (int index = 0; index < CLUSTERS * CLUSTERS; ++index)
    {
        if (terrain->isClusterSelected(index) == 0)
        {
            continue;
        }
        const int cx = index % CLUSTERS;
        const int cz = index / CLUSTERS;
        // Walks the quadrants by their low corners. In cluster column 2, row 1, q = 3 gives x = 64
        // + 16 = 80 and z = 32 + 16 = 48.
        for (int q = 0; q < 4; ++q)
        {
            const float x = 32.0f * cx + 16.0f * (q % 2);
            const float z = 32.0f * cz + 16.0f * (q / 2);
            CCluster* cluster = terrain->getCluster(terrain->clusterIndexAt(x, z));
            if (cluster == nullptr)
            {
                continue;
            }
            // Clusters that are not height clusters are painted whatever the angles, as the slope
            // test needs a CHeightCluster's cell corners.
            const bool paint =
                !restricted || !cluster->isKindOf(CHeightCluster::TAG) ||
                slopeInRange(static_cast<const CHeightCluster&>(*cluster), x, z, c1, c2);
            if (!paint)
            {
                continue;
            }
            cluster->setQuadrantZone(x, z, material.get());
            // One to four quarter turns from the present rotation, so repeated tiles do not all
            // face the same way; four turns bring back the one it had.
            for (int turn = static_cast<int>(gCrtRandom.next() % 4) + 1; turn > 0; --turn)
            {
                cluster->cycleQuadrantRotation(x, z);
            }
        }
    }
    terrain->clearSelection();
    redraw2DView();
}
