/*
 * Checks the rigid body through its public calls and fields: inertia from a box, the force step
 * and its secondary step, the turn, blending with a saved state, impulses, and saving to a stream.
 * The tests make their bodies with makeBody, drive them in the order the body's own state demands,
 * and compare the results with the expectNear helpers or exactly. Forces stay summed in the body
 * from one integrate to the next until integrateSecondary empties them, and blend needs an earlier
 * savePreviousState. The expected figures are worked out by hand from small masses and steps.
 */
#include "physics/CRigidBody.h"

#include "core/ArchiveStream.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace
{

struct CBodyDeleter
{
    // Bodies are given back through release() instead of delete, and holding them in a unique_ptr
    // does this even when a failed ASSERT leaves a test early.
    void operator()(CRigidBody* body) const { body->release(); }
};
using Body = std::unique_ptr<CRigidBody, CBodyDeleter>;

// The defaults give a cube of side 2 at the origin, so a test names only what it depends on.
Body makeBody(float mass,
              const CVector3& halfExtents = {1.0f, 1.0f, 1.0f},
              const CMatrix43& transform = gIdentityMatrix)
{
    return Body(new CRigidBody(mass, transform, halfExtents));
}

void expectNear(const CVector3& actual, const CVector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Rows 0 to 2 hold the rotation and row 3 the position; the trace names the row that failed. A NaN
// fails too, because no comparison with it holds.
void expectNear(const CMatrix43& actual, const CMatrix43& expected, float tolerance = 1e-5f)
{
    for (int row = 0; row < 4; ++row)
    {
        SCOPED_TRACE(row);
        expectNear(actual.row(row), expected.row(row), tolerance);
    }
}

// Samples one row of the world inverse inertia beside the whole transform. The two speeds are
// tested apart at the end because they are stored fields, not worked out from the velocity here.
bool allFinite(const CRigidBody& body)
{
    CMatrix43 transform;
    body.getTransform(transform);
    CVector3 velocity;
    CVector3 turn;
    body.getVelocity(velocity);
    body.getAngularVelocity(turn);
    const CVector3 vectors[] = {velocity,
                                turn,
                                body.worldAngularMomentum,
                                transform.row(0),
                                transform.row(1),
                                transform.row(2),
                                transform.row(3),
                                body.worldInverseInertia.row(0)};
    for (const CVector3& v : vectors)
    {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        {
            return false;
        }
    }
    return std::isfinite(body.speed) && std::isfinite(body.inverseSpeed);
}

} // namespace

// With mass 3 and half extents 1, 2, 3 the inertia is m/3 times the sum of the other two squares:
// x gives 4 + 9 = 13, y gives 1 + 9 = 10, z gives 1 + 4 = 5. The impulse inertia is a separate
// set, 6, 2 and 6 times these, so the two must not be swapped.
TEST(CRigidBody, TakesItsInertiaFromTheBoxAndItsMass)
{
    const Body box = makeBody(3.0f, {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(box->inertia, (CVector3{13.0f, 10.0f, 5.0f}));
    EXPECT_EQ(box->impulseInertia, (CVector3{78.0f, 20.0f, 30.0f}));
    EXPECT_FLOAT_EQ(box->inverseInertia.y, 0.1f);
    EXPECT_FLOAT_EQ(box->impulseInverseInertia.x, 1.0f / 78.0f);

    // A body counts as movable for masses above zero up to 1e15. Outside that range its inverses
    // are zero, not tiny or negative, so forces and impulses cannot move it.
    const struct
    {
        float mass;
        bool movable;
    } cases[] = {{1e15f, true}, {2e15f, false}, {0.0f, false}, {-4.0f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mass);
        const Body body = makeBody(c.mass, {1.0f, 2.0f, 3.0f});
        EXPECT_EQ(body->inverseMass > 0.0f, c.movable);
        EXPECT_EQ(body->inverseInertia.x > 0.0f, c.movable);
        EXPECT_EQ(body->impulseInverseInertia.z > 0.0f, c.movable);
        EXPECT_TRUE(std::isfinite(body->inverseMass));
    }
}

TEST(CRigidBody, IntegratesForcesByThePredictorAndClearsOnlyAfterTheSecondaryStep)
{
    const Body body = makeBody(2.0f);
    CMatrix43 transform;
    body->addForce({4.0f, 0.0f, 0.0f});
    body->integrate(transform, 0.5f);
    CVector3 v;
    // The position moves by the speed reached after the force: 4 / 2 * 0.5 = 1, times 0.5 gives
    // 0.5. Using the speed at the start would give 0.
    EXPECT_EQ(transform.row(3), (CVector3{0.5f, 0.0f, 0.0f}));
    EXPECT_EQ(body->getVelocity(v), (CVector3{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(body->acceleration, (CVector3{2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(body->speed, 1.0f);

    body->integrate(transform, 0.5f); // the same force again
    EXPECT_EQ(transform.row(3), (CVector3{1.5f, 0.0f, 0.0f}));
    EXPECT_EQ(body->getVelocity(v), (CVector3{2.0f, 0.0f, 0.0f}));

    // The increment step moves by dt^2 F / m and changes the velocity by dt F / m.
    body->addSecondaryForceAndTorque({0.0f, 6.0f, 0.0f}, {});
    // The force of 4 along x is still summed here, yet x and its speed stay as they were: this
    // step uses the secondary sums alone and then empties all six.
    body->integrateSecondary(transform, 0.5f);
    EXPECT_EQ(transform.row(3), (CVector3{1.5f, 0.75f, 0.0f}));
    EXPECT_EQ(body->getVelocity(v), (CVector3{2.0f, 1.5f, 0.0f}));
    for (const CVector3* accumulator :
         {&body->force, &body->torque, &body->secondaryForce, &body->secondaryTorque,
          &body->totalForce, &body->totalTorque})
    {
        EXPECT_EQ(*accumulator, CVector3{});
    }
    // A further step leaves the velocity alone, which shows that the old force no longer acts.
    body->integrate(transform, 0.5f);
    EXPECT_EQ(body->getVelocity(v), (CVector3{2.0f, 1.5f, 0.0f}));
}

TEST(CRigidBody, TurnsAboutItsOwnAxesAndCapsTheAngularSpeed)
{
    const Body body = makeBody(1.0f);
    body->setAngularVelocity({0.0f, 1.0f, 0.0f});
    CMatrix43 transform;
    // A hundred steps of 0.01 at one radian per unit of time add up to one radian, so the result
    // must match a plain yaw of 1 within the rounding gathered on the way.
    for (int i = 0; i < 100; ++i)
    {
        body->integrate(transform, 0.01f);
    }
    CMatrix43 yawed;
    yawed.setRotationY(1.0f);
    expectNear(transform, yawed, 1e-4f);
    CMatrix43 again;
    expectNear(body->getTransform(again), transform, 1e-6f);

    // The cap is on the length of the turn, not on its components: (3, 4, 0) has length 5 and
    // passes unchanged, while 6 and -12 are cut to just under 5 and keep their direction.
    const struct
    {
        CVector3 turn;
        CVector3 expected;
    } cases[] = {
        {{3.0f, 4.0f, 0.0f}, {3.0f, 4.0f, 0.0f}},
        {{0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 5.0f * 0.9999999f}},
        {{-12.0f, 0.0f, 0.0f}, {-5.0f * 0.9999999f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        const Body spinning = makeBody(1.0f);
        spinning->setAngularVelocity(c.turn);
        spinning->integrate(transform, 0.01f);
        CVector3 turn;
        expectNear(spinning->getAngularVelocity(turn), c.expected, 1e-6f);
    }
}

TEST(CRigidBody, KeepsTheTransformItIsGivenAndTheSpeedOfItsVelocity)
{
    CMatrix43 placed;
    placed.setEuler(0.7f, 0.3f, -0.2f, {5.0f, 1.0f, -2.0f});
    const Body body = makeBody(10.0f, {1.0f, 2.0f, 3.0f}, placed);
    CMatrix43 transform;
    expectNear(body->getTransform(transform), placed, 1e-6f);
    CMatrix43 expectedInverse;
    expectNear(body->worldInverseInertia,
               body->computeWorldInverseInertia(expectedInverse, placed));

    // Below some small speed the inverse is fixed at 1e16 and not divided out: 1e-5 would
    // otherwise give 1e5. Velocity (0, 3, 4) has speed 5 and so 0.2.
    const struct
    {
        CVector3 velocity;
        float inverseSpeed;
    } cases[] = {{{0.0f, 0.0f, 1e-5f}, 1e16f}, {{0.0f, 3.0f, 4.0f}, 0.2f}, {{}, 1e16f}};
    for (const auto& c : cases)
    {
        body->setVelocity(c.velocity);
        EXPECT_FLOAT_EQ(body->inverseSpeed, c.inverseSpeed);
    }
}

TEST(CRigidBody, BlendsBackTowardsThePreviousState)
{
    CMatrix43 placed;
    placed.setEuler(0.4f, 0.0f, 0.0f, {1.0f, 2.0f, 3.0f});
    const Body body = makeBody(2.0f, {1.0f, 2.0f, 3.0f}, placed);
    body->setAngularVelocity({0.5f, 1.0f, 0.0f});
    // Saved before the force is added, so the state blended back to has the placed transform and
    // no linear speed.
    body->savePreviousState();
    CMatrix43 transform;
    body->addForce({8.0f, 0.0f, 0.0f});
    body->integrate(transform, 0.5f);

    // Weight 1 keeps the integrated state and weight 0 gives the saved one.
    body->blend(1.0f);
    CMatrix43 current;
    expectNear(body->getTransform(current), transform, 1e-5f);
    // The world inertia stays built on the body's own rotation.
    CMatrix43 expected;
    expectNear(body->worldInverseInertia, body->computeWorldInverseInertia(expected, transform));

    body->blend(0.5f);
    EXPECT_FLOAT_EQ(body->speed, 1.0f); // half of the 2 units per second gained
    body->blend(0.0f);
    CMatrix43 previous;
    expectNear(body->getTransform(current), body->getPreviousTransform(previous), 1e-6f);
    expectNear(current, placed, 1e-6f);
    EXPECT_EQ(body->speed, 0.0f);

    body->setVelocity({1.0f, 0.0f, 0.0f});
    // The stored speed must come back together with the velocity, or it would still read 1.
    body->restorePreviousState();
    EXPECT_EQ(body->speed, 0.0f);
}

TEST(CRigidBody, TurnsEquallyForEveryPointOnTheSameSide)
{
    // Lever 1.48 along x, J = (0, 0, 4): torque -5.92 about y over impulse inertia 8/3.
    const float turned = -5.92f * 0.9999999f * 0.375f;
    // Only the side counts: x = 1 and x = 10 turn the body alike, height is ignored, and x = -2
    // flips the sign. The turn is about 2.22, below the cap of 5.
    const struct
    {
        CVector3 point;
        float turnY;
    } cases[] = {{{1.0f, 0.0f, 0.0f}, turned}, {{10.0f, 0.0f, 0.0f}, turned},
                 {{1.0f, 3.0f, 0.0f}, turned}, {{-2.0f, 0.0f, 0.0f}, -turned},
                 {{0.0f, 5.0f, 0.0f}, 0.0f}, // no horizontal offset: no lever
                 {{0.0f, 0.0f, 0.0f}, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.point.x);
        const Body body = makeBody(2.0f);
        body->applyImpulse(c.point, {0.0f, 0.0f, 4.0f});
        CVector3 v;
        expectNear(body->getAngularVelocity(v), {0.0f, c.turnY, 0.0f});
        // The impulse goes into the previous state as well as the current one, so blending between
        // them does not weaken it. The linear part is 4 / 2 = 2 wherever the point lies.
        expectNear(body->getPreviousAngularVelocity(v), {0.0f, c.turnY, 0.0f});
        EXPECT_EQ(body->getVelocity(v), (CVector3{0.0f, 0.0f, 2.0f}));
        EXPECT_EQ(body->getPreviousVelocity(v), (CVector3{0.0f, 0.0f, 2.0f}));
        EXPECT_EQ(body->speed, 2.0f);
    }
}

TEST(CRigidBody, DegenerateInputsNeverMakeNaN)
{
    CMatrix43 collapsed;
    for (int row = 0; row < 3; ++row)
    {
        collapsed.setRow(row, {});
    }
    CMatrix43 poisoned;
    poisoned.m[0][0] = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        float mass;
        CVector3 halfExtents;
        CMatrix43 transform;
    } cases[] = {{"flat box", 5.0f, {0.0f, 0.0f, 0.0f}, gIdentityMatrix},
                 {"no mass", 0.0f, {1.0f, 1.0f, 1.0f}, gIdentityMatrix},
                 {"collapsed rotation", 5.0f, {1.0f, 2.0f, 1.0f}, collapsed},
                 {"rotation not a number", 5.0f, {1.0f, 2.0f, 1.0f}, poisoned}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Body body = makeBody(c.mass, c.halfExtents, c.transform);
        body->applyImpulse({1.0f, 0.0f, 1.0f}, {3.0f, 0.0f, 1.0f});
        // A point at the body's origin has no horizontal offset, so the lever's direction would
        // come from a zero length.
        body->applyImpulse({0.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 1.0f});
        body->addForceAndTorque({1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f});
        CMatrix43 transform;
        body->integrate(transform, 0.1f);
        body->blend(0.5f);
        EXPECT_TRUE(allFinite(*body));
    }
}

TEST(CRigidBody, SavesAndLoadsItsStateAndKeepsItOnAShortRead)
{
    CMatrix43 placed;
    placed.setEuler(1.1f, 0.2f, 0.0f, {4.0f, 5.0f, 6.0f});
    const Body saved = makeBody(1.0f, {1.0f, 1.0f, 1.0f}, placed);
    saved->setVelocity({0.0f, 3.0f, 4.0f});
    saved->setAngularVelocity({0.1f, 0.2f, 0.3f});
    for (const bool text : {false, true})
    {
        SCOPED_TRACE(text);
        FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(saved->saveState(file, text));
        std::rewind(file);
        const Body loaded = makeBody(1.0f);
        ASSERT_TRUE(loaded->loadState(file, text));
        CMatrix43 a;
        CMatrix43 b;
        expectNear(loaded->getTransform(a), saved->getTransform(b), 1e-5f);
        CVector3 v;
        EXPECT_EQ(loaded->getAngularVelocity(v).z, 0.3f);
        // The speed is compared as well as the vectors: (0, 3, 4) must be back as 5 after loading.
        EXPECT_EQ(loaded->speed, 5.0f);

        // The same record cut one value short: nothing of it is taken.
        std::rewind(file);
        FILE* shortFile = std::tmpfile();
        ASSERT_NE(shortFile, nullptr);
        float value = 0.0f;
        // Twelve values are copied, so a change to what saveState writes needs this count changed
        // with it.
        for (int i = 0; i < 12; ++i)
        {
            ASSERT_TRUE(readFloat(file, value, text));
            writeFloat(shortFile, value, text);
        }
        std::rewind(shortFile);
        const Body target = makeBody(1.0f);
        EXPECT_FALSE(target->loadState(shortFile, text));
        // Zero tolerance: the refused load must leave the starting transform exactly as it was.
        expectNear(target->getTransform(a), gIdentityMatrix, 0.0f);
        std::fclose(shortFile);
        std::fclose(file);
    }
}
