/*
 * Checks a car's force code one call at a time and compares the result with values worked out by
 * hand. A test typically takes a car from the DrivenCar fixture, gives it a known motion with
 * moveAt, calls a single force method and reads the rigid body's velocity or its force
 * accumulators. The global gViewedObject is an input as well, because the viewed car gets drift
 * assist and stiffer tyres, so tests that depend on it set it before the call. Two tests differ:
 * one draws a lone wheel on a recorded display, the other lets the whole car drive and looks at
 * where it ends up.
 */
#include "../display/DisplayFixture.h"
#include "DrivenCarFiles.h"
#include "core/WorldGlobals.h"
#include "display/CCameraView.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
constexpr float PI = 3.14159265f;

class CarForces : public DrivenCar
{
  protected:
    void TearDown() override
    {
        // A test may end with its own car still viewed. Clearing the global here keeps the next
        // test from starting with a viewed car.
        gViewedObject = nullptr;
        DrivenCar::TearDown();
    }

    // Changes only the velocities and leaves the car where it stands. The accumulators are emptied
    // last, so what a test reads from them afterwards comes from the call it makes next.
    static void moveAt(CCar& car, const CVector3& velocity, const CVector3& spin = {})
    {
        car.setBodyTransform(car.transform, velocity, spin);
        car.rigidBody->clearForces();
    }

    // Only the given body probe touches, pressed in by depth along the normal.
    static void touchWith(CCar& car, int probe, float depth, const CVector3& normal)
    {
        // A probe left touching from before would add its own force to the sums, so all of them
        // are released first.
        for (BodyProbe& p : car.probes)
        {
            p.touching = 0;
        }
        BodyProbe& p = car.probes[probe];
        p.touching = 1;
        p.compression = depth;
        p.previousCompression = depth; // no damper force
        p.normal = normal;
    }
};

// Falling at 10, the deep contact (2.5) throws the car back at 2, a fifth of its speed, and adds
// no force. The shallow one (1.5) leaves the velocity alone and adds stiffness * 1.5 to the main
// accumulator. The switch between the two lies somewhere between these depths.
TEST_F(CarForces, ADeepBodyContactBouncesOffAShallowOnePushes)
{
    const struct
    {
        float depth;
        float vy;     // after the contacts
        bool springs; // the main accumulator holds the contact's spring force
    } cases[] = {{2.5f, 2.0f, false}, {1.5f, -10.0f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.depth);
        // The local variable hides the fixture's method of the same name even in its own
        // initialiser, hence the this->.
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        moveAt(*car, CVector3(0.0f, -10.0f, 0.0f));
        touchWith(*car, 4, c.depth, CVector3(0.0f, 1.0f, 0.0f));
        car->applyBodyContacts(car->probes, CCar::PROBE_COUNT, 0.025f);
        CVector3 v;
        car->rigidBody->getVelocity(v);
        EXPECT_NEAR(v.y, c.vy, 1e-4f);
        const float spring = car->probes[4].stiffness * c.depth;
        EXPECT_NEAR(car->rigidBody->force.y, c.springs ? spring : 0.0f, 1.0f);
        EXPECT_EQ(car->rigidBody->secondaryForce, CVector3{}); // upright: no friction
    }
}

