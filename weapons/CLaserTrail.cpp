/*
 * Draws the visible side of a laser: a ribbon from the muzzle to the struck point, with sparks and
 * a flare at the hit. Each update casts the ray, rebuilds the trail points from scratch and counts
 * down a short life; draw then shows the flare and ribbon that update left. It deals no damage
 * itself. All live trails share three materials, counted by reference.
 */
#include "weapons/CLaserTrail.h"

#include "core/CGameClock.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "weapons/CLaserBeam.h"

#include <algorithm>

CMaterial* gLaserRibbonMaterial = nullptr;
CMaterial* gLaserGlowMaterial = nullptr;
CMaterial* gLaserGhostMaterial = nullptr;

namespace
{
// Takes shared by reference to the pointer, so the first caller fills in the global itself. Each
// call must be matched by one releaseShared, which empties the global when the last reference
// goes.
CMaterial* acquireShared(CMaterial*& shared, const char* texture)
{
    if (shared == nullptr)
    {
        shared = new CMaterial();
        shared->textures[0] =
            gDisplayManager != nullptr ? gDisplayManager->findTexture(texture, 1, 0) : -1;
    }
    else
    {
        shared->addRef();
    }
    return shared;
}

void releaseShared(CMaterial*& shared)
{
    if (shared != nullptr && shared->release() == 0)
    {
        shared = nullptr;
    }
}

float frameStep()
{
    return gGameClock.fixedStep != 0.0 ? static_cast<float>(gGameClock.fixedStep)
                                       : gGameClock.delta;
}
} // namespace

// Life starts at one frame step. With a step of 0.05, the first update brings it to 0 and the
// trail survives; the second brings it to -0.05 and ends it unless life was raised in between.
CLaserTrail::CLaserTrail(CHierarchyNode* muzzleNode)
    : CTrail(POINTS, true), muzzle(muzzleNode), vehicle(muzzleNode->getRoot()), life(frameStep())
{
    acquireShared(gLaserRibbonMaterial, "tfx_lasr.tga");
    CMaterial* glow = acquireShared(gLaserGlowMaterial, "lfhlaser.tga");
    CMaterial* ghost = acquireShared(gLaserGhostMaterial, "lffred.tga");
    for (size_t i = 0; i < points.size(); ++i)
    {
        TrailPoint& point = points[i];
        point.halfWidth = HALF_WIDTH;
        point.red = point.green = point.blue = point.alpha = 255;
        // Alternating 1 and 0 mirrors the texture on every other segment, so neighbouring segments
        // join at the same coordinate.
        point.u = i % 2 == 0 ? 1.0f : 0.0f;
    }
    flare = CRef<CLightFlare>::adopt(new CLightFlare(glow, ghost, 0));
    flare->on = 0;
    flare->setScale(2.0f);
}

CLaserTrail::~CLaserTrail()
{
    // The flare was built with the glow and ghost materials, so it goes before this trail gives up
    // its references to them.
    flare.reset();
    releaseShared(gLaserRibbonMaterial);
    releaseShared(gLaserGlowMaterial);
    releaseShared(gLaserGhostMaterial);
}

CMaterial* CLaserTrail::getMaterial() const { return gLaserRibbonMaterial; }

void CLaserTrail::setPoint(int32_t index, const CVector3& position, const CVector3& direction)
{
    TrailPoint& point = points[static_cast<size_t>(index)];
    point.position = position;
    point.direction = direction;
}

void CLaserTrail::update(float dt)
{
    if (!isAlive())
    {
        return;
    }
    const bool struck = CLaserBeam::castRay(muzzle, vehicle, hit);
    float length = CLaserBeam::REACH;
    if (!struck)
    {
        // Back to zero on a miss, so the next hit sparks in its first update.
        sparkTimer = 0.0f;
        flare->on = 0;
    }
    else
    {
        sparkTimer -= std::min(dt, 1.0f);
        if (sparkTimer <= 0.0f)
        {
            sparkTimer = SPARK_INTERVAL;
            if (gEffectManager != nullptr)
            {
                gEffectManager->spawn(SPARK_EFFECT_KIND, &hit.point, nullptr, nullptr, 0.0f);
            }
        }
        flare->on = 1;
        // hit.t is the fraction of the ray travelled: 0.4 of the 100 units makes the ribbon 40
        // long.
        length = hit.t * CLaserBeam::REACH;
    }
    const CMatrix43 m = muzzle->getWorldTransform(nullptr);
    const CVector3 start = m.row(3);
    const CVector3 d = m.row(2);
    int32_t count = 0;
    // Lays evenly spaced points from the muzzle while they fall short of length, and never more
    // than the trail can hold.
    for (; length > 0.0f && count < capacity; length -= POINT_SPACING, ++count)
    {
        setPoint(count, vectorAdd(start, vectorScale(POINT_SPACING * count, d)), d);
    }
    // Closes the ribbon exactly on the surface, which the even spacing would usually miss. A hit
    // right at the muzzle leaves this as the only point.
    if (struck && count < capacity)
    {
        setPoint(count++, hit.point, d);
    }
    tail = 0;
    head = count - 1;
    pointCount = count;
    life -= dt;
    // The small margin keeps rounding errors from ending the trail a step early when life should
    // come out at exactly 0.
    if (life <= -0.001f)
    {
        life = 0.0f;
        setAlive(false);
    }
}

void CLaserTrail::draw(const CMatrix43& objectToWorld, CView* view)
{
    if (!isAlive())
    {
        return;
    }
    if (flare->on != 0)
    {
        CMatrix43 at;
        at.setRow(0, CVector3{1.0f, 0.0f, 0.0f});
        at.setRow(1, CVector3{0.0f, 1.0f, 0.0f});
        // Faces the flare along the surface normal, with its origin at the hit point found by the
        // last update.
        at.setRow(2, hit.normal);
        at.setRow(3, hit.point);
        flare->drawAt(at, view);
    }
    CTrail::draw(objectToWorld, view);
}
