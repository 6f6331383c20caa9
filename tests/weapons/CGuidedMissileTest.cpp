/*
 * Flies guided missiles in small fixed time steps and checks their speed, launch climb, steering,
 * ground avoidance, hits, save records and end of flight. The flight tests use CKeepingMissile,
 * which never gives up its target and only counts its hits, so guidance can be tested without a
 * real lock. A missile starts in its launch phase, where targets are ignored; cruising() skips
 * that by setting launchPhase to 0 and giving full speed at once. The later tests turn to the
 * plain, IR and radar missiles with their own rules.
 */
#include "weapons/CGuidedMissile.h"

#include "WeaponTestSupport.h"
#include "core/ArchiveStream.h"
#include "terrain/SegmentHit.h"
#include "weapons/CIRMissile.h"
#include "weapons/CRadarMissile.h"

#include <cmath>
#include <cstdio>

namespace
{
// Only the position row is set; the axes stay as a new matrix has them, so the missile looks along
// +z.
CMatrix43 levelAt(const CVector3& point)
{
    CMatrix43 m;
    m.setRow(3, point);
    return m;
}

// A guided missile that keeps whatever target it is given, launched from the identity frame
// at a chosen height (without a terrain the ground is at 0).
class CKeepingMissile : public CGuidedMissile
{
  public:
    explicit CKeepingMissile(float speed, float height = 100.0f)
        : CGuidedMissile(nullptr, nullptr, speed, 30.0f, 10.0f)
    {
        // The missile keeps its position and trail point apart from its transform, so all three
        // are moved together. Otherwise they would disagree about the starting height.
        transform = levelAt({0.0f, height, 0.0f});
        position = transform.row(3);
        trailPoint = position;
    }
    // Without this the missile would drop its target on update, as the plain CGuidedMissile does
    // in a test below.
    bool hasValidTarget() override { return true; }
    void onHit(SegmentHit&) override { ++hits; }
    int hits = 0;
};

// A guided-phase missile flying along +z at a speed.
CRef<CKeepingMissile> cruising(float speed, float height = 100.0f)
{
    CRef<CKeepingMissile> missile =
        CRef<CKeepingMissile>::adopt(new CKeepingMissile(speed, height));
    missile->launchPhase = 0;
    // The constructor leaves the speed at 1, so it is raised by hand. velocity.z is the speed
    // along the missile's own nose, whichever way it points.
    missile->velocity.z = speed;
    return missile;
}

// Row 2 is the forward axis, and the sine of the pitch is its y part. This holds only while that
// row has length 1.
float pitchOf(const CMatrix43& m) { return std::asin(m.m[2][1]); }
} // namespace

TEST(CGuidedMissile, StartsSlowlyAndReachesItsSpeedAfterAboutTwoSeconds)
{
    CRef<CKeepingMissile> missile = CRef<CKeepingMissile>::adopt(new CKeepingMissile(60.0f));
    EXPECT_EQ(missile->velocity.z, 1.0f);
    EXPECT_EQ(missile->thrust, 30.0f);
    float t = 0.0f;
    // The time limit ends the loop if the missile never reaches its speed.
    while (missile->velocity.z < 60.0f && t < 5.0f)
    {
        missile->update(0.01f);
        t += 0.01f;
    }
    // From 1 to 60 at a thrust of 30 takes 59 / 30 = 1.967 s. The tolerance is a little over one
    // step, since the loop can only stop on a whole step.
    EXPECT_NEAR(t, 59.0f / 30.0f, 0.015f);
    missile->update(0.01f);
    EXPECT_EQ(missile->velocity.z, 60.0f); // capped
}

