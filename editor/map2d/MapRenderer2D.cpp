/*
 * Draws the 2D map into the locked surface and keeps a copy in gMapBuffer2D, from which a partial
 * render starts. Such a render copies the old picture, shifted if the scroll changed, takes the
 * XOR overlays and the brush marker off it by drawing them again, repaints the region's layers and
 * puts the overlays back. The finished picture is stored before the curve being placed is added,
 * so that curve never enters the buffer. Scroll counts map pixels and zoom counts world units a
 * pixel; the sampling helpers rely on render2DRegion having checked the terrain.
 */
#include "editor/map2d/MapRenderer2D.h"

#include "core/CEntity.h"
#include "display/CDeviceTexture.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "editor/EditorGlobals.h"
#include "editor/map2d/CMapViewQueries2D.h"
#include "editor/map2d/CSurfaceLock2D.h"
#include "editor/map2d/CurveDrawing2D.h"
#include "editor/map2d/MapState2D.h"
#include "editor/map2d/Raster2D.h"
#include "editor/tools/CEditRoad.h"
#include "editor/tools/SnapNodes.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"
#include "terrain/ElevationRamp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

// Where the buffer's brush marker stands: each render erases it there before drawing it at the
// brush's place, so the marker follows the brush and stays shown while the brush rests.
CVector3 gBrushMarker2D;
// True while the last stored picture holds a marker at gBrushMarker2D; erasing a marker that is
// not there would draw one.
bool gBrushMarkerShown2D = false;

constexpr float MAP_SAMPLE_LIMIT = 4095.0f; // no sample at or beyond this world coordinate
constexpr float GROUND_PROBE_HEIGHT = 1.0e16f;
// Clusters along one side of the map. Each covers 32 world units, so a side spans 4096.
constexpr int CLUSTER_COUNT = 128;

// A screen rectangle and the part of it that holds map pixels.
struct Region
{
    int x;
    int y;
    int columns;
    int rows;
};

float sampledHeight(float x, float z)
{
    // Bit 0 chooses the ground found by a probe at the given point; otherwise the height grid is
    // read. drawGrid tests the same bit to choose its rule for lines.
    if ((gGroundSampling2D & 1) != 0)
    {
        return gTerrain2D->groundAt(x, GROUND_PROBE_HEIGHT, z, nullptr, nullptr, true);
    }
    return gTerrain2D->heightAt(x, z);
}

// Calls visit(column, row, x, z) for every map pixel of the region, world points growing by the
// zoom from the region's corner.
template <typename F> void forEachSample(const Region& region, F visit)
{
    const float zoom = static_cast<float>(gZoom2D);
    // Scroll and region are pixels, so their sum times the zoom is the world coordinate: scroll
    // 100, region 20 and zoom 2 start at 240, and the next pixel is at 242. Samples past the map's
    // edge are not visited, and their pixels keep what they held.
    float z = static_cast<float>((gScrollY2D + region.y) * gZoom2D);
    for (int row = 0; row < region.rows && z < MAP_SAMPLE_LIMIT; ++row, z += zoom)
    {
        float x = static_cast<float>((gScrollX2D + region.x) * gZoom2D);
        for (int column = 0; column < region.columns && x < MAP_SAMPLE_LIMIT; ++column, x += zoom)
        {
            visit(column, row, x, z);
        }
    }
}

void drawElevation(uint16_t* pixels, const Region& region)
{
    forEachSample(region,
                  [&](int column, int row, float x, float z)
                  {
                      // Heights outside the two bounds come back as 0 and are painted black, so
                      // each visited pixel is overwritten.
                      pixels[(region.y + row) * MAP_SCREEN_WIDTH + region.x + column] =
                          elevationRampPixelInRange(sampledHeight(x, z), gUpperBound2D,
                                                    gLowerBound2D);
                  });
}

