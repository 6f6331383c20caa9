/*
 * Sprays paint drops while the trigger is set, paying for them from fuel, and decides for an
 * aiming caller whether a target is worth spraying. A timer that runs below zero says how many
 * drops are due, so the drop rate does not hang on the frame rate. The whole-number ammo count is
 * derived from fuel at the end of each update.
 */
#include "weapons/CPaintSprayer.h"

#include "core/ArchiveStream.h"
#include "core/CEntity.h"
#include "core/CRandom.h"
#include "core/WorldGlobals.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "sound/CSoundManager.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CWeaponBuilder.h"
#include "weapons/CWeaponSystem.h"

#include <algorithm>
#include <cstdio>

namespace
{
using CPaintSprayerBuilder = CWeaponBuilderFor<CPaintSprayer>;

CPaintSprayerBuilder gPaintSprayerBuilder("Paint_Sprayer");

constexpr float LONGEST_STEP = 1.0f; // seconds of spraying one frame can account for
constexpr float CORRIDOR_SQUARED = 36.0f;

float speedOf(CObjectHeader* object)
{
    auto* entity = dynamic_cast<CEntity*>(object);
    return entity != nullptr ? entity->getSpeed() : 0.0f;
}
} // namespace

CPaintSprayer::CPaintSprayer(const char* tag, int32_t mount)
    : CEnergyWeapon(tag, mount, "gdpspray.wdf")
{
    firingSound = CSoundManager::createSound("Wpaidrop.wav", this, 11, 4, 8, mount);
    CSoundManager::setSoundDistances(firingSound, 5, 50);
}

CHierarchyNode* CPaintSprayer::mountNode() { return muzzleNode != nullptr ? muzzleNode : this; }

void CPaintSprayer::updateFiring(float dt, float timeAgo)
{
    // The owner is looked up late, and again on each update until the root of the hierarchy is a
    // combat vehicle.
    if (owner == nullptr)
    {
        CHierarchyNode* root = mountNode()->getRoot();
        if (root->isKindOf(CCombatVehicle::TAG))
        {
            owner = root;
        }
    }
    CWeaponSystem* rack = ownerWeaponSystem();
    float f = fuel;
    if (trigger == 0)
    {
        spraying = 0;
    }
    else if (f <= 0.0f)
    {
        if (rack != nullptr)
        {
            rack->playNoAmmoClick();
        }
        spraying = 0;
    }
    else
    {
        const CMatrix43 m = mountNode()->getWorldTransform(nullptr);
        CVector3 velocity = vectorScale(DROP_SPEED, m.row(2));
        if (auto* carrier = dynamic_cast<CEntity*>(owner))
        {
            CVector3 ownerVelocity;
            carrier->getVelocity(ownerVelocity);
            velocity = vectorAdd(velocity, ownerVelocity);
        }
        if (spraying == 0)
        {
            // A fresh press clears the timer, so the subtraction below makes the first drop due at
            // once.
            dropTimer = 0.0f;
        }
        // The cap bounds both the drops a long frame can release and the fuel it costs.
        const float step = std::min(dt, LONGEST_STEP);
        dropTimer -= step;
        f = std::max(f - UNITS_PER_SECOND * step, 0.0f);
        // One shot is recorded for an update that drops paint, however many drops the loop
        // releases.
        if (owner != nullptr && dropTimer < 0.0f && rack != nullptr)
        {
            rack->recordShot(this);
        }
        const CVector3 at = m.row(3);
        while (dropTimer < 0.0f)
        {
            dropTimer += DROP_INTERVAL;
            if (gEffectManager != nullptr)
            {
                gEffectManager->spawn(DROP_EFFECT_KIND, &at, &velocity, nullptr, timeAgo);
            }
        }
        if (parent != nullptr && parent == gViewedObject && gSoundManager != nullptr)
        {
            CSoundManager::playSound(firingSound, -1);
        }
        spraying = 1;
    }
    fuel = f;
    // Calls that stand for an earlier moment only spray; animation and linked nodes advance in the
    // call for the present.
    if (timeAgo < 0.001f)
    {
        if (animController)
        {
            animController->update(dt);
        }
        if (firstChild != nullptr)
        {
            firstChild->update(dt);
        }
        if (nextSibling != nullptr)
        {
            nextSibling->update(dt);
        }
    }
    // The cast rounds down, so fuel of 12.7 shows as 12, and fuel of 0.4 still sprays while ammo
    // reads 0.
    ammo = std::min(static_cast<int32_t>(fuel), maxAmmo);
    // The trigger must be set again before the next update for the spray to go on.
    trigger = 0;
}

bool CPaintSprayer::trackTarget(CObjectHeader* target, float, float, bool)
{
    if (trackTimer > 0.0f)
    {
        return true;
    }
    auto* goal = dynamic_cast<CHierarchyNode*>(target);
    if (parent == nullptr || goal == nullptr || speedOf(parent) < 3.0f || speedOf(target) < 4.0f)
    {
        return false;
    }
    // Low ammo makes spraying less likely. With maxAmmo 100, a draw of 16500 gives 50, which ammo
    // of 50 passes and 49 does not.
    const float chance = static_cast<float>(random15() * maxAmmo) / 33000.0f;
    if (chance > static_cast<float>(ammo))
    {
        return false;
    }
    const CVector3 forward = parent->transform.row(2);
    const CVector3 position = parent->transform.row(3);
    CVector3 d;
    float d2 = 0.0f;
    if (!isInDropReach(position, forward, goal->transform.row(3), d, d2))
    {
        return false;
    }
    // The offset must point along the target's facing and lie within 6 units of that line. With d2
    // = 100, a = 8 leaves 36 and just passes; a = 7 leaves 51 and fails.
    const float a = goal->transform.row(2).dot(CVector3{d.x, 0.0f, d.z});
    return a >= 0.0f && CORRIDOR_SQUARED - (d2 - a * a) >= 0.0f;
}

bool CPaintSprayer::save(FILE* stream)
{
    return writeFloat(stream, dropTimer) && writeBool(stream, spraying) && CWeapon::save(stream);
}

bool CPaintSprayer::load(FILE* stream)
{
    return readFloat(stream, dropTimer) && readBool(stream, spraying) && CWeapon::load(stream);
}