TEST(CGuidedMissile, ClimbsForHalfASecondThenFliesStraight)
{
    CRef<CKeepingMissile> missile = CRef<CKeepingMissile>::adopt(new CKeepingMissile(60.0f));
    CRef<CTestVehicle> aside = CRef<CTestVehicle>::adopt(new CTestVehicle());
    // The target is level with the starting point, so a missile that steered towards it would
    // bring its nose down and lose the 0.5 radians checked below.
    aside->transform.setRow(3, {200.0f, 100.0f, 0.0f}); // ignored during the launch
    missile->setTarget(aside.get());
    for (int i = 0; i < 25; ++i)
    {
        missile->update(0.02f);
    }
    EXPECT_NEAR(pitchOf(missile->transform), 0.5f, 1e-3f); // 1 radian a second, nose up
    // The 25 steps so far make 0.5 s; these 24 bring the time to 0.98 s, still in launch phase 1
    // but no longer climbing. The two steps after them reach 1.02 s, clear of any rounding around
    // one second, and guidance has begun.
    for (int i = 0; i < 24; ++i)
    {
        missile->update(0.02f);
    }
    EXPECT_NEAR(pitchOf(missile->transform), 0.5f, 1e-3f);
    EXPECT_EQ(missile->launchPhase, 1);
    missile->update(0.02f);
    missile->update(0.02f);
    EXPECT_EQ(missile->launchPhase, 0);
}

TEST(CGuidedMissile, TurnsAtSpeedOverTenRadiansASecondAndSnapsOnWhenClose)
{
    // Speed 50, dt 0.02: 0.1 radians a step.
    const struct
    {
        float offAngle;
        // An angle within one step's turn is closed completely, as with 0.04. A larger one is cut
        // to 0.1 and keeps its sign.
        float turned;
    } cases[] = {{0.04f, 0.04f}, {0.3f, 0.1f}, {-0.3f, -0.1f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.offAngle);
        CRef<CKeepingMissile> missile = cruising(50.0f);
        CRef<CTestVehicle> target = CRef<CTestVehicle>::adopt(new CTestVehicle());
        // At a distance of 1000, the one unit flown in this step hardly changes the angle to the
        // target. Equal height keeps the turn level, so the forward y must stay 0.
        target->transform.setRow(
            3, {1000.0f * std::sin(c.offAngle), 100.0f, 1000.0f * std::cos(c.offAngle)});
        missile->setTarget(target.get());
        missile->update(0.02f);
        const CVector3 f = missile->transform.row(2);
        EXPECT_NEAR(std::atan2(f.x, f.z), c.turned, 1e-3f);
        EXPECT_NEAR(f.y, 0.0f, 1e-4f);
    }
}

