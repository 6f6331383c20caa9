#include "WeaponTestSupport.h"
#include "core/CEntity.h"
#include "core/WorldGlobals.h"
#include "display/CPlayerFeedback.h"
#include "objects/CActor.h"
#include "objects/CScoreBoard.h"
#include "objects/CTargetTracker.h"
#include "physics/CCollisionVolume.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"
#include "tests/ai/ObstacleMeshes.h"
#include "weapons/CGenericGun.h"

#include <cmath>
#include <memory>

namespace
{
// An entity moving at a fixed velocity, facing along +z unless turned.
class CMover : public CEntity
{
  public:
    explicit CMover(const CVector3& at, const CVector3& v = {}) : CEntity("mover", nullptr, 0)
    {
        transform.setRow(3, at);
        velocity = v;
    }
    void getVelocity(CVector3& out) override { out = velocity; }
    float getSpeed() override { return velocity.length(); }
    CVector3 velocity;
};

// A gun of the weapon type on a vehicle at the origin looking along +z.
struct Rig
{
    Rig(const char* tag, const CVector3& vehicleVelocity = {}, int32_t mount = 0)
    {
        vehicle = CRef<CMover>::adopt(new CMover({}, vehicleVelocity));
        gun = new CGenericGun(tag, mount);
        gun->bulletVelocity = 100.0f;
        gun->maxAmmo = 10;
        gun->ammo = 10;
        vehicle->addChild(gun);
    }
    CRef<CMover> vehicle;
    CGenericGun* gun = nullptr; // held by the vehicle
};

class CFireDecision : public CWeaponFiles
{
  protected:
    void SetUp() override
    {
        CWeaponFiles::SetUp();
        files({}); // the guns read no weapon files here
    }
};
} // namespace

TEST_F(CFireDecision, TheLeadTimeTestFiresAtWhatAShotWillMeet)
{
    const struct
    {
        const char* name;
        const char* tag;
        int32_t mount;
        CVector3 target;
        CVector3 targetVelocity;
        bool fires;
    } cases[] = {
        {"straight ahead", "Cannon", 0, {0, 0, 50}, {}, true},
        {"out of reach in 4 s", "Cannon", 0, {0, 0, 450}, {}, false},
        {"crossing, met on the way", "Cannon", 0, {-20, 0, 50}, {40, 0, 0}, true},
        {"off to the side", "Cannon", 0, {30, 0, 50}, {}, false},
        {"off to the side of a turret within 100", "Turreted_Cannon", 2, {30, 0, 50}, {}, true},
        {"running away faster, judged as it is now", "Cannon", 0, {0, 0, 2}, {0, 0, 150}, true},
        {"running away faster, already too far", "Cannon", 0, {0, 0, 5}, {0, 0, 150}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(c.tag, {}, c.mount);
        CRef<CMover> target = CRef<CMover>::adopt(new CMover(c.target, c.targetVelocity));
        // Eagerness 5.4 always passes the random gate; accuracy 1 has no timing error.
        EXPECT_EQ(rig.gun->trackTarget(target.get(), 5.4f, 1.0f, false), c.fires);
        EXPECT_EQ(rig.gun->trackTimer, 0.0f); // a cannon fires no burst
    }
}

TEST_F(CFireDecision, AMachineGunThatPassesFiresABurstWithoutTesting)
{
    Rig rig("Light_Machine_Gun");
    CRef<CMover> near = CRef<CMover>::adopt(new CMover({0, 0, 50}));
    CRef<CMover> far = CRef<CMover>::adopt(new CMover({0, 0, 4000}));
    EXPECT_FALSE(rig.gun->trackTarget(far.get(), 5.4f, 1.0f, false));
    EXPECT_TRUE(rig.gun->trackTarget(near.get(), 5.4f, 1.0f, false));
    EXPECT_FLOAT_EQ(rig.gun->trackTimer, 1.3f);
    EXPECT_TRUE(rig.gun->trackTarget(far.get(), 5.4f, 1.0f, false));
}

TEST_F(CFireDecision, WithoutEagernessTheGateRarelyOpens)
{
    Rig rig("Cannon");
    CRef<CMover> target = CRef<CMover>::adopt(new CMover({0, 0, 50}));
    int fired = 0;
    for (int i = 0; i < 11000; ++i)
    {
        fired += rig.gun->trackTarget(target.get(), 0.0f, 1.0f, false) ? 1 : 0;
    }
    EXPECT_GT(fired, 15); // about once in 220 calls
    EXPECT_LT(fired, 110);
}

TEST_F(CFireDecision, TheMortarFiresWhenTheTargetWillBeWhereTheShellLands)
{
    // Muzzle pitched up 45 degrees, 100 units a second: launched at 25 along the barrel, in
    // the air 2 x 17.68 / 9.8 = 3.608 s, landing 63.8 units ahead.
    const float up = std::sqrt(0.5f);
    const float flight = 2.0f * 25.0f * up / 9.8f;
    const float range = flight * 25.0f * up;
    const struct
    {
        CVector3 target;
        CVector3 velocity;
        bool fires;
    } cases[] = {
        {{0, 0, range}, {}, true},
        {{7, 0, range}, {}, true},
        {{9, 0, range}, {}, false},
        {{0, 0, range - 20.0f}, {0, 0, 20.0f / flight}, true}, // drives into the landing point
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target.x);
        Rig rig("Mortar");
        rig.gun->transform.setFrame({}, {0.0f, up, up}, {0.0f, 1.0f, 0.0f});
        CRef<CMover> target = CRef<CMover>::adopt(new CMover(c.target, c.velocity));
        EXPECT_EQ(rig.gun->trackTarget(target.get(), 0.0f, 0.0f, false), c.fires);
    }
}

