/*
 * Drives the AI's fighting tactics against one target and checks what they leave behind in the
 * vehicle AI: deadlines, target, flags, control values and the tactic chosen next. The simpler
 * cases call enter hooks, prerequisites and run hooks directly, while the later ones go through
 * start() and step(), so that selectors, guards and weights act together. Two globals are shared:
 * the game clock in milliseconds, from which deadlines in seconds are reckoned, and the random
 * generator, which the fixture seeds anew. Cases that depend on a draw repeat it many times and
 * compare sets or rough shares.
 */
#include "ai/tactics/CombatTactics.h"

#include "ai/CVehicleAI.h"
#include "ai/tactics/CCombatTactic.h"
#include "ai/tactics/CTactic.h"
#include "ai/tactics/RecoveryTactics.h"
#include "ai/tactics/RouteTactics.h"
#include "core/CGameClock.h"
#include "core/CRandom.h"
#include "tests/ai/AITestActors.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace
{
constexpr float PI = 3.14159265f;
constexpr float DEG = PI / 180.0f;
constexpr int TACTICS_INIT = 0;
constexpr int TACTIC_RAM = 4;

struct CombatTacticsTest : testing::Test
{
    AIFighter fighter;
    CRef<CSetActor> enemy = CRef<CSetActor>::adopt(new CSetActor());

    void SetUp() override
    {
        // Deadlines are absolute seconds, so with the clock standing at 10 the tests get a
        // tactic's duration as timeUpAt - 10.
        gGameClock.gameTime = 10000; // 10 seconds
        gCrtRandom.seed(7);
        // 40 units ahead along +z and turned by PI, so it looks back at the fighter.
        enemy->place(0, 40, PI);
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, the enemy before the fighter, so the AI lets go
        // of its target while the enemy still exists.
        fighter.ai->setTarget(nullptr);
        gGameClock.gameTime = 0;
    }
    // The enemy at the bearing (radians from the fighter's heading 0) and distance.
    void enemyAt(float bearing, float distance)
    {
        // Heading 0 looks along +z and a positive bearing turns towards +x: a bearing of 90
        // degrees at distance 20 puts the enemy at (20, 0).
        enemy->place(distance * std::sin(bearing), distance * std::cos(bearing), 0);
    }
};
} // namespace

