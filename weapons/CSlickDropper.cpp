/*
 * Lays oil or fire strips behind a vehicle and decides for an AI driver when to do so.
 * updateFiring drains the tank and either extends the current strip or lets go of it, so one
 * unbroken burst forms one strip. trackTarget tests speed, fuel and position, then starts a timer
 * that keeps its answer at yes.
 */
#include "weapons/CSlickDropper.h"

#include "core/CEntity.h"
#include "core/CRandom.h"
#include "sound/CSoundManager.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CFireTrail.h"
#include "weapons/COilSlick.h"
#include "weapons/CWeaponBuilder.h"

#include <cmath>
#include <strings.h>

namespace
{
using CSlickDropperBuilder = CWeaponBuilderFor<CSlickDropper>;

CSlickDropperBuilder gOilDropperBuilder("Oil_Dropper");
CSlickDropperBuilder gFireDropperBuilder("Fire_Dropper");

constexpr float DROPPER_SPEED = 7.0f; // the dropping vehicle at least
constexpr float TARGET_SPEED = 4.0f;  // the target at least

// A null tag counts as not oil, so it gets the fire file and the fire kind alike.
bool isOil(const char* tag) { return tag != nullptr && strcasecmp(tag, "Oil_Dropper") == 0; }

// An object that is no entity counts as standing still and so fails the speed tests in
// trackTarget.
float speedOf(CObjectHeader* object)
{
    auto* entity = dynamic_cast<CEntity*>(object);
    return entity != nullptr ? entity->getSpeed() : 0.0f;
}

// Whose fire it is: the vehicle's driver, or whatever the dropper hangs from.
CObjectHeader* fireOwnerOf(CHierarchyNode* root)
{
    auto* vehicle =
        root->isKindOf(CCombatVehicle::TAG) ? dynamic_cast<CCombatVehicle*>(root) : nullptr;
    return vehicle != nullptr ? vehicle->getOperator() : root;
}
} // namespace

CSlickDropper::CSlickDropper(const char* tag, int32_t mount)
    : CEnergyWeapon(tag, mount, isOil(tag) ? "gdoil.wdf" : "gdfire.wdf"),
      dropKind(isOil(tag) ? OIL : FIRE)
{
    firingSound = CSoundManager::createSound("wpaispla.wav", this, 11, 6, 8, mount);
}

CSlickDropper::~CSlickDropper() { endStrips(); }

CHierarchyNode* CSlickDropper::mountNode() { return muzzleNode != nullptr ? muzzleNode : this; }

// Clearing the pointers makes repeated calls harmless: an empty tank, the owner's death and the
// destructor can all end the same strip.
void CSlickDropper::endStrips()
{
    if (flameTrail != nullptr)
    {
        flameTrail->release();
        flameTrail = nullptr;
    }
    if (slick != nullptr)
    {
        slick->release();
        slick = nullptr;
    }
}

void CSlickDropper::layStrip(float timeAgo)
{
    CHierarchyNode* node = mountNode();
    const CMatrix43 m = node->getWorldTransform(nullptr);
    const CVector3 p = vectorAdd(m.row(3), vectorScale(DROP_AHEAD, m.row(2)));
    if (dropKind == OIL)
    {
        slick = slick != nullptr ? slick->extend(p, m) : new COilSlick(p, m);
        // Taking the shot's age off the life makes a strip laid late end as if it had been laid on
        // time.
        slick->life -= timeAgo;
    }
    else
    {
        flameTrail = flameTrail != nullptr ? flameTrail->extend(p, m)
                                           : new CFireTrail(p, m, fireOwnerOf(node->getRoot()));
        flameTrail->life -= timeAgo;
    }
}

void CSlickDropper::updateFiring(float dt, float timeAgo)
{
    findOwner(mountNode(), dt);
    if (drainTank(dt))
    {
        layStrip(timeAgo);
    }
    else
    {
        endStrips(); // the next burst starts a strip of its own
    }
    finishStep(dt, timeAgo);
}

bool CSlickDropper::trackTarget(CObjectHeader* target, float, float, bool)
{
    // While the timer of an earlier yes is positive, none of the tests below is repeated.
    if (trackTimer > 0.0f)
    {
        return true;
    }
    auto* dropper = dynamic_cast<CEntity*>(getRoot());
    if (dropper == nullptr || target == nullptr || speedOf(dropper) < DROPPER_SPEED ||
        speedOf(target) < TARGET_SPEED)
    {
        return false;
    }
    // The fuller the tank, the likelier the drop. With maxAmmo 100, a draw of 16500 gives 17.5: a
    // tank holding 10 refuses and one holding 20 goes on.
    const float chance =
        static_cast<float>(random15()) * 0.35f * static_cast<float>(maxAmmo) / 33000.0f;
    if (chance > fuel)
    {
        return false;
    }
    const CVector3 forward = dropper->transform.row(2);
    const CVector3 position = dropper->transform.row(3);
    CVector3 velocity;
    dropper->getVelocity(velocity);
    if (velocity.dot(forward) < 0.0f)
    {
        return false; // reversing
    }
    CVector3 d;
    float d2 = 0.0f;
    if (!isInDropReach(position, forward, target->transform.row(3), d, d2))
    {
        return false;
    }
    const CVector3 targetForward = target->transform.row(2);
    // The permitted sideways distance is 6 when both vehicles point along the same line and grows
    // to 14 when they are at right angles.
    const float w = (1.0f - std::fabs(targetForward.dot(forward))) * 8.0f + 6.0f;
    const float a = targetForward.dot(CVector3{d.x, 0.0f, d.z});
    // d2 - a * a is the squared sideways distance from the target's forward line. With d2 = 100
    // and a = 8 it is 36, which a width of 6 just accepts; a negative a means the offset points
    // against the target's heading.
    if (a < 0.0f || w * w - (d2 - a * a) < 0.0f)
    {
        return false;
    }
    trackTimer = DROP_SECONDS;
    return true;
}