// Friction lands in the secondary accumulator, against the slide. With a spring force S =
// stiffness * 0.5, a wreck sliding at 10 gets -0.5 * 4 * S = -2S and at 30 the full -4S. A car
// that is neither wrecked nor on its roof gets none.
TEST_F(CarForces, BodyFrictionActsOnARoofContactOrAWreck)
{
    const struct
    {
        const char* what;
        bool killed;
        float normalY;
        float speed;
        float share; // of four times the spring force
    } cases[] = {
        {"upright car on its floor", false, 1.0f, 10.0f, 0.0f},
        {"on its roof, sliding at 10", false, -1.0f, 10.0f, 0.5f},
        {"wreck sliding at 10", true, 1.0f, 10.0f, 0.5f},
        {"wreck sliding at 30", true, 1.0f, 30.0f, 1.0f},
        {"wreck barely moving", true, 1.0f, 0.05f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        car->stateFlags = c.killed ? car->stateFlags | CEntity::KILLED : car->stateFlags;
        moveAt(*car, CVector3(c.speed, 0.0f, 0.0f));
        // The car itself is not turned over: the downward normal alone makes this a roof contact.
        touchWith(*car, 4, 0.5f, CVector3(0.0f, c.normalY, 0.0f));
        car->applyBodyContacts(car->probes, CCar::PROBE_COUNT, 0.025f);
        const float spring = car->probes[4].stiffness * 0.5f;
        EXPECT_NEAR(car->rigidBody->secondaryForce.x, -c.share * 4.0f * spring, 1.0f);
    }
}

// A car over the limit drops to 0.8 of it and not just to the limit: with a limit of 15, both 16
// and 20 end at 12. Exactly 15 is left alone, and so is 1.8 over a limit of 1, which shows that
// very slow cars are exempt.
TEST_F(CarForces, SpeedIsCappedToFourFifthsOfTheLimit)
{
    const struct
    {
        float speed;
        float limit;
        float after;
    } cases[] = {{20.0f, 15.0f, 12.0f},
                 {1.5f, 15.0f, 1.5f},
                 {1.8f, 1.0f, 1.8f},
                 {15.0f, 15.0f, 15.0f},
                 {16.0f, 15.0f, 12.0f}};
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    for (const auto& c : cases)
    {
        // Overwrites the speed left by the previous cap, so one car can serve all the cases.
        moveAt(*car, CVector3(0.0f, 0.0f, c.speed));
        car->capSpeed(c.limit);
        EXPECT_NEAR(car->getSpeed(), c.after, 1e-4f) << c.speed << " " << c.limit;
    }
}

// The assist needs the viewed car, all four wheels skidding and a speed above 8.1. At 10.75 the
// blend is (10.75 - 8.1) / (13.4 - 8.1) = 0.5, which at full steering gives half of the largest
// spin, PI.
TEST_F(CarForces, DriftAssistTurnsTheViewedCarIntoItsSlide)
{
    const struct
    {
        const char* what;
        bool viewed;
        int skidding; // wheels
        float speed;
        float factor;
        float spin; // about up, after
    } cases[] = {
        {"at 8.1", true, 4, 8.1f, 1.0f, 0.0f},
        {"halfway at 10.75", true, 4, 10.75f, 1.0f, PI * 0.5f},
        {"fully from 13.4", true, 4, 13.4f, 1.0f, PI},
        {"a factor blends from the last spin", true, 4, 20.0f, 0.5f, PI * 0.5f},
        {"three wheels skid", true, 3, 20.0f, 1.0f, 0.0f},
        {"another car", false, 4, 20.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        gViewedObject = c.viewed ? car.get() : nullptr;
        moveAt(*car, CVector3(0.0f, 0.0f, c.speed));
        car->steering = 1.0f;
        for (int i = 0; i < 4; ++i)
        {
            car->wheels[i]->skidding = i < c.skidding ? 1 : 0;
        }
        // The last spin handed in is zero, so a factor of 0.5 at full speed yields 0.5 * PI.
        car->applyDriftAssist(CVector3{}, c.factor);
        CVector3 w;
        car->rigidBody->getAngularVelocity(w);
        EXPECT_NEAR(w.y, c.spin, 1e-4f);
    }
}

TEST_F(CarForces, TheFrontWheelsSteerLessWithSpeedAndAllFourRoll)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    moveAt(*car, CVector3(0.0f, 0.0f, 20.0f));
    car->steering = 1.0f;
    car->updateWheelPoses(0.01f);
    // Full steering is 45 degrees, scaled at speed 20 by 0.566 to about 25.5 degrees. Its sine
    // appears in the x of the rest frame's third row, for wheels 0 and 1 only.
    const float angle = PI / 4.0f * 0.566f;
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const CWheel& wheel = *car->wheels[i];
        EXPECT_NEAR(wheel.restFrame.m[2][0], i < 2 ? std::sin(angle) : 0.0f, 1e-5f);
        // The roll angle is distance over radius: 0.01 s at 20 is a path of 0.2. The roll speed
        // below stays a linear speed and is not divided by the radius.
        EXPECT_NEAR(wheel.rollAngle, 0.01f * 20.0f * wheel.invRadius, 1e-5f);
        EXPECT_FLOAT_EQ(wheel.rollSpeed, 20.0f);
    }
}

