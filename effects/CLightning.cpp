/*
 * Grows a lightning bolt point by point towards a target and draws it as a ribbon that faces the
 * camera. Each update moves the tip through several sub-steps, appends a point for each and may
 * start thinner bolts that run on their own. Arrival is detected in update, which snaps the tip to
 * the target, but it is draw that then marks the bolt dead, so the finished bolt is seen once. All
 * bolts share one reference-counted material.
 */
#include "effects/CLightning.h"

#include "core/CHierarchyNode.h"
#include "core/CList.h"
#include "core/CRandom.h"
#include "core/WorldGlobals.h"
#include "display/CCameraView.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "effects/CEmitter.h"
#include "effects/EffectGlobals.h"
#include "effects/ViewVertex.h"
#include "meshes/CQuickMesh.h"

#include <algorithm>
#include <optional>

CMaterial* gLightningMaterial = nullptr;

namespace
{

constexpr int SUB_STEPS = 8;
constexpr float ARRIVAL_HEIGHT = 10.0f;
constexpr float STEERING_HEIGHT = 100.0f;
constexpr int BOLT_TRIANGLES = 2 * (CLightning::MAX_POINTS - 1);
// Filled and submitted within a single draw call, so bolts can share it as long as they are drawn
// one after another.
PolygonRecord gBoltTriangles[BOLT_TRIANGLES]; // shared by every bolt's drawing

CVector3 unit(CVector3 v)
{
    const float length = v.length();
    if (length > 0.0f)
    {
        v.scale(0.9999999f / length);
    }
    return v;
}

// The sideways pull towards the target on one axis, zero above the steering height.
float steer(float error, float velocity, float k)
{
    // Errors within 1 unit get no pull. Beyond that the pull is 5500 * k, but if the tip is moving
    // away faster than 10 it grows with that speed: at k = 0.5 a standing tip gets 2750 and one
    // moving away at 20 gets 0.5 * 550 * 20 = 5500. The two cases meet at a speed of 10.
    if (error > 1.0f)
    {
        return static_cast<float>(
            static_cast<int32_t>(velocity < -10.0f ? k * 550.0f * -velocity : k * 5500.0f));
    }
    if (error < -1.0f)
    {
        return static_cast<float>(
            static_cast<int32_t>(velocity > 10.0f ? k * -550.0f * velocity : k * -5500.0f));
    }
    return 0.0f;
}

// Without a pull the result lies between about -167 and 167. A pull of 5500 shifts that to about
// 17 to 350, so even the least favourable draw then accelerates towards the target.
float wander(float pull)
{
    return (static_cast<float>(gCrtRandom.next() % 10000) - 5000.0f + pull) / 30.0f;
}

} // namespace

CLightning::CLightning(const CVector3& start, float ribbonHalfWidth, CHierarchyNode* strikeTarget)
    : CObjectHeader(nullptr), halfWidth(ribbonHalfWidth), tip(start), target(strikeTarget)
{
    // The target must not be null. The reference keeps it valid for update, which reads its
    // position every time.
    target->addRef();
    targetPoint = target->getWorldTransform(nullptr).row(3);
    if (gLightningMaterial == nullptr)
    {
        gLightningMaterial = new CMaterial();
        gLightningMaterial->textures[0] =
            gDisplayManager != nullptr ? gDisplayManager->findTexture("lightning.tga", 1, 0) : -1;
    }
    else
    {
        gLightningMaterial->addRef();
    }
    points[0] = start;
    joinWorldLists(this, true);
}

CLightning::~CLightning()
{
    target->release();
    if (gLightningMaterial->release() == 0)
    {
        // With the pointer cleared, the next bolt makes a new material instead of adding a
        // reference to a dead one.
        gLightningMaterial = nullptr;
    }
}

bool CLightning::load(FILE*) { return true; }

bool CLightning::save(FILE* stream) { return saveNothing(stream); }

void CLightning::appendPoint(const CVector3& p)
{
    // A full polyline keeps its last point at the tip.
    points[std::min(pointCount, MAX_POINTS - 1)] = p;
    // Eight points an update fill the 256 places after 32 updates; from then on the last place is
    // overwritten.
    pointCount = std::min(pointCount + 1, MAX_POINTS);
}

