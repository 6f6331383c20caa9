#include "ObjectTestFiles.h"
#include "physics/CRigidBody.h"
#include "vehicles/CCar.h"
#include "vehicles/CWheel.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
constexpr float FRAME = 1.0f / 40.0f;

TestMeshObject boxObject(const char* name, int16_t parent, const float low[3], const float high[3])
{
    TestMeshObject object = frameObject(name, parent, -1, -1);
    CMeshFileWriter::addBox(object, low, high);
    return object;
}

// A 2 x 1 x 4 body with its wheel mounts at the four corners, 0.3 above the car's origin.
std::string drivingCarMesh()
{
    const float low[3] = {-1.0f, 0.4f, -2.0f};
    const float high[3] = {1.0f, 1.4f, 2.0f};
    std::vector<TestMeshObject> objects = {
        frameObject("ROOT", -1, -1, 1),      frameObject("frm-H_LOD1", 0, 3, 2),
        boxObject("BDY", 1, low, high),      frameObject("frm-H_WHEELS", 0, -1, 4),
        frameObject("WHLF", 3, 5, -1, 0.3f), frameObject("WHRF", 3, 6, -1, 0.3f),
        frameObject("WHLB", 3, 7, -1, 0.3f), frameObject("WHRB", 3, -1, -1, 0.3f),
    };
    const float corners[4][2] = {{-0.9f, 1.5f}, {0.9f, 1.5f}, {-0.9f, -1.5f}, {0.9f, -1.5f}};
    for (int i = 0; i < 4; ++i)
    {
        objects[size_t(4 + i)].translation[0] = corners[i][0];
        objects[size_t(4 + i)].translation[2] = corners[i][1];
    }
    return CMeshFileWriter(true).write({TestMaterial()}, objects);
}

// Both wheel shapes: 0.6 across, centred on the hub, so the radius is 0.3.
std::string drivingWheelMesh()
{
    const float low[3] = {-0.1f, -0.3f, -0.3f};
    const float high[3] = {0.1f, 0.3f, 0.3f};
    return CMeshFileWriter(true).write({TestMaterial()}, {frameObject("ROOT", -1, -1, 1),
                                                          boxObject("frm-H_LEFT", 0, low, high),
                                                          boxObject("frm-H_RIGHT", 0, low, high)});
}

class DrivenCar : public CObjectFiles
{
  protected:
    // An activated car with a driver and a running engine, standing on the flat ground that a
    // world without terrain has at height 0.
    CRef<CCar> car()
    {
        files({{"drive.vdf", "Vehicle_Object\nVehicle_Data {\n Chassis = drive.cdf\n}\n"},
               {"drive.cdf", "Entity_Data {\n  Geometry_Files {\n    Files = 1\n    "
                             "\"drive.six\" 0\n  }\n}\nChassis_Data {\n Weight = 3300\n"
                             " coef_drag = 3\n Wheels {\n  wheel.six none\n }\n}\n"},
               {"drive.six", drivingCarMesh()},
               {"wheel.six", drivingWheelMesh()}});
        CRef<CCar> made = load<CCar>("drive.vdf");
        if (made)
        {
            made->activate();
            made->stateFlags &= ~CCombatVehicle::DRIVERLESS;
            made->engine.running = 1;
        }
        return made;
    }

    static void drive(CCar& car, float seconds)
    {
        for (float t = 0.0f; t < seconds; t += FRAME)
        {
            car.stepPhysics(FRAME);
        }
    }

    static float forwardSpeed(CCar& car)
    {
        CVector3 v;
        car.rigidBody->getVelocity(v);
        return v.dot(car.transform.row(2));
    }
};
} // namespace

