// The collision response of a contact: both bodies rewound, the impulse, damage to both owners,
// feedback, sound, sparks and the impulses themselves.
#include "core/CEntity.h"
#include "core/CObjectHeader.h"
#include "core/CRandom.h"
#include "core/WorldGlobals.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "input/CForceFeedback.h"
#include "objects/CCtfFlag.h"
#include "physics/CCollisionVolume.h"
#include "physics/CContact.h"
#include "physics/CDamageManager.h"
#include "physics/CRigidBody.h"
#include "physics/CollisionDamage.h"
#include "sound/CSoundManager.h"
#include "sound/CSurfaceSoundTable.h"
#include "vehicles/CCar.h"

#include <algorithm>
#include <cmath>

namespace
{

// Used where there is no rigid body. It enters a product and a divisor in resolve(), so it has to
// stay finite and above zero.
constexpr float ABSENT_MASS = 100000.0f;
constexpr float DAMAGE_SPEED = 20.0f;
constexpr float DAMAGE_SPEED_CAP = 60.0f;
constexpr float DAMAGE_FACTOR = 5.0f;
constexpr float SOUND_SPEED = 5.0f;
// Compared with a cosine, so it admits points within about 34 degrees of the entity's forward row.
constexpr float RAM_CONE = 0.832f;
constexpr float RAM_OWN_FACTOR = 0.2f;
constexpr float RAM_OTHER_FACTOR = 3.0f;
constexpr float STANDING_SPEED = 1.0f;
constexpr int32_t SPARK_KIND = 39;
constexpr int32_t MAX_SPARKS = 40;
constexpr float SHARED_SPARK_VELOCITY = 0.45f;
constexpr float REFLECTED_SPARK_VELOCITY = 1.1f;
constexpr float DENT_FORCE_CAP = 3000.0f;
const CSoundDescriptor RAM_SOUND{"structo.wav"};

float massOf(const CEntity* entity)
{
    return entity != nullptr && entity->rigidBody != nullptr ? entity->rigidBody->mass
                                                             : ABSENT_MASS;
}

bool isPedestrian(const CEntity* entity)
{
    return entity != nullptr && entity->isKindOf(PEDESTRIAN_TAG);
}

// The attacker a hit is credited to: the other owner's operator when that is a pedestrian.
CEntity* attackerOf(CEntity* other)
{
    // With no attacker returned, applyDamage() sets no kill credit, as when a driverless car does
    // the hitting.
    if (other == nullptr)
    {
        return nullptr;
    }
    CEntity* operatorEntity = other->getOperator();
    return isPedestrian(operatorEntity) ? operatorEntity : nullptr;
}

// A rammer's own share shrinks and the other's grows when the point lies ahead of its nose.
bool ramsAt(CEntity* entity, const CVector3& point)
{
    if (entity == nullptr || !entity->hasStrChassis())
    {
        return false;
    }
    CVector3 direction = vectorSubtract(point, entity->transform.row(3));
    direction.scale(0.9999999f / direction.length());
    return direction.dot(entity->transform.row(2)) > RAM_CONE;
}

// A car's body takes the blow as scratched paint where the contact normal meets it and as a
// dent: the point and direction carried into the frame of its "BDY" node, the force capped.
void dentCar(CEntity* entity, const CVector3& point, const CVector3& direction, float force)
{
    // Anything that is not a car, or a car without that node, is left unmarked.
    auto* car = dynamic_cast<CCar*>(entity);
    CHierarchyNode* body = car != nullptr ? car->findNode("BDY", true) : nullptr;
    if (body == nullptr)
    {
        return;
    }
    // The paint step takes the world-space point and direction; only the dent below needs them in
    // the node's frame.
    car->applyPaintDamage(point, direction, body);
    const CMatrix43 world = body->getWorldTransform(nullptr);
    CMatrix43 toBody;
    world.inverse(toBody);
    CVector3 localPoint;
    toBody.transformPoints(&localPoint, &point, 1);
    CVector3 localDirection;
    // A direction is only rotated. Running it through the full inverse would add the node's
    // position to it.
    world.inverseRotateVector(localDirection, direction);
    body->deformMesh(localPoint, localDirection, std::min(force, DENT_FORCE_CAP));
}

void jolt(float share)
{
    // The caller has already checked gForceFeedback. The magnitude is set before the effect
    // starts, so the jolt plays at the strength of this hit.
    gForceFeedback->setEffectMagnitude("VEHICOLL", impactLoudness(share));
    gForceFeedback->startEffect("VEHICOLL");
}

} // namespace

