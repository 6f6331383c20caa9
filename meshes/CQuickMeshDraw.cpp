/*
 * Draws quick meshes: fills a block of the view's vertex pool, lights and fades it, drops the
 * triangles turned away from the eye and hands the rest to the view. The kinds share one routine
 * and differ by a style; environment mapping near the eye has its own, with two layers. The water
 * mask and the clip switch choose the route, and with it the space the vertices are left in:
 * world, view or projected. Both routines use the same scratch lists and empty the pool at their
 * end, so one draw must finish before the next begins.
 */
#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "display/CCameraView.h"
#include "display/CMaterial.h"
#include "display/RenderRequest.h"
#include "meshes/CAnimController.h"
#include "meshes/CLightManager.h"
#include "meshes/CQuickMesh.h"
#include "terrain/WaterLevel.h"

#include <cmath>
#include <vector>

namespace
{

constexpr float UNIT_LENGTH = 0.9999999f;
constexpr float FULL_LIGHT_DEPTH = 50.0f; // dynamic lights at full weight nearer than this
constexpr float NO_LIGHT_DEPTH = 100.0f;  // and none beyond this
// Lies below FULL_LIGHT_DEPTH, which lets the environment-mapped draw use the full dynamic light
// weight without working it out.
constexpr float ENVIRONMENT_DEPTH = 32.0f;

// Shared by every draw; grown for the largest mesh drawn so far, never per draw.
std::vector<CVector3> gQuickMeshScratch;       // transformed positions of the mesh drawn
std::vector<PolygonRecord> gQuickMeshPolygons; // its front-facing triangles

// Picks the passes, the lighting and the culling of a draw. LIT and UNLIT alone fade with distance
// and follow the material's texture animation; LIT and LIGHT_MAP go through the light manager;
// MAGMA alone keeps back faces and goes without fog.
enum class Style
{
    LIT,
    UNLIT,
    LIGHT_MAP,
    MAGMA,
};

// A fixed step, when one is set, takes the place of the measured frame time.
float frameStep()
{
    return gGameClock.fixedStep != 0.0 ? static_cast<float>(gGameClock.fixedStep)
                                       : gGameClock.delta;
}

// Linear between the two depths and cut to a whole number: from 80 to 100, z = 95 gives 5 * 255 /
// 20 = 63. With equal depths one of the two tests catches every z, so the division by their
// difference is not reached.
uint32_t fadeAlpha(float z, float fadeStart, float fadeEnd)
{
    if (z <= fadeStart)
    {
        return 255;
    }
    if (z > fadeEnd)
    {
        return 0;
    }
    return static_cast<uint32_t>((fadeEnd - z) * 255.0f / (fadeEnd - fadeStart));
}

// Object to world (when given), then world to view.
CMatrix43 objectToView(const CMatrix43* objectToWorld, const CCameraView& view)
{
    CMatrix43 m = view.worldToView;
    if (objectToWorld != nullptr)
    {
        matrixMultiply(m, *objectToWorld, view.worldToView);
    }
    return m;
}

// One render vertex per quick vertex, positions by route: world space for a water-clipped draw
// (the view finishes them), else view space with rhw, fog and near/far codes; colours white,
// both texture pairs the quick mesh's.
void fillVertices(const CQuickMesh& quick,
                  const CMatrix43* objectToWorld,
                  const CCameraView& view,
                  const CMatrix43& m,
                  Vertex* out,
                  bool clip,
                  int32_t waterMask,
                  bool fogged)
{
    const bool worldRoute = waterMask != 0;
    // The list only grows, so it can be longer than this mesh needs; the transform therefore goes
    // by positionCount and not by the list's size.
    if (gQuickMeshScratch.size() < quick.positions.size())
    {
        gQuickMeshScratch.resize(quick.positions.size());
    }
    const auto positionCount = static_cast<int>(quick.positions.size());
    // Without an object matrix the positions are world coordinates already and are copied as they
    // are.
    if (worldRoute && objectToWorld == nullptr)
    {
        std::copy(quick.positions.begin(), quick.positions.end(), gQuickMeshScratch.begin());
    }
    else
    {
        (worldRoute ? *objectToWorld : m)
            .transformPoints(gQuickMeshScratch.data(), quick.positions.data(), positionCount);
    }
    const float nearZ = view.clipRect->near;
    const float farZ = view.clipRect->far;
    for (size_t k = 0; k < quick.vertices.size(); ++k)
    {
        const QuickVertex& qv = quick.vertices[k];
        Vertex& v = out[k];
        // Each position was transformed once above and is looked up here by the vertices that
        // share it.
        const CVector3& p = gQuickMeshScratch[qv.positionIndex];
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        v.colour = 0xFFFFFFFFu;
        const QuickUv uv = quick.uvs[qv.uvIndex];
        v.texCoords[0] = {uv.u, uv.v};
        v.texCoords[1] = {uv.u, uv.v};
        if (worldRoute)
        {
            v.state = VERTEX_WORLD;
            // A vertex gets a code only when it lies on the side that the mask cuts away; one
            // exactly at the water level counts as above.
            v.clipCode = static_cast<uint8_t>(
                waterMask & (p.y < gWaterLevel ? CLIP_WATER_BELOW : CLIP_WATER_ABOVE));
            v.rhw = 1.0f;
            v.fog = 255;
        }
        else
        {
            v.state = VERTEX_VIEW;
            v.rhw = 1.0f / p.z;
            // z is the view depth here, which fog and the near and far codes rely on, so this must
            // come before projection.
            v.fog = fogged ? view.fogFactorAt(p.z) : 255;
            v.clipCode = !clip ? 0 : (p.z < nearZ ? CLIP_NEAR : (p.z > farZ ? CLIP_FAR : 0));
        }
    }
}

// Appends the triangles facing the eye (all of them with allFaces) as polygons of the vertices
// from first on.
void addFrontTriangles(const CQuickMesh& quick, const CVector3& eye, uint16_t first, bool allFaces)
{
    for (const QuickTriangle& t : quick.triangles)
    {
        // The planes are in object space, and so must the eye be, which saves transforming any
        // plane. An eye exactly on the plane gives 0 and the triangle stays.
        if (!allFaces &&
            t.plane[0] * eye.x + t.plane[1] * eye.y + t.plane[2] * eye.z + t.plane[3] < 0.0f)
        {
            continue;
        }
        PolygonRecord polygon{};
        polygon.count = 3;
        for (int c = 0; c < 3; ++c)
        {
            // Triangle indices count from the mesh's own first vertex and the polygon's from the
            // start of the pool: with first = 100, vertex 2 becomes 102.
            polygon.indices[c] = static_cast<uint16_t>(first + t.vertex[c]);
        }
        gQuickMeshPolygons.push_back(polygon);
    }
}

// By route: world space through the water clip, view space clipped, or projected vertices
// straight into the buckets.
void submit(CCameraView& view,
            const PolygonRecord* polygons,
            int n,
            bool clip,
            int32_t waterMask,
            bool fading)
{
    // The water mask is tested first because such vertices are still in world space, whatever clip
    // says. Only this route is told about fading; on the others the caller has already written the
    // fade into the colours.
    if (waterMask != 0)
    {
        view.transformAndSubmit(polygons, n, clip, static_cast<uint32_t>(waterMask), fading);
    }
    else if (clip)
    {
        view.submitPolygons(polygons, n, true);
    }
    else
    {
        view.addToBuckets(polygons, n);
    }
}

void drawQuickMesh(CQuickMesh& quick,
                   const CMatrix43* objectToWorld,
                   CCameraView& view,
                   const CVector3& eye,
                   bool clip,
                   int32_t waterMask,
                   bool reflectionPass,
                   Style style)
{
    const size_t count = quick.vertices.size();
    CVertexPool& pool = *view.vertexPool;
    // Tested before the count is cast to 16 bits for the allocation, where a larger one would
    // wrap.
    if (count == 0 || count > pool.capacity())
    {
        return;
    }
    const CMatrix43 m = objectToView(objectToWorld, view);
    const float depth = quick.sphereCentre.transformPoint(m).z;
    if (style != Style::MAGMA)
    {
        // Falls in a straight line between the two depths: 75 gives (100 - 75) / 50 = 0.5. It is
        // set before the light manager is called with this mesh.
        quick.dynamicLightWeight =
            depth < FULL_LIGHT_DEPTH
                ? 1.0f
                : (depth > NO_LIGHT_DEPTH ? 0.0f : (NO_LIGHT_DEPTH - depth) / FULL_LIGHT_DEPTH);
    }
    const int32_t mirrored = reflectionPass ? RS_MIRRORED : 0;
    const CMaterial* material = quick.material;
    const int32_t texture = material != nullptr ? material->textures[MATERIAL_BASE_SLOT] : -1;
    // Goes by the far side of the bounding sphere, so a mesh starts to fade before its centre gets
    // there: depth 70 and radius 15 reach 85, past a fade start of 80.
    const bool fading = (style == Style::LIT || style == Style::UNLIT) && view.fadeEnabled &&
                        depth + quick.sphereRadius > view.fadeStart;
    RenderRequest request{};
    request.entryCount = 1;
    request.entries[0] = {RENDER_NEUTRAL_PRIORITY, quick.renderState + mirrored, texture};
    // Just the plain texture state is exchanged, as it stands without RS_MIRRORED; the other
    // states stay as they are.
    if (fading && request.entries[0].stateCode == RS_TEXTURE)
    {
        request.entries[0].stateCode = RS_TEXTURE_ALPHA_FADE;
    }
    if (style == Style::LIGHT_MAP)
    {
        const int32_t lightMap =
            material != nullptr ? material->textures[MATERIAL_LIGHT_MAP_SLOT] : -1;
        // Replaces the single entry by two, the light map first and the texture over it in the
        // alpha state.
        request.entryCount = 2;
        request.entries[0] = {RENDER_NEUTRAL_PRIORITY, RS_INTERIOR_LIGHT + mirrored, lightMap};
        request.entries[1] = {RENDER_NEUTRAL_PRIORITY, RS_TEXTURE_ALPHA + mirrored, texture};
    }
    else if (style == Style::MAGMA)
    {
        // The material's own render state is passed over: magma is drawn in the alpha state
        // whatever its flags.
        request.entries[0] = {RENDER_NEUTRAL_PRIORITY, RS_TEXTURE_ALPHA + mirrored, texture};
    }

    // When the pool has no room left the mesh is left out of this view.
    const std::optional<uint16_t> first = pool.alloc(static_cast<uint16_t>(count));
    if (!first)
    {
        return;
    }
    Vertex* out = &pool[*first];
    const bool worldRoute = waterMask != 0;
    // Writes every vertex afresh with white colour and the mesh's own coordinates; the steps below
    // adjust these, so it has to come first.
    fillVertices(quick, objectToWorld, view, m, out, clip, waterMask, style != Style::MAGMA);
    if (style == Style::LIGHT_MAP && material != nullptr)
    {
        // Scales the first pair only, for the light map; the second keeps the coordinates of the
        // material's texture.
        for (size_t k = 0; k < count; ++k)
        {
            const QuickUv uv = quick.uvs[quick.vertices[k].uvIndex];
            out[k].texCoords[0] = {uv.u * material->lightMapScaleU,
                                   uv.v * material->lightMapScaleV};
        }
    }
    if (style == Style::LIT || style == Style::UNLIT)
    {
        if (auto* uvController = material != nullptr
                                     ? dynamic_cast<CUvAnimController*>(material->uvAnimation.get())
                                     : nullptr)
        {
            // Updated before uvState is read below, and once for each draw that gets here.
            uvController->update(frameStep());
            // time, u offset, v offset, u scale, v scale; a zero scale from a damaged file would
            // make coordinates infinite, so it counts as 1.
            const float* state = material->uvState;
            const float uScale = state[3] != 0.0f ? state[3] : 1.0f;
            const float vScale = state[4] != 0.0f ? state[4] : 1.0f;
            for (size_t k = 0; k < count; ++k)
            {
                TexCoord& t = out[k].texCoords[0];
                // The u offset is added and the v offset subtracted, both before the division: u =
                // v = 0.5 with offsets 0.25 and scales 0.5 gives u = 1.5 and v = 0.5.
                t = {(t.u + state[1]) / uScale, (t.v - state[2]) / vScale};
            }
        }
    }
    if (style == Style::LIT || style == Style::LIGHT_MAP)
    {
        // Lighting comes before projection, while the vertices are in world or view space, and
        // before the request is applied, since it gets a pointer to that too.
        view.lightManager->lightQuickMesh(quick, out, objectToWorld, &view, &request,
                                          style == Style::LIGHT_MAP ? 0 : waterMask);
    }
    else if (style == Style::MAGMA)
    {
        const float alpha = material != nullptr ? material->alpha : 1.0f;
        // Only the top byte, the alpha, varies over white: 0.5 gives 127, so 0x7FFFFFFF.
        const uint32_t colour = static_cast<uint32_t>(alpha * 255.0f) << 24 | 0x00FFFFFFu;
        for (size_t k = 0; k < count; ++k)
        {
            out[k].colour = colour;
        }
    }
    // Must follow the lighting and come before projection: it keeps the lit red, green and blue,
    // and reads z as view depth. In world space z is no depth, so there the view is told to fade
    // instead.
    if (fading && !worldRoute)
    {
        for (size_t k = 0; k < count; ++k)
        {
            out[k].colour = (out[k].colour & 0x00FFFFFFu) |
                            fadeAlpha(out[k].z, view.fadeStart, view.fadeEnd) << 24;
        }
    }
    // Neither clipped nor cut by water, the vertices go straight to the buckets, which take
    // projected ones.
    if (!worldRoute && !clip)
    {
        view.projectVertices(out, static_cast<int>(count));
    }
    gQuickMeshPolygons.clear();
    addFrontTriangles(quick, eye, *first, style == Style::MAGMA);
    // With no triangle facing the eye, the view's render state is left alone.
    if (!gQuickMeshPolygons.empty())
    {
        view.applyRenderState(request);
        submit(view, gQuickMeshPolygons.data(), static_cast<int>(gQuickMeshPolygons.size()), clip,
               waterMask, fading);
    }
    // The polygons refer to pool vertices by index, so the pool may be emptied only after submit.
    pool.reset();
}

// An environment-mapped mesh near the eye: the material's texture masked, then the world's
// environment map over it, fading out towards ENVIRONMENT_DEPTH.
void drawEnvironmentMapped(CQuickMesh& quick,
                           const CMatrix43* objectToWorld,
                           CCameraView& view,
                           const CVector3& eye,
                           bool clip,
                           int32_t waterMask,
                           const CMatrix43& m,
                           float depth)
{
    const size_t count = quick.vertices.size();
    CVertexPool& pool = *view.vertexPool;
    // Both layers need a vertex set of their own. A part of QUICK_MESH_VERTEX_LIMIT vertices takes
    // up the whole pool this way, and a larger mesh is not drawn.
    if (2 * count > pool.capacity())
    {
        return;
    }
    quick.dynamicLightWeight = 1.0f; // nearer than the full-light depth
    // The reflection dims with depth: 16 gives (1 - 16 / 32) * 255 = 127. A centre behind the eye
    // would give more than 255 and spill into the neighbouring colour byte, so it is held at 255.
    // The caller has made sure that depth is below 32.
    const uint32_t grey =
        depth < 0.0f ? 255u : static_cast<uint32_t>((1.0f - depth / ENVIRONMENT_DEPTH) * 255.0f);
    const uint32_t colour = 0xFF000000u | grey << 16 | grey << 8 | grey;
    const int32_t environment = gEnvironmentTextures[gEnvironmentSelector >= 0.5f ? 1 : 0];
    const std::optional<uint16_t> first = pool.alloc(static_cast<uint16_t>(2 * count));
    if (!first)
    {
        return;
    }
    Vertex* out = &pool[*first];
    fillVertices(quick, objectToWorld, view, m, out, clip, waterMask, true);
    // Lights the first set only; the second gets the grey instead.
    view.lightManager->lightQuickMesh(quick, out, objectToWorld);
    const bool worldRoute = waterMask != 0;
    if (!worldRoute && !clip)
    {
        view.projectVertices(out, static_cast<int>(count));
    }
    for (size_t k = 0; k < count; ++k)
    {
        const QuickVertex& qv = quick.vertices[k];
        Vertex& v = out[count + k];
        // Copied after any projection, so both layers have exactly the same positions and clip
        // codes and cover the same pixels. Colour, fog and the first coordinate pair are then
        // replaced for the reflection.
        v = out[k];
        v.colour = colour;
        v.fog = 255;
        float u = 0.0f;
        float t = 0.0f;
        // The view vector runs from the eye to the vertex, both in object space like the normal.
        CEnvQuickMesh::environmentUv(objectToWorld,
                                     vectorSubtract(quick.positions[qv.positionIndex], eye),
                                     quick.normals[qv.normalIndex], u, t);
        v.texCoords[0] = {u, t};
    }
    gQuickMeshPolygons.clear();
    addFrontTriangles(quick, eye, *first, false);
    const size_t n = gQuickMeshPolygons.size();
    // n is fixed before the loop because the list grows inside it, and each polygon is copied by
    // value because a push may move the list. Adding count leads to the same corner in the second
    // set.
    for (size_t k = 0; k < n; ++k)
    {
        PolygonRecord copy = gQuickMeshPolygons[k];
        for (int c = 0; c < 3; ++c)
        {
            copy.indices[c] = static_cast<uint16_t>(copy.indices[c] + count);
        }
        gQuickMeshPolygons.push_back(copy);
    }
    if (n > 0)
    {
        const int32_t texture =
            quick.material != nullptr ? quick.material->textures[MATERIAL_BASE_SLOT] : -1;
        // The masked texture has to go in first, as the environment map is laid over it. The first
        // n polygons are the texture's and the next n the reflection's.
        view.setRenderState(RS_TEXTURE_MASK, texture, -1, RENDER_NEUTRAL_PRIORITY);
        submit(view, gQuickMeshPolygons.data(), static_cast<int>(n), clip, waterMask, false);
        view.setRenderState(RS_ENVIRONMENT, environment, -1, RENDER_NEUTRAL_PRIORITY);
        submit(view, gQuickMeshPolygons.data() + n, static_cast<int>(n), clip, waterMask, false);
    }
    pool.reset();
}

} // namespace

