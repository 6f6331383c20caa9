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
constexpr float ENVIRONMENT_DEPTH = 32.0f;

// Shared by every draw; grown for the largest mesh drawn so far, never per draw.
std::vector<CVector3> gQuickMeshScratch;       // transformed positions of the mesh drawn
std::vector<PolygonRecord> gQuickMeshPolygons; // its front-facing triangles

enum class Style
{
    LIT,
    UNLIT,
    LIGHT_MAP,
    MAGMA,
};

float frameStep()
{
    return gGameClock.fixedStep != 0.0 ? static_cast<float>(gGameClock.fixedStep)
                                       : gGameClock.delta;
}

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
    if (count == 0 || count > pool.capacity())
    {
        return;
    }
    CMatrix43 m = view.worldToView;
    if (objectToWorld != nullptr)
    {
        matrixMultiply(m, *objectToWorld, view.worldToView);
    }
    const float depth = quick.sphereCentre.transformPoint(m).z;
    if (style != Style::MAGMA)
    {
        quick.dynamicLightWeight =
            depth < FULL_LIGHT_DEPTH
                ? 1.0f
                : (depth > NO_LIGHT_DEPTH ? 0.0f : (NO_LIGHT_DEPTH - depth) / FULL_LIGHT_DEPTH);
    }
    const int32_t mirrored = reflectionPass ? RS_MIRRORED : 0;
    const CMaterial* material = quick.material;
    const int32_t texture = material != nullptr ? material->textures[MATERIAL_BASE_SLOT] : -1;
    const bool fading = (style == Style::LIT || style == Style::UNLIT) && view.fadeEnabled &&
                        depth + quick.sphereRadius > view.fadeStart;
    RenderRequest request{};
    request.entryCount = 1;
    request.entries[0] = {RENDER_NEUTRAL_PRIORITY, quick.renderState + mirrored, texture};
    if (fading && request.entries[0].stateCode == RS_TEXTURE)
    {
        request.entries[0].stateCode = RS_TEXTURE_ALPHA_FADE;
    }
    if (style == Style::LIGHT_MAP)
    {
        const int32_t lightMap =
            material != nullptr ? material->textures[MATERIAL_LIGHT_MAP_SLOT] : -1;
        request.entryCount = 2;
        request.entries[0] = {RENDER_NEUTRAL_PRIORITY, RS_INTERIOR_LIGHT + mirrored, lightMap};
        request.entries[1] = {RENDER_NEUTRAL_PRIORITY, RS_TEXTURE_ALPHA + mirrored, texture};
    }
    else if (style == Style::MAGMA)
    {
        request.entries[0] = {RENDER_NEUTRAL_PRIORITY, RS_TEXTURE_ALPHA + mirrored, texture};
    }

    const std::optional<uint16_t> first = pool.alloc(static_cast<uint16_t>(count));
    if (!first)
    {
        return;
    }
    Vertex* out = &pool[*first];
    const bool worldRoute = waterMask != 0;
    if (gQuickMeshScratch.size() < quick.positions.size())
    {
        gQuickMeshScratch.resize(quick.positions.size());
    }
    const auto positionCount = static_cast<int>(quick.positions.size());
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
    for (size_t k = 0; k < count; ++k)
    {
        const QuickVertex& qv = quick.vertices[k];
        Vertex& v = out[k];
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
            v.clipCode = static_cast<uint8_t>(
                waterMask & (p.y < gWaterLevel ? CLIP_WATER_BELOW : CLIP_WATER_ABOVE));
            v.rhw = 1.0f;
            v.fog = 255;
        }
        else
        {
            v.state = VERTEX_VIEW;
            v.rhw = 1.0f / p.z;
            v.fog = style == Style::MAGMA ? 255 : view.fogFactorAt(p.z);
            v.clipCode = !clip ? 0 : (p.z < nearZ ? CLIP_NEAR : (p.z > farZ ? CLIP_FAR : 0));
        }
        if (style == Style::LIGHT_MAP && material != nullptr)
        {
            v.texCoords[0] = {uv.u * material->lightMapScaleU, uv.v * material->lightMapScaleV};
        }
    }
    if (style == Style::LIT || style == Style::UNLIT)
    {
        if (auto* uvController = material != nullptr
                                     ? dynamic_cast<CUvAnimController*>(material->uvAnimation.get())
                                     : nullptr)
        {
            uvController->update(frameStep());
            // time, u offset, v offset, u scale, v scale; a zero scale from a damaged file would
            // make coordinates infinite, so it counts as 1.
            const float* state = material->uvState;
            const float uScale = state[3] != 0.0f ? state[3] : 1.0f;
            const float vScale = state[4] != 0.0f ? state[4] : 1.0f;
            for (size_t k = 0; k < count; ++k)
            {
                TexCoord& t = out[k].texCoords[0];
                t = {(t.u + state[1]) / uScale, (t.v - state[2]) / vScale};
            }
        }
    }
    if (style == Style::LIT || style == Style::LIGHT_MAP)
    {
        view.lightManager->lightQuickMesh(quick, out, objectToWorld);
    }
    else if (style == Style::MAGMA)
    {
        const float alpha = material != nullptr ? material->alpha : 1.0f;
        const uint32_t colour = static_cast<uint32_t>(alpha * 255.0f) << 24 | 0x00FFFFFFu;
        for (size_t k = 0; k < count; ++k)
        {
            out[k].colour = colour;
        }
    }
    if (fading && !worldRoute)
    {
        for (size_t k = 0; k < count; ++k)
        {
            out[k].colour = (out[k].colour & 0x00FFFFFFu) |
                            fadeAlpha(out[k].z, view.fadeStart, view.fadeEnd) << 24;
        }
    }
    if (!worldRoute && !clip)
    {
        view.projectVertices(out, static_cast<int>(count));
    }
    gQuickMeshPolygons.clear();
    for (const QuickTriangle& t : quick.triangles)
    {
        if (style != Style::MAGMA &&
            t.plane[0] * eye.x + t.plane[1] * eye.y + t.plane[2] * eye.z + t.plane[3] < 0.0f)
        {
            continue;
        }
        PolygonRecord polygon{};
        polygon.count = 3;
        for (int c = 0; c < 3; ++c)
        {
            polygon.indices[c] = static_cast<uint16_t>(*first + t.vertex[c]);
        }
        gQuickMeshPolygons.push_back(polygon);
    }
    if (!gQuickMeshPolygons.empty())
    {
        const auto n = static_cast<int>(gQuickMeshPolygons.size());
        view.applyRenderState(request);
        if (worldRoute)
        {
            view.transformAndSubmit(gQuickMeshPolygons.data(), n, clip,
                                    static_cast<uint32_t>(waterMask), fading);
        }
        else if (clip)
        {
            view.submitPolygons(gQuickMeshPolygons.data(), n, true);
        }
        else
        {
            view.addToBuckets(gQuickMeshPolygons.data(), n);
        }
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

// The reflection pass of environment maps is not drawn while the "EnvironmentMaps" setting is off,
// which the editor always keeps; the plain draw stands in.
void CEnvQuickMesh::draw(const CMatrix43* objectToWorld,
                         CCameraView& view,
                         const CVector3& eye,
                         bool clip,
                         int32_t waterMask,
                         bool reflectionPass)
{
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
    CVector3 r = vectorSubtract(viewVector, vectorScale(2.0f * viewVector.dot(normal), normal));
    if (objectToWorld != nullptr)
    {
        CVector3 world;
        objectToWorld->rotateVector(world, r);
        r = world;
    }
    const float length = r.length();
    if (length > 0.0f)
    {
        r.scale(UNIT_LENGTH / length);
    }
    u = (std::atan2(r.z, r.x) + 3.1415927f) * 0.15915f;
    v = 1.0f - (r.y + 1.0f) * 0.5f;
    u = u > 1.0f ? u - 1.0f : (u < 0.0f ? u + 1.0f : u);
    v = v > 1.0f ? v - 1.0f : (v < 0.0f ? v + 1.0f : v);
}
