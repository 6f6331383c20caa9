/*
 * Mounts an uplink on a carrier whose target and velocity the tests choose, then drives it through
 * setTrigger and updateFiring. A strike takes the target's position plus its lead, or a pending
 * point, drops it onto the ground or a bridge deck and leaves a beam in the draw list, where the
 * tests look for it. The charge timer is the real state: it holds the seconds still to wait, 0
 * means ready, and each firing update works the ammunition out from it as a gauge of 0 to 100.
 * Targeting, ammunition changes and saving are checked against that same timer.
 */
#include "weapons/CLarsUplink.h"

#include "WeaponTestSupport.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "sound/CSoundInstance.h"
#include "terrain/CHeightCluster.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CLarsBeam.h"
#include "weapons/CWeaponBuilder.h"

#include <cstdio>

namespace
{
// A combat vehicle whose driver's target is given, driving at a velocity.
class CUplinkCarrier : public CCombatVehicle
{
  public:
    CUplinkCarrier() : CCombatVehicle("carrier.vdf", nullptr, 0) {}
    // Null until a test sets it, which leaves the uplink with nothing to aim at.
    CEntity* getPedVehicle() override { return target; }
    void getVelocity(CVector3& out) override { out = velocity; }
    CEntity* target = nullptr;
    CVector3 velocity;
};

// Flat ground with a bridge deck 8 units up over x from 40 to 60, which only a look upward
// from below finds.
class CBridgeGround : public CHeightCluster
{
  public:
    CBridgeGround() : CHeightCluster(0, 0) {}
    bool intersectSegment(const CVector3& from, const CVector3& to, SegmentHit& hit, int) override
    {
        // Turns away level and downward segments first, which also keeps the divisor below above
        // zero. What remains must start at or under the deck and end at or over it.
        if (to.y <= from.y || from.x < 40.0f || from.x > 60.0f || from.y > 8.0f || to.y < 8.0f)
        {
            return false;
        }
        // The fraction of the way up at which the deck is met: from 0 to 100 it is 8 / 100 = 0.08.
        // The point keeps the start's x and z, which is exact for a vertical segment.
        hit.t = (8.0f - from.y) / (to.y - from.y);
        hit.point = {from.x, 8.0f, from.z};
        return true;
    }
};

class CLarsUplinkFiles : public CWeaponFiles
{
  protected:
    void SetUp() override
    {
        CWeaponFiles::SetUp();
        // The tests lean on both figures: a rate of 0.25 a second means a recharge of 1 / 0.25 = 4
        // seconds, and 300 is the damage each beam must carry.
        files({{"guplink.wdf", "Weapon_Name U\n{\nFire_Rate 0.25\nDamages 300\n}\n"}});
    }

    // The uplink on the carrier's turret, its muzzle frame below it.
    CLarsUplink& mounted()
    {
        auto* weapon = dynamic_cast<CLarsUplink*>(
            CWeaponBuilder::createWeapon("Turreted_LARS_Uplink", "H_TURRET", 2));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can be used only in functions
        // that return void.
        EXPECT_NE(weapon, nullptr);
        carrier->addChild(weapon);
        auto* muzzle = new CHierarchyNode("dish_PF");
        weapon->addChild(muzzle);
        weapon->muzzleNode = muzzle;
        return *weapon;
    }

    // Sets the trigger anew before each update, as a player holding or releasing it would. The
    // last argument is how long ago the shot happened, 0 for one fired now.
    static void step(CLarsUplink& uplink, float dt, bool trigger, float timeAgo = 0.0f)
    {
        uplink.setTrigger(trigger);
        uplink.updateFiring(dt, timeAgo);
    }

    // Each call walks the whole draw list again, so the count covers the beams of earlier strikes
    // that are still listed.
    std::vector<CLarsBeam*> beams()
    {
        std::vector<CLarsBeam*> found;
        for (CObjectHeader* item = world.draws.first(); item != nullptr; item = world.draws.next())
        {
            if (auto* beam = dynamic_cast<CLarsBeam*>(item))
            {
                found.push_back(beam);
            }
        }
        return found;
    }

