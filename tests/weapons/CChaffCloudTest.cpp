/*
 * Throws chaff clouds into a ShellWorld, steps them by hand through rise, drag, burst and end, and
 * checks how their marker acts on missiles. A cloud built with a launch matrix gets a CChaffEffect
 * marker in the proximity list; one built with a null matrix gets none. Each update works from the
 * velocity and acceleration the last one left, so the flight tests read the public fields between
 * steps and depend on the order of the calls. The marker tests do without a cloud and reach the
 * marker through onTouched() or notifyNearbyObjects().
 */
#include "weapons/CChaffCloud.h"

#include "ShellTestSupport.h"
#include "WeaponTestSupport.h"
#include "core/ArchiveStream.h"
#include "weapons/CIRMissile.h"
#include "weapons/CRadarMissile.h"
#include "weapons/CSpecial.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{

class CChaffCloudTest : public ShellWorld
{
  protected:
    // Thrown from (0, 5, 0).
    CRef<CChaffCloud> thrown()
    {
        // Row 3 of the matrix is the position, so the cloud starts 5 above the flat ground at 0.
        // adopt() takes over the reference that comes with new, and the cloud and its marker go
        // when the caller's CRef does.
        CMatrix43 launch;
        launch.setRow(3, {0.0f, 5.0f, 0.0f});
        return CRef<CChaffCloud>::adopt(new CChaffCloud(nullptr, CChaffCloud::GEOMETRY, &launch));
    }
};

// A null launch leaves the velocity at zero and makes no marker, yet the life is already 10. The
// list is checked again after the scope because destroying a cloud without a marker must not
// disturb it either.
TEST_F(CChaffCloudTest, ACloudWithoutALaunchHasNoMarker)
{
    {
        CRef<CChaffCloud> spare =
            CRef<CChaffCloud>::adopt(new CChaffCloud(nullptr, CChaffCloud::GEOMETRY, nullptr));
        EXPECT_EQ(spare->chaffEffect, nullptr);
        EXPECT_EQ(spare->velocity, CVector3{});
        EXPECT_FLOAT_EQ(spare->life, 10.0f);
        for (const uint32_t tag : {typeTag("CHFS"), typeTag("HIER"), typeTag("OBJC")})
        {
            EXPECT_TRUE(spare->isKindOf(tag)) << tag;
        }
        EXPECT_TRUE(markers.isEmpty());
    }
    EXPECT_TRUE(markers.isEmpty());
}

// Thrown up at 38 under gravity 9.8 for one step, then drag pulls it toward a slow fall; the
// marker rides with it and leaves the proximity list with it.
TEST_F(CChaffCloudTest, RisesThenDriftsDownWithItsMarker)
{
    {
        CRef<CChaffCloud> cloud = thrown();
        ASSERT_NE(cloud->chaffEffect, nullptr);
        EXPECT_EQ(markers.first(), cloud->chaffEffect);
        EXPECT_EQ(cloud->chaffEffect->kind, CChaffEffect::KIND_CHAFF);
        EXPECT_FLOAT_EQ(cloud->chaffEffect->radius, 150.0f);
        // The position moves with the old velocity, 5 + 38 * 0.1 = 8.8, then the velocity drops to
        // 38 - 9.8 * 0.1 = 37.02. The drag is worked out last, from the new velocity, for the next
        // step: -7.3 - 3 * 37.02 = -118.36.
        cloud->update(0.1f);
        EXPECT_NEAR(cloud->transform.m[3][1], 8.8f, 1e-5f);
        EXPECT_NEAR(cloud->velocity.y, 37.02f, 1e-4f);
        EXPECT_NEAR(cloud->acceleration.y, -7.3f - 3.0f * 37.02f, 1e-3f);
        EXPECT_EQ(cloud->chaffEffect->transform.row(3), cloud->transform.row(3));
        // Acceleration -7.3 - 3v is zero at v = -7.3 / 3, about -2.43. A step of 0.1 leaves 0.7 of
        // the distance to that speed, so sixty steps settle well inside the tolerance, while the
        // cloud is still above the ground and younger than 10.
        for (int i = 0; i < 60; ++i)
        {
            cloud->update(0.1f);
        }
        EXPECT_NEAR(cloud->velocity.y, -7.3f / 3.0f, 0.01f);
        EXPECT_TRUE(cloud->isAlive());
    }
    EXPECT_TRUE(markers.isEmpty());
}

TEST_F(CChaffCloudTest, BurstsOnceInTheFirstUpdateThatStartsFalling)
{
    CRef<CChaffCloud> cloud = thrown();
    int bursts = 0;
    for (int i = 0; i < 50; ++i)
    {
        // Both values are taken before the step, because the burst depends on the velocity the
        // update starts with, not on the one it leaves. From 38 the velocity first turns negative,
        // to about -0.16, in the ninth step, so the tenth update is the one that bursts.
        const float vy = cloud->velocity.y;
        const bool before = cloud->burst != 0;
        cloud->update(0.1f);
        if (!before && cloud->burst != 0)
        {
            ++bursts;
            EXPECT_LT(vy, 0.0f);
            EXPECT_EQ(effectsOfKind(CChaffCloud::PARTICLE_EFFECT), 59);
        }
        else if (!before)
        {
            EXPECT_GE(vy, 0.0f);
        }
    }
    EXPECT_EQ(bursts, 1);
    // The count is still 59 after the remaining steps, so later falling updates add no particles.
    EXPECT_EQ(effectsOfKind(CChaffCloud::PARTICLE_EFFECT), 59);
}

