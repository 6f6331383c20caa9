/*
 * Tests the compact network record of an entity and the motion code beside it. The record tests
 * pack an entity, compare raw fields, and unpack the bytes to compare what comes back. The motion
 * tests check that entity and rigid body stay together, and hold extrapolation and prediction
 * against closed formulas or a path built in small steps. Velocity comes from the rigid body, so
 * tests that need it attach one first.
 */
#include "ai/tactics/CombatManoeuvres.h"
#include "core/CEntity.h"
#include "physics/CRigidBody.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
// Assembles four bytes, lowest first. Each is widened to uint32_t before the shift, because as a
// promoted int a top byte of 0x80 shifted by 24 would not fit.
uint32_t word(const std::array<uint8_t, NET_STATE_SIZE>& record, int at)
{
    return uint32_t(record[at]) | (uint32_t(record[at + 1]) << 8) |
           (uint32_t(record[at + 2]) << 16) | (uint32_t(record[at + 3]) << 24);
}

// Holds the creator's reference and gives it up at the end of the test, also when an ASSERT leaves
// early. It must not be copied, since both copies would release the same reference.
struct Entity
{
    Entity() : entity(new CEntity("net.stf", nullptr, 0)) {}
    ~Entity() { entity->release(); }
    CEntity* operator->() const { return entity; }
    CEntity* entity;
};
} // namespace

TEST(CEntityNetState, PacksThePositionOfAnEntityAtRest)
{
    Entity entity;
    // Positions are stored in steps of 1/256: x 10.5 becomes 2688 = 0xA80, and z 20.125 becomes
    // 0x1420 in the second word, ahead of y. These values are exact multiples, so the unpacked
    // transform can be compared for equality. An angle of zero is stored as the middle of its
    // 12-bit field, 0x800.
    entity->transform.setRow(3, {10.5f, 3.25f, 20.125f});
    std::array<uint8_t, NET_STATE_SIZE> record{};
    ASSERT_EQ(entity->packNetState(record.data(), NET_STATE_SIZE, 1, 0), NET_STATE_SIZE);
    EXPECT_EQ(word(record, 0), 0x80000A80u);
    EXPECT_EQ(word(record, 4), 0x80001420u);
    EXPECT_EQ(word(record, 8), 0x80000340u);
    EXPECT_EQ(word(record, 12), 0x80200200u);
    EXPECT_EQ(record[16] | (record[17] << 8), 0x8000);
    EXPECT_EQ(record[18] | (record[19] << 8), 0x8000);
    EXPECT_EQ(record[20], 0x80);

    Entity copy;
    // The copy starts with another rotation and position, so the comparison shows that unpacking
    // replaces both.
    copy->transform.setEuler(1.0f, 0.5f, 0.25f, {1.0f, 2.0f, 3.0f});
    ASSERT_EQ(copy->unpackNetState(record.data(), NET_STATE_SIZE, 12.5), NET_STATE_SIZE);
    EXPECT_EQ(copy->transform, entity->transform);
    EXPECT_EQ(copy->lastStateTime, 12.5);
}

TEST(CEntityNetState, PacksAnglesAndVelocitiesInTheirFields)
{
    // Velocity is stored in steps of 1/160 around 32768, in 16 bits. 300 gives 48000 + 32768 =
    // 80768, which wraps to 15232 and reads back as -17536 / 160 = -109.6. Yaw -1 gives -651.9,
    // cut to -651 before 2048 is added, hence 1397 and not 1396.
    const struct
    {
        float yaw;
        CVector3 velocity;
        uint32_t yawField;
        uint32_t vxField;
        float vxBack;
    } cases[] = {
        {0.0f, {300.0f, 0.0f, 0.0f}, 2048, 15232, -109.6f},
        {-1.0f, {-2.5f, 0.0f, 0.0f}, 1397, 32368, -2.5f}, // truncated toward zero
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.yaw);
        Entity entity;
        entity->setRigidBody(new CRigidBody(1000.0f));
        entity->transform.setEuler(c.yaw, 0.0f, 0.0f, {100.0f, 10.0f, 100.0f});
        entity->setVelocity(c.velocity);
        std::array<uint8_t, NET_STATE_SIZE> record{};
        entity->packNetState(record.data(), NET_STATE_SIZE, 1, 0);
        EXPECT_EQ(word(record, 0) >> 20, c.yawField);
        EXPECT_EQ(uint32_t(record[16] | (record[17] << 8)), c.vxField);

        Entity copy;
        // An entity without a body reports zero velocity, so the receiver needs one too.
        copy->setRigidBody(new CRigidBody(1000.0f));
        copy->unpackNetState(record.data(), NET_STATE_SIZE, 0.0);
        CVector3 velocity;
        copy->getVelocity(velocity);
        EXPECT_NEAR(velocity.x, c.vxBack, 1e-4);
        const CVector3 euler = eulerFromMatrix(copy->transform);
        EXPECT_NEAR(euler.z, (float(c.yawField) - 2048.0f) / 2048.0f * 3.1416f, 1e-4);
    }
}