TEST_F(CombatTacticsTest, EnterHooksSetTheirDeadlineTargetAndFlags)
{
    const struct
    {
        const char* name;
        TacticHook hook;
        // Both ends are included and counted in whole seconds.
        float shortest, longest;
        bool keepsTarget;
    } cases[] = {
        {"enterRam", enterRam, 7, 7, true},
        {"enterBrave", enterBrave, 8, 23, true},
        {"enterTimedAttack", enterTimedAttack, 12, 23, true},
        {"enterMinMax", enterMinMax, 16, 16, true},
        {"enterCircle", enterCircle, 30, 34, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::set<float> durations;
        for (int n = 0; n < 400; ++n)
        {
            // Both fields start non-zero, so a zero afterwards was written by the hook.
            fighter.ai->tacticFlags = 5;
            fighter.ai->evading = 1;
            c.hook(*fighter.actor, enemy.get());
            durations.insert(fighter.ai->tacticMemory.timeUpAt - 10.0f);
            EXPECT_EQ(fighter.ai->tacticFlags, 0);
            // The target is not reset between cases: enterCircle starts with the enemy that
            // enterMinMax left, so a null target here means that the hook dropped it.
            EXPECT_EQ(fighter.ai->getTarget(), c.keepsTarget ? enemy.get() : nullptr);
        }
        EXPECT_EQ(*durations.begin(), c.shortest);
        EXPECT_EQ(*durations.rbegin(), c.longest);
        // As many different durations as there are whole seconds in the range: enterBrave must
        // give 23 - 8 + 1 = 16 of them. 400 draws make it very unlikely that one is missed.
        EXPECT_EQ(durations.size(), static_cast<size_t>(c.longest - c.shortest + 1));
        EXPECT_EQ(fighter.ai->evading, c.hook == enterMinMax ? 0 : 1);
    }
}

TEST_F(CombatTacticsTest, FleeingKeepsTheTargetByLevel)
{
    // At levels 0, 2 and 4 the longest flight is 10 + 3 * level seconds. Level -1 would give 7,
    // below the shortest time of 8, and the expected duration is then a constant 8. A kept of -1
    // marks the level where keeping the target is left to chance.
    const struct
    {
        int32_t level;
        float longest;
        int kept; // of 400
    } cases[] = {{0, 10, 0}, {2, 16, -1}, {4, 22, 400}, {-1, 8, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        fighter.ai->personality.level = c.level;
        std::set<float> durations;
        int kept = 0;
        for (int n = 0; n < 400; ++n)
        {
            // Without a target beforehand, finding the enemy there afterwards shows that enterFlee
            // took it over from its argument.
            fighter.ai->setTarget(nullptr);
            enterFlee(*fighter.actor, enemy.get());
            kept += fighter.ai->getTarget() == enemy.get() ? 1 : 0;
            durations.insert(fighter.ai->tacticMemory.timeUpAt - 10.0f);
        }
        EXPECT_EQ(*durations.begin(), 8.0f);
        EXPECT_EQ(*durations.rbegin(), c.longest);
        if (c.kept >= 0)
        {
            EXPECT_EQ(kept, c.kept);
        }
        else
        {
            // The expected count is 200 with a spread of about 10, so these bounds leave ample
            // room for another random sequence.
            EXPECT_GT(kept, 100); // half the time
            EXPECT_LT(kept, 300);
        }
    }
}

TEST_F(CombatTacticsTest, PrerequisitesAndGuards)
{
    CSetActor& actor = *fighter.actor;
    CRef<CEntity> structure = CRef<CEntity>::adopt(new CEntity("hut", nullptr, 0));
    EXPECT_TRUE(targetIsVehicle(actor, enemy.get()));
    EXPECT_FALSE(targetIsVehicle(actor, structure.get()));
    EXPECT_FALSE(targetIsVehicle(actor, nullptr));
    // The two pedestrian checks look at the actor itself, so they must give an answer without a
    // target too.
    EXPECT_FALSE(isPedestrian(actor, nullptr));
    EXPECT_TRUE(isNotPedestrian(actor, nullptr));
    actor.pedestrian = true;
    EXPECT_TRUE(isPedestrian(actor, nullptr));
    EXPECT_FALSE(isNotPedestrian(actor, nullptr));
    EXPECT_TRUE(always(actor, nullptr));
    EXPECT_TRUE(alwaysHolds(actor, nullptr));
    EXPECT_FALSE(never(actor, nullptr));
    // The deadline is in seconds and the clock in milliseconds: 12500 is exactly 12.5, and one
    // millisecond more is past it.
    fighter.ai->tacticMemory.timeUpAt = 12.5f;
    gGameClock.gameTime = 12500;
    EXPECT_FALSE(tacticTimeUp(actor, nullptr)); // at the deadline, not yet past it
    gGameClock.gameTime = 12501;
    EXPECT_TRUE(tacticTimeUp(actor, nullptr));
}

// A pedestrian aims by turning its body: the ramp's target is the heading it steers to.
TEST_F(CombatTacticsTest, APedestrianShootsOnlyOnceAligned)
{
    const struct
    {
        // Heading and bearing are both world angles. The side to look to comes from their
        // difference: heading 3.0 with bearing 2.3 puts the enemy 0.7 to the left, so look is -1.
        float heading, bearing, distance;
        // The sidestep heading is the bearing less PI/2 + 0.2 for a target on the right, or plus
        // PI/2 - 0.2 for one on the left. Throttle moves a fifth of the way to 1 in a step: from 0
        // to 0.2, and in the last row from -0.9999 to about -0.6.
        float steerTo, throttle, look, fire;
    } cases[] = {
        {0, 10 * DEG, 20, 10 * DEG, -0.9999f, 0, 1},          // aligned: fire
        {0, 25 * DEG, 20, 25 * DEG, -0.9999f, 0, 0},          // facing, not aligned
        {0, 40 * DEG, 20, 40 * DEG - 1.7707964f, 0.2f, 1, 0}, // sidestep, look right
        {0, -40 * DEG, 20, -40 * DEG + 1.3707963f, 0.2f, -1, 0},
        {0, 1.7707964f, 20, 0, 0.2f, 1, 1}, // the sidestep heading is its own: fire
        {0, -1.3707963f, 20, 0, 0.2f, -1, 1},
        {3.0f, 2.3f, 20, 2.3f + 1.3707963f - 2 * PI, 0.2f, -1, 0}, // wrapped into [-pi, pi]
        {-3.0f, -2.3f, 20, -2.3f - 1.7707964f + 2 * PI, 0.2f, 1, 0},
        // Far off: it first steers at the target in full reverse, then sidesteps from there.
        {0, 40 * DEG, 100, 40 * DEG - 1.7707964f, -0.9999f + 1.9999f * 0.2f, 1, 0},
    };
    fighter.actor->pedestrian = true;
    fighter.actor->vehicle = false;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.heading << " to " << c.bearing);
        fighter.actor->place(0, 0, c.heading);
        enemy->place(c.distance * std::sin(c.bearing), c.distance * std::cos(c.bearing), 0);
        // The expected throttle depends on starting from 0. Fire starts at 1 and look at 0.5, so a
        // fire of 0 and all the expected look values must come from the tactic.
        fighter.ai->setControl(AI_THROTTLE_SLOT, 0.0f);
        fighter.ai->setControl(AI_FIRE_SLOT, 1.0f);
        fighter.ai->setControl(AI_LOOK_SLOT, 0.5f);
        runPedAttack(*fighter.actor, enemy.get());
        EXPECT_NEAR(fighter.ai->steeringRamp.target, c.steerTo, 1e-5f);
        EXPECT_NEAR(fighter.ai->throttle(), c.throttle, 1e-5f);
        EXPECT_EQ(fighter.ai->controls->slots[AI_LOOK_SLOT]->getValue(), c.look);
        EXPECT_EQ(fighter.ai->controls->slots[AI_FIRE_SLOT]->getValue(), c.fire);
    }
}

