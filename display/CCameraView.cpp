/*
 * Carries polygons of the 3D scene from world space to the render buckets and keeps the
 * projection, frustum and fog lookup they need. A submission is copied into m_work, then clipped
 * at the water, moved to view space, clipped near and far, projected, clipped to the screen and
 * given its depth-buffer value. The entry points join this chain at different stages, and the
 * state stored in each vertex tells a stage whether it still has work to do on it. The viewport
 * and camera transform must be set before anything is submitted, and the render state before the
 * polygons it applies to, because it sets the depth bias.
 */
#include "display/CCameraView.h"

#include "core/NumericHelpers.h"
#include "display/CDisplay.h"
#include "display/Rounding.h"
#include "terrain/WaterLevel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr float HALF_DEGREE_RADIANS = 0.008726646f; // pi / 360
constexpr float FADE_RANGE = 30.0f;                 // the distance fade ends at the far plane
constexpr float FADE_MINIMUM = 100.0f; // fading below this far distance is not worth it
constexpr int FOG_DEPTH_OFFSET = 50;   // fog entry 0 is depth -50

// A depth exactly on either plane counts as inside.
uint8_t clipCodeForDepth(float z, const CClipRect& rect)
{
    return z < rect.near ? CLIP_NEAR : (z > rect.far ? CLIP_FAR : 0);
}

ViewPlane planeThrough(const CVector3& normal, const CVector3& point)
{
    return {normal.x, normal.y, normal.z, -normal.dot(point)};
}

float distanceTo(const ViewPlane& plane, const CVector3& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.d;
}

} // namespace

CCameraView::CCameraView(CDisplay* owner, CRenderNode* parentNode, int32_t capacity)
    : CView(owner, parentNode, capacity),
      fogController(CRef<CFogController>::adopt(new CFogController())),
      lightManager(CRef<CLightManager>::adopt(new CLightManager()))
{
    // Until the first setCameraTransform, every world point maps to the view origin.
    std::memset(worldToView.m, 0, sizeof worldToView.m);
}

CCameraView::~CCameraView() = default;

// The clip rectangle is trimmed to the display, but the scale, aspect and centre come from the
// untrimmed window, so a window partly off screen shows a cut picture and not a squeezed one.
void CCameraView::setViewport(
    float x, float y, float width, float height, float nearPlane, float farPlane, float fov)
{
    if (!ownsStorage())
    {
        return;
    }
    const float W = static_cast<float>(display->width);
    const float H = static_cast<float>(display->height);
    occlusionBuffer->setViewportSize(W, H);
    const float px = W * x;
    const float py = H * y;
    const float pw = W * width;
    const float ph = H * height;
    viewWidth = pw;
    viewHeight = ph;
    // The right edge is trimmed from px, even a negative one, and the left part is taken off
    // afterwards. On a display 640 wide, px = -160 and pw = 960 give 800 here and 640 after the
    // left trim.
    float cw = px + pw > W ? W - px : pw;
    float cx = px;
    if (px < 0.0f)
    {
        cw += px;
        cx = 0.0f;
    }
    float ch = py + ph > H ? H - py : ph;
    float cy = py;
    if (py < 0.0f)
    {
        ch += py;
        cy = 0.0f;
    }
    clipRect->set(cx, cy, cw, ch, nearPlane, farPlane);
    fieldOfView = fov;
    const float a = fov * HALF_DEGREE_RADIANS;
    // Tangent of half the horizontal angle: 90 degrees gives 1, and a window 640 wide then has a
    // projScale of 320.
    tanHalfFov = std::sin(a) / std::cos(a);
    // Height over width, the factor updateFrustum needs to get the vertical extent from the
    // horizontal one.
    aspect = ph / pw;
    centreX = pw * 0.5f + px;
    centreY = ph * 0.5f + py;
    projScale = pw / (2.0f * tanHalfFov);
    setDepthMapping(nearPlane, farPlane);
    zBias = 0.0f;
    // Comes last because it reads the clip rectangle, tanHalfFov and aspect set above.
    updateFrustum();
}

