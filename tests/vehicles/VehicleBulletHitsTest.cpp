#include "PedestrianTestSupport.h"
#include "core/CRandom.h"
#include "terrain/SegmentHit.h"
#include "weapons/CBullet.h"
#include "weapons/CCannonShell.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// A vehicle that keeps the pushes it is given.
class CPushedVehicle : public CCombatVehicle
{
  public:
    CPushedVehicle() : CCombatVehicle("pushed", nullptr, 0) {}
    void applyBlast(const CVector3& impulse) override { pushes.push_back(impulse); }
    std::vector<CVector3> pushes;
};

SegmentHit headOnHit(CObjectHeader* object)
{
    SegmentHit hit;
    hit.object = object;
    hit.normal = {0.0f, 0.0f, -1.0f};
    hit.point = {0.0f, 0.0f, 5.0f};
    return hit;
}

class BulletHits : public PedestrianFiles
{
  protected:
    // Kills of the driver of a local vehicle with the damage model's points, in hits head on.
    int driverKills(float armour, float maxArmour, float internal, int hits, bool remote = false)
    {
        CRef<CCombatVehicle> vehicle = vehicleAt(CVector3(0, 0, 5));
        CRef<CPedestrian> driver = standing(CVector3(0, 0, 5));
        vehicle->driver = driver.get(); // the seat's bookkeeping, without its reference
        vehicle->remoteWord = remote ? 1 : 0;
        vehicle->damage.maxArmor = maxArmour;
        vehicle->damage.maxInternal = 100.0f;
        int kills = 0;
        for (int i = 0; i < hits; ++i)
        {
            vehicle->damage.armor = armour;
            vehicle->damage.internal = internal;
            driver->stateFlags &= ~CEntity::KILLED;
            driver->hitPoints = 10;
            CMatrix43 launch;
            CRef<CProjectile> bullet =
                CRef<CProjectile>::adopt(new CBullet(launch, nullptr, 100.0f, 1.5f, 0.0f, false));
            SegmentHit hit = headOnHit(vehicle.get());
            bullet->onHit(hit);
            kills += (driver->stateFlags & CEntity::KILLED) != 0 ? 1 : 0;
        }
        vehicle->driver = nullptr;
        return kills;
    }
};
} // namespace

// A bullet kills a local vehicle's driver at a chance of 0.1 when the vehicle has no armour and
// its internal points are whole, 0.25 when they are gone, (1 - armour share) x 0.035 - 0.005
// while it has armour; never through full armour or on another machine's vehicle.
TEST_F(BulletHits, ABulletKillsTheDriverAtItsChance)
{
    const uint32_t state = gRandomState;
    gRandomState = RANDOM_START_STATE;
    const struct
    {
        float armour, maxArmour, internal;
        bool remote;
        int least, most; // of 2000 hits
    } cases[] = {
        {0.0f, 0.0f, 100.0f, false, 160, 240}, // 0.1
        {0.0f, 50.0f, 0.0f, false, 430, 570},  // 0.25
        {25.0f, 50.0f, 100.0f, false, 10, 45}, // 0.0125
        {50.0f, 50.0f, 100.0f, false, 0, 0},   // -0.005
        {0.0f, 0.0f, 100.0f, true, 0, 0},      // a replica's driver dies by its own machine
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.armour << " of " << c.maxArmour << ", internal "
                                        << c.internal << (c.remote ? ", remote" : ""));
        const int kills = driverKills(c.armour, c.maxArmour, c.internal, 2000, c.remote);
        EXPECT_GE(kills, c.least);
        EXPECT_LE(kills, c.most);
    }
    gRandomState = state;
}

// A cannon shell pushes the vehicle it hits along its own forward axis by its damage, at most
// 15000; a bullet pushes nothing.
TEST_F(BulletHits, ACannonShellPushesAVehicleAlongItsFlight)
{
    const struct
    {
        float damage, push;
    } cases[] = {{20000.0f, 15000.0f}, {10000.0f, 10000.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.damage);
        CRef<CPushedVehicle> vehicle = CRef<CPushedVehicle>::adopt(new CPushedVehicle());
        CRef<CProjectile> shell =
            CRef<CProjectile>::adopt(new CCannonShell(nullptr, 200.0f, 1.5f, c.damage, false));
        shell->transform.setEuler(0.5f, 0.0f, 0.0f, {}); // flying along (sin 0.5, 0, cos 0.5)
        SegmentHit hit = headOnHit(vehicle.get());
        shell->onHit(hit);
        ASSERT_EQ(vehicle->pushes.size(), 1u);
        const CVector3 forward = shell->transform.row(2);
        EXPECT_NEAR(vehicle->pushes[0].x, c.push * forward.x, 0.01f);
        EXPECT_NEAR(vehicle->pushes[0].y, c.push * forward.y, 0.01f);
        EXPECT_NEAR(vehicle->pushes[0].z, c.push * forward.z, 0.01f);
    }
    CRef<CPushedVehicle> vehicle = CRef<CPushedVehicle>::adopt(new CPushedVehicle());
    CMatrix43 launch;
    CRef<CProjectile> bullet =
        CRef<CProjectile>::adopt(new CBullet(launch, nullptr, 100.0f, 1.5f, 10.0f, false));
    bullet->velocity = {0.0f, 0.0f, 100.0f};
    SegmentHit hit = headOnHit(vehicle.get());
    bullet->onHit(hit);
    EXPECT_TRUE(vehicle->pushes.empty());
}