TEST_F(CombatTacticsTest, APedestrianRamsOnlyWhatItFaces)
{
    fighter.actor->pedestrian = true;
    fighter.actor->vehicle = false;
    // One bearing on each side of the 36 degrees within which the target counts as faced.
    for (const float bearing : {40 * DEG, 30 * DEG})
    {
        SCOPED_TRACE(bearing);
        enemyAt(bearing, 20);
        // No heading is as large as 9, so finding it unchanged shows that the tactic did not steer
        // at all.
        fighter.ai->steeringRamp.target = 9.0f;
        fighter.ai->setControl(AI_THROTTLE_SLOT, 0.0f);
        fighter.ai->setControl(AI_FIRE_SLOT, 1.0f);
        runPedRam(*fighter.actor, enemy.get());
        const bool facing = bearing < 36 * DEG;
        EXPECT_NEAR(fighter.ai->steeringRamp.target, facing ? bearing : 9.0f, 1e-6f);
        EXPECT_FLOAT_EQ(fighter.ai->throttle(), facing ? 0.2f : 0.0f);
        EXPECT_EQ(fighter.ai->controls->slots[AI_FIRE_SLOT]->getValue(), 0.0f);
    }
}

TEST_F(CombatTacticsTest, HoldingCirclingAndTheirControls)
{
    fighter.ai->setControl(AI_STEERING_SLOT, 0.5f);
    fighter.ai->setControl(AI_THROTTLE_SLOT, 0.7f);
    // Steering goes half of the way to its goal in one step, from 0.5 to 0.25 with a goal of 0,
    // whereas the reverse throttle is set at once.
    runHold(*fighter.actor, nullptr); // a vehicle brakes in full reverse, easing straight
    EXPECT_FLOAT_EQ(fighter.ai->throttle(), -0.9999f);
    EXPECT_FLOAT_EQ(fighter.ai->steering(), 0.25f);
    EXPECT_EQ(fighter.ai->steeringRamp.target, 0.0f);
    fighter.actor->vehicle = false;
    runHold(*fighter.actor, nullptr); // anything else asks for speed 0
    EXPECT_EQ(fighter.ai->throttle(), 0.0f);
    fighter.actor->place(0, 0, 0.5f);
    // The goal is one radian beyond the present heading, 0.5 + 1 = 1.5, so it stays ahead of the
    // actor as it turns and the path closes into a circle.
    runCircle(*fighter.actor, nullptr);
    EXPECT_FLOAT_EQ(fighter.ai->throttle(), 10.0f);
    EXPECT_FLOAT_EQ(fighter.ai->steeringRamp.target, 1.5f);
}

