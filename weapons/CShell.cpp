/*
 * Flies a shell like any projectile until it sticks to a vehicle, then lets it ride as a child of
 * the body frame until lingerTime runs out. Subclasses supply the reactions: they can route a hit
 * through strikeOrDie, which deals with shields and passes an eligible vehicle to strike, and
 * attach the shell with stickTo. Sticking moves the shell from the world's lists into the frame's
 * child list, and leaveBodyFrame undoes that, so the reference that keeps it alive must be handed
 * over each time.
 */
#include "weapons/CShell.h"

#include "core/ArchiveStream.h"
#include "core/CList.h"
#include "core/CRandom.h"
#include "core/WorldGlobals.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "sound/CSoundManager.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"
#include "vehicles/CBunker.h"
#include "weapons/CWeaponSystem.h"

namespace
{
constexpr float UNIT_LENGTH = 0.9999999f;
constexpr float INWARD_DROP = -2.1f; // the stuck shell's forward axis points this far down
} // namespace

CShell::CShell(CHierarchyNode* launcher, float speed, float flight, float hitDamage, bool aimAssist)
    : CProjectile(launcher, GEOMETRY, aimAssist)
{
    flightTime = flight;
    damage = hitDamage;
    trailPoint = position;
    acceleration = {};
    CVector3 push;
    transform.rotateVector(push, {0.0f, 0.0f, speed});
    // Added to the velocity inherited from the launching vehicle, where CRocket replaces it.
    velocity.addAssign(push);
    skimTerrainWhenLow();
}

CShell::~CShell()
{
    // The shell owns both sounds and gives them back here; either may be null.
    for (CSoundInstance* sound : {hitSound, effectSound})
    {
        if (sound != nullptr)
        {
            CSoundManager::releaseSound(sound);
        }
    }
}

bool CShell::isKindOf(uint32_t tag) const { return tag == TAG || CProjectile::isKindOf(tag); }

void CShell::update(float dt)
{
    if (!isAlive())
    {
        return;
    }
    if (!stuck)
    {
        CProjectile::update(dt);
        return;
    }
    const CRef<CShell> keep(this); // an expiring shell may give up its last list reference
    age += dt;
    // Once stuck, age is measured against lingerTime, and flightTime no longer matters.
    if (age > lingerTime)
    {
        expire();
    }
    else if (effectRunning && effectSound != nullptr)
    {
        CSoundManager::playSound(effectSound, -1);
    }
    // The shell heads its body frame's child list, so it walks on as a hierarchy node would.
    CHierarchyNode::update(dt);
}

// The two reserved values come before the base record, and load must read them in the same order.
// The stuck state is not part of it.
bool CShell::save(FILE* stream)
{
    return writeFloat(stream, reservedFloat) && writeInt(stream, reservedInt) &&
           CProjectile::save(stream);
}

bool CShell::load(FILE* stream)
{
    return readFloat(stream, reservedFloat) && readInt(stream, reservedInt) &&
           CProjectile::load(stream);
}

void CShell::afterStep(float) {}

void CShell::onHit(SegmentHit&) {}

void CShell::expire() {}

// Separate from CProjectile::strike(SegmentHit&), which receives every hit: strikeOrDie calls this
// one for a vehicle that is to be struck. The point is passed by pointer so that it can be
// corrected, as stickTo does.
void CShell::strike(CObjectHeader*, CVector3*) {}

