/*
 * Checks what a flare does to objects that touch it by calling onTouched directly. An IR missile
 * may take the flare as its new target, be ended close to it, or be left alone, depending on its
 * distance, its heading and what it is chasing. Other objects are ignored, whatever their
 * position.
 */
#include "weapons/CFlareAttachedEffect.h"

#include "WeaponTestSupport.h"
#include "weapons/CIRMissile.h"
#include "weapons/CRadarMissile.h"

namespace
{
// The values index the array of chased objects in the test below, so their order must match it:
// null, car, flare.
enum class Chasing
{
    NOTHING,
    OTHER,
    FLARE
};
} // namespace

TEST(CFlareAttachedEffect, IsAFlameMarkerAtItsFlare)
{
    const CVector3 at{4.0f, 5.0f, 6.0f};
    CRef<CFlareAttachedEffect> flare = CRef<CFlareAttachedEffect>::adopt(
        new CFlareAttachedEffect(&at, CFlareAttachedEffect::LURE_RADIUS));
    // The effect reports the flame kind, so code that goes by kind alone sees it as a flame.
    EXPECT_EQ(flare->kind, CAttachedEffect::KIND_FLAME);
    EXPECT_FLOAT_EQ(flare->radius, 150.0f);
    EXPECT_EQ(flare->transform.row(3).y, 5.0f);
    for (const uint32_t tag : {typeTag("AFXF"), typeTag("AFXX"), typeTag("HIER"), typeTag("OBJC")})
    {
        EXPECT_TRUE(flare->isKindOf(tag)) << tag;
    }
    // A null position is allowed and leaves the effect at the origin, which the later tests use to
    // place their flare.
    CRef<CFlareAttachedEffect> unplaced =
        CRef<CFlareAttachedEffect>::adopt(new CFlareAttachedEffect(nullptr, 150.0f));
    EXPECT_EQ(unplaced->transform.row(3).x, 0.0f);
}

// The flare at the origin; the missile at (x, 0, z) flying along its heading.
TEST(CFlareAttachedEffect, LuresOrEndsTheIrMissilesNearIt)
{
    struct Case
    {
        const char* what;
        float x;
        float z;
        CVector3 heading;
        Chasing chasing;
        Chasing chasingAfter;
        bool alive;
    };
    // From z -20 the flare lies along +z, so the heading's z is the cosine of the angle to it.
    // -0.29 is lured and -0.31 is not, which puts the limit between about 107 and 108 degrees.
    // Closer than 8 units a missile with a target is ended and keeps that target; at exactly 8 it
    // flies on.
    const Case cases[] = {
        {"heading straight away",
         0.0f,
         -20.0f,
         {0.0f, 0.0f, -1.0f},
         Chasing::NOTHING,
         Chasing::NOTHING,
         true},
        {"flying across the line",
         0.0f,
         -20.0f,
         {1.0f, 0.0f, 0.0f},
         Chasing::NOTHING,
         Chasing::FLARE,
         true},
        {"just inside the widest angle",
         0.0f,
         -20.0f,
         {0.95f, 0.0f, -0.29f},
         Chasing::NOTHING,
         Chasing::FLARE,
         true},
        {"just outside the widest angle",
         0.0f,
         -20.0f,
         {0.95f, 0.0f, -0.31f},
         Chasing::NOTHING,
         Chasing::NOTHING,
         true},
        {"chasing a car, far off",
         0.0f,
         -20.0f,
         {0.0f, 0.0f, 1.0f},
         Chasing::OTHER,
         Chasing::FLARE,
         true},
        {"chasing a car, passing close",
         7.9f,
         0.0f,
         {0.0f, 0.0f, 1.0f},
         Chasing::OTHER,
         Chasing::OTHER,
         false},
        {"reaching its flare",
         0.0f,
         -7.9f,
         {0.0f, 0.0f, 1.0f},
         Chasing::FLARE,
         Chasing::FLARE,
         false},
        {"on its way to its flare",
         0.0f,
         -8.0f,
         {0.0f, 0.0f, 1.0f},
         Chasing::FLARE,
         Chasing::FLARE,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CRef<CFlareAttachedEffect> flare =
            CRef<CFlareAttachedEffect>::adopt(new CFlareAttachedEffect(nullptr, 150.0f));
        CRef<CTestVehicle> car = CRef<CTestVehicle>::adopt(new CTestVehicle());
        // Made anew for each case, as a missile ended or lured in one case would spoil the next.
        CRef<CIRMissile> missile =
            CRef<CIRMissile>::adopt(new CIRMissile(nullptr, nullptr, 50.0f, 30.0f, 1.0f));
        // Row 2 is the heading and row 3 the position, the two things the flare judges by; the
        // missile is never updated, so both stay as set.
        missile->transform.setRow(2, c.heading);
        missile->transform.setRow(3, {c.x, 0.0f, c.z});
        CHierarchyNode* chased[] = {nullptr, car.get(), flare.get()};
        missile->setTarget(chased[static_cast<int>(c.chasing)]);
        flare->onTouched(missile.get());
        // Compares the actual object, so a missile still chasing the car is told apart from one
        // lured to the flare.
        EXPECT_EQ(missile->getTarget(), chased[static_cast<int>(c.chasingAfter)]);
        EXPECT_EQ(missile->isAlive(), c.alive);
        missile->setTarget(nullptr); // lets go of the flare
    }
}

TEST(CFlareAttachedEffect, IgnoresEverythingButIrMissiles)
{
    CRef<CFlareAttachedEffect> flare =
        CRef<CFlareAttachedEffect>::adopt(new CFlareAttachedEffect(nullptr, 150.0f));
    CRef<CRadarMissile> radar =
        CRef<CRadarMissile>::adopt(new CRadarMissile(nullptr, nullptr, 50.0f, 30.0f, 1.0f));
    radar->transform.setRow(2, {0.0f, 0.0f, 1.0f});
    // One unit from the flare and heading straight at it, well within both the distance and the
    // angle, so only the missile's type can be the reason it is left alone.
    radar->transform.setRow(3, {0.0f, 0.0f, -1.0f});
    flare->onTouched(radar.get());
    EXPECT_EQ(radar->getTarget(), nullptr);
    EXPECT_TRUE(radar->isAlive());
    CRef<CTestVehicle> car = CRef<CTestVehicle>::adopt(new CTestVehicle());
    flare->onTouched(car.get());
    EXPECT_TRUE(car->isAlive());
    // Only the test's reference remains: neither object has taken hold of the flare as a target.
    EXPECT_EQ(flare->refCount(), 1);
}
