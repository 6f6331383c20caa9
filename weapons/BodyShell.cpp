/*
 * Transforms the mesh's points once into view space, then writes three pool vertices per triangle
 * and submits them as one batch under one render state. Points and polygon records pass through
 * scratch arrays shared by all calls, so two calls must not overlap. Both early returns come
 * before the render state is touched.
 */
#include "weapons/BodyShell.h"

#include "display/CCameraView.h"
#include "display/CClipRect.h"
#include "display/CVertexPool.h"
#include "display/PolygonRecord.h"
#include "display/RenderRequest.h"
#include "display/Vertex.h"
#include "effects/ViewVertex.h"
#include "meshes/CMesh.h"
#include "weapons/CHavikShell.h"

#include <array>
#include <optional>

namespace
{
std::array<CVector3, CHavikShell::MAX_OVERLAY_POINTS> gShellPoints;
std::array<PolygonRecord, CHavikShell::MAX_OVERLAY_TRIANGLES> gShellTriangles;
} // namespace

void drawBodyShell(const CMesh& mesh,
                   const CMatrix43& world,
                   CView* view,
                   uint32_t colour,
                   const TexCoord* corners,
                   int32_t renderState,
                   int texture)
{
    const size_t triangles = mesh.faces.size();
    if (triangles == 0 || view == nullptr || !view->isKindOf(CAMERA_VIEW_TAG) ||
        mesh.positions.size() > gShellPoints.size() || triangles > gShellTriangles.size())
    {
        return;
    }
    auto& camera = static_cast<CCameraView&>(*view);
    CMatrix43 scaled;
    for (int axis = 0; axis < 3; ++axis)
    {
        scaled.m[axis][axis] = CHavikShell::OVERLAY_SCALE;
    }
    CMatrix43 toWorld;
    // The scale stands first in the product, so the shell grows about the mesh's own origin;
    // applied after world, it would also shift the shell away from the world origin.
    matrixMultiply(toWorld, scaled, world);
    CMatrix43 toView;
    matrixMultiply(toView, toWorld, camera.worldToView);
    const int points = static_cast<int>(mesh.positions.size());
    toView.transformPointsFast(gShellPoints.data(), mesh.positions.data(), points);
    CVertexPool& pool = *camera.vertexPool;
    const std::optional<uint16_t> first = pool.alloc(static_cast<uint16_t>(3 * triangles));
    if (!first)
    {
        return;
    }
    const CClipRect& clip = *camera.clipRect;
    for (size_t t = 0; t < triangles; ++t)
    {
        PolygonRecord& polygon = gShellTriangles[t];
        polygon.count = 3;
        for (int k = 0; k < 3; ++k)
        {
            // With first at 30, corner 1 of triangle 2 takes vertex 30 + 6 + 1 = 37.
            const auto index = static_cast<uint16_t>(*first + 3 * t + k);
            const uint16_t corner = mesh.faces[t].corners[k].positionIndex;
            // A face naming a point past the mesh's list gets a default point, not scratch data
            // left by an earlier call.
            const CVector3 p = corner < points ? gShellPoints[corner] : CVector3{};
            const TexCoord uv = corners != nullptr ? corners[k] : TexCoord{1.0f, 1.0f};
            setViewVertex(pool[index], p, colour, uv.u, uv.v, clip);
            polygon.indices[k] = index;
        }
    }
    camera.setRenderState(renderState, texture, -1, RENDER_NEUTRAL_PRIORITY);
    camera.submitPolygons(gShellTriangles.data(), static_cast<int>(triangles), true);
    // The reset follows the submit because the polygon records refer to pool vertices by index.
    pool.reset();
}
