#include "physics/CRigidBodyObject.h"

#include "core/CObjectBuilder.h"
#include "physics/CRigidBody.h"

#include <gtest/gtest.h>

namespace
{

// An activated object without geometry whose eight corners stand one unit below its origin
// now and stood at height startHeight at the start of the step.
struct Dropped
{
    Dropped(float cornerHeight, float startHeight, const CVector3& velocity)
        : object(static_cast<CRigidBodyObject*>(
              CObjectBuilder::find("Rigid_Body_Object")->build("crate.txt", nullptr)))
    {
        object->activate();
        for (int i = 0; i < 8; ++i)
        {
            object->bodyCorners[i] = {static_cast<float>(i), cornerHeight, 0.0f};
            object->startCorners[i] = {static_cast<float>(i), startHeight, 0.0f};
        }
        object->rigidBody->setVelocity(velocity);
    }
    ~Dropped() { object->release(); }
    CRigidBodyObject* object;
};

} // namespace

TEST(CRigidBodyObject, IsBuiltUnderItsTagWithABodyAtActivation)
{
    CObjectBuilder* builder = CObjectBuilder::find("Rigid_Body_Object");
    ASSERT_NE(builder, nullptr);
    CObjectHeader* built = builder->build("crate.txt", nullptr);
    ASSERT_NE(built, nullptr);
    auto* object = static_cast<CRigidBodyObject*>(built);
    EXPECT_EQ(object->rigidBody, nullptr);
    object->activate();
    ASSERT_NE(object->rigidBody, nullptr);
    EXPECT_FLOAT_EQ(object->rigidBody->mass, CRigidBodyObject::MASS);
    CRigidBody* body = object->rigidBody;
    object->activate(); // a second activation keeps the body
    EXPECT_EQ(object->rigidBody, body);
    object->release();
}

TEST(CRigidBodyObject, FindsTheEarliestCornerMovingIntoTheGround)
{
    const struct
    {
        const char* name;
        float corner;
        float start;
        CVector3 velocity;
        bool found;
        float fraction;
    } cases[] = {{"falling through", -1.0f, 1.0f, {0, -10, 0}, true, 0.5f},
                 {"deeper start", -1.0f, 3.0f, {0, -10, 0}, true, 0.75f},
                 {"moving away", -1.0f, 1.0f, {0, 1, 0}, false, 0.0f},
                 {"barely", -0.0005f, 1.0f, {0, -0.0005f, 0}, false, 0.0f},
                 {"on the ground", 0.0f, 1.0f, {0, -10, 0}, false, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Dropped dropped(c.corner, c.start, c.velocity);
        const auto crossing = dropped.object->findGroundCrossing();
        ASSERT_EQ(crossing.has_value(), c.found);
        if (c.found)
        {
            EXPECT_FLOAT_EQ(crossing->fraction, c.fraction);
            EXPECT_EQ(crossing->corner, 0);
        }
    }
}

TEST(CRigidBodyObject, TheSolverBringsAClampedContactToRest)
{
    // One contact: a single step f = -b / A.
    const float a1[1] = {2.0f};
    const float b1[1] = {-9.8f};
    float f1[1];
    solveContactForces(a1, b1, f1, 1);
    EXPECT_FLOAT_EQ(f1[0], 4.9f);
    // A contact already separating takes no force, whatever its neighbour needs.
    const float a2[4] = {2.0f, 1.0f, 1.0f, 2.0f};
    const float b2[2] = {-3.0f, 1.0f};
    float f2[2];
    solveContactForces(a2, b2, f2, 2);
    EXPECT_FLOAT_EQ(f2[0], 1.5f);
    EXPECT_FLOAT_EQ(f2[1], 0.0f);
    // Two coupled contacts both pushing: both clamped, accelerations zero.
    const float b3[2] = {-3.0f, -3.0f};
    float f3[2];
    solveContactForces(a2, b3, f3, 2);
    EXPECT_FLOAT_EQ(f3[0], 1.0f);
    EXPECT_FLOAT_EQ(f3[1], 1.0f);
}

TEST(CRigidBodyObject, TheSupportsCarryTheBodysWeight)
{
    CRigidBodyObject* object = static_cast<CRigidBodyObject*>(
        CObjectBuilder::find("Rigid_Body_Object")->build("crate.txt", nullptr));
    object->activate();
    object->transform.setRow(3, {0.0f, 50.0f, 0.0f});
    object->rigidBody->setState(object->transform, {}, {});
    object->update(0.25f);
    CVector3 v;
    object->rigidBody->getVelocity(v);
    // Unsupported it would fall at 1.96 after the tenth of a second the frame is cut to.
    EXPECT_NEAR(v.y, 0.0f, 0.05f);
    object->release();
}

// The ground stop is the object's pending-motion slot: after an update that carried it below the
// ground, the slot steps it again from the start of that update up to the crossing.
TEST(CRigidBodyObject, ThePendingMotionSlotStopsTheObjectAtTheGround)
{
    CRigidBodyObject* object = static_cast<CRigidBodyObject*>(
        CObjectBuilder::find("Rigid_Body_Object")->build("crate.txt", nullptr));
    object->activate(); // no geometry: every corner at the origin
    object->transform.setRow(3, {0.0f, 0.5f, 0.0f});
    object->rigidBody->setState(object->transform, {0.0f, -10.0f, 0.0f}, {});
    object->update(0.1f); // held by its supports, it goes on at 10 a second
    ASSERT_NEAR(object->transform.m[3][1], -0.5f, 0.05f);
    CObjectHeader* asListed = object;
    asListed->applyPendingMotion(0);
    EXPECT_NEAR(object->transform.m[3][1], 0.0f, 0.05f);
    object->release();
}
