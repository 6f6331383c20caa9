/*
 * Builds flame throwers from small definition files and steps them by hand. Each step sets the
 * trigger and then updates firing, which burns fuel and, if there is a nozzle, creates the flame
 * stream and switches it on or off. The stream is shared between the weapon and the global draw
 * list, so the fixture supplies that list and empties it afterwards. Target tracking measures from
 * the stream's start, so it needs a step to have run first.
 */
#include "weapons/CFlameThrower.h"

#include "WeaponTestSupport.h"
#include "core/CGameClock.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "weapons/CWeaponBuilder.h"

#include <cstdio>

namespace
{
class CFlameThrowerFiles : public CWeaponFiles
{
  protected:
    void SetUp() override
    {
        // The base fixture comes first, as the definition files are added to what it sets up.
        CWeaponFiles::SetUp();
        files({{"gflthro.wdf", "Weapon_Name F\n{\nMax_Ammo 10\nDamages 7\n}\n"},
               {"gflthrot.wdf", "Weapon_Name T\n{\nMax_Ammo 0\n}\n"}});
        gDrawList = &drawList;
    }
    void TearDown() override
    {
        // The list owns a reference to each item. Taking first() anew each time avoids stepping
        // from a removed item, and removal comes before release so that the list never holds a
        // destroyed object.
        for (CObjectHeader* item = drawList.first(); item != nullptr; item = drawList.first())
        {
            drawList.remove(item);
            item->release();
        }
        gDrawList = nullptr;
        CWeaponFiles::TearDown();
    }

    static CRef<CFlameThrower> build(const char* tag)
    {
        // The builder returns a general weapon; the cast checks that the tag led to this class,
        // and the reference that came with it is adopted rather than counted again.
        auto* thrower =
            dynamic_cast<CFlameThrower*>(CWeaponBuilder::createWeapon(tag, "H_INTERNAL", 1));
        EXPECT_NE(thrower, nullptr);
        return CRef<CFlameThrower>::adopt(thrower);
    }

    // On a car at the origin, the nozzle one unit up looking along +z.
    CRef<CFlameThrower> mounted()
    {
        CRef<CFlameThrower> thrower = build("Flame_Thrower");
        auto* nozzle = new CHierarchyNode("jet_PF");
        // Row 3 of the transform is the position; the heading stays +z.
        nozzle->transform.setRow(3, {0.0f, 1.0f, 0.0f});
        car->addChild(nozzle);
        // Set by hand, since the weapon is not mounted through the car. Without it the update
        // makes no stream.
        thrower->muzzleNode = nozzle;
        return thrower;
    }

    static void step(CFlameThrower& thrower, float dt, bool trigger)
    {
        // Has to be repeated for every step because updateFiring clears the trigger.
        thrower.setTrigger(trigger);
        thrower.updateFiring(dt, 0.0f);
    }

    CList<CObjectHeader> drawList;
    CRef<CTestVehicle> car = CRef<CTestVehicle>::adopt(new CTestVehicle());
};

// A target that moves with the given velocity.
class CMovingTarget : public CEntity
{
  public:
    CMovingTarget(const CVector3& at, const CVector3& v)
        : CEntity("target", nullptr, 0), velocity(v)
    {
        // Places the target directly; it never moves by itself, and only the velocity it reports
        // tells the weapon where it is heading.
        transform.setRow(3, at);
    }
    void getVelocity(CVector3& out) override { out = velocity; }
    CVector3 velocity;
};
} // namespace

