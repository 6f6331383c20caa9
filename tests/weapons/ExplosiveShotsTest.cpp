// The mortar shell, the rocket and the dropped mine: the generic gun's explosive shots.
#include "WeaponTestSupport.h"
#include "core/ArchiveStream.h"
#include "core/CList.h"
#include "core/ProximityList.h"
#include "core/WorldGlobals.h"
#include "effects/CTrail.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"
#include "weapons/CDroppedMine.h"
#include "weapons/CMortarShell.h"
#include "weapons/CRocket.h"

#include <cmath>
#include <cstdio>

namespace
{
// An entity car moving along +z with a muzzle node at the given height.
class CMovingCar : public CEntity
{
  public:
    CMovingCar() : CEntity("car", nullptr, 0) {}
    bool isKindOf(uint32_t tag) const override
    {
        // The car is a plain CEntity that answers the combat vehicle tag, so code asking by tag
        // takes it for a vehicle. No CCombatVehicle members stand behind that answer.
        return tag == CCombatVehicle::TAG || CEntity::isKindOf(tag);
    }
    void getVelocity(CVector3& out) override { out = {0.0f, 0.0f, 12.0f}; }
};

struct Launcher
{
    // The member initializers run before this body, so the car already exists when the muzzle is
    // hung on it. The tests hand the raw muzzle pointer to the shots' constructors.
    explicit Launcher(float height)
    {
        muzzle = new CHierarchyNode("muzzle_PF");
        muzzle->transform.setRow(3, {0.0f, height, 0.0f});
        car->addChild(muzzle);
    }
    CRef<CMovingCar> car = CRef<CMovingCar>::adopt(new CMovingCar());
    CHierarchyNode* muzzle = nullptr;
};

int32_t savedCode(CObjectHeader& object)
{
    // Only the first integer of the record is read back. The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    FILE* stream = std::tmpfile();
    int32_t code = 0;
    EXPECT_TRUE(object.save(stream));
    std::rewind(stream);
    EXPECT_TRUE(readInt(stream, code));
    std::fclose(stream);
    return code;
}

// A proximity list of its own for one test.
struct ProximityList
{
    // The global points into this object, so declare it before the mine that registers with it; it
    // is then destroyed after the mine.
    ProximityList() { gProximityList = &list; }
    ~ProximityList() { gProximityList = nullptr; }
    CList<CAttachedEffect> list;
};
} // namespace

TEST(CMortarShell, IsLobbedAtAQuarterSpeedAndFalls)
{
    Launcher launcher(1.0f);
    CRef<CMortarShell> shell =
        CRef<CMortarShell>::adopt(new CMortarShell(launcher.muzzle, 100.0f, 3.0f, 500.0f));
    // A quarter of 100 is 25, and the 12 that CMovingCar reports along z brings it to 37.
    EXPECT_FLOAT_EQ(shell->velocity.z, 25.0f + 12.0f); // the vehicle's velocity is kept
    EXPECT_EQ(shell->acceleration, (CVector3{0.0f, -19.6f, 0.0f}));
    EXPECT_EQ(savedCode(*shell), 24);
    shell->expire(); // in the air: explodes there, once
    EXPECT_FALSE(shell->isAlive());
    // The shell is already dead here; this second call just has to return.
    shell->expire();

    CRef<CMortarShell> landing =
        CRef<CMortarShell>::adopt(new CMortarShell(launcher.muzzle, 100.0f, 3.0f, 500.0f));
    SegmentHit hit;
    // Only the point is filled in, and the shell must end up there: row 3 of the transform is its
    // position.
    hit.point = {1.0f, 0.0f, 2.0f};
    landing->onHit(hit);
    EXPECT_FALSE(landing->isAlive());
    EXPECT_EQ(landing->transform.row(3), hit.point);
}

