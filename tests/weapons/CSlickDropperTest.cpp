/*
 * Drives oil and fire droppers through their firing cycle: the tank that drains, the strip laid on
 * the ground, the references that hold it, the choice to drop on a pursuer, and saving. The
 * fixture supplies weapon files and points the slick and flame globals at its own lists. A dropper
 * is mounted on a simple car, then stepped with the trigger held or released. While a burst lasts
 * the dropper and the global list both hold the strip; afterwards the list alone keeps it in
 * effect.
 */
#include "weapons/CSlickDropper.h"

#include "WeaponTestSupport.h"
#include "core/CRandom.h"
#include "weapons/CFireTrail.h"
#include "weapons/COilSlick.h"
#include "weapons/CWeaponBuilder.h"
#include "weapons/CWeaponSystem.h"

#include <cstdio>

namespace
{
// A vehicle driving along its forward axis at the given speed.
class CDrivenVehicle : public CEntity
{
  public:
    // A plain entity that answers to the combat vehicle's tag, so code that asks by tag takes it
    // for a vehicle. Its velocity keeps the sign of forwardSpeed but getSpeed does not: at -10 the
    // speed is 10 and only the velocity shows that it is reversing.
    explicit CDrivenVehicle(float speed) : CEntity("car", nullptr, 0), forwardSpeed(speed) {}
    bool isKindOf(uint32_t tag) const override
    {
        return tag == CCombatVehicle::TAG || CEntity::isKindOf(tag);
    }
    void getVelocity(CVector3& out) override { out = vectorScale(forwardSpeed, transform.row(2)); }
    float getSpeed() override { return std::fabs(forwardSpeed); }
    float forwardSpeed;
};

// The lists are members of the fixture, so the globals are cleared in TearDown, before the lists
// are destroyed. The base set-up runs first and the base tear-down last, so the base fixture's
// state surrounds everything done here.
class CSlickDropperFiles : public CWeaponFiles
{
  protected:
    void SetUp() override
    {
        CWeaponFiles::SetUp();
        // The tank holds 40 times Max_Ammo, so these files give 400 for oil and 200 for fire.
        files({{"gdoil.wdf", "Weapon_Name O\n{\nMax_Ammo 10\n}\n"},
               {"gdfire.wdf", "Weapon_Name F\n{\nMax_Ammo 5\n}\n"}});
        gSlickList = &slicks;
        gFlameList = &flames;
    }
    void TearDown() override
    {
        gSlickList = nullptr;
        gFlameList = nullptr;
        CWeaponFiles::TearDown();
    }

    static CRef<CSlickDropper> build(const char* tag)
    {
        auto* dropper =
            dynamic_cast<CSlickDropper*>(CWeaponBuilder::createWeapon(tag, "H_REAR", 3));
        // A fatal assertion cannot be used in a function that returns a value, so a failed cast is
        // reported here and a null reference goes back to the caller.
        EXPECT_NE(dropper, nullptr);
        return CRef<CSlickDropper>::adopt(dropper);
    }

    // A dropper on the back of a car at z, one unit up and pointing backwards (-z).
    CRef<CSlickDropper> mounted(const char* tag)
    {
        CRef<CSlickDropper> dropper = build(tag);
        dropper->transform.setFrame({0.0f, 1.0f, -2.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f});
        // The car takes over one reference through addChild and the returned CRef holds another,
        // so one has to be added for the pair.
        dropper->addRef();
        car->addChild(dropper.get());
        return dropper;
    }

    // Changes only the position row; the car's axes stay as they were.
    void driveTo(float z) { car->transform.setRow(3, {0.0f, 0.0f, z}); }

    // The trigger is set anew before every firing step, so a step does not depend on what the one
    // before left behind. A timeAgo above 0 replays a shot that happened that long before.
    static void step(CSlickDropper& dropper, float dt, bool trigger, float timeAgo = 0.0f)
    {
        dropper.setTrigger(trigger);
        dropper.updateFiring(dt, timeAgo);
    }

    CListedObjectList slicks;
    CListedObjectList flames;
    CRef<CDrivenVehicle> car = CRef<CDrivenVehicle>::adopt(new CDrivenVehicle(10.0f));
};
} // namespace

