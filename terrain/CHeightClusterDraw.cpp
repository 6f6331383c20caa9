// Drawing a cluster: its ground as four quadrant cells of two triangles, textured by zone or
// coloured by elevation, then its water surface; and its road spans.
#include "display/CCameraView.h"
#include "display/CFont.h"
#include "display/CMaterial.h"
#include "meshes/CLightManager.h"
#include "terrain/CHeightCluster.h"
#include "terrain/CRoadSpan.h"
#include "terrain/CTerrain.h"
#include "terrain/ElevationRamp.h"

#include <algorithm>
#include <array>
#include <cmath>

// Turns one cluster into triangles on each call and passes them to the camera view, after first
// clearing dead objects from the cluster's list. The surface pass culls by the bounding sphere,
// lights the grid points in world space, transforms each point once, and lets four quadrants pick
// texture, colours and visible triangles from those shared points. Quadrants with the same render
// state are then submitted together. Triangles hold only indices into the view's vertex pool, so
// the pool is reset after submission and the water quad is built in the emptied pool. The view's
// depth offset is set and cleared within the same pass.
int32_t gTerrainTexturesOption = 1;
float gTerrainAnimPhase = 0.0f;

namespace
{

constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr uint32_t WATER_COLOUR = 0x7F7F7F7F;
constexpr int32_t NO_TEXTURE = -1;
constexpr int32_t STATE_UNTEXTURED = 0;
constexpr int32_t STATE_ZONE = 8;
constexpr int32_t STATE_WATER = 16;
constexpr float ROAD_DEPTH_OFFSET = 3.0f;
// In the scale of the plane test in prepareQuadrant, where one unit of height counts as 1600 at
// level 1, so a triangle is kept until the eye is about 0.16 units below its plane.
constexpr float BACK_FACE_LIMIT = -250.0f;

// A depth exactly on the near or far plane counts as inside and gives 0.
uint8_t clipCodeOf(const CCameraView& view, float z)
{
    return z < view.clipRect->near ? CLIP_NEAR : z > view.clipRect->far ? CLIP_FAR : 0;
}

// The position stays in view space. Depth, fog and clip code are copied from the grid point, as
// the centre point serves four quadrants; only colour and texture coordinates differ by quadrant.
void fillVertex(Vertex& v, const WorkVertex& w, uint32_t colour, float u, float t)
{
    v.x = w.view.x;
    v.y = w.view.y;
    v.z = w.view.z;
    v.rhw = w.rhw;
    v.colour = colour;
    v.state = VERTEX_VIEW;
    v.clipCode = w.clipCode;
    v.fog = w.fog;
    v.texCoords[0] = {u, t};
}

// A quadrant's colour (white or the elevation ramp) shaded by a grid point's lit colour, channel by
// channel, so that the ground shows its slopes and the lights on it.
uint32_t modulate(uint32_t colour, uint32_t lit)
{
    // The result is opaque whatever the alpha of the two inputs.
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint32_t product = ((colour >> shift) & 0xFF) * ((lit >> shift) & 0xFF);
        // Adding 127 rounds to nearest: 200 x 200 gives 157, where plain division gives 156. A
        // white base returns the lit channel unchanged, and no channel passes 255, so none spills
        // into the next.
        out |= (product + 127) / 255 << shift;
    }
    return out;
}

} // namespace