TEST_F(CFireDecision, DroppersWaitForAChaserOnTheirTrack)
{
    const struct
    {
        const char* name;
        const char* tag;
        CVector3 vehicleVelocity;
        CVector3 target;
        CVector3 targetVelocity;
        bool fires;
    } cases[] = {
        {"a chaser close behind", "Mine_Dropper", {0, 0, 10}, {0, 0, -5}, {0, 0, 10}, true},
        {"too slow to drop a mine", "Mine_Dropper", {0, 0, 7}, {0, 0, -5}, {0, 0, 10}, false},
        {"the target crawls", "Mine_Dropper", {0, 0, 10}, {0, 0, -5}, {0, 0, 3}, false},
        {"reversing", "Mine_Dropper", {0, 0, -10}, {0, 0, -5}, {0, 0, 10}, false},
        {"smoke while reversing", "Smoke_Sprayer", {0, 0, -10}, {0, 0, -5}, {0, 0, 10}, true},
        {"smoke at 3", "Smoke_Sprayer", {0, 0, 3}, {0, 0, -5}, {0, 0, 10}, true},
        {"the chaser far behind", "Mine_Dropper", {0, 0, 10}, {0, 0, -110}, {0, 0, 10}, false},
        {"passing off to the side", "Mine_Dropper", {0, 0, 10}, {20, 0, -5}, {0, 0, 10}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(c.tag, c.vehicleVelocity);
        CRef<CMover> target = CRef<CMover>::adopt(new CMover(c.target, c.targetVelocity));
        int fired = 0;
        for (int i = 0; i < 40; ++i)
        {
            fired += rig.gun->trackTarget(target.get(), 0.0f, 0.0f, false) ? 1 : 0;
        }
        if (c.fires)
        {
            EXPECT_GE(fired, 36); // the random gates nearly always pass this close
        }
        else
        {
            EXPECT_EQ(fired, 0);
        }
    }
}

TEST_F(CFireDecision, MissileLaunchersNeedADriversLock)
{
    Rig rig("IR_Missile_Launcher");
    CRef<CMover> target = CRef<CMover>::adopt(new CMover({0, 0, 50}));
    EXPECT_FALSE(rig.gun->trackTarget(target.get(), 5.4f, 1.0f, false));
}

namespace
{
// A vehicle whose driver's target tracker the launcher asks.
class CDrivenVehicle : public CActor
{
  public:
    CDrivenVehicle() : CActor("driven", nullptr, 0), tracker(this) {}
    CTargetTracker* getPedRecord() override { return &tracker; }
    CTargetTracker tracker;
};
} // namespace

// A launcher fires only on a complete lock of its driver's tracker, whether it hangs on the
// vehicle itself or on one of its gun frames; a lock building on the player's pedestrian raises
// the player's warning, channel 1 for IR and 0 for radar.
TEST_F(CFireDecision, MissileLaunchersFireOnTheDriversCompleteLock)
{
    const struct
    {
        const char* tag;
        float lock;
        bool onFrame;
        bool fires;
        int channel;
    } cases[] = {
        {"IR_Missile_Launcher", 0.0f, false, false, -1},
        {"IR_Missile_Launcher", 0.5f, false, false, 1},
        {"IR_Missile_Launcher", 0.999f, false, false, 1},
        {"IR_Missile_Launcher", 1.0f, false, true, 1},
        {"IR_Missile_Launcher", 0.5f, true, false, 1},
        {"IR_Missile_Launcher", 1.0f, true, true, 1},
        {"Radar_Missile_Launcher", 0.5f, false, false, 0},
        {"Radar_Missile_Launcher", 1.0f, false, true, 0},
        {"Radar_Missile_Launcher", 1.0f, true, true, 0},
    };
    std::unique_ptr<CPlayerFeedback> saved = std::move(gPlayerFeedback);
    gPlayerFeedback = std::make_unique<CPlayerFeedback>();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.tag << " " << c.lock << " on a frame " << c.onFrame);
        CRef<CDrivenVehicle> vehicle = CRef<CDrivenVehicle>::adopt(new CDrivenVehicle());
        auto* launcher = new CGenericGun(c.tag, 0);
        if (c.onFrame)
        {
            auto* frame = new CHierarchyNode("GNT1");
            vehicle->addChild(frame);
            frame->addChild(launcher);
        }
        else
        {
            vehicle->addChild(launcher);
        }
        CRef<CMover> player = CRef<CMover>::adopt(new CMover({0, 0, 50}));
        player->addRef(); // the tracker's reference
        vehicle->tracker.target = player.get();
        vehicle->tracker.lockProgress = c.lock;
        gUserEntity = player.get();
        gViewedObject = player.get();
        gPlayerFeedback->clearChannels();
        EXPECT_EQ(launcher->trackTarget(player.get(), 0.5f, 0.5f, false), c.fires);
        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ(gPlayerFeedback->channelLevels[channel], channel == c.channel ? 1 : 0);
        }
        gUserEntity = nullptr;
        gViewedObject = nullptr;
    }
    gPlayerFeedback = std::move(saved);
}

