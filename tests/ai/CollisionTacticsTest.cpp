#include "ai/CVehicleAI.h"
#include "ai/tactics/CTactic.h"
#include "ai/tactics/RecoveryTactics.h"
#include "core/CGameClock.h"
#include "core/CRefCounted.h"
#include "objects/CActor.h"
#include "physics/CCollisionVolume.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
constexpr float PI = 3.14159265f;

// An actor at a chosen speed that records the heading it was last asked to steer to.
class CProbeActor : public CActor
{
  public:
    CProbeActor() : CActor("prober", nullptr, 0) {}

    float getSpeed() override { return speed; }
    float steeringLimit() override { return 0.8f; }
    float throttleLimit(float value) override { return value; }
    float steeringToward(float wanted) override
    {
        askedHeading = wanted;
        return 0.0f;
    }

    float speed = 0.0f;
    float askedHeading = 0.0f;
};

// A still object the probes see as an upright cylinder.
class CPost : public CEntity
{
  public:
    CPost() : CEntity("post", nullptr, 0) {}
};

// Flat ground with an actor at (100, 0, 100) facing +z (its right is +x) under a controller, and
// posts stood on the ground where a case wants them.
struct CollisionTest : testing::Test
{
    CTerrain terrain;
    CRef<CProbeActor> actor = CRef<CProbeActor>::adopt(new CProbeActor());
    CVehicleAI* ai = new CVehicleAI();
    std::vector<CRef<CPost>> posts;
    std::vector<std::unique_ptr<CCollisionVolume>> volumes;

    void SetUp() override
    {
        terrain.createFlat();
        gTerrain = &terrain;
        actor->aiController = ai;
        actor->transform.setRow(0, {1, 0, 0});
        actor->transform.setRow(1, {0, 1, 0});
        actor->transform.setRow(2, {0, 0, 1});
        actor->transform.setRow(3, {100, 0, 100});
    }
    void TearDown() override
    {
        for (auto& volume : volumes)
        {
            const CVector3& c = volume->owner->worldCentre;
            terrain.getCluster(terrain.clusterIndexAt(c.x, c.z))->removeStaticVolume(volume.get());
        }
        gTerrain = nullptr;
    }

    CPost* post(float x, float z, float radius)
    {
        posts.push_back(CRef<CPost>::adopt(new CPost()));
        CPost* p = posts.back().get();
        p->worldCentre = {x, 0, z};
        p->worldRadius = radius;
        volumes.push_back(std::make_unique<CCollisionVolume>(p));
        terrain.getCluster(terrain.clusterIndexAt(x, z))->addStaticVolume(volumes.back().get());
        return p;
    }
};

