#include "DrivenCarFiles.h"
#include "PedestrianTestSupport.h"
#include "WeaponTestSupport.h"
#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "core/WorldGlobals.h"
#include "objects/CLightFlare.h"
#include "objects/CTargetTracker.h"
#include "vehicles/CCar.h"
#include "vehicles/CWheel.h"
#include "weapons/CWeaponSystem.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr int VEHICLE_SIZE = 9;
constexpr int ENTITY_SIZE = 21;
constexpr int WEAPONS_SIZE = 7; // the weapon-system record of a car without guns: the specials

class CarRecords : public DrivenCar
{
  protected:
    void TearDown() override
    {
        gGameClock.fixedStep = 0.0;
        gGameClock.frameCount = 0;
        DrivenCar::TearDown();
    }

    // A second car built from the same files, to receive what the first sends.
    CRef<CCar> receiver()
    {
        CRef<CCar> made = load<CCar>("drive.vdf");
        return made;
    }

    static void setClock(double seconds)
    {
        gGameClock.fixedStep = 0.01;
        gGameClock.frameCount = uint32_t(std::lround(seconds / 0.01));
    }
};
} // namespace

TEST_F(CarRecords, TheCombatVehiclePartPacksDriverInputsAndEngineSpeed)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    uint8_t record[16] = {};
    EXPECT_EQ(car->CCombatVehicle::packNetState(record, 8, 0, 0), -1);
    const struct
    {
        float steering;
        float pedal;
        float engineSpeed;
        uint8_t steeringByte, pedalByte, speedByte;
    } cases[] = {
        {-1.0f, 1.0f, 1050.0f, 0x81, 127, 0},
        {0.5f, -0.5f, 6500.0f, 63, 0xC1, 255},
        {0.0f, 0.0f, 0.0f, 0, 0, 207}, // a stopped engine wraps to trunc(-49.1) & 255
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.engineSpeed);
        car->steering = c.steering;
        car->setPedal(c.pedal);
        car->engine.engineSpeed = c.engineSpeed;
        ASSERT_EQ(car->CCombatVehicle::packNetState(record, 9, 0, 0), 9);
        EXPECT_EQ(record[2], c.steeringByte);
        EXPECT_EQ(record[3], c.pedalByte);
        EXPECT_EQ(record[4], c.speedByte);
        EXPECT_EQ(record[0] & 0x40, 0x40); // the engine runs
    }
    car->shells[1] = 1; // a stuck shell needs the shell block
    EXPECT_EQ(car->CCombatVehicle::packNetState(record, 9, 0, 0), -1);
    EXPECT_EQ(car->CCombatVehicle::packNetState(record, 15, 0, 0), 15);
    EXPECT_EQ(car->CCombatVehicle::unpackNetState(record, 14, 0.0), -1);

    CRef<CCar> other = receiver();
    ASSERT_TRUE(other);
    record[4] = 128;
    ASSERT_EQ(other->CCombatVehicle::unpackNetState(record, 15, 0.0), 15);
    EXPECT_NEAR(other->engine.engineSpeed, 1050.0f + 128.0f / 255.0f * 5450.0f, 0.01f);
    EXPECT_EQ(other->engine.running, 1);
}