TEST(CMortarShell, LaysASmokePuffEveryUnitOfItsPath)
{
    CRef<CMortarShell> shell =
        CRef<CMortarShell>::adopt(new CMortarShell(nullptr, 0.0f, 3.0f, 1.0f));
    shell->position = {0.0f, 0.0f, 3.5f};
    shell->afterStep(0.1f);
    // Steps of 1.0 along z give 1, 2, 3, 4 and stop once past 3.5, so the point ends 0.5 ahead of
    // the shell.
    EXPECT_NEAR(shell->trailPoint.z, 4.0f, 1e-5f); // four puffs: up to 1.0 past the shell
}

TEST(CRocket, FliesAtItsOwnSpeedAndSkimsTheGroundWhenLaunchedLow)
{
    const struct
    {
        float height;
        bool skims;
    } cases[] = {{1.0f, true}, {5.0f, true}, {7.0f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        Launcher launcher(c.height); // no terrain: the ground is at 0
        CRef<CRocket> rocket =
            CRef<CRocket>::adopt(new CRocket(launcher.muzzle, 80.0f, 2.0f, 300.0f, false));
        EXPECT_NEAR(rocket->velocity.z, 80.0f, 1e-4f); // the vehicle's 12 are not added
        EXPECT_FLOAT_EQ(rocket->maxSpeed, 80.0f);
        // The flag and the ramp go together: a rocket that does not skim has no ramp. The cases
        // put the limit between heights 5 and 7.
        EXPECT_EQ(rocket->followsTerrain != 0, c.skims);
        EXPECT_EQ(rocket->heightRamp != nullptr, c.skims);
        rocket->flightTime = 5.0f;
        rocket->update(0.1f);
        // Height 5 takes the else branch although it has a ramp: after one step of 0.1 it is still
        // level, just like height 7.
        if (c.height == 1.0f)
        {
            EXPECT_LT(rocket->position.y, 1.0f); // drawn toward 0.85 above the ground
        }
        else
        {
            EXPECT_FLOAT_EQ(rocket->position.y, c.height); // level until the ground is near
        }
    }
}

TEST(CRocket, ExplodesOnceOnImpactOrWhenItsFlightEnds)
{
    CRef<CRocket> rocket = CRef<CRocket>::adopt(new CRocket(nullptr, 80.0f, 2.0f, 300.0f, false));
    EXPECT_EQ(savedCode(*rocket), 17);
    SegmentHit hit;
    rocket->onHit(hit);
    EXPECT_FALSE(rocket->isAlive());
    CRef<CRocket> spent = CRef<CRocket>::adopt(new CRocket(nullptr, 80.0f, 0.1f, 300.0f, false));
    // The flight time is 0.1: the first step reaches 0.05, the second 0.11, which ends the flight
    // without a hit.
    spent->update(0.05f);
    spent->update(0.06f);
    EXPECT_FALSE(spent->isAlive());
}

TEST(CDroppedMine, LiesOnTheGroundAndSparesItsLayer)
{
    ProximityList proximity;
    Launcher launcher(1.0f);
    CRef<CDroppedMine> mine =
        CRef<CDroppedMine>::adopt(new CDroppedMine(launcher.muzzle, 0.5f, 400.0f));
    EXPECT_FLOAT_EQ(mine->transform.m[3][1], 0.0f); // on the ground
    EXPECT_EQ(mine->transform.row(1), (CVector3{0.0f, 1.0f, 0.0f}));
    EXPECT_FLOAT_EQ(mine->fuse, 10.0f);
    // The car answers the vehicle tag and stands right at the mine, so neither its kind nor its
    // distance spares the mine below; the test relies on this link to the layer.
    EXPECT_EQ(mine->source.get(), launcher.car.get());
    ASSERT_TRUE(mine->trigger);
    EXPECT_EQ(mine->trigger->refCount(), 2); // the mine's and the list's

    // The layer drives over it: nothing.
    notifyNearbyObjects(launcher.car.get(), CMineEffect::KIND_MINE);
    EXPECT_TRUE(mine->isAlive());
    // Something that is no vehicle: nothing.
    CRef<CHierarchyNode> walker = CRef<CHierarchyNode>::adopt(new CHierarchyNode("walker"));
    notifyNearbyObjects(walker.get(), CMineEffect::KIND_MINE);
    EXPECT_TRUE(mine->isAlive());
    // Another vehicle within 3 units: it goes off.
    CRef<CTestVehicle> other = CRef<CTestVehicle>::adopt(new CTestVehicle());
    // From the mine at the origin this is about 2.06 units away (the root of 4 + 0.25), inside the
    // 3.
    other->transform.setRow(3, {2.0f, 0.5f, 0.0f});
    notifyNearbyObjects(other.get(), CMineEffect::KIND_MINE);
    EXPECT_FALSE(mine->isAlive());

    mine.reset(); // leaving, it takes its marker out of the list
    EXPECT_TRUE(proximity.list.isEmpty());
}

TEST(CDroppedMine, GoesOffByItselfWhenTheFuseBurnsDown)
{
    Launcher launcher(1.0f);
    CRef<CDroppedMine> mine =
        CRef<CDroppedMine>::adopt(new CDroppedMine(launcher.muzzle, 0.5f, 400.0f));
    int updates = 0;
    // A fuse of 10 at 0.1 a step takes 100 updates, or 101 when float rounding leaves a remainder.
    // The cap of 200 ends the loop if the mine never goes off, and the upper bound then fails.
    while (mine->isAlive() && updates < 200)
    {
        mine->update(0.1f);
        ++updates;
    }
    EXPECT_GE(updates, 100);
    EXPECT_LE(updates, 101);
    EXPECT_EQ(savedCode(*mine), 27);
}

TEST(CDroppedMine, WithoutALauncherItOnlyLoadsItsGeometry)
{
    CRef<CDroppedMine> prototype =
        CRef<CDroppedMine>::adopt(new CDroppedMine(nullptr, 0.5f, 400.0f));
    EXPECT_FALSE(prototype->trigger);
    EXPECT_FALSE(prototype->source);
    EXPECT_EQ(prototype->fuse, 0.0f);
}

TEST(CDroppedMine, SaveAndLoadKeepFuseAndDamage)
{
    Launcher launcher(1.0f);
    CRef<CDroppedMine> mine =
        CRef<CDroppedMine>::adopt(new CDroppedMine(launcher.muzzle, 0.5f, 400.0f));
    // 3.5 is neither the 10 of a freshly laid mine nor the 0 of one without a launcher, so the
    // loaded value must come from the record.
    mine->fuse = 3.5f;
    FILE* stream = std::tmpfile();
    ASSERT_TRUE(mine->save(stream));
    std::rewind(stream);
    int32_t code = 0;
    // The kind code has to be taken off the stream first; load starts with what follows it.
    ASSERT_TRUE(readInt(stream, code));
    CRef<CDroppedMine> loaded = CRef<CDroppedMine>::adopt(new CDroppedMine(nullptr, 0.0f, 0.0f));
    ASSERT_TRUE(loaded->load(stream));
    EXPECT_EQ(loaded->fuse, 3.5f);
    EXPECT_EQ(loaded->damage, 400.0f);
    EXPECT_FALSE(loaded->trigger); // only a laid mine has a trigger
    std::fclose(stream);
}

TEST(CRocket, ItsSmokeTrailJoinsTheWorldAndOutlivesIt)
{
    CList<CObjectHeader> updates;
    CList<CObjectHeader> draws;
    // Both lists must be in place before the rocket is built, because its constructor puts the
    // trail into them.
    gUpdateList = &updates;
    gDrawList = &draws;
    CRef<CRocket> rocket = CRef<CRocket>::adopt(new CRocket(nullptr, 80.0f, 2.0f, 300.0f, false));
    CObjectHeader* trail = rocket->smokeTrail.get();
    EXPECT_EQ(updates.first(), trail);
    EXPECT_EQ(draws.first(), trail);
    EXPECT_EQ(trail->refCount(), 3);
    rocket.reset();
    EXPECT_EQ(trail->refCount(), 2); // the lists keep it
    // Each list's reference is given back by hand before the list is emptied: the first pass takes
    // the trail's count from 2 to 1, the second to 0.
    for (CList<CObjectHeader>* list : {&updates, &draws})
    {
        list->first()->release();
        list->removeAll();
    }
    gUpdateList = nullptr;
    gDrawList = nullptr;
}