void CQuickMesh::draw(const CMatrix43* objectToWorld,
                      CCameraView& view,
                      const CVector3& eye,
                      bool clip,
                      int32_t waterMask,
                      bool reflectionPass)
{
    drawQuickMesh(*this, objectToWorld, view, eye, clip, waterMask, reflectionPass, Style::LIT);
}

void CUnlitQuickMesh::draw(const CMatrix43* objectToWorld,
                           CCameraView& view,
                           const CVector3& eye,
                           bool clip,
                           int32_t waterMask,
                           bool reflectionPass)
{
    drawQuickMesh(*this, objectToWorld, view, eye, clip, waterMask, reflectionPass, Style::UNLIT);
}

int32_t gEnvironmentTextures[2] = {-1, -1};
float gEnvironmentSelector = 0.0f;

// With the "EnvironmentMaps" setting off, or beyond ENVIRONMENT_DEPTH, the plain draw.
void CEnvQuickMesh::draw(const CMatrix43* objectToWorld,
                         CCameraView& view,
                         const CVector3& eye,
                         bool clip,
                         int32_t waterMask,
                         bool reflectionPass)
{
    const CMatrix43 m = objectToView(objectToWorld, view);
    const float depth = sphereCentre.transformPoint(m).z;
    // A mesh whose centre is behind the eye has a negative depth and counts as near. The test for
    // vertices keeps an empty mesh from asking the pool for a block of none; the plain draw
    // returns early for it.
    if (gGameConfig != nullptr && gGameConfig->environmentMaps && depth < ENVIRONMENT_DEPTH &&
        !vertices.empty())
    {
        drawEnvironmentMapped(*this, objectToWorld, view, eye, clip, waterMask, m, depth);
        return;
    }
    drawQuickMesh(*this, objectToWorld, view, eye, clip, waterMask, reflectionPass, Style::LIT);
}