TEST_F(CSlickDropperFiles, OnlyTheOilDropperNameInAnyCaseDropsOil)
{
    const struct
    {
        const char* tag;
        int32_t kind;
        const char* file;
        int32_t maxAmmo;
    } cases[] = {{"Oil_Dropper", CSlickDropper::OIL, "gdoil.wdf", 400},
                 {"OIL_dropper", CSlickDropper::OIL, "gdoil.wdf", 400},
                 {"Fire_Dropper", CSlickDropper::FIRE, "gdfire.wdf", 200}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tag);
        CRef<CSlickDropper> dropper = build(c.tag);
        EXPECT_EQ(dropper->dropKind, c.kind);
        EXPECT_STREQ(dropper->fileName, c.file);
        EXPECT_EQ(dropper->maxAmmo, c.maxAmmo);
        EXPECT_FLOAT_EQ(dropper->fuel, static_cast<float>(c.maxAmmo));
        EXPECT_FLOAT_EQ(dropper->fireInterval, 0.1f);
    }
    CSlickDropper other("Glue_Dropper", 3); // any other name is a fire dropper
    EXPECT_EQ(other.dropKind, CSlickDropper::FIRE);
}

TEST_F(CSlickDropperFiles, ATankOfTenEmptiesAfterTenSecondsOfDropping)
{
    CRef<CSlickDropper> dropper = mounted("Oil_Dropper");
    // Fuel drains at 40 a second, or 4 a step: after 99 steps 400 - 396 = 4 is left. Two more
    // steps follow instead of one, so that a rounding remnant cannot keep the tank from running
    // dry, and the fuel must then be exactly 0, not negative.
    for (int i = 0; i < 99; ++i)
    {
        step(*dropper, 0.1f, true);
    }
    EXPECT_NEAR(dropper->fuel, 4.0f, 1e-3f);
    EXPECT_EQ(dropper->ammo, static_cast<int32_t>(dropper->fuel));
    EXPECT_NE(dropper->slick, nullptr);
    step(*dropper, 0.1f, true);
    step(*dropper, 0.1f, true);
    EXPECT_EQ(dropper->fuel, 0.0f);
    EXPECT_EQ(dropper->ammo, 0);
    EXPECT_EQ(dropper->slick, nullptr); // dry: the strip is let go
    EXPECT_FLOAT_EQ(dropper->getReloadFraction(), 1.0f);
}

TEST_F(CSlickDropperFiles, ABurstLaysAStripThatGrowsAsTheCarMoves)
{
    CRef<CSlickDropper> dropper = mounted("Oil_Dropper");
    step(*dropper, 0.1f, true);
    COilSlick* first = dropper->slick;
    ASSERT_NE(first, nullptr);
    // A new strip starts with three sections, the last of them at the drop point and the first 3.8
    // further back, so it covers ground before the car has moved.
    EXPECT_EQ(first->count, 3);
    // Half a unit behind the dropper: the drop point, on the ground.
    EXPECT_FLOAT_EQ(first->sections[2][0].z, -2.5f);
    EXPECT_FLOAT_EQ(first->sections[2][0].y, 0.09f);
    EXPECT_NEAR(first->sections[0][0].z, -2.5f - 3.8f, 1e-5f); // along the mount's forward axis
    step(*dropper, 0.1f, true);                                // standing still: nothing more
    EXPECT_EQ(first->count, 3);
    driveTo(2.0f);
    step(*dropper, 0.1f, true);
    EXPECT_EQ(first->count, 4);
    EXPECT_EQ(slicks.count, 1);

    // Released, the strip is let go; the next burst lays a new one.
    step(*dropper, 0.1f, false);
    EXPECT_EQ(dropper->slick, nullptr);
    // The slick list's reference is the only one left, which is why the pointer can still be used
    // here and why the old strip still counts as a slick at the end of the test.
    EXPECT_EQ(first->refCount(), 1);
    // The replayed burst is 0.25 s old, so the new strip starts with 14.75 s of its 15 s life.
    step(*dropper, 0.1f, true, 0.25f);
    ASSERT_NE(dropper->slick, nullptr);
    EXPECT_NE(dropper->slick, first);
    EXPECT_EQ(slicks.count, 2);
    EXPECT_FLOAT_EQ(dropper->slick->life, 15.0f - 0.25f); // a replayed burst ages the strip
    EXPECT_TRUE(isPointOnSlick(first->centres[0]));
}

TEST_F(CSlickDropperFiles, TheFireDropperLaysFireOfTheVehicle)
{
    CRef<CSlickDropper> dropper = mounted("Fire_Dropper");
    step(*dropper, 0.1f, true);
    ASSERT_NE(dropper->flameTrail, nullptr);
    EXPECT_EQ(dropper->slick, nullptr);
    CObjectHeader* owner = nullptr;
    EXPECT_TRUE(isPointInFlames(dropper->flameTrail->centres[1], &owner));
    EXPECT_EQ(owner, car.get()); // nobody drives it: the fire is the car's own
    // Fire and oil are looked up in separate lists, so burning ground does not count as a slick.
    EXPECT_FALSE(isPointOnSlick(dropper->flameTrail->centres[1]));
    // The burst ends: the dropper lets its trail go, which lets the car go in its turn.
    step(*dropper, 0.1f, false);
    EXPECT_EQ(dropper->flameTrail, nullptr);
}