// The object must be a hierarchy node. On return hitPoint holds the world position where the shell
// really sits; when it is null, the transform's position is taken as already local to the body
// frame.
void CShell::stickTo(CObjectHeader* object, CVector3* hitPoint)
{
    const bool bunker = object->isKindOf(CBunker::TAG);
    auto* root = static_cast<CHierarchyNode*>(object);
    bodyFrame = root->findNode("BDY", true);
    if (bodyFrame == nullptr)
    {
        return; // nothing to ride on
    }
    bodyFrame->addChild(this);
    stuck = true;
    struckObject = object;
    // The update list's reference now belongs to the body frame's child list; a re-created
    // shell, in no list, hands its creator's reference to the frame.
    if (gUpdateList != nullptr)
    {
        gUpdateList->remove(this);
    }
    // Launchers file their shots among the terrain's global objects; leave both lists.
    if (gTerrain != nullptr)
    {
        gTerrain->removeObject(this, true);
        gTerrain->removeObject(this, false);
    }
    if (hitPoint != nullptr)
    {
        const CMatrix43 frame = bodyFrame->getWorldTransform(nullptr);
        CVector3 p;
        // Converts the world point to the body frame's space, which the shell's transform is
        // relative to from now on.
        frame.inverseRotateVector(p, vectorSubtract(*hitPoint, frame.row(3)));
        if (bunker)
        {
            CVector3 low;
            CVector3 high;
            if (bodyFrame->computeBoundingBox(low, high))
            {
                const float CVector3::*axes[3] = {&CVector3::x, &CVector3::y, &CVector3::z};
                for (const auto axis : axes)
                {
                    // Scaling the whole vector slides the point along its line to the frame's
                    // origin rather than along one axis: with high.x = 2, the point (4, 1, 2)
                    // becomes (2, 0.5, 1). Later axes test the point as already scaled.
                    if (p.*axis > high.*axis)
                    {
                        p.scale(high.*axis / p.*axis);
                    }
                    else if (p.*axis < low.*axis)
                    {
                        p.scale(low.*axis / p.*axis);
                    }
                }
            }
        }
        transform.setRow(3, p);
        CMatrix43 world;
        matrixMultiply(world, transform, frame);
        *hitPoint = world.row(3);
    }
    // Turn to point into the body; a shell on the frame's own axis takes the first draw, as
    // every direction there points inward.
    CVector3 local = transform.row(3);
    // Without its height, only the sideways part of the draw decides whether v points inward: at
    // local (1, 0, 0) the loop repeats until b is negative.
    local.y = 0.0f;
    CVector3 v;
    do
    {
        const float a = static_cast<float>(randomSigned16()) / 32768.0f;
        const float b = static_cast<float>(randomSigned16()) / 32768.0f;
        v = {b, INWARD_DROP, a};
    } while (!(v.dot(local) < 0.0f) && (local.x != 0.0f || local.z != 0.0f));
    v.scale(UNIT_LENGTH / v.length());
    const CVector3 forward = transform.row(2);
    const CVector3 right = vectorCross(v, forward);
    transform.setRow(0, right);
    transform.setRow(1, vectorCross(v, right));
    transform.setRow(2, v);
}

void CShell::layTrail(int32_t effectKind)
{
    const CVector3 d = vectorSubtract(position, trailPoint);
    const float length = d.length();
    // Avoids dividing by a length near zero; written this way round, it also returns on NaN.
    if (!(length > 0.001f))
    {
        return;
    }
    const CVector3 step = vectorScale(TRAIL_SPACING / length, d);
    const CVector3 parameters{0.0f, 1.0f, velocity.length()};
    for (float s = 0.0f; s <= length; s += TRAIL_SPACING)
    {
        // The trail point moves on even without an effect manager, and the next call starts from
        // it.
        trailPoint.addAssign(step);
        if (gEffectManager != nullptr)
        {
            gEffectManager->spawn(effectKind, &trailPoint, &parameters, nullptr, 0.0f);
        }
    }
}

void CShell::strikeOrDie(SegmentHit& hit, int32_t shieldKind)
{
    if (!isAlive())
    {
        return;
    }
    if (hit.object != nullptr && hit.object->isKindOf(CCombatVehicle::TAG))
    {
        auto* vehicle = static_cast<CCombatVehicle*>(hit.object);
        // A vehicle's shields are those its definition gave its weapon system.
        if (shieldKind != 0 && vehicle->weaponSystem != nullptr &&
            vehicle->weaponSystem->absorbHit(shieldKind))
        {
            if (!ricochet(hit, RICOCHET_LIMIT))
            {
                // A shield always spares the vehicle: the shell either bounces off and flies on,
                // or dies here.
                die();
            }
            return;
        }
        if (vehicle->remoteWord == 0)
        {
            // From here strike decides what becomes of the shell, so it is not killed in this
            // method.
            strike(vehicle, &hit.point);
            return;
        }
    }
    die();
}

void CShell::leaveBodyFrame()
{
    // Must be read before detach, which ends the link to the parent.
    const bool held = parent != nullptr;
    detach();
    die();
    if (!held)
    {
        return;
    }
    if (gUpdateList != nullptr)
    {
        gUpdateList->append(this);
    }
    else
    {
        // With no update list to take over the frame's reference, it is dropped here. That may
        // destroy the shell, so nothing may touch it afterwards unless the caller holds a
        // reference, as update does.
        release();
    }
}