const std::array<QuadrantOrientation, 16>& quadrantOrientations()
{
    static const std::array<QuadrantOrientation, 16> table = []
    {
        const float base[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const auto sign = [](float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; };
        std::array<QuadrantOrientation, 16> codes{};
        for (int c = 0; c < 16; ++c)
        {
            QuadrantOrientation& o = codes[size_t(c)];
            for (int k = 0; k < 4; ++k)
            {
                // Corner k takes the base corner that lies the rotation's steps before it. The
                // second modulo is needed because the difference can be negative: k = 0 with
                // rotation 1 gives -1, then 3, so corner 0 gets (0, 1).
                const int from = ((k - c % 4) % 4 + 4) % 4;
                o.corner[k][0] = base[from][0];
                o.corner[k][1] = base[from][1];
            }
            // The flips swap corners that are already rotated, so they must come after the
            // rotation; the other order gives different corners for odd rotations.
            if ((c & 4) != 0)
            {
                std::swap(o.corner[0], o.corner[1]);
                std::swap(o.corner[2], o.corner[3]);
            }
            if ((c & 8) != 0)
            {
                std::swap(o.corner[0], o.corner[3]);
                std::swap(o.corner[1], o.corner[2]);
            }
            // An edge changes just one of u and v, so one sign of each pair is 0. Code 0 gives su1
            // = 1 and sv3 = 1; code 1 gives sv1 = -1 and su3 = 1, with the others 0.
            o.su1 = sign(o.corner[1][0] - o.corner[0][0]);
            o.su3 = sign(o.corner[3][0] - o.corner[0][0]);
            o.sv3 = sign(o.corner[3][1] - o.corner[0][1]);
            o.sv1 = sign(o.corner[1][1] - o.corner[0][1]);
        }
        return codes;
    }();
    return table;
}

// Blends between key colours in bands of 256 height units: blue, magenta, red, green, yellow,
// white, and white from 1280 up. Height 640 falls in band 2 with fraction 128, so red is 255 - 128
// = 127 and green 128, giving 0xFF7F8000.
uint32_t elevationRampColour(double height)
{
    static const int BASE[6][3] = {{0, 0, 1}, {1, 0, 1}, {1, 0, 0},
                                   {0, 1, 0}, {1, 1, 0}, {1, 1, 1}};
    static const int SLOPE[6][3] = {{1, 0, 0}, {0, 0, -1}, {-1, 1, 0},
                                    {1, 0, 0}, {0, 0, 1},  {0, 0, 0}};
    // The clamp comes first because converting a double outside the range of int is undefined.
    const int v = int(std::clamp(height, -1.0e6, 1.0e6));
    const int unclamped = v >> 8;
    const int band = std::clamp(unclamped, 0, 5);
    const int fraction = std::clamp(v - unclamped * 256, 0, 255);
    uint32_t colour = 0xFF000000;
    for (int c = 0; c < 3; ++c)
    {
        const int channel = std::clamp(BASE[band][c] * 255 + fraction * SLOPE[band][c], 0, 255);
        colour |= uint32_t(channel) << (16 - 8 * c);
    }
    return colour;
}

bool gShowZoneCounts = false;

// The base part draws no ground and ignores the colours and palette, which is why drawSurface
// passes null for both.
bool CCluster::draw(CCameraView& view, const uint32_t*, const CVector3*)
{
    if (objects != nullptr)
    {
        CObjectHeader* object = objects->first();
        while (object != nullptr)
        {
            if (object->isAlive())
            {
                object = objects->next();
                continue;
            }
            // The object leaves the list before its reference is dropped, so the list never holds
            // one that the release may have destroyed. After a removal the walk goes on from
            // current() instead of next(). The position belongs to the list, so nothing in this
            // loop may start another walk of it.
            objects->remove(object);
            object->release();
            object = objects->current();
        }
    }
    if (gShowZoneCounts && gFont != nullptr)
    {
        CVector3 centre;
        // The count is placed at height 0 below the centre of the bounds, not on the ground
        // surface.
        view.worldToViewPoint(centre, {boundCentre.x, 0.0f, boundCentre.z});
        if (centre.z > 0.0f) // a point at the eye plane has no projection
        {
            float screen[4];
            view.projectPoint(screen, centre);
            gFont->printf(view, screen[0], screen[1], 0xFF00FF00, 1.0f, 14, {}, "%d", zoneCount);
        }
    }
    return true;
}

// The caller must check that roadSpans is not null. The walk uses the list's own position, so a
// span's draw must not walk the same list.
void CCluster::drawRoadSpans(CCameraView& view)
{
    for (CRoadSpan* span = roadSpans->first(); span != nullptr; span = roadSpans->next())
    {
        span->draw(view);
    }
}

// Reports true even for a culled cluster; a caller that needs to know must use drawSurface.
bool CHeightCluster::draw(CCameraView& view, const uint32_t* litColours, const CVector3* palette)
{
    drawSurface(view, litColours, palette);
    return true;
}

bool CHeightCluster::drawSurface(CCameraView& view,
                                 const uint32_t* litColours,
                                 const CVector3* palette)
{
    // Advances once per call, before culling, so its speed depends on how many clusters are
    // processed: a full cycle takes about 5000 calls, not a fixed time.
    gTerrainAnimPhase += 0.004f;
    if (gTerrainAnimPhase >= 20.0f)
    {
        gTerrainAnimPhase = 0.0f;
    }
    // Runs before the culling test so that dead objects are also removed from clusters that are
    // out of view.
    CCluster::draw(view, nullptr, nullptr);
    const float sphere[4] = {boundCentre.x, boundCentre.y, boundCentre.z, boundRadius};
    const int cull = view.cullSphere(sphere);
    // Only level 1 clusters, with 3 x 3 points 16 units apart, get past here. This return comes
    // before the depth offset is set, so it leaves nothing to restore.
    if (cull == -1 || view.isSphereOccluded(sphere) || level != 1 || !view.vertexPool)
    {
        return false;
    }
    const bool clipNeeded = cull > 0;
    if (roadSpans != nullptr)
    {
        // Stays in force for the ground and the water until it is cleared at the end, so a return
        // added in between would leak it into later drawing.
        view.depthOffset = ROAD_DEPTH_OFFSET; // the ground lies behind the road strips
    }
    const int c = gCellSize[level];
    const int n = gridSize;
    LitVertex lit[MAX_GRID_POINTS];
    // Points run along x first, then z: with n = 3, k = 5 is column 2, row 1, which is 32 units
    // along x and 16 along z from the origin.
    for (int k = 0; k < n * n; ++k)
    {
        lit[k] = {float(originX + c * (k % n)),
                  heights[k] * 0.01f,
                  float(originZ + c * (k / n)),
                  0,
                  {litColours != nullptr ? litColours[normalIndices[k] & 0xFF] : WHITE}};
    }
    // Works on world positions and needs the palette for the normals, so it comes before the
    // transform and before the packed colours are read into the work vertices.
    if (palette != nullptr && view.lightManager)
    {
        const ClusterVertexSet set{lit,
                                   palette,
                                   normalIndices,
                                   0xFF,
                                   {boundCentre.x, boundCentre.y, boundCentre.z, boundRadius},
                                   n * n};
        view.lightManager->lightClusterVertices(set);
    }
    WorkVertex work[MAX_GRID_POINTS];
    for (int k = 0; k < n * n; ++k)
    {
        WorkVertex& w = work[k];
        w.lit = lit[k].payload[0];
        w.view = CVector3{lit[k].x, lit[k].y, lit[k].z}.transformPoint(view.worldToView);
        w.rhw = 1.0f / w.view.z;
        w.fog = view.fogFactorAt(w.view.z);
        w.clipCode = clipCodeOf(view, w.view.z);
    }
    const CVector3 eye = view.cameraTransform.row(3);
    QuadrantDraw quadrants[4];
    for (int q = 0; q < 4; ++q)
    {
        quadrants[q] = prepareQuadrant(view, q, work, eye);
    }
    submitQuadrants(view, quadrants, clipNeeded);
    // The quadrants' triangles refer to pool slots by index, so the pool may be emptied only after
    // they are submitted.
    view.vertexPool->reset();
    if ((flags & CLUSTER_UNDER_WATER) != 0)
    {
        drawWater(view, clipNeeded);
    }
    view.depthOffset = 0.0f;
    return true;
}

// The state and texture are filled in even when no vertices can be had, so submitQuadrants still
// requests them; the count then stays 0.
QuadrantDraw CHeightCluster::prepareQuadrant(CCameraView& view,
                                             int q,
                                             const WorkVertex* work,
                                             const CVector3& eye) const
{
    const uint32_t m = 1u << q;
    // Flag bits 0 to 3 hold the quadrants' first flip and bits 4 to 7 the second. For q = 2 the
    // masks are 0x04 and 0x40; both set with rotation 1 gives code 1 + 4 + 8 = 13.
    const int code =
        (quadrantRotation[q] & 3) + ((flags & m) != 0 ? 4 : 0) + ((flags & (m << 4)) != 0 ? 8 : 0);
    const QuadrantOrientation& o = quadrantOrientations()[size_t(code)];
    const CMaterial* zone = quadrantZone[q];
    const bool textured = zone != nullptr && zone->textures[ZONE_TEXTURE_SLOT] != 0 &&
                          (flags & CLUSTER_HEIGHT_TINT) == 0 && gTerrainTexturesOption == 1;
    const int n = gridSize;
    const int col0 = (q & 1) != 0 ? n / 2 : 0;
    const int row0 = (q & 2) != 0 ? n / 2 : 0;
    // The corners go round the cell from low x, high z to high x, high z, then high x, low z, then
    // low x, low z. Quadrant 3 of a 3 x 3 grid has points 7, 8, 5 and 4.
    const int corners[4] = {(row0 + 1) * n + col0, (row0 + 1) * n + col0 + 1, row0 * n + col0 + 1,
                            row0 * n + col0};
    // A selected cluster's heights are scaled by the moving phase, so its ramp colours sweep up
    // from blue; this has no effect on a textured quadrant, whose base is white.
    const float f = selection != 0 ? gTerrainAnimPhase : 1.0f;
    uint32_t colours[4];
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t base =
            textured ? WHITE : elevationRampColour(heights[corners[i]] * 0.01 * f);
        colours[i] = modulate(base, work[corners[i]].lit);
    }
    QuadrantDraw draw{};
    // A zone's texture is also requested when the quadrant is not counted as textured, as with the
    // height tint flag, and the ramp colours then go over it. Only a missing zone or option 0
    // gives the untextured state.
    if (zone != nullptr && (textured || gTerrainTexturesOption != 0))
    {
        draw.state = STATE_ZONE;
        draw.texture = zone->textures[ZONE_TEXTURE_SLOT];
    }
    else
    {
        draw.state = STATE_UNTEXTURED;
        draw.texture = NO_TEXTURE;
    }
    // Back faces from the integer height differences, unless the cluster is reflective.
    const auto h = [&](int i) { return float(heights[corners[i]]); };
    const float d10 = h(1) - h(0), d21 = h(2) - h(1), d23 = h(2) - h(3), d30 = h(3) - h(0);
    const float K = float(gCellSize[level]) * 100.0f;
    const int cell = (col0 != 0 ? 1 : 0) + (row0 != 0 ? 2 : 0);
    const bool split = ((splitBits >> cell) & 1) != 0;
    // Both triangles must contain the reference point: corner 1 lies on the split diagonal and
    // corner 0 on the other, so one eye vector serves both plane tests.
    const int cornerP = split ? 1 : 0;
    const CVector3 p{float(originX + gCellSize[level] * (corners[cornerP] % n)),
                     heights[corners[cornerP]] * 0.01f,
                     float(originZ + gCellSize[level] * (corners[cornerP] / n))};
    const CVector3 e = vectorSubtract(eye, p);
    // Each value is the eye's height above the triangle's plane times K, using the two edge
    // differences that belong to that triangle. With K = 1600 on flat ground, an eye 2 units up
    // gives 3200.
    const float f1 = split ? -d23 * e.x + K * e.y + d21 * e.z : -d10 * e.x + K * e.y + d21 * e.z;
    const float f2 = split ? -d10 * e.x + K * e.y + d30 * e.z : -d23 * e.x + K * e.y + d30 * e.z;
    const bool reflective = (flags & CLUSTER_REFLECTIVE) != 0;
    const bool keepFirst = reflective || f1 >= BACK_FACE_LIMIT;
    const bool keepSecond = reflective || f2 >= BACK_FACE_LIMIT;
    // Each quadrant takes its own four vertices, even for points it shares, because texture
    // coordinates and base colours can differ across the border.
    const auto first = view.vertexPool->alloc(4);
    if (!first)
    {
        return draw;
    }
    const uint16_t b = *first;
    CVertexPool& pool = *view.vertexPool;
    // The orientation's corner 0 belongs to the low x, low z point, which is the last of the four
    // here; the others are reached by adding the edge signs. Code 0 gives (0, 1), (1, 1), (1, 0)
    // and (0, 0) in vertex order.
    fillVertex(pool[b + 0], work[corners[0]], colours[0], o.corner[0][0] + o.su3,
               o.corner[0][1] + o.sv3);
    fillVertex(pool[b + 1], work[corners[1]], colours[1], o.corner[0][0] + o.su1 + o.su3,
               o.corner[0][1] + o.sv1 + o.sv3);
    fillVertex(pool[b + 2], work[corners[2]], colours[2], o.corner[0][0] + o.su1,
               o.corner[0][1] + o.sv1);
    fillVertex(pool[b + 3], work[corners[3]], colours[3], o.corner[0][0], o.corner[0][1]);
    const auto add = [&](uint16_t i0, uint16_t i1, uint16_t i2) {
        draw.triangles[draw.count++] = PolygonRecord{3, {i0, i1, i2}};
    };
    if (keepFirst)
    {
        // Both splits list their triangles in the same turning direction, and the pair covers the
        // cell whichever diagonal is used.
        split ? add(b + 1, b + 2, b + 3) : add(b, b + 1, b + 2);
    }
    if (keepSecond)
    {
        split ? add(b + 1, b + 3, b) : add(b, b + 2, b + 3);
    }
    return draw;
}