TEST_F(CSlickDropperFiles, AVehicleDyingMidBurstIsLetGoByItsFireTrail)
{
    // Nobody drives the car, so the trail holds the car that holds the dropper that holds the
    // trail; the death must break that ring or the car is never freed.
    CWeaponSystem rack(6, car.get());
    CRef<CSlickDropper> dropper = mounted("Fire_Dropper");
    rack.addWeapon(dropper.get());
    // Counted after the rack and the dropper are in place, so the one extra reference seen below
    // can only come from the trail.
    const int32_t carReferences = car->refCount();
    step(*dropper, 0.1f, true);
    CFireTrail* trail = dropper->flameTrail;
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(car->refCount(), carReferences + 1);

    rack.placeWeaponsAtOwner();
    EXPECT_EQ(dropper->flameTrail, nullptr);
    EXPECT_EQ(trail->refCount(), 1); // the flame list's alone
    CObjectHeader* owner = nullptr;
    EXPECT_TRUE(isPointInFlames(trail->centres[0], &owner)); // the laid fire still burns
    EXPECT_EQ(owner, car.get());
    // The list holds the trail's last reference, so clearing it frees the trail, and the trail
    // then gives back its reference to the car. The trail pointer must not be used after this.
    flames.clear();
    EXPECT_EQ(car->refCount(), carReferences);
}

TEST_F(CSlickDropperFiles, DropsOnATargetFollowingCloselyBehind)
{
    const struct
    {
        const char* what;
        float carSpeed;
        CVector3 target;
        CVector3 targetForward;
        float targetSpeed;
        bool drops;
    } cases[] = {
        {"close behind", 10.0f, {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}, 8.0f, true},
        {"dropper too slow", 6.9f, {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}, 8.0f, false},
        {"target too slow", 10.0f, {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}, 3.9f, false},
        {"reversing", -10.0f, {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}, 8.0f, false},
        {"ahead", 10.0f, {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 1.0f}, 8.0f, false},
        {"off its path", 10.0f, {30.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}, 8.0f, false},
        {"far behind", 10.0f, {0.0f, 0.0f, -110.0f}, {0.0f, 0.0f, 1.0f}, 8.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Restarting the generator keeps one case's random draws from changing the next one's
        // outcome.
        gRandomState = RANDOM_START_STATE;
        // The car has to be replaced before mounted is called, since that attaches the dropper to
        // whichever car the fixture holds at the time.
        car = CRef<CDrivenVehicle>::adopt(new CDrivenVehicle(c.carSpeed));
        CRef<CSlickDropper> dropper = mounted("Oil_Dropper");
        CRef<CDrivenVehicle> target =
            CRef<CDrivenVehicle>::adopt(new CDrivenVehicle(c.targetSpeed));
        target->transform.setFrame(c.target, c.targetForward, {0.0f, 1.0f, 0.0f});
        EXPECT_EQ(dropper->trackTarget(target.get(), 0.5f, 0.5f, false), c.drops);
        EXPECT_FLOAT_EQ(dropper->trackTimer, c.drops ? 0.8f : 0.0f);
    }
    // An empty tank never drops.
    car = CRef<CDrivenVehicle>::adopt(new CDrivenVehicle(10.0f));
    // The set-up repeats the close-behind case, which does drop, so the empty tank is the only
    // reason left to refuse.
    CRef<CSlickDropper> dry = mounted("Oil_Dropper");
    dry->setAmmo(0);
    CRef<CDrivenVehicle> target = CRef<CDrivenVehicle>::adopt(new CDrivenVehicle(8.0f));
    target->transform.setFrame({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    gRandomState = RANDOM_START_STATE;
    EXPECT_FALSE(dry->trackTarget(target.get(), 0.5f, 0.5f, false));
}

TEST_F(CSlickDropperFiles, TheTankRoundTripsThroughASave)
{
    CRef<CSlickDropper> dropper = build("Fire_Dropper");
    dropper->setAmmo(77);
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(dropper->save(stream));
    std::rewind(stream);
    // The copy starts with a full tank of 5 * 40 = 200, so a fuel of 77 can only have come from
    // the stream, while the capacity must come through the load unchanged.
    CRef<CSlickDropper> copy = build("Fire_Dropper");
    ASSERT_TRUE(copy->load(stream));
    std::fclose(stream);
    EXPECT_FLOAT_EQ(copy->fuel, 77.0f);
    EXPECT_FLOAT_EQ(copy->fuelCapacity, 200.0f);
}