TEST(CGuidedMissile, PullsUpWhenTheGroundAheadComesNear)
{
    const struct
    {
        float height;
        bool pulls;
    } cases[] = {{0.5f, true}, {1.5f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        CRef<CKeepingMissile> missile = cruising(50.0f, c.height);
        missile->update(0.001f);
        const CVector3 f = missile->transform.row(2);
        if (c.pulls)
        {
            // v = (0, 0.5, 10) before scaling.
            EXPECT_NEAR(f.y / f.z, 0.05f, 1e-4f);
        }
        else
        {
            EXPECT_EQ(f.y, 0.0f);
        }
        // Tilting the nose must turn the side and up axes with it; changing the forward row alone
        // would leave a skewed frame.
        EXPECT_NEAR(missile->transform.row(0).dot(f), 0.0f, 1e-5f);
        EXPECT_NEAR(missile->transform.row(1).dot(f), 0.0f, 1e-5f);
    }
}

TEST(CGuidedMissile, HitsItsTargetByProximity)
{
    CRef<CKeepingMissile> missile = cruising(50.0f);
    CRef<CTestVehicle> target = CRef<CTestVehicle>::adopt(new CTestVehicle());
    target->transform.setRow(3, {0.5f, 100.0f, 1.0f});
    // Steering uses the transform, while the hit is tested against this sphere, which has to be
    // set by hand here. The missile starts about 1.12 from its centre, outside the radius of 1,
    // and ends the step inside.
    target->worldCentre = {0.5f, 100.0f, 1.0f};
    target->worldRadius = 1.0f;
    missile->setTarget(target.get());
    missile->update(0.02f); // from z 0 to 1: through the sphere
    EXPECT_EQ(missile->hits, 1);
}

TEST(CGuidedMissile, APlainMissileAndAMissileWithoutLockFlyUnguided)
{
    CRef<CGuidedMissile> plain =
        CRef<CGuidedMissile>::adopt(new CGuidedMissile(nullptr, nullptr, 50.0f, 30.0f, 1.0f));
    CRef<CTestVehicle> target = CRef<CTestVehicle>::adopt(new CTestVehicle());
    target->transform.setRow(3, {100.0f, 0.0f, 100.0f});
    plain->launchPhase = 0;
    plain->setTarget(target.get());
    plain->update(0.02f);
    EXPECT_EQ(plain->getTarget(), nullptr); // dropped at once
    // Vehicles that are not targetable (the default) are dropped by the IR missile too.
    CRef<CIRMissile> ir =
        CRef<CIRMissile>::adopt(new CIRMissile(nullptr, nullptr, 50.0f, 30.0f, 1.0f));
    EXPECT_EQ(ir->getTarget(), nullptr);
    EXPECT_TRUE(ir->isKindOf(CIRMissile::TAG));
    EXPECT_TRUE(ir->isKindOf(CGuidedMissile::TAG));
    EXPECT_FALSE(ir->isKindOf(CRadarMissile::TAG));
}

TEST(CGuidedMissile, SaveRecordsWithTheirKindCodes)
{
    CRef<CIRMissile> ir =
        CRef<CIRMissile>::adopt(new CIRMissile(nullptr, nullptr, 50.0f, 30.0f, 1.0f));
    ir->launchTimer = 0.25f;
    ir->trailPoint = {1.0f, 2.0f, 3.0f};
    FILE* stream = std::tmpfile();
    ASSERT_TRUE(ir->save(stream));
    std::rewind(stream);
    // The kind code stands in front of the record and is read here first; load() continues from
    // the point after it.
    int32_t code = 0;
    ASSERT_TRUE(readInt(stream, code));
    EXPECT_EQ(code, 18);
    // Built with other values on purpose, so that a speed of 50 and a flight time of 30 can only
    // have come from the stream.
    CRef<CIRMissile> loaded =
        CRef<CIRMissile>::adopt(new CIRMissile(nullptr, nullptr, 10.0f, 1.0f, 1.0f));
    ASSERT_TRUE(loaded->load(stream));
    EXPECT_EQ(loaded->launchTimer, 0.25f);
    EXPECT_EQ(loaded->topSpeed, 50.0f);
    EXPECT_EQ(loaded->trailPoint, ir->trailPoint);
    EXPECT_EQ(loaded->flightTime, 30.0f);
    std::fclose(stream);

    CRef<CRadarMissile> radar =
        CRef<CRadarMissile>::adopt(new CRadarMissile(nullptr, nullptr, 50.0f, 30.0f, 1.0f));
    radar->age = 1.5f;
    FILE* radarStream = std::tmpfile();
    ASSERT_TRUE(radar->save(radarStream));
    std::rewind(radarStream);
    ASSERT_TRUE(readInt(radarStream, code));
    EXPECT_EQ(code, 19);
    CRef<CRadarMissile> radarLoaded =
        CRef<CRadarMissile>::adopt(new CRadarMissile(nullptr, nullptr, 10.0f, 1.0f, 1.0f));
    ASSERT_TRUE(radarLoaded->load(radarStream)); // only the projectile's record
    EXPECT_EQ(radarLoaded->age, 1.5f);
    std::fclose(radarStream);
}

TEST(CGuidedMissile, MissilesExplodeWhenTheirFlightEnds)
{
    CRef<CRadarMissile> radar =
        CRef<CRadarMissile>::adopt(new CRadarMissile(nullptr, nullptr, 50.0f, 0.05f, 1.0f));
    // The flight lasts 0.05 s: after 0.03 s the missile still lives, and at 0.06 s its time has
    // run out. The CRef keeps the object in memory, so it can still be asked.
    radar->update(0.03f);
    EXPECT_TRUE(radar->isAlive());
    radar->update(0.03f);
    EXPECT_FALSE(radar->isAlive());
}