namespace
{
// Gives the entity a wall 10 wide and 30 high across its +z axis, 2 ahead of its origin and seen
// from both sides, standing in the terrain's cluster through a collision volume of its own.
class CWallVolume
{
  public:
    CWallVolume(CTerrain& terrain, CEntity& owner)
        : m_mesh(quadMesh(
              "wall",
              {{CVector3{-5, 0, 2}, CVector3{5, 0, 2}, CVector3{5, 30, 2}, CVector3{-5, 30, 2}},
               {CVector3{5, 0, 2}, CVector3{-5, 0, 2}, CVector3{-5, 30, 2}, CVector3{5, 30, 2}}})),
          m_volume(&owner), m_cluster(terrain.getCluster(terrain.clusterIndexAt(
                                owner.transform.m[3][0], owner.transform.m[3][2])))
    {
        giveMesh(owner, m_mesh.get());
        owner.worldCentre = vectorAdd(owner.transform.row(3), {0, 15, 2});
        owner.worldRadius = 20;
        m_cluster->addStaticVolume(&m_volume);
    }
    ~CWallVolume() { m_cluster->removeStaticVolume(&m_volume); }
    CWallVolume(const CWallVolume&) = delete;
    CWallVolume& operator=(const CWallVolume&) = delete;

  private:
    CRef<CMesh> m_mesh;
    CCollisionVolume m_volume;
    CCluster* m_cluster;
};
} // namespace

// The sight line starts at the muzzle, inside the gun's own vehicle, which it passes over whether
// the gun hangs on the vehicle or on one of its gun frames; another object in the way blocks it.
TEST_F(CFireDecision, TheSightLinePassesOverTheGunsOwnVehicle)
{
    CTerrain terrain;
    terrain.createFlat(); // ground at 10
    CTerrain* const terrainBefore = gTerrain;
    gTerrain = &terrain;
    const CVector3 at{1000, 10, 1000};
    for (const bool onFrame : {false, true})
    {
        SCOPED_TRACE(onFrame);
        CRef<CMover> vehicle = CRef<CMover>::adopt(new CMover(at));
        auto* gun = new CGenericGun("Cannon", 0);
        gun->bulletVelocity = 100.0f;
        gun->transform.setRow(3, {0, 1, 0});
        if (onFrame)
        {
            auto* frame = new CHierarchyNode("GNT1");
            vehicle->addChild(frame);
            frame->addChild(gun);
        }
        else
        {
            vehicle->addChild(gun);
        }
        const CWallVolume own(terrain, *vehicle);
        CRef<CMover> target = CRef<CMover>::adopt(new CMover(vectorAdd(at, {0, 1, 50})));
        EXPECT_TRUE(gun->trackTarget(target.get(), 5.4f, 1.0f, true));
        CRef<CMover> between = CRef<CMover>::adopt(new CMover(vectorAdd(at, {0, 0, 20})));
        const CWallVolume other(terrain, *between);
        EXPECT_FALSE(gun->trackTarget(target.get(), 5.4f, 1.0f, true));
    }
    gTerrain = terrainBefore;
}