TEST(CEntityNetState, UnpacksTheLargestYawToJustBelowPi)
{
    Entity entity;
    std::array<uint8_t, NET_STATE_SIZE> record{};
    entity->packNetState(record.data(), NET_STATE_SIZE, 1, 0);
    record[3] = 0xFF; // yaw field 4095
    // The field's low four bits share this byte with the top of the x position, so they are set
    // with an OR. The yaw becomes 2047 / 2048 * 3.1416 = 3.14007.
    record[2] |= 0xF0;
    entity->unpackNetState(record.data(), NET_STATE_SIZE, 0.0);
    EXPECT_NEAR(eulerFromMatrix(entity->transform).z, 3.14007f, 1e-5);
}

TEST(CEntityNetState, RefusesShortRecordsAndWrapsNegativePositions)
{
    Entity entity;
    std::array<uint8_t, NET_STATE_SIZE> record{};
    record.fill(0xAB);
    EXPECT_EQ(entity->packNetState(record.data(), NET_STATE_SIZE - 1, 1, 0), -1);
    EXPECT_EQ(record[0], 0xAB);
    const CMatrix43 before = entity->transform;
    EXPECT_EQ(entity->unpackNetState(record.data(), NET_STATE_SIZE - 1, 1.0), -1);
    EXPECT_EQ(entity->transform, before);

    entity->transform.setRow(3, {-1.0f, 0.0f, 0.0f});
    entity->packNetState(record.data(), NET_STATE_SIZE, 1, 0);
    // The position field has 20 bits: -256 steps become 1048576 - 256 = 1048320, which unpacks as
    // 4095. The field therefore covers positions from 0 to just below 4096.
    EXPECT_EQ(word(record, 0) & 0xFFFFF, 1048320u);
    entity->unpackNetState(record.data(), NET_STATE_SIZE, 0.0);
    EXPECT_EQ(entity->transform.row(3).x, 4095.0f);
}

TEST(CEntityNetState, KeepsEntityAndBodyInStep)
{
    Entity entity;
    CVector3 zero;
    entity->getVelocity(zero);
    EXPECT_EQ(zero, (CVector3{}));
    EXPECT_EQ(entity->getMass(), 0.0f);

    CRigidBody* body = new CRigidBody(50.0f);
    entity->setRigidBody(body);
    EXPECT_EQ(body->refCount(), 1);
    entity->rigidBodyOrigin = {0.0f, 0.0f, 1.0f};
    CMatrix43 placed;
    placed.setEuler(1.5707964f, 0.0f, 0.0f, {10.0f, 0.0f, 0.0f});
    // The body sits at the origin offset turned with the entity: a quarter turn takes (0, 0, 1) to
    // (1, 0, 0), so the body stands at x = 10 + 1 = 11.
    entity->setBodyTransform(placed, {1.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f});
    CVector3 bodyPosition;
    EXPECT_NEAR(body->getPosition(bodyPosition).x, 11.0f,
                1e-5); // the origin turned with the entity
    EXPECT_EQ(entity->getSpeed(), 1.0f);

    // Clears the position but not the rotation, which syncFromBody needs to turn the offset: 11 -
    // 1 = 10.
    entity->transform.setRow(3, {});
    entity->syncFromBody(); // back by the origin turned as the entity stands
    EXPECT_NEAR(entity->transform.row(3).x, 10.0f, 1e-5);
    EXPECT_NEAR(entity->transform.m[2][0], 1.0f, 1e-5);

    CVector3 point;
    entity->getPointVelocity(point, vectorAdd(bodyPosition, {0.0f, 0.0f, 1.0f}));
    // w = (0, 2, 0) in body axes is (0, 2, 0) in world axes; w x (0, 0, 1) = (2, 0, 0).
    EXPECT_NEAR(point.x, 3.0f, 1e-5);
}