// One request and one submission per distinct state, in the order the quadrants first ask for
// it (a state whose quadrants are all culled is still requested, as it opens its list then):
// each state's list receives the same triangles in the same order as quadrant by quadrant.
void CHeightCluster::submitQuadrants(CCameraView& view,
                                     const QuadrantDraw (&quadrants)[4],
                                     bool clipNeeded)
{
    const auto sameState = [](const QuadrantDraw& a, const QuadrantDraw& b)
    { return a.state == b.state && a.texture == b.texture; };
    for (int q = 0; q < 4; ++q)
    {
        // A state already handled by an earlier quadrant is skipped. With states A, B, A, B there
        // are two requests, and the first submission takes the triangles of quadrants 0 and 2.
        if (std::any_of(quadrants, quadrants + q,
                        [&](const QuadrantDraw& earlier)
                        { return sameState(earlier, quadrants[q]); }))
        {
            continue;
        }
        view.setRenderState(quadrants[q].state, quadrants[q].texture, -1, RENDER_NEUTRAL_PRIORITY);
        PolygonRecord triangles[8];
        int count = 0;
        for (int k = q; k < 4; ++k)
        {
            if (sameState(quadrants[k], quadrants[q]))
            {
                std::copy(quadrants[k].triangles, quadrants[k].triangles + quadrants[k].count,
                          triangles + count);
                count += quadrants[k].count;
            }
        }
        if (count > 0)
        {
            view.submitPolygons(triangles, count, clipNeeded);
        }
    }
}