TEST_F(CarRecords, AFullRecordCarriesTheCarToAnotherCopy)
{
    CRef<CCar> from = this->car();
    CRef<CCar> to = receiver();
    ASSERT_TRUE(from && to);
    CMatrix43 placed;
    placed.setEuler(0.7f, 0.0f, 0.0f, CVector3(1000.25f, 12.5f, 2000.5f));
    from->setBodyTransform(placed, CVector3(3.0f, 0.0f, -2.0f), CVector3{});
    from->steering = -0.5f;
    from->setPedal(-0.6f);
    from->lightsOn = 1;
    from->transmissionMode = 5;
    from->damage.setArmor(60.0f);
    from->damage.setInternal(40.0f);
    to->damage.setArmor(60.0f);
    to->damage.setInternal(40.0f);
    from->driveDirection = -1.0f;
    std::vector<uint8_t> record(64);
    const int size = from->packNetState(record.data(), int(record.size()), 1, 0);
    ASSERT_EQ(size, CCar::HEADER_SIZE + VEHICLE_SIZE + ENTITY_SIZE + WEAPONS_SIZE);
    EXPECT_EQ(record[2], 127); // full health
    ASSERT_EQ(to->unpackNetState(record.data(), size, 0.0), size);
    EXPECT_NEAR(to->steering, -0.5f, 0.01f);
    EXPECT_EQ(to->brake, 1.0f); // the header's braking bit brakes fully
    EXPECT_EQ(to->braking, 1);
    EXPECT_EQ(to->lightsOn, 1);
    EXPECT_EQ(to->transmissionMode, 5);
    EXPECT_EQ(to->driveDirection, -1.0f);
    EXPECT_EQ(to->hitPoints, 100); // all of its maximum
    EXPECT_NEAR(to->position().x, 1000.25f, 0.01f);
    EXPECT_NEAR(to->position().z, 2000.5f, 0.01f);
    for (const int cut : {4, CCar::HEADER_SIZE + VEHICLE_SIZE - 1, size - 1})
    {
        EXPECT_EQ(to->unpackNetState(record.data(), cut, 0.0), -1) << cut;
    }
    // Short of room for the specials, the weapon part is only its header; short of that, the
    // record does not fit.
    const int shorter = from->packNetState(record.data(), size - 1, 1, 0);
    EXPECT_EQ(shorter, size - WEAPONS_SIZE + 2);
    EXPECT_EQ(to->unpackNetState(record.data(), shorter, 0.0), shorter);
    EXPECT_EQ(from->packNetState(record.data(), size - WEAPONS_SIZE + 1, 1, 0), -1);
}

// The condition byte is a percentage: the hit points are that share of the maximum, the damage
// model is set to the same share, and the car's save keeps the hit points.
TEST_F(CarRecords, TheReceivedConditionIsAShareOfTheMaximumHitPoints)
{
    CRef<CCar> from = this->car();
    CRef<CCar> to = receiver();
    CRef<CCar> restored = receiver();
    ASSERT_TRUE(from && to && restored);
    for (CCar* car : {from.get(), to.get()})
    {
        car->damage.setArmor(60.0f);
        car->damage.setInternal(40.0f);
    }
    to->maxHitPoints = 200;
    const struct
    {
        float share;
        uint8_t byte;
        int32_t hitPoints;
    } cases[] = {{1.0f, 127, 200}, {0.5f, 63, 99}, {0.0f, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.share);
        from->damage.armor = 60.0f * c.share;
        from->damage.internal = 40.0f * c.share;
        std::vector<uint8_t> record(64);
        const int size = from->packNetState(record.data(), int(record.size()), 1, 0);
        ASSERT_GT(size, 0);
        ASSERT_EQ(record[2], c.byte);
        ASSERT_EQ(to->unpackNetState(record.data(), size, 0.0), size);
        EXPECT_EQ(to->hitPoints, c.hitPoints);
        EXPECT_NEAR(to->damage.armor + to->damage.internal,
                    c.hitPoints / 200.0f * (to->damage.maxArmor + to->damage.maxInternal), 1.0f);
        ASSERT_TRUE(roundTrip(*to, *restored));
        EXPECT_EQ(restored->hitPoints, c.hitPoints);
    }
    std::vector<uint8_t> record(64);
    const int size = from->packNetState(record.data(), int(record.size()), 1, 0);
    record[2] = uint8_t(int8_t(-5));
    ASSERT_EQ(to->unpackNetState(record.data(), size, 0.0), size);
    EXPECT_EQ(to->hitPoints, -1);
}

TEST_F(CarRecords, AStillCarSendsOneRestRefreshFiveSecondsAfterItsLastRest)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    std::vector<uint8_t> record(64);
    car->lastRestTime = 10.0;
    car->awake = 0; // nothing keeps it simulated
    const struct
    {
        double now;
        int answer;
        uint8_t inMotion;
    } frames[] = {
        {12.0, CCar::HEADER_SIZE + VEHICLE_SIZE + ENTITY_SIZE + WEAPONS_SIZE, 1},
        {15.0, CCar::HEADER_SIZE + VEHICLE_SIZE + ENTITY_SIZE + WEAPONS_SIZE, 1},
        {15.01, 0, 0}, // the refresh goes out as an event
        {16.0, 0, 0},
    };
    for (const auto& f : frames)
    {
        setClock(f.now);
        EXPECT_EQ(car->packNetState(record.data(), int(record.size()), 0, 0), f.answer) << f.now;
        EXPECT_EQ(car->inMotion, f.inMotion) << f.now;
    }
    EXPECT_NEAR(car->lastRestTime, 15.01, 1e-6);
    car->awake = 1;
    EXPECT_GT(car->packNetState(record.data(), int(record.size()), 0, 0), 0);
}

