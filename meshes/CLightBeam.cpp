// The beam pass: a light's beam texture projected onto the quick meshes that accept it.
#include "core/CGameConfig.h"
#include "core/CHierarchyNode.h"
#include "display/CCameraView.h"
#include "display/RenderRequest.h"
#include "meshes/CLight.h"
#include "meshes/CQuickMesh.h"
#include "terrain/WaterLevel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// Normals and axes are scaled to just under one, so rounding does not carry them past unit length.
constexpr float UNIT_LENGTH = 0.9999999f;
constexpr int32_t RS_LIGHT = 4;
constexpr int32_t BEAM_PRIORITY = 10; // drawn a little in front of the mesh it lies on
constexpr float BEAM_FULL_EYE_DISTANCE = 30.0f;
constexpr float BEAM_NO_EYE_DISTANCE = 80.0f;

// Shared by every beam; grown for the largest mesh so far.
std::vector<CVector3> gBeamPositions;     // the quick mesh's positions in the light's space
// Emptied at the start of each projection but keeps its storage. Both buffers are shared, so one
// projection must finish before the next begins.
std::vector<PolygonRecord> gBeamPolygons; // the beam's triangles

// light: the light's space into the mesh's, cone scales 1 for a point light; shift along z.
void projectBeam(const CLight& light,
                 CCameraView& view,
                 const CQuickMesh& quick,
                 int32_t waterMask,
                 const CMatrix43* matrix,
                 const Vertex* drawn,
                 float scaleX,
                 float scaleY,
                 float shiftZ)
{
    // Each triangle gets three pool vertices of its own, because its texture coordinates depend on
    // its plane and cannot be shared with a neighbour. An empty mesh, one with more corners than
    // the pool holds, or a failed allocation draws nothing.
    CVertexPool& pool = *view.vertexPool;
    const size_t corners = 3 * quick.triangles.size();
    if (corners == 0 || corners > pool.capacity())
    {
        return;
    }
    const std::optional<uint16_t> first = pool.alloc(static_cast<uint16_t>(corners));
    if (!first)
    {
        return;
    }
    // Built as light to world, then world to mesh, and inverted below to bring mesh positions into
    // light space. Without a matrix the positions are already in world space and the second step
    // drops out.
    CMatrix43 toMesh =
        light.owner != nullptr ? light.owner->getWorldTransform(nullptr) : CMatrix43();
    if (matrix != nullptr)
    {
        CMatrix43 worldToMesh;
        matrix->inverse(worldToMesh);
        matrixMultiply(toMesh, toMesh, worldToMesh);
    }
    CMatrix43 k;
    toMesh.inverse(k);
    // The buffer never shrinks, so after a larger mesh it holds stale entries past this mesh's
    // positions; the loops below stay within the current count.
    gBeamPositions.resize(std::max(gBeamPositions.size(), quick.positions.size()));
    k.transformPoints(gBeamPositions.data(), quick.positions.data(),
                      static_cast<int>(quick.positions.size()));
    for (size_t i = 0; i < quick.positions.size(); ++i)
    {
        CVector3& p = gBeamPositions[i];
        p = {p.x * scaleX, p.y * scaleY, p.z + shiftZ};
    }
    // The eye must be in the same space as the drawn vertices: the camera's world position when
    // they are in world space, the origin when they are in view space.
    const CVector3 eye = waterMask != 0 ? view.cameraTransform.row(3) : CVector3();
    const float range = light.range;
    gBeamPolygons.clear();
    uint16_t next = *first;
    for (const QuickTriangle& triangle : quick.triangles)
    {
        const CVector3 p[3] = {gBeamPositions[quick.vertices[triangle.vertex[0]].positionIndex],
                               gBeamPositions[quick.vertices[triangle.vertex[1]].positionIndex],
                               gBeamPositions[quick.vertices[triangle.vertex[2]].positionIndex]};
        CVector3 n = vectorCross(vectorSubtract(p[1], p[0]), vectorSubtract(p[2], p[0]));
        const float length = n.length();
        // Written as a negated test so that triangles without area and NaN lengths are both
        // skipped before the division.
        if (!(length > 0.0f))
        {
            continue;
        }
        n.scale(UNIT_LENGTH / length);
        // The triangle's plane is n.x + d = 0, so |d| is its distance from the light. Planes at or
        // beyond the range are skipped, which also keeps the square root below positive.
        const float d = -n.dot(p[0]);
        if (!(d * d < range * range))
        {
            continue;
        }
        // In-plane axes; a normal along x takes y as its helper axis instead.
        CVector3 a = vectorCross(n, {1, 0, 0});
        if (a.length() < 1e-6f)
        {
            a = vectorCross(n, {0, 1, 0});
        }
        // b and c are perpendicular axes lying in the triangle's plane. The cross product a may be
        // short when n is close to x, so b is rescaled before c is derived from it.
        CVector3 b = vectorCross(n, a);
        b.scale(UNIT_LENGTH / b.length());
        const CVector3 c = vectorCross(b, n);
        // The foot of the perpendicular from the light onto the plane; it becomes the centre of
        // the texture.
        const CVector3 origin = vectorScale(-d, n);
        // The range sphere cuts the plane in a circle of radius sqrt(range^2 - d^2), and s maps
        // that circle onto the texture. With range 10 and d 6 the radius is 8 and s is 0.0625, so
        // an offset of 8 along an axis gives coordinate 1, 0 gives 0.5 and -8 gives 0.
        const float s = 0.5f / std::sqrt(range * range - d * d);
        PolygonRecord polygon{};
        polygon.count = 3;
        for (int corner = 0; corner < 3; ++corner)
        {
            // Positions come from the drawn vertices so that the beam lies on the mesh as
            // displayed, while p in light space serves only texture and shade.
            const Vertex& source = drawn[triangle.vertex[corner]];
            const CVector3 q = vectorSubtract(p[corner], origin);
            Vertex& v = pool[next];
            v = Vertex{};
            v.x = source.x;
            v.y = source.y;
            v.z = source.z;
            v.fog = 255;
            v.texCoords[0] = {q.dot(c) * s + 0.5f, q.dot(b) * s + 0.5f};
            v.colour = shadeBeamVertex({v.x, v.y, v.z}, p[corner], eye, range, light.red,
                                       light.green, light.blue);
            if (waterMask == 0)
            {
                v.state = VERTEX_VIEW;
                v.rhw = 1.0f / v.z;
                v.clipCode = v.z < view.clipRect->near  ? CLIP_NEAR
                             : v.z > view.clipRect->far ? CLIP_FAR
                                                        : 0;
            }
            else
            {
                v.state = VERTEX_WORLD;
                // The vertex is marked with its side of the water only if the mask asks for that
                // side; a vertex exactly at the water level counts as above.
                v.clipCode = static_cast<uint8_t>(
                    waterMask & (v.y >= gWaterLevel ? CLIP_WATER_ABOVE : CLIP_WATER_BELOW));
            }
            polygon.indices[corner] = next++;
        }
        gBeamPolygons.push_back(polygon);
    }
    if (!gBeamPolygons.empty())
    {
        RenderRequest request{};
        request.entryCount = 1;
        request.entries[0] = {BEAM_PRIORITY, RS_LIGHT, light.beamTexture};
        // The beam's texture and state have to be in force before its triangles are submitted.
        view.applyRenderState(request);
        const auto count = static_cast<int>(gBeamPolygons.size());
        if (waterMask != 0)
        {
            view.transformAndSubmit(gBeamPolygons.data(), count, true,
                                    static_cast<uint32_t>(waterMask), false);
        }
        else
        {
            view.submitPolygons(gBeamPolygons.data(), count, true);
        }
    }
    // Returns the whole run, including vertices left unused by skipped triangles. It comes after
    // the submit because the polygons refer to the pool by index.
    pool.rewind(*first);
}

} // namespace