void CLightmapQuickMesh::draw(const CMatrix43* objectToWorld,
                              CCameraView& view,
                              const CVector3& eye,
                              bool clip,
                              int32_t waterMask,
                              bool reflectionPass)
{
    drawQuickMesh(*this, objectToWorld, view, eye, clip, waterMask, reflectionPass,
                  Style::LIGHT_MAP);
}

void CMagmaQuickMesh::draw(const CMatrix43* objectToWorld,
                           CCameraView& view,
                           const CVector3& eye,
                           bool clip,
                           int32_t waterMask,
                           bool reflectionPass)
{
    drawQuickMesh(*this, objectToWorld, view, eye, clip, waterMask, reflectionPass, Style::MAGMA);
}

void CEnvQuickMesh::environmentUv(const CMatrix43* objectToWorld,
                                  const CVector3& viewVector,
                                  const CVector3& normal,
                                  float& u,
                                  float& v)
{
    // Mirrors the view vector at the surface, which needs a normal of unit length: (1, -1, 0) on
    // the normal (0, 1, 0) becomes (1, 1, 0).
    CVector3 r = vectorSubtract(viewVector, vectorScale(2.0f * viewVector.dot(normal), normal));
    if (objectToWorld != nullptr)
    {
        CVector3 world;
        // A direction is only rotated, not moved. The map belongs to the world, so the reflection
        // has to turn with the object.
        objectToWorld->rotateVector(world, r);
        r = world;
    }
    const float length = r.length();
    // A zero vector is left as it is and ends near the middle of the map, at about (0.5, 0.5).
    if (length > 0.0f)
    {
        r.scale(UNIT_LENGTH / length);
    }
    // The angle around the vertical axis, -pi to pi, becomes 0 to 1, as 0.15915 is about 1 / (2
    // pi): along +x it gives about 0.5. Height runs downwards in v: straight up gives about 0,
    // level 0.5, straight down about 1.
    u = (std::atan2(r.z, r.x) + 3.1415927f) * 0.15915f;
    v = 1.0f - (r.y + 1.0f) * 0.5f;
    // Rounding can carry a coordinate slightly past either end; one turn brings it back into 0 to
    // 1.
    u = u > 1.0f ? u - 1.0f : (u < 0.0f ? u + 1.0f : u);
    v = v > 1.0f ? v - 1.0f : (v < 0.0f ? v + 1.0f : v);
}