TEST(TacticTable, TheFightingAndIdleRows)
{
    const struct
    {
        int32_t id;
        const char* name;
        int32_t tier;
        int32_t style; // -1: a plain tactic
    } rows[] = {
        {0, "TACTICS_INIT", 3, -1},
        {1, "TERRAIN_ATTACK", 3, -1},
        {2, "PED_ATTACK", 0, -1},
        {3, "MESH_ATTACK", 3, -1},
        {4, "TACTIC_RAM", 3, 0},
        {5, "PED_RAM", 0, -1},
        {6, "TACTIC_RAM_ONLY", 2, 0},
        {7, "TACTIC_BRAVE", 3, 3},
        {8, "TACTIC_GUNNER", 3, 1},
        {9, "TACTIC_MIN_MAX", 3, 6},
        {13, "TACTIC_FLEE", 3, 4},
        {14, "TACTIC_CIRCLE", 0, -1},
        {18, "HANDLE_TOO_FAR_SEARCH", 0, -1},
        {19, "HANDLE_TOO_FAR_FOLLOW", 0, -1},
        {27, "DO_SIT", 0, -1},
        {28, "DO_GUARD", 2, -1},
        {29, "DO_HIDE", 0, -1},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        // Ends the test on an empty registry slot, since the checks below go through the pointer.
        ASSERT_NE(gTacticRegistry[r.id], nullptr);
        EXPECT_STREQ(gTacticRegistry[r.id]->getDescriptor(), r.name);
        EXPECT_EQ(gTacticRegistry[r.id]->descriptor().id, r.id);
        EXPECT_EQ(gTacticRegistry[r.id]->descriptor().tier, r.tier);
        const auto* combat = dynamic_cast<const CCombatTactic*>(gTacticRegistry[r.id]);
        // Only combat tactics have a style, so a failed cast has to match the -1 of a plain row.
        EXPECT_EQ(combat != nullptr ? combat->style : -1, r.style);
        if (combat != nullptr)
        {
            EXPECT_EQ(combat->descriptor().runHook, nullptr);
        }
    }
    // The gunner looks for a collision before it asks whether the target got too far.
    const TacticDescriptor& gunner = gTacticRegistry[8]->descriptor();
    EXPECT_EQ(gunner.transitions[1].condition, collisionAhead);
    EXPECT_EQ(gunner.transitions[2].condition, targetTooFar);
    EXPECT_EQ(gTacticRegistry[4]->descriptor().transitions[1].condition, targetTooFar);
    const TacticDescriptor& ramOnly = gTacticRegistry[6]->descriptor();
    EXPECT_EQ(ramOnly.prerequisiteCount, 0);
    EXPECT_EQ(ramOnly.stateCount, 0);
    EXPECT_EQ(ramOnly.transitionCount, 3);
    // The two id-0 entries weigh nothing: the totals are the sums of the first five.
    const TacticState& terrain = gTacticRegistry[1]->descriptor().states[0];
    EXPECT_EQ(terrain.nextCount, 7);
    // One total for each weight row, so this list must grow if TACTIC_WEIGHT_ROWS does. The
    // fourth, 14, is the sum of the level 3 weights 6 0 2 4 2 that the selector test draws by.
    const int32_t totals[] = {24, 18, 15, 14, 13};
    for (int row = 0; row < TACTIC_WEIGHT_ROWS; ++row)
    {
        EXPECT_EQ(terrain.weightTotals[row], totals[row]);
    }
    EXPECT_EQ(gTacticRegistry[9]->descriptor().states[0].weightTotals[0], 1 + 2 + 3 + 1 + 1 + 25);
    // A filled state beyond stateCount is never evaluated and never summed; an unguarded state
    // is never the answer.
    AIFighter fighter;
    fighter.actor->pedestrian = true;
    const TacticDescriptor& pedAttack = gTacticRegistry[2]->descriptor();
    EXPECT_EQ(pedAttack.stateCount, 0);
    EXPECT_EQ(pedAttack.states[0].nextIds[0], 13);
    // The state has a next id filled in, yet its total stays 0 because a stateCount of 0 keeps it
    // out of the summing.
    EXPECT_EQ(pedAttack.states[0].weightTotals[0], 0);
    EXPECT_EQ(gTacticRegistry[2]->firstState(*fighter.actor, nullptr), -1);
    for (const int id : {0, 1, 3})
    {
        EXPECT_EQ(gTacticRegistry[id]->firstState(*fighter.actor, nullptr), -1) << id;
    }
}

