#include "ai/tactics/FollowLeader.h"

#include "ai/CVehicleAI.h"
#include "ai/tactics/CTactic.h"
#include "ai/tactics/CombatManoeuvres.h"
#include "tests/ai/TacticProbes.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
constexpr float PI = 3.14159265f;
constexpr float EAST = PI / 2;      // facing +x
constexpr float REVERSE = -1000.0f; // the case expects full reverse throttle, no speed

// A leader at the origin facing +z; the follower's place is 10 units behind it, at (0, 0, -10).
struct FollowLeaderTest : testing::Test
{
    CRef<CAskingActor> actor = CRef<CAskingActor>::adopt(new CAskingActor());
    CRef<CMovingEntity> leader = CRef<CMovingEntity>::adopt(new CMovingEntity());
    CVehicleAI& ai = actor->control();

    void SetUp() override { ai.followSpec.backOffset = -10.0f; }

    void lead(float speed, const CVector3& velocity)
    {
        leader->speed = speed;
        leader->velocity = velocity;
    }
};
} // namespace

TEST_F(FollowLeaderTest, TheSpeedFollowsTheLeaderTheDistanceAndTheTurn)
{
    // Steering starts at 0 and moves half-way to the goal, so a goal of 0.8 is a steering value
    // of exactly 0.4, which counts as turning hard.
    const struct
    {
        const char* name;
        float leaderSpeed;
        CVector3 leaderVelocity;
        CVector3 position;
        float heading;
        CVector3 velocity;
        float steerGoal;
        float speed;
    } cases[] = {
        {"still leader, 10 from the place", 0, {}, {0, 0, -20}, 0, {}, 0.0f, 2.7f},
        {"still leader, nearly there", 0, {}, {0, 0, -13}, 0, {}, 0.0f, REVERSE},
        {"still leader, turning hard", 0, {}, {0, 0, -20}, 0, {}, 0.8f, 8.0f},
        {"leader at exactly 1 moves", 1, {0, 0, 1}, {0, 0, -20}, 0, {}, 0.0f, 1.0f + 0.4f * 9},
        {"steady, 100 out", 10, {0, 0, 10}, {0, 0, -110}, 0, {}, 0.0f, 10 + 0.7f * 98},
        {"steady, 200 out", 10, {0, 0, 10}, {0, 0, -210}, 0, {}, 0.0f, 1000.0f},
        {"turning 0.4, 150 out", 10, {0, 0, 10}, {0, 0, -160}, 0, {}, 0.8f, 8.0f},
        {"turning, leader at 5", 5, {0, 0, 5}, {10, 0, -10}, EAST, {}, 0.8f, 8.0f},
        {"turning, same velocity", 10, {0, 0, 10}, {10, 0, -10}, EAST, {0, 0, 10}, 0.8f, 5.0f},
        {"turning, closing later", 10, {0, 0, 10}, {10, 0, 0}, EAST, {}, 0.8f, 5.0f},
        {"turning, falling behind", 10, {0, 0, 10}, {0, 0, -20}, EAST, {}, 0.8f, 8.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CVehicleAI& fresh = actor->control();
        fresh.followSpec.backOffset = -10.0f;
        lead(c.leaderSpeed, c.leaderVelocity);
        actor->place(c.position, c.heading);
        actor->velocity = c.velocity;
        actor->steerGoal = c.steerGoal;
        actor->askedSpeed = 0.0f;
        runFollowLeader(*actor, leader.get());
        if (c.speed == REVERSE)
        {
            EXPECT_FLOAT_EQ(fresh.throttle(), -0.9999f);
        }
        else
        {
            EXPECT_FLOAT_EQ(actor->askedSpeed, c.speed);
        }
    }
}

TEST_F(FollowLeaderTest, AtItsPlaceTheActorKeepsItsHeadingAndIsClose)
{
    actor->place({0, 0, -10}, EAST);
    runFollowLeader(*actor, leader.get());
    EXPECT_FLOAT_EQ(actor->askedHeading, EAST);
    EXPECT_EQ(ai.followSpec.close, 1);
    actor->place({0, 0, -12.6f}, EAST);
    runFollowLeader(*actor, leader.get());
    EXPECT_FLOAT_EQ(actor->askedHeading, 0.0f); // straight at the place, 2.6 ahead
    EXPECT_EQ(ai.followSpec.close, 0);
}

// Past its place, facing the leader's way: it aims 4 times the distance ahead of the place along
// the leader's forward axis and holds back to three quarters of the leader's speed.
TEST_F(FollowLeaderTest, AnActorPastItsPlaceAimsAheadAndHoldsBack)
{
    ai.followSpec.sideOffset = 3.0f; // the place is (3, 0, -10)
    lead(10, {0, 0, 10});
    actor->place({3, 0, -6}, 0.1f);
    actor->steerGoal = 0.8f;
    runFollowLeader(*actor, leader.get());
    EXPECT_FLOAT_EQ(actor->askedSpeed, 7.5f);
    // The aim point is (3, 0, -10 + 16): straight ahead of the actor along +z.
    EXPECT_NEAR(actor->askedHeading, 0.0f, 1e-6f);
}

TEST_F(FollowLeaderTest, ThePlaceIsInTheLeadersFrame)
{
    ai.followSpec.sideOffset = 4.0f;
    leader->transform.setRow(0, {0, 0, -1}); // facing +x: right is -z
    leader->transform.setRow(2, {1, 0, 0});
    leader->transform.setRow(3, {100, 5, 200});
    const CVector3 g = formationPoint(*leader, ai.followSpec);
    EXPECT_FLOAT_EQ(g.x, 90.0f);
    EXPECT_FLOAT_EQ(g.y, 5.0f);
    EXPECT_FLOAT_EQ(g.z, 196.0f);
}

TEST(FollowLeader, ClosestApproachTime)
{
    const struct
    {
        CVector3 p, va, g, vb;
        float t;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 10}, {0, 0, 0}, {0, 0, 10}, 1000000.0f},       // moving alike
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0.05f, 0, 0.05f}, 1000000.0f}, // w . w = 0.005
        {{0, 0, 0}, {0, 0, 0}, {0, 0, -20}, {0, 0, 10}, 2.0f}, // g reaches p in 2 seconds
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 20}, {0, 0, 10}, -2.0f}, // closest 2 seconds ago
        {{0, 0, 0}, {0, 0, 5}, {0, 0, -20}, {0, 0, 10}, 4.0f}, // closing at 5
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(closestApproachTime(c.p, c.va, c.g, c.vb), c.t);
    }
}

TEST(FollowLeader, TheRowLeavesOnlyForTheAvoidHandler)
{
    ASSERT_NE(gTacticRegistry[26], nullptr);
    const TacticDescriptor& d = gTacticRegistry[26]->descriptor();
    EXPECT_STREQ(d.name, "HANDLE_FOLLOW_LEADER");
    EXPECT_EQ(d.tier, 2);
    EXPECT_EQ(d.enterHook, enterFollowLeader);
    EXPECT_EQ(d.runHook, runFollowLeader);
    ASSERT_EQ(d.transitionCount, 1);
    EXPECT_EQ(d.transitions[0].targetId, 16);
    EXPECT_EQ(d.stateCount, 0);
}