// The sideways force is proportional to the slide. Per unit of slide a tyre gives twice its load
// plus 20; being viewed multiplies only the load part by 12, and a stopped engine adds 150. A
// wreck's tyres give nothing, which leaves the drag alone.
TEST_F(CarForces, TyresHoldASidewaysSlideHarderOnTheViewedCar)
{
    // One wheel's quarter of the car's weight, about 7350. At a slide of 0.05 a tyre of another
    // car then pushes with (14700 + 20) * 0.05 = 736.
    const float load = 0.25f * 1499.9985f * 19.6f;
    const float slide = 0.05f;
    const struct
    {
        const char* what;
        bool viewed;
        bool engineRuns;
        bool killed;
        float perWheel; // sideways force of each tyre over the slide
    } cases[] = {
        {"another car", false, true, false, -(2.0f * load) - 20.0f},
        {"the viewed car", true, true, false, -(2.0f * load) * 12.0f - 20.0f},
        {"engine off", false, false, false, -(2.0f * load) - 20.0f - 150.0f},
        {"a wreck", false, true, true, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        gViewedObject = c.viewed ? car.get() : nullptr;
        car->engine.running = c.engineRuns ? 1 : 0;
        car->stateFlags = c.killed ? car->stateFlags | CEntity::KILLED : car->stateFlags;
        const CVector3 v(slide, 0.0f, 0.0f);
        // The tyre forces build on the load and slide that the suspension step leaves in the
        // wheels, so it runs first. moveAt follows it, so that the accumulators are empty when the
        // tyres are measured.
        for (CWheel* wheel : car->wheels)
        {
            wheel->updateSuspension(0.025f, false, 0.0f, v, {});
        }
        moveAt(*car, v);
        car->applyDragAndTyreForces();
        // Drag grows with the square of the speed and acts once on the body, not once per wheel.
        const float drag = -car->dragCoefficient[0] * slide * slide;
        EXPECT_NEAR(car->rigidBody->secondaryForce.x, 4.0f * c.perWheel * slide + drag, 2.0f);
        EXPECT_NEAR(car->rigidBody->secondaryForce.z, 0.0f, 1e-3f);
    }
}

// The quads need the car's switch on, enough distance and a viewed car that is not fastened. A
// narrower field of view magnifies the wheel, so at 60 degrees it keeps its mesh at the distance
// where 90 degrees drops it.
TEST_F(CarForces, DistantWheelsOfACarWithWheelDetailDrawAsQuads)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    auto view = CRef<CCameraView>::adopt(new CCameraView(nullptr, nullptr, 0));
    view->release(); // the reference a view tree would hold
    const struct
    {
        uint8_t detailSwitch;
        float distance;
        float fov;
        uint8_t lowDetail;
        uint8_t viewedFastened = 0; // the viewed car's attachment is active
    } cases[] = {{1, 30.0f, 90.0f, 1},
                 {1, 20.0f, 90.0f, 0},
                 {1, 30.0f, 60.0f, 0},
                 {0, 30.0f, 90.0f, 0},
                 {1, 30.0f, 90.0f, 0, 1}};
    CActorAttachment fastening;
    fastening.active = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.distance << " " << c.fov << " " << c.viewedFastened);
        gViewedObject = car.get();
        car->attachment = c.viewedFastened != 0 ? &fastening : nullptr;
        car->wheelDetail = c.detailSwitch;
        for (CWheel* wheel : car->wheels)
        {
            // Cleared by hand, so that a 1 afterwards can only come from this case's update.
            wheel->lowDetail = 0;
        }
        CMatrix43 camera;
        camera.m[3][2] = -c.distance;
        view->setCameraTransform(camera);
        view->setFieldOfView(c.fov);
        car->updateWheelDetail(view.get());
        for (const CWheel* wheel : car->wheels)
        {
            EXPECT_EQ(wheel->lowDetail, c.lowDetail);
        }
    }
}

// A sideways slide: the tyres push the car back at their contact points, below the centre of
// mass, which rolls it; a fastened car takes the push at the height of the centre of mass.
TEST_F(CarForces, AFastenedCarIsNotRolledByItsTyres)
{
    CActorAttachment fastening;
    for (const uint8_t active : {0, 1})
    {
        SCOPED_TRACE(int(active));
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        // The attachment is set in both passes and only its active flag differs: an inactive one
        // must leave the car rolling as if it were free.
        fastening.active = active;
        car->attachment = &fastening;
        const CVector3 v(0.05f, 0.0f, 0.0f);
        for (CWheel* wheel : car->wheels)
        {
            wheel->updateSuspension(0.025f, false, 0.0f, v, {});
        }
        moveAt(*car, v);
        car->applyDragAndTyreForces();
        // Makes sure that the tyres really push; without a push the missing roll would prove
        // nothing.
        ASSERT_LT(car->rigidBody->secondaryForce.x, -100.0f);
        const float roll = car->rigidBody->secondaryTorque.z;
        if (active != 0)
        {
            EXPECT_NEAR(roll, 0.0f, 1e-3f);
        }
        else
        {
            EXPECT_GT(std::fabs(roll), 10.0f);
        }
        car->attachment = nullptr;
    }
}