// Finds the texel under a world point: cluster, quadrant material, texture, then the position in a
// 16 x 16 unit tile after mirroring and rotation. Each missing step has its own result: black
// without a material, MAP_PIXEL_NO_TEXTURE for an id of -1, and white when the texture is not
// loaded or has no size.
uint16_t texturePixel(float x, float z)
{
    const CCluster* cluster = gTerrain2D->getCluster(gTerrain2D->clusterIndexAt(x, z));
    const CMaterial* material = cluster != nullptr ? cluster->getQuadrantZone(x, z) : nullptr;
    if (material == nullptr)
    {
        return 0;
    }
    const int32_t id = material->textures[ZONE_TEXTURE_SLOT];
    if (id == -1)
    {
        return MAP_PIXEL_NO_TEXTURE;
    }
    CDeviceTexture* texture = nullptr;
    if (id >= 0 && static_cast<uint32_t>(id) < MAX_DEVICE_TEXTURES && gDisplayManager != nullptr &&
        gDisplayManager->displayCount > 0)
    {
        texture = gDisplayManager->displays[0]->deviceTextures[id].get();
    }
    if (texture == nullptr || texture->width <= 0 || texture->height <= 0)
    {
        return MAP_PIXEL_WHITE;
    }
    // Bit 0 is the half in x and bit 1 the half in z. With the origin at (32, 0), the point (50,
    // 10) is 18 units in, so q = 1, u = 2 and v = 10.
    const int q = (x - cluster->originX >= 16.0f ? 1 : 0) + (z - cluster->originZ >= 16.0f ? 2 : 0);
    int u = static_cast<int>(x) % 16;
    int v = static_cast<int>(z) % 16;
    // The low four flag bits mirror u and the next four mirror v, one bit for each quadrant.
    // Mirroring comes before rotation; swapping the two would change the result for quarter turns.
    if ((cluster->flags & (1u << q)) != 0)
    {
        u = 15 - u;
    }
    if ((cluster->flags & (0x10u << q)) != 0)
    {
        v = 15 - v;
    }
    const int r = cluster->quadrantRotation[q] & 3;
    if (r != 0)
    {
        // Turns about the tile's centre, which lies at 7.5 between the cells, so the results stay
        // within 0 to 15. With r = 1, (2, 10) becomes the offsets -5.5 and 2.5, then 2.5 and 5.5,
        // and ends at (10, 13).
        double du = u - 7.5;
        double dv = v - 7.5;
        // Keeps the old du, which the quarter turns overwrite before dv is worked out from it.
        const double ou = du;
        if (r == 1)
        {
            du = dv;
            dv = -ou;
        }
        else if (r == 2)
        {
            du = -du;
            dv = -dv;
        }
        else
        {
            du = -dv;
            dv = ou;
        }
        u = static_cast<int>(du + 7.5);
        v = static_cast<int>(dv + 7.5);
    }
    // Multiplying before dividing keeps the precision: u = 10 in a texture 256 wide gives 160. The
    // largest u, 15, still falls inside the texture.
    u = u * texture->width / 16;
    v = v * texture->height / 16;
    // A texture without a format is taken as 16 bits deep. Depths other than 8, 15 and 16 are not
    // read and show black.
    const uint32_t depth = texture->pixelFormat != nullptr ? texture->pixelFormat->totalBits : 16;
    return depth == 8 || depth == 15 || depth == 16 ? texture->readPixel565(u, v) : 0;
}

void drawTextures(uint16_t* pixels, const Region& region)
{
    forEachSample(
        region, [&](int column, int row, float x, float z)
        { pixels[(region.y + row) * MAP_SCREEN_WIDTH + region.x + column] = texturePixel(x, z); });
}

// Grid lines where a row or column crosses into the next cluster (the height grid), or on the
// cluster borders themselves (the ground).
void drawGrid(uint16_t* pixels, const Region& region)
{
    const bool ground = (gGroundSampling2D & 1) != 0;
    const float zoom = static_cast<float>(gZoom2D);
    float z = static_cast<float>((gScrollY2D + region.y) * gZoom2D);
    // Starting at 1 means that only a remainder of 0 counts as a crossing in the first row or
    // column; a region that begins inside a cluster gets no false line along its edge.
    int previousZ = 1;
    for (int row = 0; row < region.rows && z < MAP_SAMPLE_LIMIT; ++row, z += zoom)
    {
        const int mz = static_cast<int>(z) % 32;
        float x = static_cast<float>((gScrollX2D + region.x) * gZoom2D);
        int previousX = 1;
        for (int column = 0; column < region.columns && x < MAP_SAMPLE_LIMIT; ++column, x += zoom)
        {
            const int mx = static_cast<int>(x) % 32;
            // The remainder falls when a cluster border is passed, even if no pixel lands on it:
            // at zoom 3, world x 30 and then 33 give 30 and 1, so 33 is drawn.
            const bool line = ground ? mz == 0 || mx == 0 : mz < previousZ || mx < previousX;
            if (line)
            {
                pixels[(region.y + row) * MAP_SCREEN_WIDTH + region.x + column] =
                    elevationRampPixelInRange(sampledHeight(x, z), gUpperBound2D, gLowerBound2D);
            }
            previousX = mx;
        }
        previousZ = mz;
    }
}