uint32_t shadeBeamVertex(const CVector3& vertex,
                         const CVector3& p,
                         const CVector3& eye,
                         float range,
                         float red,
                         float green,
                         float blue)
{
    // The eye distance is measured in the space of the drawn vertex, independently of p. At 55
    // units f is (80 - 55) / 50 = 0.5.
    const float e = vectorSubtract(vertex, eye).length();
    const float f =
        e <= BEAM_FULL_EYE_DISTANCE ? 1.0f
        : e >= BEAM_NO_EYE_DISTANCE
            ? 0.0f
            : (BEAM_NO_EYE_DISTANCE - e) / (BEAM_NO_EYE_DISTANCE - BEAM_FULL_EYE_DISTANCE);
    // The first factor reduces to -p.z / range. With p.z at minus half the range and f 0.5, k is
    // 0.25 and a channel of 255 becomes 63. A range of zero or less gives opaque black.
    const float k =
        range > 0.0f ? std::clamp((1.0f - (range + p.z) / range) * f, 0.0f, 1.0f) : 0.0f;
    const auto channel = [k](float value)
    { return static_cast<uint32_t>(std::clamp(std::floor(value * k), 0.0f, 255.0f)); };
    return 0xFF000000u | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

bool CLight::takesBeamPass(const CQuickMesh& quick)
{
    // These tests come before takePass because that call uses up the light's pass; a light refused
    // here can still light the mesh through lightQuickMesh.
    if (!drawsBeam || !quick.receivesProjectedLight || gGameConfig == nullptr ||
        !gGameConfig->lightMaps)
    {
        return false;
    }
    return takePass();
}

void CLight::drawBeam(CCameraView&, const CQuickMesh&, int32_t, const CMatrix43*, const Vertex*) {}

void CPointLight::drawBeam(CCameraView& view,
                           const CQuickMesh& quick,
                           int32_t waterMask,
                           const CMatrix43* matrix,
                           const Vertex* drawn)
{
    projectBeam(*this, view, quick, waterMask, matrix, drawn, 1.0f, 1.0f, 0.0f);
}

// The cone is widened to a unit frustum and the light moved back along it.
void CSpotLight::drawBeam(CCameraView& view,
                          const CQuickMesh& quick,
                          int32_t waterMask,
                          const CMatrix43* matrix,
                          const Vertex* drawn)
{
    // Both sines are divisors below; a zero, negative or NaN value means no beam.
    if (!(sinHalfAngle1 > 0.0f) || !(sinHalfAngle2 > 0.0f))
    {
        return;
    }
    // A half angle of 30 degrees has sine 0.5 and doubles the offset from the axis. With range
    // 100, z is shifted by -90, so the shade factor is 0.9 at the light and reaches 0 at z = 90.
    projectBeam(*this, view, quick, waterMask, matrix, drawn, 1.0f / sinHalfAngle1,
                1.0f / sinHalfAngle2, -0.9f * range);
}