TEST(CEntityNetState, ExtrapolatesOnlyStepsOfAMillisecondOrMore)
{
    CMatrix43 matrix;
    CVector3 velocity{2.0f, 0.0f, 0.0f};
    extrapolateTransform(0.0005f, matrix, velocity, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(matrix, CMatrix43());
    EXPECT_EQ(velocity, (CVector3{2.0f, 0.0f, 0.0f}));

    // The shorter step before left matrix and velocity alone, so the sums start from the original
    // state: x = 2 * 0.5 + 0.5 * 1 * 0.25 = 1.125, and the velocity grows by 1 * 0.5.
    extrapolateTransform(0.5f, matrix, velocity, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(matrix.row(3).x, 2.0f * 0.5f + 0.5f * 0.25f);
    EXPECT_FLOAT_EQ(velocity.x, 2.5f);
    EXPECT_NEAR(matrix.m[0][0], std::cos(0.5f), 1e-6);
}

TEST(CEntityNetState, PredictsAStraightLineBelowTheTurnThreshold)
{
    const struct
    {
        float turn;
        bool straight;
    } cases[] = {{0.049f, true}, {0.05f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.turn);
        Entity entity;
        entity->options |= CEntity::OPTION_MOBILE;
        entity->setRigidBody(new CRigidBody(1.0f));
        entity->rigidBody->setVelocity({0.0f, 0.0f, 10.0f});
        entity->rigidBody->setAngularVelocity({0.0f, c.turn, 0.0f});
        CVector3 out;
        // The prediction adds 0.09 s to the time asked for, so 0.91 looks a full second ahead and
        // the -0.09 below cancels to no movement.
        entity->predictPosition(out, 0.91f); // one second ahead
        if (c.straight)
        {
            EXPECT_NEAR(out.z, 10.0f, 1e-4);
            EXPECT_EQ(out.x, 0.0f);
        }
        else
        {
            // An arc of radius 200 through one twentieth of a radian.
            EXPECT_NEAR(out.z, 200.0f * std::sin(0.05f), 1e-2);
            // The radius is speed over turn rate, 10 / 0.05 = 200. The side of the turn is left
            // open here; the comparison with the extrapolated path settles it.
            EXPECT_NEAR(std::fabs(out.x), 200.0f * (1.0f - std::cos(0.05f)), 1e-2);
        }
        entity->predictPosition(out, -0.09f);
        EXPECT_NEAR(out.z, 0.0f, 1e-3);
    }
}

namespace
{
// An entity driven backwards: its turn factor, the driving direction, is -1.
class CReversingEntity : public CEntity
{
  public:
    CReversingEntity() : CEntity("net.stf", nullptr, 0) {}
    float getTurnFactor() override { return -1.0f; }
};
} // namespace

// The prediction against the path the engine's own extrapolation gives: the heading turned by the
// yaw rate step by step (extrapolateTransform), the entity moving along its forward row, or
// against it when reversing, at its speed.
TEST(CEntityNetState, APredictionTurnsTheWayTheExtrapolationTurns)
{
    const struct
    {
        float yawRate, heading;
        bool reversing;
    } cases[] = {{0.5f, 0.0f, false},
                 {-0.5f, 0.3f, false},
                 {2.0f, -2.5f, false},
                 {0.06f, 1.0f, false},
                 {0.8f, 0.3f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "yaw rate " << c.yawRate << " heading " << c.heading);
        CEntity* entity = c.reversing ? new CReversingEntity() : new CEntity("net.stf", nullptr, 0);
        entity->options |= CEntity::OPTION_MOBILE;
        entity->transform.setEuler(c.heading, 0.0f, 0.0f, {100.0f, 5.0f, -50.0f});
        const float sign = c.reversing ? -1.0f : 1.0f;
        const CVector3 forward = entity->transform.row(2);
        entity->setRigidBody(new CRigidBody(1.0f));
        entity->rigidBody->setVelocity(vectorScale(12.0f * sign, forward));
        entity->rigidBody->setAngularVelocity({0.0f, c.yawRate, 0.0f});

        // The extrapolation turns the frame (steps of at least 1 ms); the point moves along the
        // mean of the forward rows before and after each step.
        CMatrix43 path = entity->transform;
        const int steps = 1000;
        // The step is 1.59 s / 1000 = 0.00159 s and must stay at 1 ms or more: with 2000 steps
        // extrapolateTransform would leave the frame unturned and the path would run straight.
        const float dt = (1.5f + 0.09f) / steps;
        for (int i = 0; i < steps; ++i)
        {
            const CVector3 before = path.row(2);
            // With zero velocity and acceleration the call turns the frame without moving it; the
            // position is advanced by hand below.
            CVector3 still;
            extrapolateTransform(dt, path, still, {0.0f, c.yawRate, 0.0f}, {});
            const CVector3 mean = vectorScale(0.5f, vectorAdd(before, path.row(2)));
            path.setRow(3, vectorAdd(path.row(3), vectorScale(12.0f * sign * dt, mean)));
        }
        CVector3 predicted;
        entity->predictPosition(predicted, 1.5f);
        EXPECT_NEAR(predicted.x, path.row(3).x, 0.02f);
        EXPECT_NEAR(predicted.z, path.row(3).z, 0.02f);
        EXPECT_NEAR(predicted.y, 5.0f, 1e-4f);
        // The combat manoeuvres' prediction of a mobile entity is the same.
        const CVector3 aimed = predictPosition(*entity, 1.5f);
        EXPECT_NEAR(aimed.x, predicted.x, 1e-3f);
        EXPECT_NEAR(aimed.z, predicted.z, 1e-3f);
        entity->release();
    }
}