bool isSelected(const CCluster* cluster) { return cluster != nullptr && cluster->selection != 0; }

void drawSelectionOutlines(uint16_t* pixels)
{
    // Cluster size in map pixels, with its fraction: at zoom 3 it is 10.67, and the edges run k
    // from 0 to 10 to cover it.
    const float s = 32.0f / static_cast<float>(gZoom2D);
    const int side = static_cast<int>(s);
    for (int cz = 0; cz < CLUSTER_COUNT; ++cz)
    {
        for (int cx = 0; cx < CLUSTER_COUNT; ++cx)
        {
            const int index = cz * CLUSTER_COUNT + cx;
            const CCluster* cluster = gTerrain2D->getCluster(index);
            if (gTerrain2D->isClusterSelected(index) == 0 || cluster == nullptr)
            {
                continue;
            }
            const int left = static_cast<int>(cx * s) - gScrollX2D;
            const int top = static_cast<int>(cz * 640 * s) / 640 - gScrollY2D;
            if (left >= MAP_SCREEN_WIDTH || top >= MAP_SCREEN_HEIGHT)
            {
                continue;
            }
            // Clusters may begin left of or above the screen, so each pixel is tested; without
            // this an x outside the row would land in a neighbouring row.
            const auto put = [&](int x, int y)
            {
                if (x >= 0 && x < MAP_SCREEN_WIDTH && y >= 0 && y < MAP_SCREEN_HEIGHT)
                {
                    pixels[y * MAP_SCREEN_WIDTH + x] = MAP_PIXEL_SELECTION;
                }
            };
            for (int k = 0; k < s; ++k)
            {
                // An edge is drawn only towards a neighbour that exists and is not selected, so
                // adjoining selected clusters share one outline and the map's outer border gets
                // none.
                if (cluster->neighbourMinusZ != nullptr && !isSelected(cluster->neighbourMinusZ))
                {
                    put(left + k, top);
                }
                if (cluster->neighbourPlusZ != nullptr && !isSelected(cluster->neighbourPlusZ))
                {
                    put(left + k, top + side);
                }
                if (cluster->neighbourMinusX != nullptr && !isSelected(cluster->neighbourMinusX))
                {
                    put(left, top + k);
                }
                if (cluster->neighbourPlusX != nullptr && !isSelected(cluster->neighbourPlusX))
                {
                    put(left + side, top + k);
                }
            }
        }
    }
}

// The XOR overlays the map buffer holds; drawing them again erases them.
// The brush marker: a 7 x 7 white square outline about the world point's map pixel.
void drawMarkerAt(uint16_t* pixels, const CVector3& at)
{
    // Depends only on the world point, scroll and zoom, so a second call with the same three takes
    // the marker off again.
    int map[2];
    worldToMap2D(&at, map);
    const int x = map[0];
    const int y = map[1];
    drawLine2D(pixels, x - 3, y - 3, x + 3, y - 3, 0xFFFFFF);
    drawLine2D(pixels, x + 3, y - 3, x + 3, y + 3, 0xFFFFFF);
    drawLine2D(pixels, x + 3, y + 3, x - 3, y + 3, 0xFFFFFF);
    drawLine2D(pixels, x - 3, y + 3, x - 3, y - 3, 0xFFFFFF);
}

// Takes the marker the copied buffer holds off the picture (the copy is already shifted to the
// current scroll, so the marker is found at its world point's current map pixel).
void eraseBrushMarker(uint16_t* pixels)
{
    if (gBrushMarkerShown2D)
    {
        drawMarkerAt(pixels, gBrushMarker2D);
    }
}

// Works as both drawing and erasing. For the erase to match, the layers, objects, curves and zoom
// must be those the buffer was drawn with; after a change to them a full render is needed.
void drawOverlays(uint16_t* pixels)
{
    if ((gLayers2D & LAYER_OBJECT) != 0)
    {
        drawObjectLayer2D(pixels);
    }
    if ((gLayers2D & LAYER_PATHING) != 0)
    {
        drawPathLayer2D(pixels, 0, 0, MAP_SCREEN_WIDTH, MAP_SCREEN_HEIGHT);
    }
    if ((gLayers2D & LAYER_ROAD) != 0)
    {
        drawRoadLayer2D(pixels, 0, 0, MAP_SCREEN_WIDTH, MAP_SCREEN_HEIGHT);
    }
    if ((gLayers2D & LAYER_ELEVATION) != 0)
    {
        drawGuideCurveLayer2D(pixels, 0, 0, MAP_SCREEN_WIDTH, MAP_SCREEN_HEIGHT);
    }
}