    CTestWorldLists world;
    CRef<CUplinkCarrier> carrier = CRef<CUplinkCarrier>::adopt(new CUplinkCarrier());
    CRef<CMovingTarget> target = CRef<CMovingTarget>::adopt(
        new CMovingTarget(CVector3{100.0f, 0.0f, 50.0f}, CVector3{20.0f, 0.0f, 0.0f}));
};
} // namespace

TEST_F(CLarsUplinkFiles, IsAChargedLarsWeaponOfAHundredRounds)
{
    CLarsUplink& uplink = mounted();
    EXPECT_TRUE(uplink.isKindOf(CLarsUplink::TAG));
    EXPECT_TRUE(uplink.isKindOf(CWeapon::TAG));
    EXPECT_STREQ(uplink.fileName, "guplink.wdf");
    EXPECT_EQ(uplink.maxAmmo, 100);
    EXPECT_EQ(uplink.ammo, 100);
    // The timer counts down to 0, so a new uplink is ready to fire.
    EXPECT_EQ(uplink.chargeTimer, 0.0f);
    EXPECT_EQ(uplink.getReloadFraction(), 0.0f);
}

TEST_F(CLarsUplinkFiles, StrikesWhereTheTargetWillBeAndRechargesForFourSeconds)
{
    CLarsUplink& uplink = mounted();
    carrier->target = target.get();
    // The lead is two seconds of the target's motion, the time a beam takes to reach its strike
    // phase: 100 + 2 * 20 = 140.
    step(uplink, 0.01f, true);
    std::vector<CLarsBeam*> made = beams();
    ASSERT_EQ(made.size(), 1u);
    // Driving at 20 along x: struck 40 ahead, on the flat ground.
    EXPECT_EQ(made[0]->strikePoint, (CVector3{140.0f, 0.0f, 50.0f}));
    EXPECT_EQ(made[0]->damage, 300.0f);
    EXPECT_EQ(made[0]->attacker, carrier.get()); // nobody drives it
    EXPECT_EQ(uplink.strikeSound->position, made[0]->strikePoint);
    EXPECT_EQ(uplink.ammo, 0);
    EXPECT_FLOAT_EQ(uplink.getReloadFraction(), 1.0f);

    step(uplink, 1.0f, true); // recharging: no strike, a quarter of the gauge back
    EXPECT_EQ(uplink.ammo, 25);
    EXPECT_EQ(beams().size(), 1u);
    // The trigger is held throughout, so only the timer can stop a strike: 1.0 + 2.9 = 3.9 seconds
    // is still short of four.
    step(uplink, 2.9f, true);
    EXPECT_EQ(beams().size(), 1u);
    step(uplink, 0.1f, true); // four seconds: charged, and the trigger strikes again
    EXPECT_EQ(beams().size(), 2u);
}

TEST_F(CLarsUplinkFiles, AReplayedStrikeLeadsTheTargetByLess)
{
    CLarsUplink& uplink = mounted();
    carrier->target = target.get();
    // Half a second of the two has already passed, so the lead is 1.5 * 20 = 30 and the strike
    // falls at 100 + 30 = 130.
    step(uplink, 0.01f, true, 0.5f);
    ASSERT_EQ(beams().size(), 1u);
    EXPECT_EQ(beams()[0]->strikePoint.x, 130.0f);
}

TEST_F(CLarsUplinkFiles, WithoutATargetNothingIsStruckAndItStaysCharged)
{
    CLarsUplink& uplink = mounted();
    step(uplink, 0.01f, true);
    EXPECT_TRUE(beams().empty());
    // A trigger pull that finds nothing to strike must cost no charge.
    EXPECT_EQ(uplink.ammo, 100);
    EXPECT_EQ(uplink.chargeTimer, 0.0f);
    // A strike point restored from a record is used without a target, once.
    uplink.pendingStrike = true;
    // The height of 99 is deliberately off the ground: the strike keeps x and z but takes its
    // height from the terrain, here 0.
    uplink.pendingStrikePoint = {5.0f, 99.0f, 7.0f};
    step(uplink, 0.01f, true);
    ASSERT_EQ(beams().size(), 1u);
    EXPECT_EQ(beams()[0]->strikePoint, (CVector3{5.0f, 0.0f, 7.0f}));
    EXPECT_FALSE(uplink.pendingStrike);
}