// The probes start 1.1 either side of the front centre; a post of radius 0.5 at x = 102.5 is in
// the right lane only, at x = 97.5 in the left lane only, at x = 100 (radius 1.5) in both.
TEST_F(CollisionTest, TheProbesTellObstaclesFromTheTarget)
{
    struct Case
    {
        const char* what;
        float rightX, leftX; // 0: no post in that lane
        bool rightIsTarget, leftIsTarget;
        bool collision, obstacle;
    } cases[] = {
        {"nothing ahead", 0, 0, false, false, false, false},
        {"a wall on the right", 102.5f, 0, false, false, true, true},
        {"a wall on the left", 0, 97.5f, false, false, true, true},
        {"only the target", 102.5f, 0, true, false, false, true},
        {"wall right, target left: the left decides", 102.5f, 97.5f, false, true, false, true},
        {"target right, wall left", 102.5f, 97.5f, true, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        volumes.clear();
        posts.clear();
        SetUp();
        CEntity* target = nullptr;
        if (c.rightX != 0)
        {
            CPost* p = post(c.rightX, 104, 0.5f);
            target = c.rightIsTarget ? p : target;
        }
        if (c.leftX != 0)
        {
            CPost* p = post(c.leftX, 104, 0.5f);
            target = c.leftIsTarget ? p : target;
        }
        EXPECT_EQ(collisionAhead(*actor, target), c.collision);
        EXPECT_FLOAT_EQ(ai->probeLength, 5.0f);
        EXPECT_EQ(collisionCleared(*actor, target), !c.collision);
        EXPECT_EQ(obstacleAhead(*actor, target), c.obstacle);
        EXPECT_FLOAT_EQ(ai->probeLength, 4.5f);
    }
}

TEST_F(CollisionTest, TheProbeGrowsWithSpeedAndMeasuresTheHit)
{
    post(100, 109.5f, 1.5f); // its circle (radius + 1) reaches down to z = 107
    actor->speed = 10.0f;
    ASSERT_TRUE(collisionAhead(*actor, nullptr));
    EXPECT_FLOAT_EQ(ai->probeLength, 8.5f); // 0.35 * 10 + 5
    EXPECT_FLOAT_EQ(ai->rightProbe.segmentLength, 8.5f);
    EXPECT_EQ(ai->rightProbe.ignoreObject, actor.get());
    EXPECT_NEAR(ai->rightProbe.unitDirection.z, 0.9999999f, 1e-7f);
    // Front centre at z = 101.4; the right lane (x = 101.1) meets the circle near z = 107.26.
    EXPECT_LT(ai->rightProbe.hitDistance, 8.5f);
    EXPECT_NEAR(ai->rightProbe.hitDistance, 5.855f, 1e-3f);
    EXPECT_NEAR(ai->leftProbe.hitDistance, ai->rightProbe.hitDistance, 1e-4f); // symmetric
    // Slow, the shorter probe falls short of it.
    actor->speed = 0.0f;
    EXPECT_FALSE(collisionAhead(*actor, nullptr));
}

TEST_F(CollisionTest, ProbesOffAnswerFalseAndKeepTheRecords)
{
    post(102.5f, 104, 0.5f);
    ASSERT_TRUE(collisionAhead(*actor, nullptr));
    const float distance = ai->rightProbe.hitDistance;
    ai->probesEnabled = 0;
    actor->speed = 20.0f;
    EXPECT_FALSE(collisionAhead(*actor, nullptr));
    EXPECT_FALSE(obstacleAhead(*actor, nullptr));
    EXPECT_FLOAT_EQ(ai->probeLength, 5.0f);
    EXPECT_FLOAT_EQ(ai->rightProbe.hitDistance, distance);
    EXPECT_EQ(ai->rightHit, 1);
}

// Ground raised after the terrain was made is a wall to the probes as soon as it is steep: a
// bank rising 30 units over the 16 ahead of the actor, then flattened again. Steep triangles
// stand as walls along their edges, here the row z = 112; the ground is not the target.
TEST_F(CollisionTest, ASlopeRaisedAfterLoadingIsAWallAhead)
{
    const auto target = CRef<CPost>::adopt(new CPost());
    actor->speed = 20.0f; // the probes reach 12 from the front, to z = 113.4
    actor->transform.setRow(3, {100, 11, 100});
    ASSERT_FALSE(collisionAhead(*actor, target.get()));
    for (float x = 80; x <= 128; x += 16)
    {
        terrain.setHeightAt(x, 112, 40.0f);
    }
    EXPECT_TRUE(collisionAhead(*actor, target.get()));
    EXPECT_EQ(ai->rightProbe.object, nullptr); // the ground
    EXPECT_TRUE(obstacleAhead(*actor, target.get()));
    for (float x = 80; x <= 128; x += 16)
    {
        terrain.setHeightAt(x, 112, 10.0f);
    }
    EXPECT_FALSE(collisionAhead(*actor, target.get()));
}

// The avoid handler turns away from the nearer hit, by more the nearer it is, and keeps its side
// until the other lane is clearly worse.
TEST_F(CollisionTest, AvoidingTurnsAwayWithHysteresis)
{
    struct Case
    {
        int side;
        float heading, left, right;
        int sideAfter;
        float asked;
    } cases[] = {
        {1, 0.0f, 3.0f, 5.0f, 1, -0.6f},              // 0.2 (5 + 1 - 3)
        {1, 0.0f, 3.0f, 2.8f, 1, -0.6f},              // right nearer, but within 0.3
        {1, 0.0f, 3.0f, 2.6f, -1, 0.68f},             // right clearly nearer: turn the other way
        {-1, 0.0f, 4.0f, 4.2f, -1, 0.36f},            // within 0.3: stays
        {-1, 0.0f, 1.0f, 5.0f, 1, -1.0f},             // left clearly nearer
        {1, 0.0f, 0.0f, 5.0f, 1, -1.1f},              // the turn is at most 1.1
        {1, -3.0f, 3.5f, 5.0f, 1, -3.5f + 2.0f * PI}, // brought back into [-pi, pi]
        {-1, 3.0f, 5.0f, 3.5f, -1, 3.5f - 2.0f * PI},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.side << " " << c.heading << " " << c.left << " " << c.right);
        ai->probeLength = 5.0f;
        ai->avoidSide = c.side;
        ai->avoidHeading = c.heading;
        ai->leftProbe.hitDistance = c.left;
        ai->rightProbe.hitDistance = c.right;
        runAvoidCollision(*actor, nullptr);
        EXPECT_EQ(ai->avoidSide, c.sideAfter);
        EXPECT_NEAR(actor->askedHeading, c.asked, 1e-5f);
    }
}