// One quad at the water level covers the whole cluster, whatever the ground below it. It expects
// an empty pool and resets it after submitting.
void CHeightCluster::drawWater(CCameraView& view, bool clipNeeded)
{
    const int32_t texture =
        gWaterMaterial != nullptr ? gWaterMaterial->textures[MATERIAL_BASE_SLOT] : NO_TEXTURE;
    view.setRenderState(STATE_WATER, texture, -1, RENDER_NEUTRAL_PRIORITY);
    const auto first = view.vertexPool->alloc(4);
    if (!first)
    {
        return;
    }
    const uint16_t b = *first;
    const float x0 = originX, z0 = originZ;
    const CVector3 corners[4] = {{x0, gWaterLevel, z0},
                                 {x0 + CLUSTER_SIZE, gWaterLevel, z0},
                                 {x0 + CLUSTER_SIZE, gWaterLevel, z0 + CLUSTER_SIZE},
                                 {x0, gWaterLevel, z0 + CLUSTER_SIZE}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
    {
        WorkVertex w;
        w.view = corners[i].transformPoint(view.worldToView);
        w.rhw = 1.0f / w.view.z;
        w.fog = view.fogFactorAt(w.view.z);
        w.clipCode = clipNeeded ? clipCodeOf(view, w.view.z) : 0;
        // The phase is added to both coordinates, so the texture slides diagonally. It spans
        // exactly one repeat per cluster, which lets the pattern continue across neighbours.
        fillVertex((*view.vertexPool)[uint16_t(b + i)], w, WATER_COLOUR, gWaterPhase + uv[i][0],
                   gWaterPhase + uv[i][1]);
    }
    const PolygonRecord triangles[2] = {PolygonRecord{3, {b, uint16_t(b + 1), uint16_t(b + 2)}},
                                        PolygonRecord{3, {b, uint16_t(b + 2), uint16_t(b + 3)}}};
    view.submitPolygons(triangles, 2, clipNeeded);
    view.vertexPool->reset();
}