TEST_F(CFlameThrowerFiles, BothNamesBuildAFullTankOfFortyUnitsPerRound)
{
    const struct
    {
        const char* tag;
        const char* file;
        int32_t maxAmmo;
        // Max_Ammo 10 becomes 10 * 40 = 400 units. With a capacity of 0 the fraction is -1, a
        // marker in place of a division by zero. The second row shows that the tag's case does not
        // matter.
        float fraction;
    } cases[] = {{"Flame_Thrower", "gflthro.wdf", 400, 1.0f},
                 {"FLAME_THROWER", "gflthro.wdf", 400, 1.0f},
                 {"Turreted_Flame_Thrower", "gflthrot.wdf", 0, -1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tag);
        CRef<CFlameThrower> thrower = build(c.tag);
        EXPECT_STREQ(thrower->fileName, c.file);
        EXPECT_EQ(thrower->maxAmmo, c.maxAmmo);
        EXPECT_EQ(thrower->ammo, c.maxAmmo);
        // Fuel is the fractional tank and ammo its whole-number counterpart; both start full.
        EXPECT_FLOAT_EQ(thrower->fuel, static_cast<float>(c.maxAmmo));
        EXPECT_FLOAT_EQ(thrower->getAmmoFraction(), c.fraction);
        EXPECT_EQ(thrower->groupId, 7);
        EXPECT_FLOAT_EQ(thrower->fireInterval, 0.1f);
    }
}

TEST_F(CFlameThrowerFiles, TheFirstStepMakesTheStreamUnlitAndInTheDrawList)
{
    CRef<CFlameThrower> thrower = mounted();
    // The stream is made even with the trigger released, so it exists before the first shot.
    step(*thrower, 0.1f, false);
    ASSERT_TRUE(thrower->stream);
    EXPECT_FALSE(thrower->stream->firing);
    EXPECT_FLOAT_EQ(thrower->stream->damageRate, 7.0f);
    EXPECT_EQ(drawList.first(), thrower->stream.get());
    // One reference belongs to the weapon, one to the draw list.
    EXPECT_EQ(thrower->stream->refCount(), 2);
    // Gone with the weapon: the draw list finds it dead.
    CFlameStream* stream = thrower->stream.get();
    thrower.reset();
    EXPECT_FALSE(stream->isAlive());
}

TEST_F(CFlameThrowerFiles, TheTankDrainsFortyASecondAndNeverRefillsByItself)
{
    CRef<CFlameThrower> thrower = mounted();
    step(*thrower, 0.5f, true);
    // 400 - 0.5 * 40 = 380.
    EXPECT_FLOAT_EQ(thrower->fuel, 380.0f);
    EXPECT_EQ(thrower->ammo, 380);
    EXPECT_TRUE(thrower->stream->firing);
    // The update has used up the trigger, so firing on needs it set again.
    EXPECT_EQ(thrower->trigger, 0);
    step(*thrower, 5.0f, false);
    EXPECT_FLOAT_EQ(thrower->fuel, 380.0f);
    EXPECT_FALSE(thrower->stream->firing);
    // The reload fraction is 0 while fuel is left, even in a partly used tank, and 1 once it is
    // empty.
    EXPECT_FLOAT_EQ(thrower->getReloadFraction(), 0.0f);

    // The last of the tank: emptied and not firing; an empty tank never lights the stream.
    thrower->setAmmo(2);
    step(*thrower, 0.05f, true);
    EXPECT_FLOAT_EQ(thrower->fuel, 0.0f);
    EXPECT_FALSE(thrower->stream->firing);
    EXPECT_FLOAT_EQ(thrower->getReloadFraction(), 1.0f);
    for (int i = 0; i < 3; ++i)
    {
        step(*thrower, 0.1f, true);
        EXPECT_FALSE(thrower->stream->firing);
    }
    thrower->refill();
    EXPECT_FLOAT_EQ(thrower->fuel, 400.0f);
}

TEST_F(CFlameThrowerFiles, WithoutANozzleItMakesNoStream)
{
    CRef<CFlameThrower> thrower = build("Flame_Thrower");
    step(*thrower, 1.0f, true);
    // Fuel burns without a nozzle too: 400 - 1.0 * 40 = 360.
    EXPECT_FLOAT_EQ(thrower->fuel, 360.0f);
    EXPECT_FALSE(thrower->stream);
    // With no stream there is no point to measure from, so tracking must answer false and not
    // reach through the null stream.
    EXPECT_FALSE(thrower->trackTarget(car.get(), 0.5f, 0.5f, false));
}