// The driver follows the selectors to a fighting tactic: pedestrians to their attack, vehicles
// off the mesh by the weights of their level's row, those on it mostly to the mesh chase.
TEST_F(CombatTacticsTest, SelectorsSplitTheFightersAndDrawByTheLevelsRow)
{
    fighter.ai->setTarget(enemy.get());
    fighter.actor->pedestrian = true;
    fighter.actor->vehicle = false;
    fighter.ai->start(*fighter.actor, TACTICS_INIT);
    // A single step is enough to get from the selector to the fighting tactic, whose enter hook
    // has then run as well.
    fighter.ai->step(*fighter.actor);
    EXPECT_EQ(fighter.ai->currentTactic(), 2);
    EXPECT_GE(fighter.ai->tacticMemory.timeUpAt, 10.0f + 12.0f); // its enter hook ran

    fighter.actor->pedestrian = false;
    fighter.actor->vehicle = true;
    // A node of 0 or more stands for being on the mesh here, and -1 below for being off it, which
    // changes the set of tactics to draw from.
    fighter.actor->aiMeshNode = 5;
    fighter.ai->start(*fighter.actor, TACTICS_INIT);
    fighter.ai->step(*fighter.actor);
    const int32_t onMesh = fighter.ai->currentTactic();
    EXPECT_TRUE(onMesh == 10 || onMesh == 8) << onMesh; // the mesh chase, or the gunner

    fighter.actor->aiMeshNode = -1;
    // Of a total weight of 14 over 300 draws, tactic 9 can expect about 129, tactic 8 about 86,
    // and 7 and 13 about 43 each. Tactic 4 has weight 0 and must not turn up.
    fighter.ai->personality.level = 3; // weights 6 0 2 4 2 for 9 4 7 8 13
    std::map<int32_t, int> chosen;
    for (int n = 0; n < 300; ++n)
    {
        fighter.ai->setTarget(enemy.get()); // fleeing may have dropped it
        fighter.ai->start(*fighter.actor, TACTICS_INIT);
        fighter.ai->step(*fighter.actor);
        ++chosen[fighter.ai->currentTactic()];
    }
    // The size is checked before the lookups below, because operator[] on a map adds a missing
    // key. For the same reason the ram is looked up with count().
    EXPECT_EQ(chosen.size(), 4u);
    EXPECT_EQ(chosen.count(TACTIC_RAM), 0u);
    EXPECT_GT(chosen[9], chosen[8]);
    EXPECT_GT(chosen[8], chosen[7]);
    EXPECT_GT(chosen[13], 0);

    fighter.ai->setTarget(nullptr); // without a target only the gunner and flight can be meant
    chosen.clear();
    for (int n = 0; n < 100; ++n)
    {
        fighter.ai->start(*fighter.actor, TACTICS_INIT);
        fighter.ai->step(*fighter.actor);
        ++chosen[fighter.ai->currentTactic()];
    }
    // The weights 4 and 2 are left, so the gunner should come up about twice as often as flight.
    EXPECT_EQ(chosen.size(), 2u);
    EXPECT_GT(chosen[8], 0);
    EXPECT_GT(chosen[13], 0);
}

TEST_F(CombatTacticsTest, WhenItsTimeIsUpAFightingTacticDrawsTheNext)
{
    fighter.ai->setTarget(enemy.get());
    fighter.ai->start(*fighter.actor, TACTIC_RAM);
    EXPECT_FLOAT_EQ(fighter.ai->tacticMemory.timeUpAt, 17.0f);
    // The clock still stands at 10 s, before the deadline of 17, so this step must stay with the
    // ram and run it.
    fighter.ai->step(*fighter.actor);
    EXPECT_EQ(fighter.ai->currentTactic(), TACTIC_RAM);
    EXPECT_FLOAT_EQ(fighter.ai->throttle(), 1000.0f); // ramming the enemy ahead
    std::set<int32_t> next;
    for (int n = 0; n < 200; ++n)
    {
        // Each pass moves the clock on by 100 seconds, more than the longest duration tested
        // above, so the deadline set in the pass before has gone by.
        gGameClock.gameTime = 10000 + 100000 * (n + 1);
        fighter.ai->setTarget(enemy.get()); // fleeing may have dropped it
        const int32_t before = fighter.ai->currentTactic();
        fighter.ai->step(*fighter.actor);
        next.insert(fighter.ai->currentTactic());
        // The deadline is checked only on a change of tactic, which is when an enter hook must
        // have set a new one.
        if (fighter.ai->currentTactic() != before)
        {
            EXPECT_GT(fighter.ai->tacticMemory.timeUpAt, aiGameSeconds()); // entered anew
        }
    }
    // Off the mesh, with a vehicle to fight: the mesh chase cannot be meant, the rest can.
    EXPECT_EQ(next, (std::set<int32_t>{4, 7, 8, 9, 13}));
}