// The refresh event: the time in milliseconds, the local player's delay in 250ths of a second,
// the car's id, whether it is viewed, the record's length and the record flagged as a refresh.
TEST_F(CarRecords, TheRestRefreshEventCarriesTheTimeTheDelayAndTheCar)
{
    CTestGameServices services;
    CEventLog log;
    CSessionPlayer local;
    local.delay = 0.125f;
    services.session.session = &log;
    services.session.localPlayer = &local;
    gGameServices = &services;
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    car->networkId = 0x01020304;
    gViewedObject = car.get();
    car->lastRestTime = 10.0;
    car->awake = 0;
    setClock(15.5);
    std::vector<uint8_t> record(64);
    EXPECT_EQ(car->packNetState(record.data(), int(record.size()), 0, 0), 0);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].first, CCombatVehicle::REFRESH_EVENT);
    const std::vector<uint8_t>& event = log.events[0].second;
    const size_t length = CCar::HEADER_SIZE + VEHICLE_SIZE + ENTITY_SIZE + WEAPONS_SIZE;
    ASSERT_EQ(event.size(), 11 + length);
    const std::vector<uint8_t> head(event.begin(), event.begin() + 11);
    // 15500 ms = 0x3C8C; 0.125 s = 31 250ths
    EXPECT_EQ(head, (std::vector<uint8_t>{0x8C, 0x3C, 0, 0, 31, 4, 3, 2, 1, 1, uint8_t(length)}));
    EXPECT_NE(event[11] & 0x08, 0); // the record says refresh
    gViewedObject = nullptr;
    gGameServices = nullptr;
}

TEST_F(CarRecords, TheExtraStateCarriesThePose)
{
    CRef<CCar> from = this->car();
    CRef<CCar> to = this->car(); // activated: it has a body to take the velocity
    ASSERT_TRUE(from && to && to->rigidBody);
    CMatrix43 placed;
    placed.setEuler(-1.5707964f, 0.0f, 0.0f, CVector3(4090.55f, 20.0f, 100.0f));
    from->setBodyTransform(placed, CVector3(1.5f, -2.0f, 0.25f), CVector3(0.0f, 0.5f, 0.0f));
    uint8_t record[CCar::EXTRA_STATE_SIZE] = {};
    ASSERT_EQ(from->packExtraState(record), CCar::EXTRA_STATE_SIZE);
    EXPECT_EQ(record[0] | (record[1] & 0x0F) << 8, 0xC01); // -1023 in units of pi / 2048
    EXPECT_EQ(record[6] | record[7] << 8, 40905);
    ASSERT_EQ(to->unpackExtraState(record), CCar::EXTRA_STATE_SIZE);
    EXPECT_NEAR(to->position().x, 4090.5f, 1e-3f);
    EXPECT_NEAR(to->transform.m[2][0], -1.0f, 1e-4f); // facing -x
    CVector3 v;
    to->rigidBody->getVelocity(v);
    EXPECT_NEAR(v.x, 1.5f, 0.01f);
    EXPECT_NEAR(v.y, -2.0f, 0.01f);
}

namespace
{
// Three driven cars in a networked game: a sender and its replica, each with a locking gun, and
// the target the sender's driver aims at, known to the game services by its network id.
class CarShotRecords : public CarRecords
{
  protected:
    void SetUp() override
    {
        CarRecords::SetUp();
        config.networkGame = true;
        gGameConfig = &config;
        gGameServices = &services;
    }
    void TearDown() override
    {
        gGameServices = nullptr;
        gGameConfig = nullptr;
        CarRecords::TearDown();
    }