void CCameraView::setDepthMapping(float nearPlane, float farPlane)
{
    // depth(z) = depthA - depthB / z maps near to k and far to 1 - k, so polygons biased by up
    // to seven steps stay inside 0..1. A far plane at or beyond near / 2k would turn the mapping
    // over; it then spans the whole 0..1 instead.
    const double n = nearPlane;
    const double f = farPlane;
    double k = Z_BIAS_RESERVED_STEPS * static_cast<double>(zBiasStep);
    // Written as a negation so that a NaN also falls back to k = 0, where F is simply the far
    // plane.
    if (!(n - 2.0 * k * f > 0.0))
    {
        k = 0.0;
    }
    // F is the far plane of an ordinary 0..1 mapping which, once shifted by k, puts the real far
    // plane at 1 - k. With near 0.5, far 1000 and the default step, k is about 0.000107 and F
    // about 1746.
    const double F = n * f * (1.0 - 2.0 * k) / (n - 2.0 * k * f);
    // Equal near and far planes would divide by zero below; every depth then becomes the constant
    // k.
    if (!(F - n != 0.0) || !std::isfinite(F))
    {
        depthA = static_cast<float>(k);
        depthB = 0.0f;
        return;
    }
    depthA = static_cast<float>(F / (F - n) + k);
    depthB = static_cast<float>(F * n / (F - n));
}

void CCameraView::setFieldOfView(float fov)
{
    // Skips rebuilding the frustum when the angle is unchanged.
    if (fov == fieldOfView)
    {
        return;
    }
    fieldOfView = fov;
    const float a = fov * HALF_DEGREE_RADIANS;
    tanHalfFov = std::sin(a) / std::cos(a);
    projScale = viewWidth / (2.0f * tanHalfFov);
    updateFrustum();
}

void CCameraView::setNearPlane(float nearPlane)
{
    if (!ownsStorage())
    {
        return;
    }
    CClipRect& r = *clipRect;
    // The edges are inclusive while set takes sizes, hence the + 1: edges 0 and 639 are a width of
    // 640. Without it the rectangle would lose a pixel on each call.
    r.set(r.left, r.top, r.right - r.left + 1.0f, r.bottom - r.top + 1.0f, nearPlane, r.far);
    setDepthMapping(nearPlane, r.far);
    // The bias is dropped with the old mapping; the next setRenderState or applyRenderState sets
    // it again.
    zBias = 0.0f;
    updateFrustum();
}

void CCameraView::updateFrustum()
{
    if (!ownsStorage())
    {
        return;
    }
    const float n = clipRect->near;
    const float f = clipRect->far;
    const float t = tanHalfFov;
    const float a = aspect;
    CVector3 c[8];
    const float depths[2] = {n, f};
    for (int s = 0; s < 2; ++s)
    {
        const float d = depths[s];
        // Corners 0 to 3 lie on the near plane and 4 to 7 on the far plane, both in the order
        // +x+y, -x+y, -x-y, +x-y.
        c[4 * s + 0] = {d * t, d * t * a, d};
        c[4 * s + 1] = {-d * t, d * t * a, d};
        c[4 * s + 2] = {-d * t, -d * t * a, d};
        c[4 * s + 3] = {d * t, -d * t * a, d};
    }
    const CVector3 eye{};
    // Planes 0 to 3 are the +x, -x, +y and -y sides through the eye, 4 is the far plane and 5 the
    // near one. cullSphere relies on this order.
    frustumPlanes[0] = planeThrough(vectorCross(c[4], c[7]), eye);
    frustumPlanes[1] = planeThrough(vectorCross(c[5], c[6]), eye);
    frustumPlanes[2] = planeThrough(vectorCross(c[4], c[5]), eye);
    frustumPlanes[3] = planeThrough(vectorCross(c[6], c[7]), eye);
    frustumPlanes[4] =
        planeThrough(vectorCross(vectorSubtract(c[5], c[4]), vectorSubtract(c[6], c[4])), c[4]);
    frustumPlanes[5] =
        planeThrough(vectorCross(vectorSubtract(c[1], c[0]), vectorSubtract(c[2], c[0])), c[0]);
    CVector3 inside = vectorAdd(vectorAdd(c[4], c[5]), vectorAdd(c[6], c[7]));
    // The far corners add up to (0, 0, 4f), so this point lies on the axis at 0.8 f, for example
    // 800 for a far plane at 1000. The near plane must be closer than that for its normal to be
    // turned the right way.
    inside.scale(0.2f);
    for (ViewPlane& plane : frustumPlanes)
    {
        const float length = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
        // A degenerate plane becomes all zeros, and its distance of 0 never rejects anything.
        const float s = length > 0.0f ? 0.9999999f / length : 0.0f;
        plane = {plane.x * s, plane.y * s, plane.z * s, plane.d * s};
        // The cross products don't all point the same way, so each plane is flipped where needed
        // to have its positive side inside.
        if (distanceTo(plane, inside) < 0.0f)
        {
            plane = {-plane.x, -plane.y, -plane.z, -plane.d};
        }
    }
    fadeStart = f - FADE_RANGE;
    fadeEnd = f;
    // Fading thus needs a far plane at 130 or more. The flag is only advice to callers:
    // transformAndSubmit goes by its own fade argument.
    fadeEnabled = f - FADE_RANGE >= FADE_MINIMUM && display->canAlphaGouraud;
}