// The placing tool's curve and a line from its last point to the cursor, on the screen only.
void drawRubberBand(uint16_t* pixels)
{
    const CEditCurve* curve = mapViewQueries2D().curveUnderConstruction();
    if (curve == nullptr)
    {
        return;
    }
    drawCurve2D(pixels, *curve, 0, 0, MAP_SCREEN_WIDTH, MAP_SCREEN_HEIGHT);
    // Stays null for a curve that has no points yet; then there is nothing to tie the cursor to.
    const CVector3* last = nullptr;
    if (curve->kind == CEditCurve::KIND_ROAD)
    {
        const auto* knots = static_cast<const CEditRoad*>(curve)->getKnots();
        last = knots != nullptr && !knots->empty() ? &knots->back().pos : nullptr;
    }
    else if (curve->getPointList() != nullptr && !curve->getPointList()->empty())
    {
        last = &curve->getPointList()->back();
    }
    if (last != nullptr)
    {
        drawLineInRect2D(pixels, 0, 0, MAP_SCREEN_WIDTH, MAP_SCREEN_HEIGHT, gMouseX, gMouseY,
                         static_cast<int>(last->x / gZoom2D) - gScrollX2D,
                         static_cast<int>(last->z / gZoom2D) - gScrollY2D, curve->xorColour);
    }
}

} // namespace

uint32_t elevationRampColourInRange(double height, int upper, int lower)
{
    if (height > upper || height < lower || upper - lower + 1 <= 0)
    {
        return 0;
    }
    // Spreads the inclusive range over 500 steps, three ramp units each. With 0 to 99, a height of
    // 50 gives 250 and so 750, while 99 gives 1485; a height in range stays below 1500.
    const double v = std::trunc((height - lower) * (500.0 / (upper - lower + 1))) * 3.0;
    return elevationRampColour(v);
}

uint16_t elevationRampPixelInRange(double height, int upper, int lower)
{
    const uint32_t colour = elevationRampColourInRange(height, upper, lower);
    if (colour == 0)
    {
        return 0;
    }
    const uint32_t r = (colour >> 16) & 0xFF;
    const uint32_t g = (colour >> 8) & 0xFF;
    const uint32_t b = colour & 0xFF;
    // Green keeps five bits like the others, and the lowest of its six bits stays 0: 0xFF8040
    // becomes 0xFC08.
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3));
}

void copyShifted2D(uint16_t* pixels, int dx, int dy)
{
    // Only the part that old and new view share is copied. A scroll from 100 to 108 arrives as dx
    // = -8: columns 8 to 639 of the buffer go to 0 to 631, and the last 8 columns are left
    // untouched for the region to repaint.
    const int columns = MAP_SCREEN_WIDTH - std::abs(dx);
    const int rows = MAP_SCREEN_HEIGHT - std::abs(dy);
    if (columns <= 0 || rows <= 0)
    {
        return;
    }
    for (int sy = 0; sy < rows; ++sy)
    {
        const uint16_t* from =
            &gMapBuffer2D[(sy + std::max(-dy, 0)) * MAP_SCREEN_WIDTH + std::max(-dx, 0)];
        uint16_t* to = &pixels[(sy + std::max(dy, 0)) * MAP_SCREEN_WIDTH + std::max(dx, 0)];
        std::memmove(to, from, static_cast<size_t>(columns) * sizeof(uint16_t));
    }
}

void drawBrushMarker2D(uint16_t* pixels)
{
    CVector3 at;
    if (!mapViewQueries2D().brushPosition(&at))
    {
        return;
    }
    drawMarkerAt(pixels, at);
    // Remembers the world point and not the pixel, so that the next partial render can find the
    // marker after scrolling.
    gBrushMarker2D = at;
    gBrushMarkerShown2D = true;
}