    CRef<CCar> manned(CRef<CCar> made)
    {
        files({{"rider.six", riderMesh()}, {"walker.stf", pedestrianFile("  Name = Dorvex\n")}});
        drivers.push_back(load<CPedestrian>("walker.stf"));
        made->takeDriver(drivers.back().get());
        CRef<CTestWeapon> gun = CRef<CTestWeapon>::adopt(new CTestWeapon("Gun", 0));
        gun->maxAmmo = 10;
        gun->ammo = 10;
        gun->fireInterval = 0.1f;
        gun->lockKind = 1;
        made->weaponSystem->addWeapon(gun.get());
        guns.push_back(gun);
        return made;
    }

    CGameConfig config;
    CTestGameServices services;
    std::vector<CRef<CPedestrian>> drivers;
    std::vector<CRef<CTestWeapon>> guns;
};
} // namespace

// A shot entry carries the car's pose at the shot, the target and the complete lock; the replica
// takes the pose, follows the target and fires under the lock.
TEST_F(CarShotRecords, AShotCarriesThePoseTheTargetAndTheLock)
{
    setClock(20.0);
    CRef<CCar> from = manned(car());
    CRef<CCar> to = manned(drivencar::activateDriven(receiver()));
    CRef<CCar> target = manned(receiver());
    ASSERT_TRUE(from && to && target);
    ASSERT_EQ(from->weaponSystem->weapon(0), guns[0].get());
    to->remoteWord = 1;
    target->networkId = 0x0A0B0C0D;
    services.objects[0x0A0B0C0D] = target.get();
    drivers[0]->tracker->setTarget(target.get(), false);
    drivers[0]->tracker->lockProgress = 1.0f;
    CMatrix43 placed;
    placed.setEuler(0.7f, 0.0f, 0.0f, CVector3(1000.25f, 12.5f, 2000.5f));
    from->setBodyTransform(placed, CVector3{}, CVector3{});
    uint8_t pose[CCar::EXTRA_STATE_SIZE] = {};
    ASSERT_EQ(from->packExtraState(pose), CCar::EXTRA_STATE_SIZE);

    from->weaponSystem->recordShot(guns[0].get());
    ASSERT_EQ(from->weaponSystem->shotRecords.size(), 1u);
    const CShotRecord& shot = from->weaponSystem->shotRecords[0];
    EXPECT_EQ(shot.targetId, 0x0A0B0C0D);
    EXPECT_EQ(shot.locked, 1);
    EXPECT_EQ(shot.extraSize, CCar::EXTRA_STATE_SIZE);

    // The car moves on; the record still carries where it was at the shot.
    CMatrix43 later;
    later.setEuler(-1.0f, 0.0f, 0.0f, CVector3(50.0f, 0.0f, 50.0f));
    from->setBodyTransform(later, CVector3{}, CVector3{});
    setClock(20.1);
    from->weaponSystem->lastRefreshTime = 20.1; // no ammunition refresh
    from->weaponSystem->lastSpecialTime = 20.1; // no specials block
    std::vector<uint8_t> record(64);
    const int size = from->weaponSystem->packNetState(record.data(), 64, false, nullptr);
    ASSERT_EQ(size, 2 + 8 + CCar::EXTRA_STATE_SIZE);
    record.resize(size_t(size));
    std::vector<uint8_t> expected = {
        uint8_t(size - 2), 0, 0x70, 255, 10, 10, 0x0D, 0x0C, 0x0B, 0x0A};
    expected.insert(expected.end(), pose, pose + CCar::EXTRA_STATE_SIZE);
    EXPECT_EQ(record, expected);

    ASSERT_EQ(to->weaponSystem->unpackNetState(record.data(), size, 20.1), size);
    EXPECT_NEAR(to->position().x, 1000.25f, 0.05f);
    EXPECT_NEAR(to->position().z, 2000.5f, 0.05f);
    EXPECT_NEAR(std::atan2(to->transform.m[2][0], to->transform.m[2][2]), 0.7f, 0.01f);
    EXPECT_EQ(to->getPedVehicle(), target.get());
    EXPECT_EQ(drivers[1]->tracker->lockProgress, 1.0f);
    EXPECT_EQ(drivers[1]->tracker->lockKind, 1);
    EXPECT_GE(guns[1]->shots, 1);

    // A record whose shot entry is cut inside the pose is refused.
    EXPECT_EQ(to->weaponSystem->unpackNetState(record.data(), size - 1, 20.1), -1);
}