TEST(CCarPhysics, CutsAFrameIntoSubsteps)
{
    const struct
    {
        float dt;
        bool viewed;
        bool upsideDown;
        int count;
        float step;
    } cases[] = {
        {0.25f, false, false, 4, 0.025f}, {0.25f, true, false, 8, 0.0125f},
        {0.01f, false, false, 1, 0.01f},  {0.01f, true, false, 1, 0.01f},
        {0.25f, true, true, 4, 0.025f},   {0.05f, false, false, 3, 0.05f / 3.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dt << " viewed " << c.viewed);
        const Substeps steps = CCar::substepsFor(c.dt, c.viewed, c.upsideDown);
        EXPECT_EQ(steps.count, c.count);
        EXPECT_FLOAT_EQ(steps.step, c.step);
    }
}

TEST(CCarPhysics, LandingDamageGrowsPastTwentyAndOnTheRoof)
{
    const struct
    {
        float impactSpeed;
        float bodySpeed;
        float roof;
        float damage;
    } cases[] = {
        {20.0f, 20.0f, 1.0f, 0.0f},     {30.0f, 30.0f, 1.0f, 1500.0f}, {8.0f, 12.0f, -0.5f, 120.0f},
        {30.0f, 10.0f, -1.0f, 1500.0f}, {0.0f, 20.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.impactSpeed);
        EXPECT_FLOAT_EQ(CCar::impactDamage(c.impactSpeed, c.bodySpeed, c.roof), c.damage);
    }
}

TEST(CCarPhysics, SteeringNarrowsWithSpeed)
{
    const float quarter = 3.14159265f / 4.0f;
    const struct
    {
        float steering;
        float speed;
        float angle;
    } cases[] = {
        {1.0f, 0.0f, quarter},
        {-0.5f, 0.0f, -quarter * 0.5f},
        {1.0f, -20.0f, quarter * (1.0f - 0.434f)},
        {1.0f, 100.0f, quarter * 0.1f},
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(CCar::steerAngleFor(c.steering, c.speed), c.angle) << c.speed;
    }
}

TEST_F(DrivenCar, SettlesOnItsSpringsAndComesToRest)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    ASSERT_NE(car->rigidBody, nullptr);
    CMatrix43 raised = car->transform;
    raised.m[3][1] = 0.5f;
    car->setBodyTransform(raised, CVector3(0.0f, -1.0f, 0.0f), CVector3{});
    drive(*car, 3.0f);
    // The rest test stops the step at the first moment the car is slow, a little below the
    // springs' balance.
    EXPECT_NEAR(car->transform.m[3][1], 0.0f, 0.1f);
    EXPECT_NE(car->stateFlags & CCar::AT_REST, 0u);
    EXPECT_EQ(car->stateFlags & CCar::AIRBORNE, 0u);
    for (const CWheel* wheel : car->wheels)
    {
        EXPECT_NEAR(wheel->getCompressionRatio(), 0.5f, 0.15f);
    }
}

TEST_F(DrivenCar, AcceleratesStraightAheadThenBrakesToAStop)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    car->setPedal(1.0f);
    drive(*car, 1.0f);
    const float afterOne = forwardSpeed(*car);
    drive(*car, 2.0f);
    const float afterThree = forwardSpeed(*car);
    EXPECT_GT(afterOne, 3.0f);
    EXPECT_GT(afterThree, afterOne);
    EXPECT_GT(car->transform.m[3][2], 10.0f);
    EXPECT_NEAR(car->transform.m[3][0], 0.0f, 0.1f); // no drift sideways
    EXPECT_NEAR(car->transform.m[3][1], 0.0f, 0.2f);
    EXPECT_GT(car->transform.m[1][1], 0.99f); // upright
    EXPECT_GE(car->engine.gear, 2);

    car->setPedal(-1.0f);
    drive(*car, 0.5f);
    EXPECT_LT(forwardSpeed(*car), afterThree - 2.0f);
    drive(*car, 4.0f);
    EXPECT_NEAR(forwardSpeed(*car), 0.0f, 0.2f); // stopped, not rolling backwards
}

TEST_F(DrivenCar, SteersTowardItsRightAndLeft)
{
    for (const float steering : {1.0f, -1.0f})
    {
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        car->setPedal(0.5f);
        car->steering = steering;
        drive(*car, 2.0f);
        const CVector3 heading = car->transform.row(2);
        EXPECT_GT(heading.x * steering, 0.3f) << steering;
        EXPECT_GT(car->transform.m[3][0] * steering, 1.0f) << steering;
        EXPECT_GT(car->transform.m[1][1], 0.95f);
    }
}