// A car weighs in with its maximum armour against anything but another car, where the masses
// weigh; the lighter or less armoured party takes the larger share. A car standing in a
// pedestrian's way deals and takes nothing.
void CContact::splitShares(
    CEntity* a, CEntity* b, float massA, float massB, float& shareA, float& shareB) const
{
    auto* carA = dynamic_cast<CCar*>(a);
    auto* carB = dynamic_cast<CCar*>(b);
    float weightA = 0.0f;
    float weightB = 0.0f;
    if (carA != nullptr)
    {
        // weightB stays 0 unless the other party is a car too, so an armoured car in first place
        // takes nothing and the other party keeps its whole share.
        weightA = carA->damage.maxArmor;
        if (carB != nullptr)
        {
            weightA = massA;
            weightB = massB;
        }
        else if (volumeB->pedestrianFlag && a->getSpeed() < STANDING_SPEED)
        {
            // The zeros survive the split below, which only multiplies the shares. volumeB is read
            // without a check, so callers must have one.
            shareA = shareB = 0.0f;
        }
    }
    else if (volumeA->pedestrianFlag && carB != nullptr && b->getSpeed() < STANDING_SPEED)
    {
        shareA = shareB = 0.0f;
    }
    if (weightA + weightB <= 0.0f)
    {
        // Neither party is weighed (no car, or a car without armour): the masses decide.
        weightA = massA;
        weightB = massB;
    }
    // Each share is weighted by the other party's weight. With 1500 each and masses of 1000 and
    // 3000, A takes 1125 and B 375.
    shareA = shareA * weightB / (weightA + weightB);
    shareB = shareB * weightA / (weightA + weightB);
}

// Grows faster than linearly between the two speeds: 20 gives 0, 30 gives 10 * 30 * 5 = 1500, and
// 60 or more gives 12000. A NaN speed gives 0.
float impactDamage(float speed)
{
    if (!(speed > DAMAGE_SPEED))
    {
        return 0.0f;
    }
    const float s = std::min(speed, DAMAGE_SPEED_CAP);
    return (s - DAMAGE_SPEED) * s * DAMAGE_FACTOR;
}

// Maps damage to 50..100: 0 gives 50, 1500 gives 75, and 3000 or more gives 100. Both the jolt and
// the collision sound use this scale.
uint32_t impactLoudness(float damage)
{
    return static_cast<uint32_t>(std::min(50.0f + 50.0f * damage / 3000.0f, 100.0f));
}

// The one is added after the cap, so the largest count is 41. A hit too slow for damage but at
// speed 5 or more still gives one spark; damage of 1500 gives 7 + 1 = 8.
int32_t impactSparkCount(float damage, float speed, bool pedestrian)
{
    if (pedestrian || speed < SOUND_SPEED)
    {
        return 0;
    }
    return std::min(static_cast<int32_t>(damage * 0.005f), MAX_SPARKS) + 1;
}