// The header's siren bit switches a replica's siren quietly, through the engine: it keeps the
// engine free, and with the engine off the siren is only requested.
TEST_F(CarRecords, TheSirenBitSwitchesTheReplicasSirenQuietly)
{
    CRef<CCar> from = this->car();
    CRef<CCar> to = receiver();
    ASSERT_TRUE(from && to);
    for (CCar* car : {from.get(), to.get()})
    {
        car->hasSiren = 1;
        car->engine.createSiren(car);
    }
    to->engine.running = 1;
    from->engine.setSiren(true, false);
    std::vector<uint8_t> record(64);
    const int size = from->packNetState(record.data(), int(record.size()), 1, 0);
    ASSERT_GT(size, 0);
    EXPECT_EQ(record[0] & 0x01, 0x01);
    to->engine.busyTime = 0.75f;
    ASSERT_EQ(to->unpackNetState(record.data(), size, 0.0), size);
    EXPECT_EQ(to->engine.sirenOn, 1);
    EXPECT_EQ(to->engine.sirenRequested, 1);
    EXPECT_EQ(to->engine.busyTime, 0.0f);

    from->engine.setSiren(false, false);
    ASSERT_EQ(from->packNetState(record.data(), int(record.size()), 1, 0), size);
    EXPECT_EQ(record[0] & 0x01, 0);
    ASSERT_EQ(to->unpackNetState(record.data(), size, 0.0), size);
    EXPECT_EQ(to->engine.sirenOn, 0);
    EXPECT_EQ(to->engine.sirenRequested, 0);

    // The sender's engine stopped: the replica's stops too and its siren stays silent.
    from->engine.setSiren(true, false);
    from->engine.running = 0;
    ASSERT_EQ(from->packNetState(record.data(), int(record.size()), 1, 0), size);
    record[0] |= 0x01;
    ASSERT_EQ(to->unpackNetState(record.data(), size, 0.0), size);
    EXPECT_EQ(to->engine.running, 0);
    EXPECT_EQ(to->engine.sirenOn, 0);
    EXPECT_EQ(to->engine.sirenRequested, 1);
}

namespace
{
void expectPose(const CMatrix43& got, const CMatrix43& want, float tolerance)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 3; ++col)
        {
            EXPECT_NEAR(got.m[row][col], want.m[row][col], tolerance) << row << "," << col;
        }
    }
}
} // namespace

TEST_F(CarRecords, ACorrectionIsDrawnFromTheOldPoseTowardTheNewOverTheBlendTime)
{
    CRef<CCar> from = this->car();
    CRef<CCar> to = receiver();
    ASSERT_TRUE(from && to);
    to->blendTime = 0.5f;
    CMatrix43 old;
    old.setEuler(0.0f, 0.0f, 0.0f, CVector3(1000.0f, 10.0f, 2000.0f));
    const struct
    {
        CVector3 move;
        float yaw;
        bool blends;
    } cases[] = {
        {CVector3(3.0f, 0.0f, 4.0f), 0.6f, true},
        {CVector3(-60.0f, 0.0f, 79.0f), -0.4f, true}, // 99.2 units
        {CVector3(80.0f, 0.0f, 80.0f), 0.6f, false},  // 113 units: taken at once
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.move.x);
        to->blendRecord.reset();
        to->setBodyTransform(old, CVector3{}, CVector3{});
        CMatrix43 moved;
        moved.setEuler(c.yaw, 0.0f, 0.0f,
                       CVector3(1000.0f + c.move.x, 10.0f + c.move.y, 2000.0f + c.move.z));
        from->setBodyTransform(moved, CVector3{}, CVector3{});
        std::vector<uint8_t> record(64);
        const int size = from->packNetState(record.data(), int(record.size()), 1, 0);
        ASSERT_GT(size, 0);
        setClock(10.0);
        ASSERT_EQ(to->unpackNetState(record.data(), size, 10.0), size);
        expectPose(to->transform, moved, 0.01f); // the car itself takes the record at once
        CMatrix43 drawn;
        to->getTransform(drawn);
        expectPose(drawn, c.blends ? old : moved, 0.01f);
        if (c.blends)
        {
            setClock(10.25); // halfway: the position halfway back, the heading between
            to->getTransform(drawn);
            EXPECT_NEAR(drawn.m[3][0], 1000.0f + 0.5f * c.move.x, 0.01f);
            EXPECT_NEAR(drawn.m[3][2], 2000.0f + 0.5f * c.move.z, 0.01f);
            EXPECT_NEAR(std::atan2(drawn.m[2][0], drawn.m[2][2]), 0.5f * c.yaw, 0.01f);
        }
        for (const double later : {10.5, 12.0})
        {
            setClock(later);
            to->getTransform(drawn);
            expectPose(drawn, moved, 0.01f);
        }
    }
}

