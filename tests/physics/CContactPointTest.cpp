#include "physics/CContactPoint.h"

#include "core/CEntity.h"
#include "physics/CRigidBody.h"

#include <gtest/gtest.h>

namespace
{

// An entity whose body of the given mass (a box of half extents 1) stands at position.
struct Body
{
    Body(float mass, const CVector3& position, const CVector3& velocity)
        : entity(new CEntity("body.stf", nullptr, 0))
    {
        CMatrix43 placed;
        placed.setRow(3, position);
        entity->setRigidBody(new CRigidBody(mass, placed));
        entity->rigidBody->setVelocity(velocity);
    }
    ~Body() { entity->release(); }
    CEntity* entity;
};

const CVector3 UP{0.0f, 1.0f, 0.0f};

} // namespace

TEST(CContactPoint, ClassifiesTheApproachAndLowersASlowOne)
{
    const struct
    {
        float velocity;
        int state;
        float lowered;
    } cases[] = {
        {0.002f, CContactPoint::SEPARATING, 0.001f},  {0.001f, CContactPoint::RESTING, 0.0f},
        {-0.0005f, CContactPoint::RESTING, -0.0015f}, {-0.001f, CContactPoint::COLLIDING, -0.001f},
        {-0.002f, CContactPoint::COLLIDING, -0.002f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.velocity);
        const Body body(2.0f, {}, {0.0f, c.velocity, 0.0f});
        CContactPoint contact(body.entity, nullptr, {0.0f, -1.0f, 0.0f}, UP);
        EXPECT_EQ(contact.state, c.state);
        EXPECT_EQ(contact.restitution, 0.2f);
        contact.computeImpulse();
        EXPECT_FLOAT_EQ(contact.normalVelocity, c.lowered);
    }
}

TEST(CContactPoint, StopsASingleBodyAboutItsFlattenedLever)
{
    // Mass 2, impulse inverse inertia about z of 1/8, lever 1.48 along x.
    const float lever = 1.48f * 0.9999999f;
    const float turning = 3.6f / (0.5f + 0.125f * lever * lever);
    const struct
    {
        CVector3 point;
        float impulse;
    } cases[] = {
        {{1.0f, -1.0f, 0.0f}, turning},
        {{1.0f, 5.0f, 0.0f}, turning}, // along the body's up axis: the same lever
        {{10.0f, -1.0f, 0.0f}, turning},
        {{0.0f, -1.0f, 0.0f}, 7.2f}, // straight below: no lever, no turning
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.point.x);
        const Body body(2.0f, {}, {0.0f, -3.0f, 0.0f});
        CContactPoint contact(body.entity, nullptr, c.point, UP);
        EXPECT_FLOAT_EQ(contact.normalVelocity, -3.0f);
        contact.computeImpulse();
        EXPECT_NEAR(contact.impulse, c.impulse, 1e-5f);
    }
}

TEST(CContactPoint, SharesTheImpulseOfTwoBodiesByTheirMasses)
{
    const Body falling(2.0f, {0.0f, 1.0f, 0.0f}, {0.0f, -3.0f, 0.0f});
    const Body below(6.0f, {0.0f, -1.0f, 0.0f}, {});
    CContactPoint contact(falling.entity, below.entity, {}, UP);
    contact.restitution = 0.9f; // not used between two bodies
    contact.computeImpulse();
    EXPECT_FLOAT_EQ(contact.impulse, 1.6f * 3.0f / (0.5f + 1.0f / 6.0f));

    // Two immovable bodies exchange nothing rather than dividing by zero.
    const Body wall(2e15f, {}, {});
    const Body rock(2e15f, {}, {0.0f, -1.0f, 0.0f});
    CContactPoint stuck(rock.entity, wall.entity, {}, UP);
    stuck.computeImpulse();
    EXPECT_EQ(stuck.impulse, 0.0f);
}