void CContact::resolve()
{
    CEntity* a = volumeA->ownerEntity();
    CEntity* b = volumeB != nullptr ? volumeB->ownerEntity() : nullptr;
    CContactPoint& cp = *contactPoint;
    // Both bodies go back to where they stood at the contact's moment.
    if (a != nullptr && a->rigidBody != nullptr)
    {
        a->rigidBody->blend(timeFraction);
    }
    // With cp.entityB null, B is neither rewound here nor pushed below, yet it still records the
    // collision and takes damage.
    if (b != nullptr && cp.entityB != nullptr && b->rigidBody != nullptr)
    {
        b->rigidBody->blend(timeFraction);
    }
    // Comes after both blends because the levers are measured from the body positions at this
    // moment.
    cp.computeImpulse();
    const float j = cp.impulse;
    const CVector3 n = cp.normal;
    const CVector3 p = cp.point;
    const float massA = massOf(a);
    const float massB = volumeB != nullptr ? massOf(b) : ABSENT_MASS;
    // The impulse over the reduced mass, which is the change in relative speed for a push through
    // both centres. Two masses of 1000 and an impulse of 15000 give 30.
    const float speed = (massA + massB) * j / (massA * massB);
    const float damage = impactDamage(speed);
    // Both start at the full damage and keep it when there is no second volume or one of the two
    // is static, since no split is made then.
    float shareA = damage;
    float shareB = damage;
    bool rammed = false;
    if (damage > 0.0f)
    {
        if (volumeB != nullptr && !volumeA->staticFlag && !volumeB->staticFlag)
        {
            splitShares(a, b, massA, massB, shareA, shareB);
        }
        if (ramsAt(a, p))
        {
            shareA *= RAM_OWN_FACTOR;
            shareB *= RAM_OTHER_FACTOR;
            rammed = true;
        }
        // Tested independently of A, so in a head-on ram both factors apply and each share ends at
        // 0.2 * 3 = 0.6 of its value.
        if (ramsAt(b, p))
        {
            shareB *= RAM_OWN_FACTOR;
            shareA *= RAM_OTHER_FACTOR;
            rammed = true;
        }
        if (gForceFeedback != nullptr)
        {
            // At most one jolt is played per contact, from the share as it stands after the split
            // and the ram factors.
            if (a != nullptr && a == gViewedObject)
            {
                jolt(shareA);
            }
            else if (b != nullptr && b == gViewedObject)
            {
                jolt(shareB);
            }
        }
    }
    // The sound starts at a lower speed than damage does, so light knocks are heard at loudness
    // 50. Loudness follows the unsplit damage.
    if (speed > SOUND_SPEED && gSoundManager != nullptr)
    {
        // A vehicle striking something sounds like the thing it struck; otherwise A's own surface
        // is heard.
        CEntity* source = b != nullptr && a != nullptr && a->isKindOf(VEHICLE_TAG) ? b : a;
        if (source != nullptr && source->surfaceSound != nullptr)
        {
            const CSoundDescriptor* sound =
                rammed ? &RAM_SOUND : source->surfaceSound->findEvent("Collision");
            CSoundManager::playOneShot(p, sound, static_cast<uint16_t>(impactLoudness(damage)));
        }
    }

    // Sparks fly with the bodies, or off the surface they struck.
    if (gEffectManager != nullptr && a != nullptr)
    {
        CVector3 v;
        a->getVelocity(v);
        if (b != nullptr && !volumeB->staticFlag)
        {
            CVector3 other;
            b->getVelocity(other);
            // Slightly less than the mean: speeds of 10 and 20 in one direction give 13.5.
            v = vectorScale(SHARED_SPARK_VELOCITY, vectorAdd(v, other));
        }
        else
        {
            // Taking away 1.1 times the normal part turns it round weakly: -10 along the normal
            // becomes +1, and the sliding part is kept.
            v = vectorSubtract(v, vectorScale(REFLECTED_SPARK_VELOCITY * v.dot(n), n));
        }
        const int32_t sparks = impactSparkCount(damage, speed, isPedestrian(a) || isPedestrian(b));
        // Horizontal and at right angles to the normal. For a vertical normal it is zero, so the
        // sparks get no sideways spread.
        const CVector3 side = vectorCross(n, {0.0f, 1.0f, 0.0f});
        for (int32_t i = 0; i < sparks; ++i)
        {
            CVector3 d = vectorScale(static_cast<float>(randomSigned16()) * 5.0f / 32768.0f, side);
            d.y += static_cast<float>(random15()) * 6.0f / 32768.0f;
            d = vectorSubtract(d, vectorScale(static_cast<float>(random15()) * 0.1f / 32768.0f, v));
            gEffectManager->spawn(SPARK_KIND, &p, &v, &d, 0.0f);
        }
    }

    if (a != nullptr)
    {
        // The normal runs from B towards A, so A is pushed along it and B by the same amount
        // against it.
        const CVector3 push = vectorScale(j, n);
        a->recordCollision(1, static_cast<int32_t>(timeFraction), p, push, b);
        if (a->rigidBody != nullptr)
        {
            a->rigidBody->applyImpulse(p, push);
            a->syncFromBody();
        }
        if (gDamageManager != nullptr)
        {
            // applyDamage() receives a direction in its hitPoint argument here: for each party,
            // the one pointing towards the other.
            const CVector3 away = vectorScale(-1.0f, n);
            if (volumeB != nullptr)
            {
                // A pedestrian is not hurt by running into static things, nor by a contact without
                // a second volume. In other cases the call is made even for a zero share, so an AI
                // driver still has the hit recorded.
                if (!(volumeA->pedestrianFlag && volumeB->staticFlag))
                {
                    gDamageManager->applyDamage(a, attackerOf(b), shareA, false, &away, false);
                }
            }
            else if (!volumeA->pedestrianFlag)
            {
                // Passes the unsplit damage, so the ram factor does not lessen it, and there is
                // nobody to credit.
                gDamageManager->applyDamage(a, nullptr, damage, false, &away, false);
            }
        }
        if (damage != 0.0f)
        {
            dentCar(a, p, n, shareA);
        }
    }
    if (b != nullptr)
    {
        const CVector3 push = vectorScale(-j, n);
        b->recordCollision(1, static_cast<int32_t>(timeFraction), p, push, a);
        if (cp.entityB != nullptr && b->rigidBody != nullptr)
        {
            b->rigidBody->applyImpulse(p, push);
            b->syncFromBody();
        }
        if (gDamageManager != nullptr)
        {
            gDamageManager->applyDamage(b, attackerOf(a), shareB, false, &n, false);
        }
        if (damage != 0.0f)
        {
            dentCar(b, p, vectorScale(-1.0f, n), shareB);
        }
    }
}