void CLightning::update(float dt)
{
    targetPoint = target->getWorldTransform(nullptr).row(3);
    for (int step = 0; step < SUB_STEPS; ++step)
    {
        // A tip below the target counts as arrived too. The remaining sub-steps are skipped.
        if (tip.y - targetPoint.y < ARRIVAL_HEIGHT)
        {
            tip = targetPoint;
            appendPoint(tip);
            return;
        }
        // Each sub-step uses the whole dt, so a 0.02 s update lowers the tip by 8 * 1.2 = 9.6
        // units. Only x and z are accelerated, which keeps the fall at a steady speed.
        tip = vectorAdd(tip, vectorScale(dt, tipVelocity));
        tipVelocity.x += tipAcceleration.x * dt;
        tipVelocity.z += tipAcceleration.z * dt;
        float pullX = 0.0f;
        float pullZ = 0.0f;
        if (tip.y < STEERING_HEIGHT)
        {
            // Steering fades in from 0 at height 100 to full strength at height 0.
            const float k = 1.0f - tip.y / STEERING_HEIGHT;
            pullX = steer(targetPoint.x - tip.x, tipVelocity.x, k);
            pullZ = steer(targetPoint.z - tip.z, tipVelocity.z, k);
        }
        tipAcceleration.x = wander(pullX);
        tipAcceleration.z = wander(pullZ);
        appendPoint(tip);
        if (halfWidth > MIN_FORK_HALF_WIDTH && dt > 0.0f)
        {
            // A wider bolt or a longer step makes m smaller and a fork likelier: a half width of
            // 0.5 and a dt of 0.02 give m = 1000, or about 8 percent a sub-step, and at m of 80 or
            // less a fork is certain. The floor of 1 keeps the remainder below from dividing by
            // zero. Each fork is 0.7 times as wide, so the minimum width ends the branching.
            const int32_t m = std::max(static_cast<int32_t>(10.0f / (halfWidth * dt)), 1);
            if (gCrtRandom.next() % m < 80)
            {
                (new CLightning(tip, halfWidth * FORK_WIDTH_FACTOR, target))->release();
            }
        }
    }
}

void CLightning::draw(const CMatrix43&, CView* target3d)
{
    if (!isAlive() || target3d == nullptr || !target3d->isKindOf(CAMERA_VIEW_TAG))
    {
        return;
    }
    if (tip.y - targetPoint.y < ARRIVAL_HEIGHT)
    {
        setAlive(false); // drawn once more, then it ends
    }
    if (pointCount < 2)
    {
        return;
    }
    auto& view = static_cast<CCameraView&>(*target3d);
    CVertexPool& pool = *view.vertexPool;
    const CVector3 eye = view.cameraTransform.row(3);
    // Gives the two ribbon edges at the point to, in view space. The sideways direction is
    // perpendicular to both the segment and the line to the eye, which turns the ribbon's flat
    // side to the camera.
    const auto edges = [&](const CVector3& from, const CVector3& to, CVector3* out)
    {
        const CVector3 d = unit(vectorSubtract(to, from));
        const CVector3 s = unit(vectorCross(d, vectorSubtract(eye, to)));
        view.worldToViewPoint(out[0], vectorAdd(to, vectorScale(halfWidth, s)));
        view.worldToViewPoint(out[1], vectorSubtract(to, vectorScale(halfWidth, s)));
    };
    int triangles = 0;
    CVector3 previous[2];
    edges(points[1], points[0], previous);
    // The first end's edges face the same way as the first segment's.
    std::swap(previous[0], previous[1]);
    for (int32_t i = 0; i + 1 < pointCount && triangles + 2 <= BOLT_TRIANGLES; ++i)
    {
        CVector3 edge[2];
        edges(points[i], points[i + 1], edge);
        // When the pool runs out, the segments built so far are still submitted and the rest of
        // the bolt is left out.
        const std::optional<uint16_t> first = pool.alloc(4);
        if (!first)
        {
            break;
        }
        const struct
        {
            const CVector3& p;
            float u;
            float v;
        } corners[4] = {{edge[0], 0.0f, 1.0f},
                        {edge[1], 0.0f, 0.0f},
                        {previous[1], 10.0f, 0.0f},
                        {previous[0], 10.0f, 1.0f}};
        for (uint16_t c = 0; c < 4; ++c)
        {
            setViewVertex(pool[static_cast<uint16_t>(*first + c)], corners[c].p, 0xFFFFFFFFu,
                          corners[c].u, corners[c].v, *view.clipRect);
        }
        const uint16_t f = *first;
        gBoltTriangles[triangles++] = {
            3, {f, static_cast<uint16_t>(f + 1), static_cast<uint16_t>(f + 2)}};
        gBoltTriangles[triangles++] = {
            3, {f, static_cast<uint16_t>(f + 2), static_cast<uint16_t>(f + 3)}};
        // The next segment starts from these same edges, so the ribbon has no gaps at its bends.
        previous[0] = edge[0];
        previous[1] = edge[1];
    }
    view.setRenderState(RS_TEXTURE_ADD, gLightningMaterial->textures[0], -1, 8);
    view.submitPolygons(gBoltTriangles, triangles, true);
    pool.reset();
}