void CCameraView::setCameraTransform(const CMatrix43& frame)
{
    cameraTransform = frame;
    frame.inverse(worldToView);
    reflection = CMatrix43{};
    reflection.m[1][1] = -1.0f;
    // Mirrors heights about the water, y to 2 * level - y: with the water at 5, a point at 3 goes
    // to 7. The level is read here, so a change of it shows only after the next call.
    reflection.m[3][1] = 2.0f * gWaterLevel;
}

uint8_t CCameraView::fogFactorAt(float z) const
{
    // Rounded down: the terrain, road and mesh drawing index the table so.
    return fogFactorOf(z, floorToInt);
}

// Differs from fogFactorAt by up to one entry: depth 10.6 reads entry 61 here and entry 60 there.
uint8_t CCameraView::nearestFogFactor(float z) const { return fogFactorOf(z, nearestToInt); }

uint8_t CCameraView::fogFactorOf(float z, int32_t (*toDepth)(double)) const
{
    // Compared before converting, so that far, near and non-finite depths never overflow.
    if (!(z < FOG_TABLE_SIZE))
    {
        return 0;
    }
    if (!(z > -2.0f * FOG_DEPTH_OFFSET))
    {
        return 255;
    }
    return fogEntry(toDepth(z));
}

uint8_t CCameraView::fogEntry(int32_t depth) const
{
    const int32_t i = depth + FOG_DEPTH_OFFSET;
    if (i < 0 || fogController.get() == nullptr)
    {
        return 255;
    }
    // Depths in the last 50 below FOG_TABLE_SIZE pass the caller's range test, yet their shifted
    // index lies past the table.
    return i >= FOG_TABLE_SIZE ? 0 : fogController->fogTable[i];
}

// Without an offset rhw alone gives the depth. With one, z must still be the view depth, so
// callers have to pass it before overwriting it. The bias is subtracted, so a higher render level
// comes out nearer.
float CCameraView::depthOf(float rhw, float z) const
{
    if (depthOffset == 0.0f)
    {
        return (depthA - zBias) - rhw * depthB;
    }
    return (depthA - zBias) - depthB / (z + depthOffset);
}