TEST_F(CarRecords, ARecordDuringABlendStartsFromWhatIsDrawnAndPackingEndsTheBlend)
{
    CRef<CCar> from = this->car();
    CRef<CCar> to = receiver();
    ASSERT_TRUE(from && to);
    to->blendTime = 0.5f;
    CMatrix43 pose;
    pose.setEuler(0.0f, 0.0f, 0.0f, CVector3(1000.0f, 10.0f, 2000.0f));
    to->setBodyTransform(pose, CVector3{}, CVector3{});
    std::vector<uint8_t> record(64);
    pose.setEuler(0.0f, 0.0f, 0.0f, CVector3(1010.0f, 10.0f, 2000.0f));
    from->setBodyTransform(pose, CVector3{}, CVector3{});
    int size = from->packNetState(record.data(), int(record.size()), 1, 0);
    setClock(10.0);
    ASSERT_EQ(to->unpackNetState(record.data(), size, 10.0), size);
    setClock(10.25); // drawn at x 1005
    pose.setEuler(0.0f, 0.0f, 0.0f, CVector3(1020.0f, 10.0f, 2000.0f));
    from->setBodyTransform(pose, CVector3{}, CVector3{});
    size = from->packNetState(record.data(), int(record.size()), 1, 0);
    ASSERT_EQ(to->unpackNetState(record.data(), size, 10.25), size);
    CMatrix43 drawn;
    to->getTransform(drawn);
    EXPECT_NEAR(drawn.m[3][0], 1005.0f, 0.01f); // no jump back to where the last record put it
    setClock(10.5);
    to->getTransform(drawn);
    EXPECT_NEAR(drawn.m[3][0], 1012.5f, 0.01f);

    // A car that sends its own state is drawn where it is.
    ASSERT_GT(to->packNetState(record.data(), int(record.size()), 1, 0), 0);
    EXPECT_FALSE(to->blendRecord);
    to->getTransform(drawn);
    expectPose(drawn, to->transform, 0.0f);
}

TEST_F(CarRecords, ARefusedRecordLeavesTheCarDrawnWhereItIs)
{
    CRef<CCar> from = this->car();
    CRef<CCar> to = receiver();
    ASSERT_TRUE(from && to);
    to->blendTime = 0.5f;
    CMatrix43 pose;
    pose.setEuler(0.0f, 0.0f, 0.0f, CVector3(1000.0f, 10.0f, 2000.0f));
    to->setBodyTransform(pose, CVector3{}, CVector3{});
    from->setBodyTransform(pose, CVector3{}, CVector3{});
    std::vector<uint8_t> record(64);
    const int size = from->packNetState(record.data(), int(record.size()), 1, 0);
    ASSERT_GT(size, 2);
    setClock(10.0);
    for (const int cut : {1, 4, 12})
    {
        SCOPED_TRACE(cut);
        ASSERT_EQ(to->unpackNetState(record.data(), cut, 10.0), -1);
        CMatrix43 drawn;
        to->getTransform(drawn);
        expectPose(drawn, to->transform, 0.01f);
    }
}

