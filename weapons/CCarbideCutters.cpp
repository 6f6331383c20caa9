/*
 * Cuts whatever stands just ahead of a bumper, with no trigger involved. Each update runs cut,
 * which probes the terrain, plays the sound, deals damage scaled by the step's length and has
 * throwSparks spawn the sparks. Sound, damage and sparks each check for their own manager, so a
 * missing one drops only its own part. The side sign, set from the mount in the constructor,
 * steers the sideways probe and the sparks.
 */
#include "weapons/CCarbideCutters.h"

#include "core/CEntity.h"
#include "core/CRandom.h"
#include "core/WorldGlobals.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "physics/CDamageManager.h"
#include "sound/CSoundManager.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"
#include "weapons/CWeaponBuilder.h"

#include <algorithm>
#include <cstdio>

namespace
{
using CCarbideCuttersBuilder = CWeaponBuilderFor<CCarbideCutters>;

CCarbideCuttersBuilder gCarbideCuttersBuilder("Carbide_Cutters");

constexpr int32_t LEFT_BUMPER = 5;
constexpr float SPARK_DIRECTION_LENGTH = 0.9999999f;

CVector3 scaledTo(float length, const CVector3& v)
{
    // A zero vector has no direction, so it comes back unchanged instead of causing a division by
    // zero.
    const float current = v.length();
    return current > 0.0f ? vectorScale(length / current, v) : v;
}
} // namespace

CCarbideCutters::CCarbideCutters(const char* tag, int32_t mount)
    : CWeapon(tag, mount), side(mount == LEFT_BUMPER ? 1.0f : -1.0f)
{
    std::snprintf(fileName, sizeof(fileName), "gCarbide.wdf");
    loadFile();
    cuttingSound = CSoundManager::createSound("wcarbcut.wav", this, 11, 6, 8, 0);
}

CCarbideCutters::~CCarbideCutters()
{
    if (cuttingSound != nullptr)
    {
        CSoundManager::releaseSound(cuttingSound);
    }
}

void CCarbideCutters::update(float dt)
{
    cut(dt);
    CHierarchyNode::update(dt);
}

void CCarbideCutters::cut(float dt)
{
    CHierarchyNode* root = getRoot();
    auto* rootEntity = dynamic_cast<CEntity*>(root);
    if (parent == nullptr || gTerrain == nullptr ||
        (rootEntity != nullptr && (rootEntity->stateFlags & CEntity::KILLED) != 0))
    {
        return;
    }
    const CMatrix43& carrier = parent->transform;
    const CVector3 right = carrier.row(0);
    const CVector3 up = carrier.row(1);
    const CVector3 forward = carrier.row(2);
    // Both probes start 0.2 behind the weapon's position and end 1.0 ahead of it, one of them 0.7
    // higher and the other 0.75 out to the side. The directions come from the parent, the position
    // from the weapon itself.
    const CVector3 start =
        vectorSubtract(getWorldTransform(nullptr).row(3), vectorScale(0.2f, forward));
    const CVector3 reach = vectorAdd(start, vectorScale(1.2f, forward));
    const CVector3 upEnd = vectorAdd(reach, vectorScale(0.7f, up));
    const CVector3 sideEnd = vectorAdd(reach, vectorScale(0.75f * side, right));
    SegmentHit hit;
    // Without this the probes could meet the very body that carries the blades.
    hit.ignoreObject = parent;
    // The second probe runs only if the first meets nothing.
    const bool touched = gTerrain->intersectSegment(start, upEnd, &hit, SEGMENT_FULL) ||
                         gTerrain->intersectSegment(start, sideEnd, &hit, SEGMENT_FULL);
    if (!touched || hit.object == nullptr)
    {
        return;
    }
    if (cuttingSound != nullptr && gSoundManager != nullptr)
    {
        cuttingSound->priority = root == gViewedObject ? 4 : 6;
        CSoundManager::playSound(cuttingSound, -1);
    }
    if (gDamageManager != nullptr)
    {
        gDamageManager->applyDamage(hit.object, parent, static_cast<float>(damage) * dt, false,
                                    &hit.normal, true);
    }
    CHierarchyNode* blade =
        firstChild != nullptr ? firstChild->findNode("H_BLADE", false) : nullptr;
    if (blade == nullptr || gEffectManager == nullptr)
    {
        return;
    }
    CVector3 carrierVelocity;
    if (auto* carrierEntity = dynamic_cast<CEntity*>(parent))
    {
        carrierEntity->getVelocity(carrierVelocity);
    }
    // One spark plus 60 per second of step, at most 31: a step of 0.04 s gives 2 + 1 = 3, a step
    // of 1 s gives 30 + 1.
    const int count = std::min(static_cast<int>(dt * 60.0f), MOST_EXTRA_SPARKS) + 1;
    throwSparks(*blade, count, carrier, carrierVelocity, true);
    // The second blade is found by its place, not by a name: two levels up from H_BLADE, then down
    // through the first child twice.
    CHierarchyNode* grandparent = blade->parent != nullptr ? blade->parent->parent : nullptr;
    CHierarchyNode* second = grandparent != nullptr && grandparent->firstChild != nullptr
                                 ? grandparent->firstChild->firstChild
                                 : nullptr;
    if (second != nullptr)
    {
        throwSparks(*second, count, carrier, carrierVelocity, false);
    }
}

void CCarbideCutters::throwSparks(CHierarchyNode& blade,
                                  int count,
                                  const CMatrix43& carrier,
                                  const CVector3& carrierVelocity,
                                  bool firstBlade)
{
    const CMatrix43 at = blade.getWorldTransform(nullptr);
    const CVector3 axis = at.row(1);
    const CVector3 position = at.row(3);
    const CVector3 forward = carrier.row(2);
    // The first blade's sparks wander about its own axis, the second's toward the mounted side.
    const CVector3 bend =
        firstBlade ? CVector3{-axis.x, axis.y, -axis.z} : vectorScale(side, carrier.row(0));
    const float spread = firstBlade ? 0.3f : 4.0f;
    const CVector3 velocity = vectorScale(0.9f, carrierVelocity);
    for (int i = 0; i < count; ++i)
    {
        const float s = static_cast<float>(random15()) / 32768.0f * spread;
        const CVector3 d =
            scaledTo(SPARK_DIRECTION_LENGTH, vectorAdd(forward, vectorScale(s, bend)));
        // c is at right angles to the direction and the blade's axis, and e is the part of the
        // direction that lies across the axis. With d (0, 0, 1) and axis (0, 1, 0), c is (-1, 0,
        // 0) and e is (0, 0, 1) again.
        const CVector3 c = vectorCross(d, axis);
        const CVector3 e = vectorCross(axis, c);
        // From 2 to just under 10, as the random part adds -4 to 4. The two blades then use it
        // with opposite signs.
        const float speed = static_cast<float>(randomSigned16()) / 32768.0f * 4.0f + 6.0f;
        const CVector3 spin = vectorScale(firstBlade ? speed * side : -side * speed, c);
        const CVector3 from = vectorAdd(position, vectorScale(0.3f, e));
        gEffectManager->spawn(SPARK_EFFECT_KIND, &from, &velocity, &spin, 0.0f);
    }
}