TEST_F(CFlameThrowerFiles, ABurstStartsWhenTheTargetComesWithinFiveUnitsInTheNextSecond)
{
    // Tracking divides the nozzle's last movement by this step to get its speed: 1.0 in 0.1 s is
    // 10 units a second.
    gGameClock.delta = 0.1f;
    const struct
    {
        const char* what;
        CVector3 at;
        CVector3 velocity;
        float nozzleStep; // along z in the last 0.1 s step
        // True where the distance is on one side of 5 units now and on the other a second later.
        // Closing in goes from 12 to 2, leaving the reach from 3 to 8; standing close by stays at
        // 3 and keeping pace has no relative speed, so neither starts a burst.
        bool bursts;
    } cases[] = {
        {"closing in", {0.0f, 1.0f, 12.0f}, {0.0f, 0.0f, -10.0f}, 0.0f, true},
        {"overtaken by the nozzle", {0.0f, 1.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 1.0f, true},
        {"leaving the reach", {0.0f, 1.0f, 3.0f}, {0.0f, 0.0f, 5.0f}, 0.0f, true},
        {"too far", {0.0f, 1.0f, 20.0f}, {0.0f, 0.0f, -10.0f}, 0.0f, false},
        {"moving away", {0.0f, 1.0f, 6.0f}, {0.0f, 0.0f, 10.0f}, 0.0f, false},
        {"standing close by", {0.0f, 1.0f, 3.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, false},
        {"keeping pace", {0.0f, 1.0f, 3.0f}, {0.0f, 0.0f, 20.0f}, 2.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CRef<CFlameThrower> thrower = mounted();
        // Creates the stream, whose curveStart is read next.
        step(*thrower, 0.1f, false);
        // Puts the previous nozzle position back along z, which makes the nozzle seem to have
        // moved although nothing in the scene did.
        thrower->previousNozzle =
            vectorSubtract(thrower->stream->curveStart, {0.0f, 0.0f, c.nozzleStep});
        CRef<CMovingTarget> target =
            CRef<CMovingTarget>::adopt(new CMovingTarget(c.at, c.velocity));
        // The call that starts a burst still returns false; it only sets the timer, and the next
        // call returns true while that runs.
        EXPECT_FALSE(thrower->trackTarget(target.get(), 0.5f, 0.5f, false));
        EXPECT_FLOAT_EQ(thrower->trackTimer, c.bursts ? 0.9f : 0.0f);
        EXPECT_EQ(thrower->trackTarget(target.get(), 0.5f, 0.5f, false), c.bursts);
    }
}

TEST_F(CFlameThrowerFiles, TheTankRoundTripsThroughASave)
{
    CRef<CFlameThrower> thrower = build("Flame_Thrower");
    thrower->setAmmo(123);
    // Differs from the 400 a fresh weapon has, so the copy can only get it from the save.
    thrower->fuelCapacity = 456.5f;
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(thrower->save(stream));
    std::rewind(stream);
    CRef<CFlameThrower> copy = build("Flame_Thrower");
    // Load starts at the very beginning of what save wrote; nothing is read ahead of it.
    ASSERT_TRUE(copy->load(stream));
    EXPECT_FLOAT_EQ(copy->fuel, 123.0f);
    EXPECT_FLOAT_EQ(copy->fuelCapacity, 456.5f);
    FILE* cut = std::tmpfile(); // cut short inside the fuel
    ASSERT_NE(cut, nullptr);
    // A single byte is too short for a float, so load has to report failure.
    std::fputc(0, cut);
    std::rewind(cut);
    EXPECT_FALSE(copy->load(cut));
    std::fclose(cut);
    std::fclose(stream);
}