// The record's time comes from the sender: the receiver steps from it to now when it lies within
// the catch-up (three seconds), and takes a record from further back, from before the session,
// from the future or without a number where it stands, at once.
TEST_F(CarRecords, TheCatchUpStepsOnlyARecordWithinThreeSecondsOfNow)
{
    CRef<CCar> from = this->car();
    CRef<CCar> to = drivencar::activateDriven(receiver());
    ASSERT_TRUE(from && to);
    CMatrix43 pose;
    pose.setEuler(0.0f, 0.0f, 0.0f, CVector3(1000.0f, 20.0f, 2000.0f)); // in the air
    from->setBodyTransform(pose, CVector3(0.0f, 0.0f, 8.0f), CVector3{});
    std::vector<uint8_t> record(64);
    const int size = from->packNetState(record.data(), int(record.size()), 1, 0);
    ASSERT_GT(size, 0);
    const double now = 100.0;
    const struct
    {
        double sent;
        bool steps;
    } cases[] = {
        {now - 0.25, true}, {now - 3.0, true}, {now - 3.5, false}, {now - 1.0e6, false},
        {-1.0e17, false},   {1.0e17, false},   {now + 0.5, false}, {std::nan(""), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sent);
        setClock(now);
        to->setBodyTransform(pose, CVector3{}, CVector3{});
        ASSERT_EQ(to->unpackNetState(record.data(), size, c.sent), size);
        const CVector3 p = to->position();
        if (c.steps)
        {
            EXPECT_GT(p.z, 2001.0f); // carried on at 8 a second
            EXPECT_LT(p.y, 20.0f);   // and fell
        }
        else
        {
            EXPECT_NEAR(p.z, 2000.0f, 0.01f);
            EXPECT_NEAR(p.y, 20.0f, 0.01f);
        }
    }
}

// A received record's skid bits reach the wheels: each frame of a remote car, the wheels whose
// bits were set lay skid marks and the others end theirs; the car's skidding flag and its lamps
// follow the record at once.
TEST_F(CarRecords, ARemoteCarLaysTheSkidMarksAndShowsTheLampsItReceives)
{
    CRef<CCar> from = this->car();
    CRef<CCar> to = drivencar::activateDriven(receiver());
    ASSERT_TRUE(from && to);
    to->remoteWord = 1;
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_NE(from->wheels[i], nullptr);
        from->wheels[i]->skidding = i == 1 || i == 2 ? 1 : 0;
    }
    from->lightsOn = 1;
    std::vector<uint8_t> record(64);
    const int size = from->packNetState(record.data(), int(record.size()), 1, 0);
    ASSERT_EQ(to->unpackNetState(record.data(), size, 0.0), size);
    EXPECT_EQ(to->skidding, 1);
    EXPECT_EQ(to->lightsShown, 1); // the record's lamps, with the engine running
    ASSERT_NE(to->headlightFlares[0], nullptr);
    EXPECT_EQ(to->headlightFlares[0]->on, 1);
    to->updateRemoteState();
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const bool skids = i == 1 || i == 2;
        EXPECT_EQ(to->wheels[i]->skidding, skids ? 1 : 0);
        EXPECT_EQ(to->wheels[i]->skidMark != nullptr, skids);
    }
}

// Nothing keeps a still car on the ground awake; a moving car, one with a wheel off the ground,
// or a copy of another machine's car within 2 seconds of its last record stays awake, and a copy
// whose records say it rests sleeps at once.
TEST_F(CarRecords, ACarSleepsOnlyWhenNothingKeepsItBusy)
{
    const struct
    {
        const char* name;
        float speed;
        bool wheelUp;
        bool remote;
        uint8_t inMotion;
        double stateAge;
        bool sleeps;
    } cases[] = {
        {"still", 0.0f, false, false, 1, 0.0, true},
        {"moving", 1.0f, false, false, 1, 0.0, false},
        {"wheel up", 0.0f, true, false, 1, 0.0, false},
        {"remote, fresh record", 0.0f, false, true, 1, 1.0, false},
        {"remote, old record", 0.0f, false, true, 1, 3.0, true},
        {"remote, at rest", 5.0f, false, true, 0, 0.0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        setClock(10.0);
        car->setBodyTransform(car->transform, CVector3(0.0f, 0.0f, c.speed), CVector3{});
        car->wheels[3]->airborne = c.wheelUp ? 1 : 0;
        car->remoteWord = c.remote ? 1 : 0;
        car->inMotion = c.inMotion;
        car->lastStateTime = 10.0 - c.stateAge;
        car->awake = 1;
        car->clearResortFlag();
        EXPECT_EQ(car->awake, c.sleeps ? 0 : 1);
    }
}