TEST_F(CLarsUplinkFiles, SettingTheAmmunitionSetsTheChargeFromTheCountBefore)
{
    CLarsUplink& uplink = mounted();
    uplink.ammo = 50;
    // The timer comes from the old count of 50: (100 - 50) / 100 of four seconds is 2. The new
    // count of 80 lasts until the next update works the gauge out from the timer again.
    uplink.setAmmo(80);
    EXPECT_FLOAT_EQ(uplink.chargeTimer, 2.0f); // half charged at 0.25 a second
    EXPECT_EQ(uplink.ammo, 80);
    step(uplink, 0.0f, false);
    EXPECT_EQ(uplink.ammo, 50); // the gauge follows the timer again
    // Capped at the maximum. By the same rule the timer is still set from the 50 before, so it
    // takes refill to bring it to 0.
    uplink.setAmmo(500);
    EXPECT_EQ(uplink.ammo, 100);
    uplink.refill();
    EXPECT_EQ(uplink.chargeTimer, 0.0f);
}

TEST_F(CLarsUplinkFiles, TracksTargetsOneToTwoHundredUnitsAwayThatItIsNotDrivingAt)
{
    // The carrier stands at the origin with the targets along +x. Both ends of the range count as
    // inside, and driving towards the target at 5 rules it out while driving away does not.
    const struct
    {
        float distance;
        CVector3 velocity; // of the carrier
        bool tracks;
    } cases[] = {
        {150.0f, {0.0f, 0.0f, 0.0f}, true},  {90.0f, {0.0f, 0.0f, 0.0f}, false},
        {210.0f, {0.0f, 0.0f, 0.0f}, false}, {100.0f, {0.0f, 0.0f, 0.0f}, true},
        {200.0f, {0.0f, 0.0f, 0.0f}, true},  {150.0f, {-5.0f, 0.0f, 0.0f}, true},
        {150.0f, {5.0f, 0.0f, 0.0f}, false},
    };
    CLarsUplink& uplink = mounted();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distance);
        carrier->velocity = c.velocity;
        target->transform.setRow(3, {c.distance, 0.0f, 0.0f});
        EXPECT_EQ(uplink.trackTarget(target.get(), 0.5f, 0.5f, false), c.tracks);
    }
    // Distance and velocity are those of the first case, which tracks, so the unfinished charge
    // alone must cause the refusal.
    uplink.chargeTimer = 0.5f;
    target->transform.setRow(3, {150.0f, 0.0f, 0.0f});
    carrier->velocity = {};
    EXPECT_FALSE(uplink.trackTarget(target.get(), 0.5f, 0.5f, false));
}

TEST_F(CLarsUplinkFiles, RoundTripsItsChargeAndPendingStrike)
{
    CLarsUplink& uplink = mounted();
    uplink.chargeTimer = 1.75f;
    uplink.pendingStrike = true;
    uplink.pendingStrikePoint = {1.0f, 2.0f, 3.0f};
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(uplink.save(stream));
    std::rewind(stream);
    // A fresh uplink on no carrier: loading must not depend on being mounted.
    CLarsUplink copy("Turreted_LARS_Uplink", 2);
    ASSERT_TRUE(copy.load(stream));
    std::fclose(stream);
    EXPECT_EQ(copy.chargeTimer, 1.75f);
    EXPECT_TRUE(copy.pendingStrike);
    EXPECT_EQ(copy.pendingStrikePoint, (CVector3{1.0f, 2.0f, 3.0f}));
}

TEST_F(CLarsUplinkFiles, AStrikeUnderABridgeFallsOnTheDeck)
{
    CTerrain terrain;
    // Fills the slot at OUTSIDE_INDEX too, so whichever cluster a lookup lands on has the deck.
    for (int i = 0; i <= OUTSIDE_INDEX; ++i)
    {
        terrain.clusters[size_t(i)] = new CBridgeGround();
    }
    gTerrain = &terrain;
    const struct
    {
        float x;
        float height;
    } cases[] = {{50.0f, 8.0f}, {30.0f, 0.0f}};
    // At x = 50 the look upward meets the deck at 8; at x = 30 it passes beside the bridge and the
    // ground height of 0 stands.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(CLarsUplink::strikePointAt(c.x, 100.0f, nullptr),
                  (CVector3{c.x, c.height, 100.0f}));
    }
    // The global points at a local terrain, so it must be cleared before that goes out of scope.
    gTerrain = nullptr;
}