TEST_F(CollisionTest, EnteringAvoidancePicksTheSideAndTheHeading)
{
    gGameClock.gameTime = 4000;
    actor->transform.setRow(2, {1, 0, 0}); // facing +x: heading pi / 2
    ai->tacticFlags = 7;
    ai->leftProbe.hitDistance = 2.0f;
    ai->rightProbe.hitDistance = 3.0f;
    enterAvoidCollision(*actor, nullptr);
    EXPECT_EQ(ai->avoidSide, 1);
    EXPECT_EQ(ai->tacticFlags, 0);
    EXPECT_NEAR(ai->avoidHeading, PI / 2, 1e-6f);
    EXPECT_DOUBLE_EQ(ai->avoidStart, aiGameSeconds());
    ai->leftProbe.hitDistance = 3.0f; // equal: the other side
    enterAvoidCollision(*actor, nullptr);
    EXPECT_EQ(ai->avoidSide, -1);
}

TEST_F(CollisionTest, TheTimedAndReverseHandlers)
{
    gGameClock.gameTime = 10000;
    for (float sign : {1.0f, -1.0f})
    {
        ai->jinkSign = sign;
        enterJustDoIt(*actor, nullptr);
        EXPECT_FLOAT_EQ(ai->jinkSign, -sign);
        EXPECT_FLOAT_EQ(ai->handlerDeadline, aiGameSeconds() + 1.5f);
        runJustDoIt(*actor, nullptr);
        EXPECT_GT(ai->throttle(), 0.0f);
        exitJustDoIt(*actor, nullptr);
        EXPECT_FLOAT_EQ(ai->jinkSign, sign);
    }
    // Each entry flips the side the reverse steers to; the run keeps it at the actor's limit.
    ai->reverseSteer = 0.0f;
    enterReverse(*actor, nullptr);
    EXPECT_FLOAT_EQ(ai->reverseSteer, -0.8f);
    enterReverse(*actor, nullptr);
    EXPECT_FLOAT_EQ(ai->reverseSteer, 0.8f);
    ai->reverseSteer = 0.1f;
    runReverse(*actor, nullptr);
    EXPECT_FLOAT_EQ(ai->reverseSteer, 0.8f);
    EXPECT_LT(ai->throttle(), 0.0f);
    EXPECT_TRUE(notReversing(*actor, nullptr)); // not a car
    // Backing out steers away from the surface found ahead.
    struct Case
    {
        CVector3 normal;
        bool positive;
    } cases[] = {{{1, 0, -1}, false}, {{-1, 0, -1}, true}};
    for (const Case& c : cases)
    {
        ai->setControl(AI_STEERING_SLOT, 0.0f);
        ai->escapeNormal = c.normal;
        enterQuadrantReverse(*actor, nullptr);
        EXPECT_EQ(ai->steering() > 0.0f, c.positive);
        EXPECT_FLOAT_EQ(ai->handlerDeadline, aiGameSeconds() + 1.2f);
    }
}

TEST(CollisionTactics, TheHandlerRows)
{
    struct Row
    {
        int id;
        const char* name;
        const char* exit;
    } rows[] = {{15, "HANDLE_REVERSE", "termRev"},
                {16, "HANDLE_AVOID_CLSN", "clsnTime"},
                {17, "HANDLE_JUSTDOIT", "clsnTime"},
                {31, "HANDLE_IN_QUADRANT_REVERSE", "termQuadRvrs"}};
    for (const Row& r : rows)
    {
        ASSERT_NE(gTacticRegistry[r.id], nullptr) << r.id;
        const TacticDescriptor& d = gTacticRegistry[r.id]->descriptor();
        EXPECT_STREQ(d.name, r.name);
        EXPECT_EQ(d.stateCount, 1);
        EXPECT_STREQ(d.states[0].name, r.exit);
        EXPECT_EQ(d.states[0].nextIds[0], 14);
    }
    const TacticDescriptor& avoid = gTacticRegistry[16]->descriptor();
    ASSERT_EQ(avoid.transitionCount, 1);
    EXPECT_EQ(avoid.transitions[0].condition, &isStuck);
    EXPECT_EQ(avoid.transitions[0].targetId, 31);
    EXPECT_EQ(avoid.states[0].guard, &collisionCleared);
}
} // namespace