void drawObjectLayer2D(uint16_t* pixels)
{
    if (gWorldObjects == nullptr)
    {
        return;
    }
    for (const CEntityLink* link = gWorldObjects->first; link != nullptr; link = link->next)
    {
        CEntity* entity = link->entity;
        if (entity == nullptr)
        {
            continue;
        }
        const CVector3 position = entity->position();
        // Truncation makes this match coordinates from -1 down to just above -2; an object with
        // either one there is skipped, snap nodes included.
        if (static_cast<int>(position.x) == -1 || static_cast<int>(position.z) == -1)
        {
            continue;
        }
        int map[2];
        worldToMap2D(&position, map);
        float yaw = 0.0f;
        float pitch = 0.0f;
        float roll = 0.0f;
        entity->getOrientationAngles(yaw, pitch, roll);
        // The angle is cut to whole degrees: 1.5 radians is 85.9 and becomes 85.
        const int degrees = static_cast<int>(yaw * 180.0 / 3.1415926535);
        drawRotatedFootprint2D(pixels, map[0], map[1], 0xFFFFFF, degrees, entity->worldRadius,
                               entity->worldRadius, gZoom2D);
        // A white box on every frame where a road may join the object.
        forEachSnapNode(*entity,
                        [&](const MeshFrame&, const CMatrix43& world)
                        {
                            const CVector3 at = world.row(3);
                            int node[2];
                            worldToMap2D(&at, node);
                            drawBoxMarker2D(pixels, node[0], node[1], 0xFFFFFF);
                            return true;
                        });
    }
}

// Needs x and y of at least 0, since only the right and bottom sides are trimmed to the screen.
// Every path returns 0, so the result does not tell whether anything was drawn. The picture is
// only written here; showing it is up to present.
int render2DRegion(int x, int y, int width, int height)
{
    if (gSurfaceLock2D == nullptr || gTerrain2D == nullptr)
    {
        return 0;
    }
    width = x + width > MAP_SCREEN_WIDTH ? MAP_SCREEN_WIDTH - x : width;
    height = y + height > MAP_SCREEN_HEIGHT ? MAP_SCREEN_HEIGHT - y : height;
    PixelBuffer2D* buffer = gSurfaceLock2D->lock();
    if (buffer == nullptr)
    {
        return 0;
    }
    uint16_t* pixels = buffer->pixels;
    const bool full = width == MAP_SCREEN_WIDTH && height == MAP_SCREEN_HEIGHT;
    if (full)
    {
        // The whole buffer size can be cleared or copied in one go because lock accepts only
        // surfaces without space between rows.
        std::memset(pixels, 0, sizeof gMapBuffer2D);
    }
    else
    {
        // Only the scroll is compared, so the caller must ask for a full render after a zoom
        // change; the stored pixels would otherwise belong to another scale.
        if (gRenderedScrollX2D == gScrollX2D && gRenderedScrollY2D == gScrollY2D)
        {
            std::memcpy(pixels, gMapBuffer2D, sizeof gMapBuffer2D);
        }
        else
        {
            copyShifted2D(pixels, gRenderedScrollX2D - gScrollX2D, gRenderedScrollY2D - gScrollY2D);
        }
        // Erasing has to come before the layers are painted: drawn over fresh pixels, the same
        // calls would add the overlays instead of removing them.
        drawOverlays(pixels);
        eraseBrushMarker(pixels);
    }
    // The picture holds no marker now, whether cleared or erased. drawBrushMarker2D sets the flag
    // again if the brush has a position.
    gBrushMarkerShown2D = false;
    const Region region{width == MAP_SCREEN_WIDTH ? 0 : x, height == MAP_SCREEN_HEIGHT ? 0 : y,
                        std::min(gMapWidth2D, width), std::min(gMapHeight2D, height)};
    // Later layers paint over earlier ones, so textures hide the elevation colours where both are
    // on, and the grid lies on top of either.
    if ((gLayers2D & LAYER_ELEVATION) != 0)
    {
        drawElevation(pixels, region);
    }
    if ((gLayers2D & LAYER_TEXTURE) != 0)
    {
        drawTextures(pixels, region);
    }
    if ((gLayers2D & LAYER_GRID) != 0)
    {
        drawGrid(pixels, region);
    }
    drawSelectionOutlines(pixels);
    drawBrushMarker2D(pixels);
    // Drawn over the full screen and after all opaque painting, because the erase above also
    // covered the full screen.
    drawOverlays(pixels);
    // The buffer and the scroll it was drawn at are stored together; the next partial render uses
    // their difference to shift the copy.
    std::memcpy(gMapBuffer2D, pixels, sizeof gMapBuffer2D);
    gRenderedScrollX2D = gScrollX2D;
    gRenderedScrollY2D = gScrollY2D;
    // Comes after the copy to the buffer, so the line to the cursor vanishes with the next render
    // without having to be erased.
    drawRubberBand(pixels);
    gSurfaceLock2D->unlock();
    return 0;
}

// A full render starts from a cleared picture and uses nothing of the old buffer, so it suits
// changes of zoom, layers or curves.
void redraw2DView() { render2DRegion(0, 0, MAP_SCREEN_WIDTH, MAP_SCREEN_HEIGHT); }
