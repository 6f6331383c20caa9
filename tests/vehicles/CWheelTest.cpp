/*
 * Checks a single car wheel: spring and damper, grip, brakes, drive, skidding, rolling, network
 * state, and the particles, wakes and skid marks it leaves. The fixture hangs the wheel on a body
 * node, which tests raise or lower to load the spring. updateSuspension() finds the ground,
 * compression and slip; driveForce() and tyreForce() turn those into forces; updateSkid() settles
 * the skid and update() makes the effects. Later calls use what earlier ones left in the wheel, so
 * some cases set fields by hand in between. Globals pointed at a test's own objects are cleared
 * before those objects go.
 */
#include "vehicles/CWheel.h"

#include "core/CGameConfig.h"
#include "objects/CSkidMark.h"
#include "terrain/CCluster.h"
#include "terrain/CSurfaceQualityTable.h"
#include "terrain/CTerrain.h"
#include "terrain/WaterLevel.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
constexpr float PI = 3.14159265f;
constexpr float LOAD = 7350.0f; // a quarter of 1500 kg under 19.6
constexpr float REST = 0.34f;   // rest compression over the radius

// A left front wheel mounted 0.3 above the origin of a car body standing on the flat ground
// that a world without terrain has at height 0; its radius is therefore 0.3.
class WheelOnTheGround : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        body = CRef<CHierarchyNode>::adopt(new CHierarchyNode("car"));
        wheel = new CWheel(body.get(), CWheel::FRONT | CWheel::LEFT);
        body->addChild(wheel);
        // Must come before setupSuspension(), which takes the height of the mount above the body's
        // origin as the radius.
        wheel->transform.setRow(3, CVector3(0.9f, 0.3f, 1.5f));
        // In order: load, rest compression over radius, grip, grip while skidding, rolling drag
        // per unit of speed, and brake torque, as the expected forces below show.
        wheel->setupSuspension(LOAD, REST, 2.0f, 1.0f, 20.0f, 1000.0f);
    }

    // Row 3 of a transform holds the position, so this sets its y; the spring follows at the next
    // updateSuspension().
    void raiseBody(float height) { body->transform.m[3][1] = height; }

    CRef<CHierarchyNode> body;
    CWheel* wheel = nullptr; // the body's tree holds it
};