void CCameraView::load(const PolygonRecord* polygons, int count)
{
    if (!ownsStorage())
    {
        // Emptying the list makes the later stages return at once, so they needn't check the
        // storage themselves.
        m_work.clear();
        return;
    }
    m_work.assign(polygons, polygons + std::max(count, 0));
    // Records beyond eight vertices or beyond the pool never reach a stage.
    const auto malformed = [&](const PolygonRecord& p)
    {
        // The count is tested first, so that the scan of the indices can't run past the array.
        return p.count < 0 || p.count > POLYGON_MAX_VERTICES ||
               !std::all_of(p.indices, p.indices + p.count,
                            [&](uint16_t index) { return index < vertexPool->capacity(); });
    };
    mutableStatistics().malformedPolygons +=
        static_cast<uint32_t>(std::erase_if(m_work, malformed));
}

void CCameraView::transformAndSubmit(
    const PolygonRecord* polygons, int count, bool clip, uint32_t flags, bool fade)
{
    load(polygons, count);
    if (m_work.empty())
    {
        return;
    }
    // Water clipping has to come first, since the level is a world height and the loop below turns
    // the vertices to view space.
    CVertexPool& pool = *vertexPool;
    if ((flags & SUBMIT_BELOW_WATER) != 0)
    {
        clipRect->clipWaterAbove(pool, m_work, texturedStageCount, gWaterLevel);
    }
    else
    {
        clipRect->clipWaterBelow(pool, m_work, texturedStageCount, gWaterLevel);
    }
    if (m_work.empty())
    {
        return;
    }
    // The view's own vertices take the fog entry of their depth rounded to the nearest.
    const uint32_t rounding = setFpuRounding(FPU_ROUND_NEAREST);
    for (const PolygonRecord& polygon : m_work)
    {
        for (int k = 0; k < polygon.count; ++k)
        {
            Vertex& v = pool[polygon.indices[k]];
            // A vertex shared by several polygons is moved by the first one only; a second pass
            // would apply worldToView twice.
            if (v.state != VERTEX_WORLD)
            {
                continue;
            }
            const CVector3 p = CVector3{v.x, v.y, v.z}.transformPoint(worldToView);
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
            v.rhw = 1.0f / p.z;
            v.fog = nearestFogFactor(p.z);
            v.state = VERTEX_VIEW;
            v.clipCode = clipCodeForDepth(p.z, *clipRect);
            if (fade)
            {
                uint32_t alpha = 255;
                if (p.z > fadeEnd)
                {
                    alpha = 0;
                }
                else if (p.z > fadeStart)
                {
                    // Falls from 255 to 0 over the last 30 units: with the far plane at 1000,
                    // depth 980 gives 20 * 255 / 30 = 170. The result replaces the vertex's own
                    // alpha.
                    alpha = static_cast<uint32_t>(
                        std::trunc((fadeEnd - p.z) * 255.0f / (fadeEnd - fadeStart)));
                }
                v.colour = (v.colour & 0x00FFFFFF) | (alpha << 24);
            }
        }
    }
    setFpuRounding(rounding);
    submitWork(clip);
}

void CCameraView::submitPolygons(const PolygonRecord* polygons, int count, bool clip)
{
    load(polygons, count);
    submitWork(clip);
}

void CCameraView::projectPolygons(const PolygonRecord* polygons, int count, bool clip)
{
    load(polygons, count);
    projectWork(clip);
}

void CCameraView::finishPolygons(const PolygonRecord* polygons, int count, bool clip)
{
    load(polygons, count);
    finishWork(clip);
}

void CCameraView::submitWork(bool clip)
{
    if (m_work.empty())
    {
        return;
    }
    if (clip)
    {
        // Must come before projection, because a vertex at or behind the eye has no usable 1 / z.
        clipRect->clipNearFar(*vertexPool, m_work, texturedStageCount);
        if (m_work.empty())
        {
            return;
        }
    }
    projectWork(clip);
}