// Gives the wheel test a display and a recorder of drawn vertices in place of a driven car.
class LowDetailWheel : public DisplayFixture
{
};

TEST_F(LowDetailWheel, DrawsASideAndATreadQuadInsteadOfItsMesh)
{
    auto view = CRef<CCameraView>::adopt(new CCameraView(display.get(), nullptr, 64000));
    view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1000.0f, 90.0f);
    view->setCameraTransform(CMatrix43{});
    auto body = CRef<CHierarchyNode>::adopt(new CHierarchyNode("car"));
    CWheel* wheel = new CWheel(body.get(), CWheel::FRONT | CWheel::RIGHT);
    body->addChild(wheel);
    wheel->transform.setRow(3, CVector3(0.0f, 0.5f, 0.0f));
    wheel->setupSuspension(1000.0f, 0.3f, 2.0f, 1.0f, 20.0f, 100.0f);
    CMatrix43 at; // the wheel 10 ahead of the camera, its axle across the view
    at.m[3][2] = 10.0f;
    // The low detail pass has to come last: its vertices stay in the recorder and are measured
    // after the loop.
    for (const uint8_t low : {uint8_t(0), uint8_t(1)})
    {
        SCOPED_TRACE(int(low));
        wheel->lowDetail = low;
        recorder->drawnVertices.clear();
        EXPECT_TRUE(wheel->drawAt(at, view.get()));
        display->present();
        // Two quads of two triangles each; without low detail the mesh, here none.
        ASSERT_EQ(recorder->drawnVertices.size(), low != 0 ? 12u : 0u);
    }
    // The quads stand 1.1 radius above and below the wheel centre; the nearest edge is the side
    // quad's, 1.1 radius nearer the camera.
    float high[4];
    float low[4];
    // With a wheel radius of 0.5, 1.1 radius is 0.55, so the corners lie at y 0.55 and -0.55 and
    // at a depth of 10 - 0.55 = 9.45.
    view->worldToScreen(high, CVector3(-0.25f, 0.55f, 9.45f));
    view->worldToScreen(low, CVector3(-0.25f, -0.55f, 9.45f));
    float top = 1e9f;
    float bottom = -1e9f;
    for (const TLVertex& v : recorder->drawnVertices)
    {
        // Screen y grows downwards, so the smallest value is the top.
        top = std::min(top, v.sy);
        bottom = std::max(bottom, v.sy);
    }
    EXPECT_NEAR(bottom - top, std::fabs(low[1] - high[1]), 0.5f);
    // The wheel is still in low detail here, so hiding must suppress the quads as well.
    wheel->setHidden(true, true);
    recorder->drawnVertices.clear();
    wheel->drawAt(at, view.get());
    display->present();
    EXPECT_TRUE(recorder->drawnVertices.empty());
}

// Guards the stiff tyres of the viewed car against making it unstable: after the drive it must
// still be upright and on the ground, whether it went straight or turned.
TEST_F(CarForces, TheViewedCarDrivesStraightAndTurnsOnItsStifferTyres)
{
    for (const float steering : {0.0f, 1.0f, -1.0f})
    {
        SCOPED_TRACE(steering);
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        gViewedObject = car.get();
        car->setPedal(0.5f);
        car->steering = steering;
        drive(*car, 2.0f);
        // In the car's transform row 2 is the forward axis, row 1 the up axis and row 3 the
        // position.
        const CVector3 heading = car->transform.row(2);
        EXPECT_GT(car->transform.m[1][1], 0.99f); // upright
        EXPECT_NEAR(car->transform.m[3][1], 0.0f, 0.1f);
        if (steering == 0.0f)
        {
            // Its tyres' force swings at their limit from substep to substep: it wanders a little.
            EXPECT_GT(heading.z, 0.99f);
            EXPECT_GT(car->transform.m[3][2], 5.0f);
            EXPECT_NEAR(car->transform.m[3][0], 0.0f, 0.5f);
        }
        else
        {
            // Multiplying by the steering folds both directions into one check: at -1 the heading
            // and the position must both be on the negative x side.
            EXPECT_GT(heading.x * steering, 0.3f);
            EXPECT_GT(car->transform.m[3][0] * steering, 1.0f);
        }
    }
}
} // namespace