TEST_F(CChaffCloudTest, EndsAfterItsLifeOrOneUpdateAfterReachingTheGround)
{
    CRef<CChaffCloud> cloud = thrown();
    // Twenty steps of 0.5 add up to exactly 10.0 in binary floating point, which lets the test
    // stand right on the limit. Steps of 0.1 would round and could fall on either side.
    for (int i = 0; i < 20; ++i)
    {
        cloud->update(0.5f);
    }
    EXPECT_TRUE(cloud->isAlive()); // 10.0 is not past the life
    cloud->update(0.01f);
    EXPECT_FALSE(cloud->isAlive());

    CRef<CChaffCloud> grounded = thrown();
    grounded->update(0.1f);
    // From 0.1 up, a fall at 2 for 0.1 seconds ends at -0.1, just under the ground.
    grounded->transform.setRow(3, {0.0f, 0.1f, 0.0f});
    grounded->velocity = {0.0f, -2.0f, 0.0f};
    grounded->update(0.1f); // now below the flat ground at 0
    EXPECT_TRUE(grounded->isAlive());
    // Two steps of 0.1 would make the age 0.2. Landing moves it past the life of 10 instead, and
    // the next update finds the cloud too old and ends it.
    EXPECT_FLOAT_EQ(grounded->age, 10.1f);
    grounded->update(0.01f);
    EXPECT_FALSE(grounded->isAlive());
}

// Compares each component with a little slack, since the saved values pass through lines of text.
void expectNear(const CVector3& a, const CVector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST_F(CChaffCloudTest, SaveAndLoadKeepTheFlight)
{
    CRef<CChaffCloud> cloud = thrown();
    // Two seconds take the cloud past its burst, so the flag that is saved and compared below is
    // set.
    for (int i = 0; i < 20; ++i)
    {
        cloud->update(0.1f);
    }
    FILE* stream = std::tmpfile();
    ASSERT_TRUE(cloud->save(stream));
    std::rewind(stream);
    int32_t code = 0;
    // save() writes this code first but load() does not read it, so the caller has to take it off
    // the stream before calling load().
    ASSERT_TRUE(readInt(stream, code));
    EXPECT_EQ(code, 33);
    CRef<CChaffCloud> copy =
        CRef<CChaffCloud>::adopt(new CChaffCloud(nullptr, CChaffCloud::GEOMETRY, nullptr));
    ASSERT_TRUE(copy->load(stream));
    expectNear(copy->velocity, cloud->velocity);
    expectNear(copy->acceleration, cloud->acceleration);
    EXPECT_EQ(copy->burst, cloud->burst);
    EXPECT_FLOAT_EQ(copy->life, cloud->life);
    EXPECT_NEAR(copy->age, cloud->age, 1e-5f);
    expectNear(copy->transform.row(3), cloud->transform.row(3));
    // Cut after any of its values, the record fails to load.
    std::rewind(stream);
    std::vector<std::string> lines;
    char line[256];
    while (std::fgets(line, sizeof(line), stream) != nullptr)
    {
        lines.push_back(line);
    }
    std::fclose(stream);
    for (const size_t kept : {1u, 3u, 4u, 7u, 8u, 9u, 10u})
    {
        SCOPED_TRACE(kept);
        FILE* cut = std::tmpfile();
        for (size_t i = 1; i < kept; ++i) // the code is read by the caller
        {
            std::fputs(lines[i].c_str(), cut);
        }
        std::rewind(cut);
        CRef<CChaffCloud> broken =
            CRef<CChaffCloud>::adopt(new CChaffCloud(nullptr, nullptr, nullptr));
        EXPECT_FALSE(broken->load(cut));
        std::fclose(cut);
    }
}

// The special throws the cloud from its vehicle, steps it by the time since the use and hands it
// to the update list.
TEST_F(CChaffCloudTest, TheChaffSpecialThrowsACloudFromItsVehicle)
{
    CRef<CCombatVehicle> car = vehicle();
    CRef<CSpecial> chaff = CRef<CSpecial>::adopt(new CSpecial(car.get(), 1, 1));
    ASSERT_TRUE(chaff->spareEffect);
    EXPECT_TRUE(chaff->spareEffect->isKindOf(CChaffCloud::TAG));
    EXPECT_EQ(chaff->charges, 4);
    ASSERT_TRUE(chaff->activate(0.25f));
    CChaffCloud* cloud = dynamic_cast<CChaffCloud*>(updates.first());
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->refCount(), 1); // the update list's
    EXPECT_FLOAT_EQ(cloud->age, 0.25f);
    EXPECT_NEAR(cloud->transform.m[3][0], 10.0f, 1e-5f);
    // One step at the full launch speed gives 9.5, because the position moves before gravity slows
    // the cloud.
    EXPECT_NEAR(cloud->transform.m[3][1], 38.0f * 0.25f, 1e-4f);
    EXPECT_EQ(countOf(markers), 1);
}