void CCameraView::projectWork(bool clip)
{
    if (m_work.empty())
    {
        return;
    }
    CVertexPool& pool = *vertexPool;
    for (const PolygonRecord& polygon : m_work)
    {
        for (int k = 0; k < polygon.count; ++k)
        {
            Vertex& v = pool[polygon.indices[k]];
            if (v.state != VERTEX_VIEW)
            {
                continue;
            }
            // Both axes are mirrored, so view +x goes left and +y goes up on the screen. With
            // centre and scale 320, x = 2 at depth 4 lands at 320 - 320 * 2 / 4 = 160. z stays the
            // view depth until finishWork.
            v.x = centreX - projScale * v.x * v.rhw;
            v.y = centreY - projScale * v.y * v.rhw;
            v.state = VERTEX_PROJECTED;
            if (clip)
            {
                // Screen edge codes replace the near and far codes, which are used up by now,
                // ready for clipToScreen.
                v.clipCode = clipRect->screenCodeForX(v.x) | clipRect->screenCodeForY(v.y);
            }
        }
    }
    finishWork(clip);
}

void CCameraView::finishWork(bool clip)
{
    if (m_work.empty())
    {
        return;
    }
    CVertexPool& pool = *vertexPool;
    if (clip)
    {
        clipRect->clipToScreen(pool, m_work, texturedStageCount);
        if (m_work.empty())
        {
            return;
        }
    }
    for (const PolygonRecord& polygon : m_work)
    {
        for (int k = 0; k < polygon.count; ++k)
        {
            Vertex& v = pool[polygon.indices[k]];
            // Vertices already final are left alone, as their z no longer holds a view depth.
            if (v.state == VERTEX_PROJECTED)
            {
                v.z = depthOf(v.rhw, v.z);
                v.state = VERTEX_FINAL;
            }
        }
    }
    addToBuckets(m_work.data(), static_cast<int>(m_work.size()));
}

// The caller must have stored view coordinates and 1 / z in rhw. No state is checked, so a second
// call would project the same vertices again.
void CCameraView::projectVertices(Vertex* vertices, int count) const
{
    for (int k = 0; k < count; ++k)
    {
        Vertex& v = vertices[k];
        const float f = projScale * v.rhw;
        v.x = centreX - f * v.x;
        v.y = centreY - f * v.y;
        v.z = depthOf(v.rhw, v.z);
        v.state = VERTEX_FINAL;
    }
}

void CCameraView::worldToViewPoint(CVector3& out, const CVector3& world) const
{
    out = world.transformPoint(worldToView);
}

void CCameraView::projectPoint(float out[4], const CVector3& view) const
{
    // Nothing guards against a depth of zero, so callers need a point in front of the eye.
    const float r = 1.0f / view.z;
    out[0] = centreX - projScale * view.x * r;
    out[1] = centreY - projScale * view.y * r;
    out[2] = depthA - r * depthB;
    out[3] = r;
}

void CCameraView::projectPointCentred(float out[4], const CVector3& view) const
{
    projectPoint(out, view);
    const float r = out[3];
    out[0] = projScale * view.x * r;
    out[1] = projScale * view.y * r;
}

void CCameraView::worldToScreen(float out[4], const CVector3& world) const
{
    CVector3 view;
    worldToViewPoint(view, world);
    projectPoint(out, view);
}

int CCameraView::cullSphere(const float sphere[4]) const
{
    const CVector3 c = CVector3{sphere[0], sphere[1], sphere[2]}.transformPoint(worldToView);
    const float radius = sphere[3];
    int result = 0;
    auto test = [&](float d, float r)
    {
        // Bit 2 means wholly behind the plane, bit 1 that some part is. With radius 3, distance -5
        // sets both and the sphere is rejected, while distance 1 sets only bit 1 and it counts as
        // crossing.
        const int bits = (d + r < 0.0f ? 2 : 0) | (d - r < 0.0f ? 1 : 0);
        result |= bits;
        return bits == 3;
    };
    for (int p : {5, 4})
    {
        const ViewPlane& plane = frustumPlanes[p];
        // The near and far normals run along z, so the other two terms can be left out; these
        // cheaper tests go first.
        if (test(plane.z * c.z + plane.d, radius))
        {
            return -1;
        }
    }
    for (int p = 0; p < 4; ++p)
    {
        // The sides use a radius a tenth larger, so a sphere just outside may still be kept, and 0
        // is returned only with that margin to spare.
        if (test(distanceTo(frustumPlanes[p], c), radius * 1.1f))
        {
            return -1;
        }
    }
    return result;
}

