/*
 * Runs a continuous beam on fuel instead of single shots. While the trigger is held, updateFiring
 * drains the fuel, turns the muzzle towards a target unless the mount is a turret, and keeps a
 * beam and a trail alive; otherwise it refills the fuel and ends the beam. trackTarget tells an AI
 * whether to fire and grants bursts through trackTimer, which updateFiring counts down. It sets no
 * trigger itself.
 */
#include "weapons/CCuttingLaser.h"

#include "core/CEntity.h"
#include "core/CRandom.h"
#include "core/WorldGlobals.h"
#include "objects/CPedestrian.h"
#include "objects/CTargetTracker.h"
#include "sound/CSoundManager.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CWeaponBuilder.h"
#include "weapons/CWeaponSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>

namespace
{
using CCuttingLaserBuilder = CWeaponBuilderFor<CCuttingLaser>;

CCuttingLaserBuilder gCuttingLaserBuilder("Cutting_Laser");
CCuttingLaserBuilder gTurretedCuttingLaserBuilder("Turreted_Cutting_Laser");

constexpr float AIM_SIDE_WEIGHT = 57.7f;
constexpr float AIM_UP_WEIGHT = 3.0f;
constexpr float AIM_LIFT = 0.6f; // aimed above a vehicle's or pedestrian's origin
// Rows chosen by the AI's eagerness and accuracy, 0.2 to 1.0 in steps of 0.2.
constexpr float FIRE_GATE[5] = {1.5f, 1.3f, 1.1f, 1.0f, 0.9f};
constexpr float BURST_SECONDS[5] = {0.5f, 0.8f, 1.1f, 1.4f, 1.7f};
constexpr float LINE_REACH[5] = {4.25f, 4.0f, 3.5f, 3.0f, 2.75f};

int rowOf(float level)
{
    // Level 0.2 gives row 0 and 1.0 gives row 4; 0.5 comes to 1.5 and rounds to row 2. The clamp
    // keeps levels outside that range on the end rows.
    return std::clamp(static_cast<int>(std::lround(level * 5.0f - 1.0f)), 0, 4);
}

CVector3 aimPointOf(CObjectHeader* object)
{
    if (object->isKindOf(CPedestrian::TAG))
    {
        const auto* pedestrian = static_cast<CPedestrian*>(object);
        // A pedestrian in a vehicle is aimed at through that vehicle's origin.
        const CObjectHeader* carrier =
            pedestrian->vehicle != nullptr ? pedestrian->vehicle : pedestrian;
        return carrier->transform.row(3);
    }
    return object->worldCentre;
}

bool isKilled(CObjectHeader* object)
{
    const auto* entity = dynamic_cast<CEntity*>(object);
    return entity != nullptr && (entity->stateFlags & CEntity::KILLED) != 0;
}
} // namespace

CCuttingLaser::CCuttingLaser(const char* tag, int32_t mount)
    : CEnergyWeapon(
          tag, mount, strcasecmp(tag, "Cutting_Laser") == 0 ? "glaser.wdf" : "glasert.wdf")
{
    groupId = 8;
    firingSound = CSoundManager::createSound("wcutlase.wav", this, 11, 4, mount, 8);
}

CCuttingLaser::~CCuttingLaser()
{
    if (beam)
    {
        beam->kill();
    }
    if (trail)
    {
        trail->kill();
    }
}

bool CCuttingLaser::isKindOf(uint32_t tag) const
{
    return tag == TAG || CEnergyWeapon::isKindOf(tag);
}

void CCuttingLaser::aimMuzzle()
{
    const CMatrix43 m = muzzleNode->getWorldTransform(nullptr);
    const CVector3 p = m.row(3);
    CObjectHeader* best = nullptr;
    // Starting at 1 makes this the limit too: a higher score is no target. With the weights below,
    // something 10 ahead may be at most about 1.3 to the side or 5.8 up or down.
    float bestScore = 1.0f;
    CVector3 bestD;
    if (gTargetableList != nullptr)
    {
        for (CObjectHeader* object = gTargetableList->first(); object != nullptr;
             object = gTargetableList->next())
        {
            if (object == owner || isKilled(object))
            {
                continue;
            }
            const CVector3 d = vectorSubtract(aimPointOf(object), p);
            const float q = d.dot(d);
            const float f = d.dot(m.row(2));
            // The last test keeps targets within 45 degrees of the muzzle's forward axis. With the
            // first it also holds f * f at 0.0005 or more, so the score can be divided by it.
            if (q < 0.001f || q > AIM_RANGE_SQUARED || f < 0.0f || f * f < 0.5f * q)
            {
                continue;
            }
            const float a = d.dot(m.row(1));
            const float b = d.dot(m.row(0));
            const float score = (AIM_SIDE_WEIGHT * b * b + AIM_UP_WEIGHT * a * a) / (f * f);
            if (score <= bestScore)
            {
                best = object;
                bestScore = score;
                bestD = d;
            }
        }
    }
    if (best == nullptr)
    {
        muzzleNode->transform.setRow(2, CVector3{0.0f, 0.0f, 1.0f});
    }
    else
    {
        // The score sets how far the aim bends: at 0 the beam points right at the target, at 0.25
        // the target counts for three quarters, and at 1 the muzzle stays straight, so the pull
        // fades out towards the limit.
        CVector3 v = vectorAdd(vectorScale(bestScore * bestD.length(), m.row(2)),
                               vectorScale(1.0f - bestScore, bestD));
        if (best->isKindOf(CCombatVehicle::TAG) || best->isKindOf(CPedestrian::TAG))
        {
            v.y += AIM_LIFT;
        }
        CVector3 local;
        m.inverseRotateVector(local, v);
        muzzleNode->transform.setFrame(muzzleNode->transform.row(3), local,
                                       CVector3{0.0f, 1.0f, 0.0f});
    }
    // Rows 0 and 1 go back to the unit axes in both cases, so the aim is held by row 2 alone.
    muzzleNode->transform.setRow(0, CVector3{1.0f, 0.0f, 0.0f});
    muzzleNode->transform.setRow(1, CVector3{0.0f, 1.0f, 0.0f});
}