// The values index the chased array in the test below, so their order must match its entries:
// null, the car, the chaff.
enum class Chasing
{
    NOTHING,
    OTHER,
    CHAFF
};

// The chaff at the origin; the radar missile at (0, 0, z) flying along its heading.
TEST(CChaffEffect, LuresOrEndsTheRadarMissilesNearIt)
{
    // Closer than 8 the missile ends, whatever it chases; exactly 8 is still far enough. Farther
    // out, a missile is turned to the chaff unless it flies away from it. The case at 100 away has
    // its heading at right angles to the chaff, a dot product of 0, and is still lured.
    const struct
    {
        const char* what;
        float z;
        CVector3 heading;
        Chasing chasing;
        Chasing after;
        bool alive;
    } cases[] = {
        {"aimed at the chaff, 8 away", -8.0f, {0, 0, 1}, Chasing::CHAFF, Chasing::CHAFF, true},
        {"aimed at the chaff, 7.9 away", -7.9f, {0, 0, 1}, Chasing::CHAFF, Chasing::CHAFF, false},
        {"flying away", -20.0f, {0, 0, -1}, Chasing::OTHER, Chasing::OTHER, true},
        {"no target, facing it", -20.0f, {0, 0, 1}, Chasing::NOTHING, Chasing::CHAFF, true},
        {"another target, facing it", -100.0f, {1, 0, 0}, Chasing::OTHER, Chasing::CHAFF, true},
        {"another target, 7.9 away", -7.9f, {0, 0, 1}, Chasing::OTHER, Chasing::OTHER, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CRef<CChaffEffect> chaff = CRef<CChaffEffect>::adopt(new CChaffEffect(nullptr, 150.0f));
        CRef<CTestVehicle> car = CRef<CTestVehicle>::adopt(new CTestVehicle());
        CRef<CRadarMissile> missile =
            CRef<CRadarMissile>::adopt(new CRadarMissile(nullptr, nullptr, 50.0f, 30.0f, 1.0f));
        missile->transform.setRow(2, c.heading);
        missile->transform.setRow(3, {0.0f, 0.0f, c.z});
        CHierarchyNode* chased[] = {nullptr, car.get(), chaff.get()};
        missile->setTarget(chased[static_cast<int>(c.chasing)]);
        // Calling onTouched() directly leaves out the search of the proximity list, so the
        // marker's radius plays no part in these cases.
        chaff->onTouched(missile.get());
        EXPECT_EQ(missile->getTarget(), chased[static_cast<int>(c.after)]);
        EXPECT_EQ(missile->isAlive(), c.alive);
        missile->setTarget(nullptr);
    }
}

TEST(CChaffEffect, IgnoresInfraRedMissilesAndCars)
{
    CList<CAttachedEffect> list;
    gProximityList = &list;
    CChaffEffect* chaff = new CChaffEffect(nullptr, CChaffEffect::LURE_RADIUS);
    chaff->joinProximityList();
    CRef<CIRMissile> heat =
        CRef<CIRMissile>::adopt(new CIRMissile(nullptr, nullptr, 50.0f, 30.0f, 1.0f));
    // At 5 away a radar missile would be ended, so the survival of this one comes from its kind
    // and not from its distance.
    heat->transform.setRow(3, {0.0f, 0.0f, -5.0f});
    notifyNearbyObjects(heat.get(), 0xff);
    EXPECT_EQ(heat->getTarget(), nullptr);
    EXPECT_TRUE(heat->isAlive());
    CRef<CRadarMissile> radar =
        CRef<CRadarMissile>::adopt(new CRadarMissile(nullptr, nullptr, 50.0f, 30.0f, 1.0f));
    radar->transform.setRow(3, {0.0f, 0.0f, -150.0f});
    notifyNearbyObjects(radar.get(), CRadarMissile::NEARBY_KINDS);
    EXPECT_EQ(radar->getTarget(), chaff);
    radar->setTarget(nullptr);
    CRef<CTestVehicle> car = CRef<CTestVehicle>::adopt(new CTestVehicle());
    car->transform.setRow(3, {0.0f, 0.0f, -1.0f});
    notifyNearbyObjects(car.get(), 0x4c);
    // One reference came with new and one belongs to the proximity list. Both have to be given up
    // below, first by leaving the list while the global still points at it, then by release().
    EXPECT_EQ(chaff->refCount(), 2);
    chaff->leaveProximityList();
    chaff->release();
    gProximityList = nullptr;
}

} // namespace