void CCameraView::drawBox(const float box[6], const CMatrix43& frame, int a, int r, int g, int b)
{
    if (!ownsStorage())
    {
        return;
    }
    // With no room for eight vertices the box is simply not drawn.
    const std::optional<uint16_t> first = vertexPool->alloc(8);
    if (!first)
    {
        return;
    }
    CMatrix43 objectToView;
    matrixMultiply(objectToView, frame, worldToView);
    CVector3 corners[8];
    for (int i = 0; i < 8; ++i)
    {
        // Bits 4, 2 and 1 of the index pick the second bound for x, y and z, so corner 5 is
        // (box[3], box[1], box[5]). FACES is written in these indices.
        corners[i] = {(i & 4) != 0 ? box[3] : box[0], (i & 2) != 0 ? box[4] : box[1],
                      (i & 1) != 0 ? box[5] : box[2]};
    }
    Vertex* vertices = &(*vertexPool)[*first];
    objectToView.transformPointsToVertices(vertices, corners, 8);
    const uint32_t colour =
        (static_cast<uint32_t>(a) << 24) | ((static_cast<uint32_t>(r) & 0xFF) << 16) |
        ((static_cast<uint32_t>(g) & 0xFF) << 8) | (static_cast<uint32_t>(b) & 0xFF);
    for (int i = 0; i < 8; ++i)
    {
        Vertex& v = vertices[i];
        v.rhw = 1.0f / v.z;
        v.colour = colour;
        // The corners are already in view space, so the box enters at submitPolygons and passes
        // neither the water clipping nor the distance fade.
        v.state = VERTEX_VIEW;
        v.clipCode = clipCodeForDepth(v.z, *clipRect);
        v.fog = 255;
        v.texCoords[0] = {1.0f, 1.0f};
    }
    // Has to precede the submission: the neutral priority sets the depth bias to zero, and
    // finishWork uses it.
    setRenderState(13, -1, -1, RENDER_NEUTRAL_PRIORITY);
    static const uint16_t FACES[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    PolygonRecord faces[6];
    for (int f = 0; f < 6; ++f)
    {
        faces[f].count = 4;
        for (int k = 0; k < 4; ++k)
        {
            faces[f].indices[k] = static_cast<uint16_t>(*first + FACES[f][k]);
        }
    }
    submitPolygons(faces, 6, true);
    // The reset isn't limited to these eight vertices, so callers shouldn't expect pool indices of
    // their own to outlive the call.
    vertexPool->reset();
}

void CCameraView::setRenderState(int32_t state, int32_t texture, int32_t unused, int32_t level)
{
    // Three levels above neutral give 3 / 65536 with the default step. More than seven levels
    // either way exceeds the margin that setDepthMapping keeps free.
    zBias = static_cast<float>(level - RENDER_NEUTRAL_PRIORITY) * zBiasStep;
    CView::setRenderState(state, texture, unused, level);
}

void CCameraView::applyRenderState(const RenderRequest& request)
{
    // Kept the same as in setRenderState so that both ways of setting a state give the same bias;
    // only the first entry's priority counts.
    zBias = static_cast<float>(request.entries[0].priority - RENDER_NEUTRAL_PRIORITY) * zBiasStep;
    CView::applyRenderState(request);
}

void CCameraView::flush()
{
    const CFogController& fog = *fogController;
    // Either fog layer switches fog on, but the colour is the primary one's in both cases. This is
    // set before CView::flush so that it holds for what is drawn there.
    if (fog.primary.intensity > 0.0f || fog.secondary.intensity > 0.0f)
    {
        device->setRenderState(D3DRENDERSTATE_FOGENABLE, 1);
        device->setRenderState(D3DRENDERSTATE_FOGCOLOR, fog.primary.packedColour);
    }
    else
    {
        device->setRenderState(D3DRENDERSTATE_FOGENABLE, 0);
    }
    CView::flush();
}