TEST_F(WheelOnTheGround, SetUpSpringsTheWheelForAQuarterOfTheWeight)
{
    // The rest compression is 0.34 x 0.3 = 0.102 and k is 7350 / 0.102, about 72059, the stiffness
    // at which the resting spring carries exactly the load.
    const float rest = REST * 0.3f;
    const float k = LOAD / rest;
    EXPECT_FLOAT_EQ(wheel->radius, 0.3f);
    EXPECT_FLOAT_EQ(wheel->invRadius, 1.0f / 0.3f);
    EXPECT_FLOAT_EQ(wheel->bumpTravel, 0.06f);
    EXPECT_FLOAT_EQ(wheel->restOffset, -rest);
    EXPECT_FLOAT_EQ(wheel->maxBrakeForce, 1000.0f / 0.3f);
    EXPECT_FLOAT_EQ(wheel->stiffness, k);
    // LOAD / 19.6 is the mass on this wheel, 375 kg, so the damping is 1.5 x sqrt(375 x 72059),
    // about 7797.
    EXPECT_FLOAT_EQ(wheel->damping, 1.5f * std::sqrt(LOAD / 19.6f * k));
    ASSERT_TRUE(wheel->spring.has_value());
    EXPECT_FLOAT_EQ(wheel->spring->lastCompression, rest);
    EXPECT_FLOAT_EQ(wheel->springForce, LOAD);
    // Standing with the car's origin on the ground, the spring sits at its rest compression.
    EXPECT_EQ(wheel->airborne, 0);
    EXPECT_NEAR(wheel->spring->compression, rest, 1e-6f);
    EXPECT_NEAR(wheel->restFrame.m[3][1], 0.0f, 1e-6f);
    EXPECT_NEAR(wheel->transform.m[3][1], 0.3f, 1e-6f);
    EXPECT_NEAR(wheel->contactPoint.y, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(wheel->lastWakePoint.x, 0.9f);
    EXPECT_FLOAT_EQ(wheel->lastWakePoint.z, 1.5f);
    EXPECT_EQ(wheel->slickTimer, -1.0f);
    EXPECT_NEAR(wheel->suspensionTravel(), rest / (0.06f + rest), 1e-5f);
}

TEST_F(WheelOnTheGround, ASecondSetUpKeepsTheMountWhereverTheMeshRode)
{
    raiseBody(-0.2f); // pressed up to the bump stop: the mesh rides 0.06 higher
    wheel->updateSuspension(0.025f, false, 0.0f, {}, {});
    ASSERT_NEAR(wheel->transform.m[3][1], 0.36f, 1e-5f);
    raiseBody(0.0f);
    // The radius has to come from the remembered mount height of 0.3. Taken from the mesh, which
    // still rides at 0.36, it would change with the state of the spring at each new set-up.
    wheel->setupSuspension(LOAD, REST, 2.0f, 1.0f, 20.0f, 1000.0f);
    EXPECT_FLOAT_EQ(wheel->radius, 0.3f);
    EXPECT_FLOAT_EQ(wheel->mountPoint.y, 0.3f);
    EXPECT_NEAR(wheel->transform.m[3][1], 0.3f, 1e-5f);
}

TEST(CWheel, ADegenerateMountOrRestStaysFinite)
{
    // A mount at or below the origin gives no positive radius by itself, and a rest of 0 would
    // divide the load by zero; the set-up and the forces after it must still give finite numbers.
    const struct
    {
        float mountY;
        float rest;
    } cases[] = {{0.0f, REST}, {-0.5f, REST}, {0.3f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mountY << " " << c.rest);
        auto body = CRef<CHierarchyNode>::adopt(new CHierarchyNode("car"));
        CWheel* wheel = new CWheel(body.get(), CWheel::REAR | CWheel::RIGHT);
        body->addChild(wheel);
        wheel->transform.m[3][1] = c.mountY;
        wheel->setupSuspension(LOAD, c.rest, 2.0f, 1.0f, 20.0f, 1000.0f);
        EXPECT_GT(wheel->radius, 0.0f);
        EXPECT_TRUE(std::isfinite(wheel->invRadius));
        EXPECT_TRUE(std::isfinite(wheel->stiffness));
        EXPECT_TRUE(std::isfinite(wheel->damping));
        wheel->updateSuspension(0.025f, false, 100.0f, CVector3(1.0f, 0.0f, 1.0f), {});
        CVector3 f;
        wheel->tyreForce(f, 1.0f, 1.0f, 0.0f);
        EXPECT_TRUE(std::isfinite(f.x) && std::isfinite(f.z));
    }
}

TEST_F(WheelOnTheGround, SuspensionFollowsTheGroundUnderTheTyre)
{
    const float rest = REST * 0.3f;
    // Pressed down by 0.2 the compression is 0.302, but the mesh can rise only 0.06, so 0.14 is
    // reported as bottomed and the spring force is 2 x 72059 x 0.302, about 43500.
    const struct
    {
        float height; // of the car body's origin
        uint8_t airborne;
        float compression;
        float meshY;
        float bottomed; // what updateSuspension answers
        float forceFactor;
    } cases[] = {
        // Lifted clear: zero compression, no force, the mesh hangs by the rest compression.
        {0.5f, 1, 0.0f, 0.3f - rest, 0.0f, 0.0f},
        {0.0f, 0, rest, 0.3f, 0.0f, 1.0f},
        // Pressed 0.2 past rest: the mesh stops at the bump stop, the force doubles.
        {-0.2f, 0, rest + 0.2f, 0.36f, 0.2f - 0.06f, 2.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        raiseBody(c.height);
        wheel->spring->lastCompression = c.compression; // no damper force
        const float bottomed = wheel->updateSuspension(0.025f, false, 0.0f, {}, {});
        EXPECT_EQ(wheel->airborne, c.airborne);
        EXPECT_NEAR(wheel->spring->compression, c.compression, 1e-5f);
        EXPECT_NEAR(wheel->transform.m[3][1], c.meshY, 1e-5f);
        EXPECT_NEAR(bottomed, c.bottomed, 1e-5f);
        EXPECT_NEAR(wheel->springForce, c.forceFactor * wheel->stiffness * c.compression, 0.5f);
        CVector3 drive;
        CVector3 tyre;
        // Set after updateSuspension(), which computes the slip anew and finds none for a body at
        // rest; without slip the tyre force would be zero on the ground as well.
        wheel->slipVelocity = CVector3(1.0f, 0.0f, 1.0f);
        wheel->driveForce(drive);
        wheel->tyreForce(tyre, 1.0f, 1.0f, 0.0f);
        EXPECT_EQ(drive == CVector3{}, c.airborne != 0);
        EXPECT_EQ(tyre == CVector3{}, c.airborne != 0);
    }
}

TEST_F(WheelOnTheGround, TheDamperOpposesTheChangeOfCompression)
{
    const float rest = REST * 0.3f;
    raiseBody(-0.01f);
    // The compression goes from 0.102 to 0.112 in 0.02 s, a rate of 0.5: about 8071 from the
    // spring plus 3899 from the damper.
    wheel->updateSuspension(0.02f, false, 0.0f, {}, {});
    EXPECT_NEAR(wheel->springForce,
                wheel->stiffness * (rest + 0.01f) + wheel->damping * 0.01f / 0.02f, 0.5f);
    // A step too short to measure a rate leaves the damper out.
    raiseBody(0.0f);
    // Going back by 0.01 in 0.00005 s would be a rate of -200 and a damper force of about -1.56
    // million.
    wheel->updateSuspension(0.00005f, false, 0.0f, {}, {});
    EXPECT_NEAR(wheel->springForce, wheel->stiffness * rest, 0.5f);
}

TEST_F(WheelOnTheGround, GripFadesOnSteepGround)
{
    const float full = LOAD * 2.0f;
    // Grip fades in a straight line from a normal y of 1 to nothing at 0.866: at 0.9 the loss is
    // 0.1 / 0.134 = 0.746, which leaves about 3730 of 14700. The limit is the same for both signs.
    const struct
    {
        float normalY;
        float force;
        float limited;
    } cases[] = {
        {1.0f, 10000.0f, 10000.0f}, {1.0f, 20000.0f, full},
        {1.0f, -20000.0f, -full},   {0.9f, 20000.0f, full * (1.0f - 0.74626865f)},
        {0.866f, 100.0f, 0.0f}, // steeper than about 30 degrees: no grip at all
        {0.5f, -100.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.normalY << " " << c.force);
        wheel->groundNormal = CVector3(0.0f, c.normalY, 0.0f);
        EXPECT_NEAR(wheel->limitForce(c.force), c.limited, 0.5f);
        // exceedsGrip() takes a torque, hence the radius; it must answer true in just the cases
        // where limitForce() cuts the force.
        EXPECT_EQ(wheel->exceedsGrip(c.force * wheel->radius), c.force != c.limited);
    }
}

TEST_F(WheelOnTheGround, TheSurfaceSetsFrictionAndRollingResistance)
{
    SurfaceQuality ice;
    ice.friction = 0.25f;
    ice.rollingResistance = 3.0f;
    wheel->surface = &ice;
    EXPECT_FLOAT_EQ(wheel->gripForce(), 0.25f * LOAD);
    wheel->slipVelocity = CVector3(0.0f, 0.0f, 2.0f);
    CVector3 f;
    wheel->tyreForce(f, 0.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(f.z, -3.0f * 20.0f * 2.0f);
    ice.rollingResistance = 0.0f; // none given counts as 1
    wheel->tyreForce(f, 0.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(f.z, -20.0f * 2.0f);
    // The wheel outlives the local surface, so it must not keep the pointer.
    wheel->surface = nullptr;
}

TEST_F(WheelOnTheGround, TyreForceGripsBrakesAndDrags)
{
    const float brakeMax = 1000.0f / 0.3f;
    const float full = LOAD * 2.0f; // grip force x grip
    // Skidding, sideways grip and brake together are cut back to the skid grip's circle.
    const float circle = std::sqrt(LOAD * LOAD + brakeMax * brakeMax);
    // Sideways grip grows with the slip speed up to its full value: 0.1 gives 1470 plus a drag of
    // 2, while a gain of 12 turns the same 0.1 into 1.2 and so into full grip. The brake builds up
    // too, with 0.3 of its force at a slip of 1, so neither force jumps when the wheel comes to
    // rest.
    const struct
    {
        const char* what;
        CVector3 slip;
        float brake;
        float gain;
        float extraDrag;
        uint8_t skidding;
        uint8_t inWater;
        float fx;
        float fz;
    } cases[] = {
        {"slight slide", {0.1f, 0.0f, 0.0f}, 0.0f, 1.0f, 0.0f, 0, 0, -full * 0.1f - 2.0f, 0.0f},
        {"full slide", {2.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 0.0f, 0, 0, -full - 40.0f, 0.0f},
        {"viewed gain", {-0.1f, 0.0f, 0.0f}, 0.0f, 12.0f, 0.0f, 0, 0, full + 2.0f, 0.0f},
        {"half brake",
         {0.0f, 0.0f, 1.0f},
         0.5f,
         1.0f,
         0.0f,
         0,
         0,
         0.0f,
         -0.5f * brakeMax * 0.3f - 20.0f},
        {"full brake", {0.0f, 0.0f, 10.0f}, 1.0f, 1.0f, 0.0f, 0, 0, 0.0f, -brakeMax - 200.0f},
        {"engine off", {0.0f, 0.0f, 10.0f}, 0.0f, 1.0f, 150.0f, 0, 0, 0.0f, -200.0f - 1500.0f},
        {"in water", {0.0f, 0.0f, 10.0f}, 0.0f, 1.0f, 0.0f, 0, 1, 0.0f, -4000.0f},
        {"skidding",
         {-2.0f, 0.0f, 10.0f},
         1.0f,
         1.0f,
         0.0f,
         1,
         0,
         LOAD * LOAD / circle + 40.0f,
         -brakeMax * LOAD / circle - 200.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        wheel->slipVelocity = c.slip;
        wheel->skidding = c.skidding;
        wheel->inWater = c.inWater;
        CVector3 f;
        wheel->tyreForce(f, c.brake, c.gain, c.extraDrag);
        EXPECT_NEAR(f.x, c.fx, 1.0f);
        EXPECT_EQ(f.y, 0.0f);
        EXPECT_NEAR(f.z, c.fz, 1.0f);
    }
}

TEST_F(WheelOnTheGround, ALockedWheelBrakesFullyAndSkids)
{
    wheel->updateSuspension(0.025f, true, 500.0f, CVector3(0.0f, 0.0f, 10.0f), {});
    EXPECT_EQ(wheel->skidding, 1);
    EXPECT_EQ(wheel->skidLatch, 1);
    CVector3 drive;
    wheel->driveForce(drive);
    EXPECT_EQ(drive.z, 0.0f); // a locked wheel takes no drive
    CVector3 f;
    // The pedal is at 0, but a locked wheel brakes with all of its 3333, and the 200 of rolling
    // drag still applies.
    wheel->tyreForce(f, 0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(f.z, -1000.0f / 0.3f - 200.0f, 1.0f);
}

TEST_F(WheelOnTheGround, DriveBeyondTheGripSkids)
{
    // Torque over radius is the force: 900 / 0.3 = 3000 passes, while 9000 / 0.3 = 30000 is cut to
    // the grip of 14700.
    const struct
    {
        float torque;
        float fz;
        uint8_t skidding;
    } cases[] = {{900.0f, 3000.0f, 0}, {9000.0f, LOAD * 2.0f, 1}, {-9000.0f, -LOAD * 2.0f, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.torque);
        wheel->skidding = 0;
        wheel->updateSuspension(0.025f, false, c.torque, {}, {});
        CVector3 f;
        wheel->driveForce(f);
        // Past the grip the force is cut to it and the wheel skids at once.
        EXPECT_NEAR(f.z, c.fz, 1.0f);
        EXPECT_NEAR(f.y, wheel->springForce, 1e-3f);
        EXPECT_EQ(wheel->skidding, c.skidding);
    }
}

TEST_F(WheelOnTheGround, SlipIsMeasuredInTheSteeringFrame)
{
    wheel->spin(PI / 2.0f, 0.0f, 0.0f); // steered a quarter turn to the right
    // Moving forward, the steered wheel slides along its own left: x is its right.
    wheel->computeSlip(CVector3(0.0f, 0.0f, 4.0f), {});
    EXPECT_NEAR(wheel->slipVelocity.x, -4.0f, 1e-5f);
    EXPECT_NEAR(wheel->slipVelocity.z, 0.0f, 1e-5f);
    // A car turning about its up axis moves the wheel at its place (x 0.9, z 1.5).
    wheel->spin(0.0f, 0.0f, 0.0f);
    // The speed from turning is the cross product of the turning rate and the wheel's place: (2 x
    // 1.5, 0, -2 x 0.9) = (3, 0, -1.8).
    wheel->computeSlip({}, CVector3(0.0f, 2.0f, 0.0f));
    EXPECT_NEAR(wheel->slipVelocity.x, 2.0f * 1.5f, 1e-5f);
    EXPECT_NEAR(wheel->slipVelocity.z, -2.0f * 0.9f, 1e-5f);
}

TEST_F(WheelOnTheGround, SkidDecision)
{
    // A tyre speed of 1 at radius 0.3 is 3.33 radians a second, or about 31.8 revolutions a
    // minute, so the cases can give the rpm as a tyre speed.
    const float turning = 30.0f / (PI * 0.3f); // revolutions per minute of a tyre speed of 1
    // The limit is 5, both for sideways slip and for tyre speed against ground speed. At 10
    // forward a tyre speed of 15.5 is 5.5 off and keeps the skid, while 14.5 is 4.5 off and ends
    // it. An rpm of 0 counts as undriven, so only the sideways slip is judged.
    const struct
    {
        const char* what;
        float height;
        uint8_t before;
        CVector3 velocity;
        float rpm;
        uint8_t after;
    } cases[] = {
        {"slides sideways", 0.0f, 0, {5.5f, 0.0f, 0.0f}, 0.0f, 1},
        {"slides a little", 0.0f, 0, {4.5f, 0.0f, 0.0f}, 0.0f, 0},
        {"undriven, back within 5", 0.0f, 1, {4.5f, 0.0f, 10.0f}, 0.0f, 0},
        {"wheelspin", 0.0f, 1, {0.0f, 0.0f, 10.0f}, 15.5f * turning, 1},
        {"gripping again", 0.0f, 1, {0.0f, 0.0f, 10.0f}, 14.5f * turning, 0},
        {"turning against", 0.0f, 1, {0.0f, 0.0f, 10.0f}, -1.0f * turning, 1},
        {"in the air", 1.0f, 1, {9.0f, 0.0f, 0.0f}, 0.0f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        raiseBody(c.height);
        wheel->updateSuspension(0.025f, false, 0.0f, c.velocity, {});
        // updateSuspension() works on the skid and its latch too, so both are set after it.
        wheel->skidding = c.before;
        wheel->skidLatch = 0;
        wheel->updateSkid(c.velocity, {}, c.rpm);
        EXPECT_EQ(wheel->skidding, c.after);
    }
    // Once decided in a step, the skid is not decided again until the next suspension step.
    raiseBody(0.0f);
    wheel->updateSuspension(0.025f, false, 0.0f, {}, {});
    wheel->skidding = 1;
    wheel->skidLatch = 1;
    wheel->updateSkid({}, {}, 0.0f);
    EXPECT_EQ(wheel->skidding, 1);
}

class WheelSkidMarks : public WheelOnTheGround
{
  protected:
    void SetUp() override
    {
        WheelOnTheGround::SetUp();
        gSkidMarks = &marks;
        gGameConfig = &config;
    }
    void TearDown() override
    {
        // Drops the wheel's own reference first, which leaves the loop below with the list's
        // references alone.
        wheel->endSkidMark();
        for (CSkidMark* mark = marks.head; mark != nullptr;)
        {
            // Read before release(), which may delete the mark.
            CSkidMark* next = static_cast<CSkidMark*>(mark->next);
            mark->release();
            mark = next;
        }
        gSkidMarks = nullptr;
        gGameConfig = nullptr;
    }

    // The wheel moved to x along the ground, then its skid decided at a sideways slip.
    void slideTo(float x, float slip)
    {
        body->transform.m[3][0] = x;
        // Moves the contact point to the new place and opens the skid for a new decision; without
        // it updateSkid() would keep the earlier result.
        wheel->updateSuspension(0.025f, false, 0.0f, CVector3(slip, 0.0f, 0.0f), {});
        wheel->updateSkid(CVector3(slip, 0.0f, 0.0f), {}, 0.0f);
    }

    CSkidMarkList marks;
    CGameConfig config;
};

TEST_F(WheelSkidMarks, ASkiddingWheelLaysAMarkAndEndsItWhenItGrips)
{
    slideTo(0.0f, 8.0f);
    ASSERT_NE(wheel->skidMark, nullptr);
    EXPECT_EQ(marks.count, 1);
    EXPECT_FLOAT_EQ(wheel->skidMark->rungs[0][0].x, 0.9f);
    EXPECT_FLOAT_EQ(wheel->skidMark->rungs[0][0].y, CSkidMark::RAISE);
    slideTo(1.0f, 8.0f);
    EXPECT_EQ(wheel->skidMark->pointCount, 2);
    slideTo(2.0f, 0.0f); // gripping (an undriven wheel within 5 of slip)
    EXPECT_EQ(wheel->skidding, 0);
    EXPECT_EQ(wheel->skidMark, nullptr);
    EXPECT_EQ(marks.count, 1); // the laid mark stays in the list
}

TEST_F(WheelSkidMarks, AFullSegmentGoesOnInANewOne)
{
    // The first segment takes MAX_POINTS points, so the one slide more has to open a second, which
    // goes to the head of the list.
    for (int i = 0; i < CSkidMark::MAX_POINTS + 1; ++i)
    {
        slideTo(float(i), 8.0f);
    }
    EXPECT_EQ(marks.count, 2);
    ASSERT_NE(wheel->skidMark, nullptr);
    EXPECT_EQ(wheel->skidMark, marks.head);
    EXPECT_EQ(wheel->skidMark->refCount(), 2); // the list's and the wheel's
}

TEST_F(WheelSkidMarks, SkidMarksOffStillDecidesTheSkid)
{
    config.skidMarks = false;
    slideTo(0.0f, 8.0f);
    EXPECT_EQ(wheel->skidding, 1);
    EXPECT_EQ(wheel->skidMark, nullptr);
    EXPECT_EQ(marks.count, 0);
}

TEST_F(WheelSkidMarks, ARemoteSkidValueLaysTheMarkOfAnyWheel)
{
    // Called directly, with no slip on the wheel: the argument alone decides whether a mark is
    // laid.
    wheel->updateSkidMark(true);
    EXPECT_NE(wheel->skidMark, nullptr);
    wheel->updateSkidMark(false);
    EXPECT_EQ(wheel->skidMark, nullptr);
}

TEST_F(WheelOnTheGround, RollingAngleStaysWithinATurn)
{
    // The angle is speed / radius x dt, brought into 0 to 2 pi: 7 radians become 0.717 and -1
    // becomes 5.283. The last case would be 2000 radians, about 318 turns, and gives 0 instead.
    const struct
    {
        float speed;
        float dt;
        float angle;
    } cases[] = {
        {0.3f, 1.0f, 1.0f},
        {0.3f * 7.0f, 1.0f, 7.0f - 2.0f * PI},
        {-0.3f, 1.0f, 2.0f * PI - 1.0f},
        {0.3f * 2000.0f, 1.0f, 0.0f}, // beyond 256 turns: starts again
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed);
        wheel->rollAngle = 0.0f;
        wheel->spin(0.0f, c.speed, c.dt);
        EXPECT_NEAR(wheel->rollAngle, c.angle, 1e-4f);
        EXPECT_FLOAT_EQ(wheel->rollSpeed, c.speed);
    }
}

TEST_F(WheelOnTheGround, SteeringTurnsTheRestFrameAndTheMesh)
{
    const CVector3 rest = wheel->restFrame.row(3);
    // Steers by 0.5 and rolls by 3 / 0.3 x 0.1 = 1 radian. The rest frame takes the steering
    // alone, while the mesh takes both.
    wheel->spin(0.5f, 3.0f, 0.1f);
    EXPECT_NEAR(wheel->restFrame.m[2][0], std::sin(0.5f), 1e-6f);
    EXPECT_NEAR(wheel->restFrame.m[2][2], std::cos(0.5f), 1e-6f);
    EXPECT_EQ(wheel->restFrame.row(3), rest);
    EXPECT_NEAR(wheel->transform.m[2][0], std::sin(0.5f) * std::cos(1.0f), 1e-6f);
    EXPECT_NEAR(wheel->transform.m[2][1], -std::sin(1.0f), 1e-6f); // rolled by 1 radian
    EXPECT_FLOAT_EQ(wheel->transform.m[3][0], 0.9f);
}

TEST_F(WheelOnTheGround, NetStateCarriesTheCompressionInSixteenBits)
{
    uint8_t buffer[2] = {};
    EXPECT_EQ(wheel->packNetState(buffer, 1), -1);
    // Times 65536 this is 32769.4, which is sent as 32769 = 0x8001 with the low byte first; the
    // 0.4 is lost.
    wheel->spring->lastCompression = 0.5f + 1.0f / 65536.0f + 0.4f / 65536.0f;
    EXPECT_EQ(wheel->packNetState(buffer, 2), 2);
    EXPECT_EQ(buffer[0], 0x01);
    EXPECT_EQ(buffer[1], 0x80);
    EXPECT_EQ(wheel->unpackNetState(buffer, 1), -1);
    const uint8_t full[2] = {0xFF, 0xFF};
    EXPECT_EQ(wheel->unpackNetState(full, 2), 2);
    EXPECT_FLOAT_EQ(wheel->spring->lastCompression, 65535.0f / 65536.0f);
}

TEST_F(WheelOnTheGround, AnOilSlickTimerPutsTheWheelOnOil)
{
    SurfaceQuality oil;
    gSlickSurface = &oil;
    wheel->updateSuspension(0.025f, false, 0.0f, {}, {});
    EXPECT_EQ(wheel->surface, nullptr); // -1 at first: the real ground
    // A running timer makes updateSuspension() choose the slick surface over the ground's own, and
    // update() counts it down by dt: 4.5 - 0.5 = 4.
    wheel->slickTimer = 4.5f;
    wheel->updateSuspension(0.025f, false, 0.0f, {}, {});
    EXPECT_EQ(wheel->surface, &oil);
    wheel->update(0.5f);
    EXPECT_FLOAT_EQ(wheel->slickTimer, 4.0f);
    gSlickSurface = nullptr;
}

TEST_F(WheelOnTheGround, ParticlesAreSpacedAlongTheWay)
{
    SurfaceQuality dust;
    dust.particle = 2;
    wheel->surface = &dust;
    wheel->rollSpeed = 10.0f;
    wheel->contactPoint = CVector3(0.0f, 0.0f, 0.0f);
    wheel->update(0.025f);
    EXPECT_EQ(wheel->emitted, 1); // the first one at the contact point
    EXPECT_EQ(wheel->lastEmitPoint, CVector3(0.0f, 0.0f, 0.0f));
    // Particles are placed every 1.5 from the last one and not at the wheel itself: with the wheel
    // at 4.0 the last one is at 3.0, and the 1.0 left over counts towards the next.
    wheel->contactPoint = CVector3(0.0f, 0.0f, 4.0f);
    wheel->update(0.025f);
    EXPECT_NEAR(wheel->lastEmitPoint.z, 3.0f, 1e-5f); // at 1.5 and 3.0
    wheel->contactPoint = CVector3(0.0f, 0.0f, 4.4f);
    wheel->update(0.025f);
    EXPECT_NEAR(wheel->lastEmitPoint.z, 3.0f, 1e-5f); // 1.4 on: nothing yet
    wheel->contactPoint = CVector3(0.0f, 0.0f, 9.0f);
    wheel->update(0.0f); // a paused frame does nothing at all
    EXPECT_NEAR(wheel->lastEmitPoint.z, 3.0f, 1e-5f);

    const struct
    {
        const char* what;
        float speed;
        uint8_t skidding;
        int32_t particle;
        float slider;
        uint8_t emitted;
    } cases[] = {
        {"slow", 6.0f, 0, 2, 1.0f, 0},
        {"slow but skidding", 1.0f, 1, 4, 1.0f, 1},
        {"tyre smoke needs a skid", 10.0f, 0, 4, 1.0f, 0},
        {"leaves throw dirt", 10.0f, 0, 35, 1.0f, 1},
        {"no particles", 10.0f, 0, 7, 1.0f, 0},
        {"effects off", 10.0f, 0, 2, 0.01f, 0},
    };
    CGameConfig config;
    gGameConfig = &config;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        config.specialEffectsSlider = c.slider;
        wheel->rollSpeed = c.speed;
        wheel->skidding = c.skidding;
        dust.particle = c.particle;
        // With this cleared the next particle counts as the first and is due at once at the
        // contact point, so the distance plays no part and each case tests only its own condition.
        wheel->emitted = 0;
        wheel->update(0.025f);
        EXPECT_EQ(wheel->emitted, c.emitted);
    }
    gGameConfig = nullptr;
    wheel->surface = nullptr;
}

TEST_F(WheelOnTheGround, InWaterTheWheelMakesWakesAndSpraysEveryHalfUnit)
{
    CTerrain terrain; // flat at height 10
    terrain.createFlat();
    // Being in water takes both a flagged cluster and a contact below the water level. The contact
    // is at 11 under a level of 12 in each step, so the flag alone makes the difference.
    terrain.getCluster(terrain.clusterIndexAt(100.0f, 100.0f))->flags |= CLUSTER_UNDER_WATER;
    ASSERT_NE(terrain.clusterIndexAt(128.0f, 100.0f), terrain.clusterIndexAt(100.0f, 100.0f));
    gTerrain = &terrain;
    const float waterLevel = gWaterLevel;
    gWaterLevel = 12.0f;
    SurfaceQuality mud;
    mud.particle = 30; // dark dirt, on dry ground
    wheel->surface = &mud;
    wheel->rollSpeed = 10.0f;
    // A wake is due at 2.5 of way but not yet at 2. In the last step the first dry particle falls
    // at 102.5 + 1.5 = 104, and the seventeenth lands exactly on 128.
    const struct
    {
        float x;
        float y;
        uint8_t inWater;
        float wakeX;     // where the last wake was made
        float emittedAt; // x of the last particle
    } steps[] = {
        {100.0f, 11.0f, 1, 100.0f, 100.0f}, // the first wake and the first spray
        {102.0f, 11.0f, 1, 100.0f, 102.0f}, // 2 on: no wake yet, sprays every 0.5
        {102.5f, 11.0f, 1, 102.5f, 102.5f},
        {128.0f, 11.0f, 0, 102.5f, 128.0f}, // a dry cluster: particles every 1.5 from 104
    };
    for (const auto& c : steps)
    {
        SCOPED_TRACE(c.x);
        wheel->contactPoint = CVector3(c.x, c.y, 100.0f);
        wheel->update(0.025f);
        EXPECT_EQ(wheel->inWater, c.inWater);
        EXPECT_FLOAT_EQ(wheel->lastWakePoint.x, c.wakeX);
        EXPECT_NEAR(wheel->lastEmitPoint.x, c.emittedAt, 1e-4f);
    }
    // With the effects off the wheel still knows it is in water, but neither wakes nor sprays.
    CGameConfig config;
    config.specialEffectsSlider = 0.01f;
    gGameConfig = &config;
    // This is 7.5 past the last wake, so a new one would be due if the effects were on.
    wheel->contactPoint = CVector3(110.0f, 11.0f, 100.0f);
    wheel->update(0.025f);
    EXPECT_EQ(wheel->inWater, 1);
    // The steps above left particles emitted, so update() itself has to clear this.
    EXPECT_EQ(wheel->emitted, 0);
    EXPECT_FLOAT_EQ(wheel->lastWakePoint.x, 102.5f);
    gGameConfig = nullptr;
    gWaterLevel = waterLevel;
    gTerrain = nullptr;
    wheel->surface = nullptr;
}

} // namespace