void CCuttingLaser::updateFiring(float dt, float timeAgo)
{
    // The owner is looked up here while it is still unset; aimMuzzle needs it to pass over the
    // weapon's own vehicle.
    if (owner == nullptr && muzzleNode != nullptr)
    {
        CHierarchyNode* root = muzzleNode->getRoot();
        if (root->isKindOf(CCombatVehicle::TAG))
        {
            owner = root;
        }
    }
    if (trackTimer > 0.0f)
    {
        trackTimer -= dt;
    }
    float e = fuel;
    bool firing = false;
    if (trigger == 0)
    {
        shotTimer = 0.0f;
        e = std::min(e + dt * fireRate * UNITS_PER_AMMO, fuelCapacity);
    }
    else
    {
        e -= dt * UNITS_PER_SECOND;
        if (e > 0.0f)
        {
            firing = true;
            shotTimer += dt;
            CWeaponSystem* rack = ownerWeaponSystem();
            if (owner != nullptr && shotTimer > fireInterval)
            {
                if (rack != nullptr)
                {
                    rack->recordShot(this);
                }
                shotTimer = 0.0f;
            }
        }
        else
        {
            e = 0.0f;
            shotTimer = 0.0f;
        }
        if (parent != nullptr && parent == gViewedObject && gSoundManager != nullptr)
        {
            CSoundManager::playSound(firingSound, -1);
        }
    }
    // A dead trail is let go so that the firing branch below can make a new one.
    if (trail && !trail->isAlive())
    {
        trail.reset();
    }
    if (!firing || muzzleNode == nullptr)
    {
        if (beam)
        {
            beam->kill();
            beam.reset();
        }
    }
    else
    {
        // The aim comes before the beam's update, so the beam works with this step's direction.
        if (mountKind != TURRET_MOUNT)
        {
            aimMuzzle();
        }
        if (!beam)
        {
            beam = CRef<CLaserBeam>::adopt(new CLaserBeam(muzzleNode, static_cast<float>(damage)));
        }
        if (!trail)
        {
            trail = CRef<CLaserTrail>::adopt(new CLaserTrail(muzzleNode));
        }
        beam->update(dt);
        trail->advance(dt);
    }
    fuel = e;
    // A call for an earlier moment, with timeAgo at 0.001 or more, changes fuel and beam but
    // leaves the node's own update out.
    if (timeAgo < 0.001f)
    {
        CHierarchyNode::update(dt); // the animation, the children and the next sibling
    }
    ammo = std::min(static_cast<int32_t>(e), maxAmmo);
    // The trigger lasts for one update and has to be set again to keep the beam on.
    trigger = 0;
}

bool CCuttingLaser::trackTarget(CObjectHeader* target, float eagerness, float accuracy, bool)
{
    // A burst already granted goes on without new checks until updateFiring has run the timer
    // down.
    if (trackTimer > 0.0f)
    {
        return true;
    }
    const int i = rowOf(eagerness);
    // The fuel must beat a random share of the capacity. At eagerness 1.0 the share stays below
    // 0.9, so a tank fuller than that passes; at 0.2 it can reach almost 1.5, so even a full tank
    // fails about one time in three.
    if (static_cast<float>(random15()) * FIRE_GATE[i] * fuelCapacity / 33000.0f > fuel)
    {
        return false;
    }
    if (muzzleNode == nullptr || target == nullptr)
    {
        return false;
    }
    const CMatrix43 m = muzzleNode->getWorldTransform(nullptr);
    const CVector3 d = vectorSubtract(
        vectorAdd(target->transform.row(3), CVector3{0.0f, AIM_LIFT, 0.0f}), m.row(3));
    const float q = d.dot(d);
    if (q > AIM_RANGE_SQUARED)
    {
        return false;
    }
    const float r = LINE_REACH[rowOf(accuracy)];
    const float f = d.dot(m.row(2));
    // q - f * f is the squared distance of the target from the muzzle's line. At 3 units, 9 is
    // within 4.25 squared for accuracy 0.2 but beyond 2.75 squared for 1.0.
    if (f < 0.0f || r * r - (q - f * f) < 0.0f)
    {
        return false;
    }
    // The random part adds up to about 0.3 s either way, so eagerness 1.0 gives bursts of roughly
    // 1.4 to 2.0 s.
    trackTimer += BURST_SECONDS[i] + static_cast<float>(randomSigned16()) * 0.3f / 33000.0f;
    return true;
}