TEST_F(DrivenCar, DiesOnlyAfterAFallOfMoreThanThirty)
{
    for (const float height : {20.0f, 36.0f})
    {
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        CMatrix43 raised = car->transform;
        raised.m[3][1] = height;
        car->setBodyTransform(raised, CVector3(0.0f, -1.0f, 0.0f), CVector3{});
        drive(*car, 3.0f);
        EXPECT_EQ((car->stateFlags & CEntity::KILLED) != 0, height > 30.0f) << height;
    }
}

TEST_F(DrivenCar, SimplifiedModelTurnsAndDrivesLevel)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    car->enterSimplifiedModel();
    EXPECT_NE(car->stateFlags & CCar::SIMPLIFIED, 0u);
    car->halfInverseWheelbase = 0.5f;
    car->steering = 1.0f;
    car->stepSimplifiedModel(0.3f); // stepped as 0.1 s: yaw rate 2.5 turns 0.25 rad
    EXPECT_NEAR(std::atan2(car->transform.m[2][0], car->transform.m[2][2]), 0.25f, 1e-4f);
    CVector3 spin;
    car->rigidBody->getAngularVelocity(spin);
    EXPECT_FLOAT_EQ(spin.y, 2.5f);

    car->steering = 0.0f;
    car->setPedal(0.5f);
    car->stepSimplifiedModel(0.1f);
    CVector3 v;
    car->rigidBody->getVelocity(v);
    EXPECT_GT(v.dot(car->transform.row(2)), 0.0f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);

    car->setPedal(-1.0f);
    car->setBodyTransform(car->transform, CVector3{}, CVector3{});
    const CMatrix43 before = car->transform;
    car->stepSimplifiedModel(0.1f); // braking while standing leaves the car alone
    EXPECT_EQ(car->transform, before);
}

TEST_F(DrivenCar, PlaceOnGroundSettlesTheWheelsAndKeepsTheSpeed)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    CMatrix43 raised = car->transform;
    raised.m[3][1] = 5.0f;
    car->placeOnGround(raised, 12.0f);
    EXPECT_NEAR(car->transform.m[3][1], 0.0f, 1e-4f);
    EXPECT_NEAR(forwardSpeed(*car), 12.0f, 1e-4f);
    car->leaveSimplifiedModel();
    EXPECT_EQ(car->stateFlags & CCar::SIMPLIFIED, 0u);
}

TEST_F(DrivenCar, RestsUntilTheThrottlePassesATenth)
{
    const struct
    {
        float throttle;
        bool resting;
    } cases[] = {{0.2f, true}, {0.21f, false}};
    for (const auto& c : cases)
    {
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        car->stateFlags |= CCar::AT_REST;
        car->setThrottle(c.throttle);
        EXPECT_EQ(car->updateRestState(), c.resting) << c.throttle;
        car->collisionFlag = 1; // a collision always wakes the car
        EXPECT_FALSE(car->updateRestState());
    }
}

TEST(CVehicleDamage, ComponentDamageMovesOnToTheNextLivingComponent)
{
    CVehicleDamage model;
    model.addComponent("ENGINE__", 5);
    model.addComponent("SUSPENSI", 2);
    model.addComponent("BRAKES__", 5);
    model.damageComponent("SUSPENSI", 1);
    EXPECT_EQ(model.componentLevel("SUSPENSI"), 0);
    model.damageComponent("SUSPENSI", 1);
    EXPECT_EQ(model.componentLevel("BRAKES__"), 3);
    model.damageComponent("BRAKES__", 9);
    EXPECT_EQ(model.componentLevel("BRAKES__"), 0);
    model.damageComponent("MISSING_", 1);
    EXPECT_EQ(model.componentLevel("ENGINE__"), 4);
}
