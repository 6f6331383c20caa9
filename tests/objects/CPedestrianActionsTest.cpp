/*
 * Puts a pedestrian into a known state, makes one or two calls into its action machine, motion,
 * collision or control code, and compares the public fields afterwards. Start actions are forced
 * with setAction(n, 1), because an unforced request can be held back until the running animation
 * ends. The case tables put values on both sides of a limit, and SCOPED_TRACE names the row that
 * failed. The globals for the terrain, the viewed object, the player's controls and the update
 * list are pointed at objects local to a test, so each such test sets them back to null before
 * those objects go.
 */
#include "PedestrianTestSupport.h"
#include "ai/CVehicleAI.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "input/CControls.h"
#include "meshes/CAnimController.h"
#include "physics/CCollisionVolume.h"
#include "terrain/CMapWallSet.h"
#include "terrain/CTerrain.h"
#include "weapons/CMapWallContact.h"

#include <cmath>
#include <gtest/gtest.h>

TEST_F(PedestrianFiles, AnUnforcedRequestWaitsForTheAnimationsEnd)
{
    CRef<CPedestrian> p = pedestrian();
    // The second argument 0 asks without force, so the pedestrian keeps its starting action 1
    // while the end bit is still clear.
    p->setAction(2, 0);
    EXPECT_EQ(p->action, 1);
    p->animationEvents |= PLAY_END_REACHED;
    p->setAction(2, 0);
    EXPECT_EQ(p->action, 2);
    EXPECT_EQ(p->animationSlot, 0);
    // An accepted change uses the end bit up. Left set, it would let the next unforced request
    // through at once.
    EXPECT_EQ(p->animationEvents & PLAY_END_REACHED, 0);
}

// A request for action 10 turns into 11, a fatal landing, when either limit is passed: the fall
// alone (6.01 at no speed) or the speed alone (10.01 with no fall) is enough. Both limits are
// inclusive.
TEST_F(PedestrianFiles, LandsSoftlyUpToSixUnitsAndTenUnitsASecond)
{
    const struct
    {
        float fall, speed;
        int32_t remote, action;
        bool killed;
    } cases[] = {
        {6.0f, 10.0f, 0, 10, false},
        {6.01f, 0.0f, 0, 11, true},
        {0.0f, 10.01f, 0, 11, true},
        {20.0f, 30.0f, 1, 10, false}, // a remote copy never dies of its landing
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fall);
        CRef<CPedestrian> p = standing(CVector3(100.0f, 0.0f, 100.0f));
        // The body stands at height 0, so the reference height set here is the fall that the
        // landing measures.
        p->referenceHeight = c.fall;
        p->velocity = CVector3(0.0f, -c.speed, 0.0f);
        p->remoteWord = c.remote;
        p->setAction(10, 1);
        EXPECT_EQ(p->action, c.action);
        EXPECT_EQ((p->stateFlags & CEntity::KILLED) != 0, c.killed);
        EXPECT_EQ(p->animationSlot, c.killed ? 18 : 17);
        // Both outcomes end the fall: the reference comes down to the ground and the speed is
        // dropped, so neither counts again in a later landing.
        EXPECT_EQ(p->referenceHeight, 0.0f);
        EXPECT_EQ(p->velocity, CVector3());
    }
}

// The thresholds for starting and stopping differ, so an input hovering near one does not make the
// action flicker. Running starts above 0.5 and stops below 0.3, so 0.4 keeps whichever of the two
// actions is current. At a turn of exactly 0.2 both 1 and 21 stay as they are.
TEST_F(PedestrianFiles, ThinksFromItsInputs)
{
    const struct
    {
        int32_t action;
        float forward, turn;
        // True in the rows that stay in 1 or 21, so that a change merely waiting for the
        // animation's end cannot pass for one that was never asked for.
        bool animationEnded;
        int32_t next;
    } cases[] = {
        {2, 0.4f, 0.0f, false, 2}, // running stops only below 0.3
        {2, 0.29f, 0.0f, false, 3},
        {1, 0.51f, 0.0f, false, 2}, // starting needs more than 0.5
        {1, 0.5f, 0.0f, true, 1},
        {1, 0.0f, 0.2f, true, 1}, // 0.2 does not start turning in
                                  // place
        {1, 0.0f, -0.21f, false, 21},
        {21, 0.0f, 0.2f, true, 21}, // nor does it stop it
        {21, 0.0f, 0.19f, true, 1},
        {3, -0.51f, 0.0f, false, 6},
        {6, 0.0f, 0.0f, true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.action << " " << c.forward << " " << c.turn);
        CRef<CPedestrian> p = standing(CVector3(100.0f, 0.0f, 100.0f));
        p->setAction(c.action, 1);
        p->forwardInput = c.forward;
        p->turnInput = c.turn;
        // This has to follow setAction, which clears the end bit when it changes the action.
        p->animationEvents = c.animationEnded ? PLAY_END_REACHED : 0;
        p->think(0.1f);
        EXPECT_EQ(p->action, c.next);
    }
}

TEST_F(PedestrianFiles, ARollRequestWinsOverRunning)
{
    CRef<CPedestrian> p = standing(CVector3(100.0f, 0.0f, 100.0f));
    p->setAction(2, 1);
    // No forward input is given, which by itself would take action 2 to 3. The roll request takes
    // precedence and gives 5.
    p->rollRightRequest = 1;
    p->think(0.1f);
    EXPECT_EQ(p->action, 5);
    EXPECT_EQ(p->animationSlot, 6);
}

TEST_F(PedestrianFiles, TurnsFourRadiansASecondAtFullInput)
{
    CRef<CPedestrian> p = standing(CVector3(100.0f, 0.0f, 100.0f));
    p->setAction(2, 1);
    p->forwardInput = 1.0f;
    p->turnInput = 1.0f;
    // 4 radians a second for 0.5 s make 2 radians, which is below pi, so atan2 gives the angle
    // back without wrapping. A whole second would make 4 and come out as about -2.28.
    p->think(0.5f);
    // Row 2 of the transform is the facing direction. The sign of the turn is not under test,
    // hence the absolute value below.
    const float heading = std::atan2(p->transform.m[2][0], p->transform.m[2][2]);
    EXPECT_NEAR(std::fabs(heading), 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(p->transform.m[3][0], 100.0f); // turning keeps the position
}

TEST_F(PedestrianFiles, BelowZeroHitPointsForceTheDeadActionAndOneCorpse)
{
    CList<CObjectHeader> updates;
    // The corpse is added to the global update list, so an empty local list holds nothing but what
    // this test caused.
    gUpdateList = &updates;
    CRef<CPedestrian> p = standing(CVector3(100.0f, 0.0f, 100.0f));
    p->setAction(2, 1);
    p->hitPoints = -1;
    p->think(0.1f);
    EXPECT_EQ(p->action, 30);
    EXPECT_TRUE(p->isHidden());
    int corpses = 0;
    for (CObjectHeader* item = updates.first(); item != nullptr; item = updates.next())
    {
        ++corpses;
    }
    EXPECT_EQ(corpses, 1);
    p->setAction(12, 1); // already hidden: no second corpse
    int after = 0;
    for (CObjectHeader* item = updates.first(); item != nullptr; item = updates.next())
    {
        ++after;
    }
    EXPECT_EQ(after, 1);
    // Each round starts again from first(), because the item just handled has left the list and
    // may be gone after release(), so next() could not go on from it.
    for (CObjectHeader* item = updates.first(); item != nullptr; item = updates.first())
    {
        updates.remove(item);
        item->release();
    }
    gUpdateList = nullptr;
}

TEST_F(PedestrianFiles, LyingEndsAfterTwoSecondsOnTheGround)
{
    CRef<CPedestrian> p = standing(CVector3(100.0f, 0.0f, 100.0f));
    p->setAction(13, 1);
    // The time on the ground adds up over calls: 1.9 s is still lying, and 1.9 + 0.2 = 2.1 s
    // passes the limit of two.
    p->think(1.9f);
    EXPECT_EQ(p->action, 13);
    p->think(0.2f);
    EXPECT_EQ(p->action, 24);
}

TEST_F(PedestrianFiles, StepsAtMostAFifthOfASecond)
{
    CRef<CPedestrian> p = standing(CVector3(100.0f, 50.0f, 100.0f));
    p->setAction(9, 1);
    p->acceleration = CVector3(0.0f, -9.8f, 0.0f);
    // Of the 0.5 s only 0.2 s is used, so the speed becomes -1.96 and not -4.9. The start at
    // height 50 keeps the body in the air for the whole step.
    p->update(0.5f);
    EXPECT_NEAR(p->velocity.y, -9.8f * 0.2f, 1e-5f);
    EXPECT_EQ(p->groundState, 1);
}

TEST_F(PedestrianFiles, FallsNoFasterThanFortyUnitsASecond)
{
    CRef<CPedestrian> p = standing(CVector3(100.0f, 500.0f, 100.0f));
    p->setAction(9, 1);
    p->velocity = CVector3(0.0f, -39.0f, 0.0f);
    p->acceleration = CVector3(0.0f, -9.8f, 0.0f);
    // -39 - 9.8 x 0.2 would be -40.96, which is cut to -40. The position moves with the speed
    // after the cut: 40 x 0.2 = 8, not the 8.192 of the uncut speed.
    p->moveOnGround(0.2f);
    EXPECT_FLOAT_EQ(p->velocity.y, -40.0f);
    EXPECT_FLOAT_EQ(p->transform.m[3][1], 500.0f - 8.0f);
}

TEST_F(PedestrianFiles, WalkingOffALedgeMakesItAirborne)
{
    // The body starts 0.6 above the ground and the step is very short, so it is the gap and not
    // the motion that turns standing into falling, action 9.
    CRef<CPedestrian> p = standing(CVector3(100.0f, 0.6f, 100.0f));
    p->moveOnGround(0.01f);
    EXPECT_EQ(p->groundState, 1);
    EXPECT_EQ(p->action, 9);
}

TEST_F(PedestrianFiles, DiesOutsideThePlayableArea)
{
    const struct
    {
        float x;
        // The limits 32 and 4064 themselves are still inside; a hundredth beyond either one kills.
        bool dies;
    } cases[] = {{4064.0f, false}, {4064.01f, true}, {32.0f, false}, {31.99f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        CRef<CPedestrian> p = standing(CVector3(c.x, 0.0f, 100.0f));
        p->update(0.1f);
        EXPECT_EQ((p->stateFlags & CEntity::KILLED) != 0, c.dies);
    }
}

TEST_F(PedestrianFiles, ACarThrowsItAtItsClosingSpeed)
{
    const struct
    {
        // The expected speed is 1.3 x closing + 2 in both rows: 12 gives 17.6 and 1 gives 3.3. The
        // slow car only pushes the pedestrian, without throwing it, taking kill credit or alerting
        // the AI.
        float closing, speed;
        bool thrown;
    } cases[] = {{12.0f, 17.6f, true}, {1.0f, 3.3f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.closing);
        CRef<CCombatVehicle> car = vehicleAt(CVector3(90.0f, 0.0f, 100.0f));
        car->rigidBody->setVelocity(CVector3(c.closing, 0.0f, 0.0f));
        CRef<CPedestrian> p = standing(CVector3(100.0f, 0.0f, 100.0f));
        auto* ai = new CVehicleAI();
        p->aiController = ai; // the pedestrian's reference
        // Recording only notes the hit; respondToCollision then acts on it, so the two calls must
        // come in this order.
        p->recordCollision(1, 0, p->transform.row(3), CVector3(2.0f, 0.0f, 0.0f), car.get());
        p->respondToCollision(0.2f);
        EXPECT_NEAR(p->velocity.x, c.speed, 1e-4f);
        EXPECT_EQ(p->action == 9, c.thrown);
        EXPECT_EQ(p->getKillCredit() == car.get(), c.thrown);
        EXPECT_EQ(ai->unflaggedAttacker == car.get(), c.thrown); // its AI knows who hit it
        if (c.thrown)
        {
            // The upward part grows with the root of the sideways speed: the root of 17.6 is about
            // 4.2, and 2 more make about 6.2.
            EXPECT_NEAR(p->velocity.y, std::sqrt(17.6f) + 2.0f, 1e-4f);
            EXPECT_FLOAT_EQ(p->referenceHeight, 2000.0f); // the landing will kill
        }
        // The thrown pedestrian still names the car as its killer, so the link is cut before both
        // go out of scope.
        p->setKillCredit(nullptr);
    }
}

TEST_F(PedestrianFiles, KnockBackThrowsItUp)
{
    CRef<CPedestrian> p = standing(CVector3(100.0f, 0.0f, 100.0f));
    p->knockBack(CVector3(0.0f, 5.0f, 3.0f));
    EXPECT_EQ(p->action, 9);
    EXPECT_EQ(p->velocity, CVector3(0.0f, 5.0f, 3.0f));
    EXPECT_FLOAT_EQ(p->transform.m[3][1], 0.2f);
    // Unlike a car's throw, a knock-back leaves the reference at the ground, so coming down on the
    // same level counts as no fall.
    EXPECT_FLOAT_EQ(p->referenceHeight, 0.0f);
}

// The velocity is the distance from the first key divided by the time between the two keys. With
// two keys the second is the end point (4 / 0.5 = 8); with three the last is ignored, so 2 and 4
// over 2 s give 1 and 2. One key, no time between keys or no sequence at all gives zero, which
// avoids dividing by zero.
TEST_F(PedestrianFiles, RootVelocityIsTheHandlesSpanToItsSecondToLastKey)
{
    const struct
    {
        std::vector<VectorKey> keys;
        CVector3 velocity;
    } cases[] = {
        {{{0.0f, 0, 0, 0}}, CVector3()},
        {{{0.5f, 0, 0, 0}, {0.5f, 0, 0, 4}}, CVector3()}, // two keys at one time
        {{{0.0f, 0, 0, 0}, {0.5f, 0, 0, 4}}, CVector3(0, 0, 8)},
        {{{0.0f, 0, 0, 0}, {2.0f, 2, 0, 4}, {3.0f, 9, 9, 9}}, CVector3(1, 0, 2)},
    };
    for (const auto& c : cases)
    {
        CSrtSequence sequence(0.0f, 1.0f, 0);
        sequence.translationKeys = c.keys;
        EXPECT_EQ(CPedestrian::rootVelocityOf(&sequence), c.velocity);
    }
    EXPECT_EQ(CPedestrian::rootVelocityOf(nullptr), CVector3());
}

TEST_F(PedestrianFiles, BuildsItsMountsAndStartsWithTheLampOff)
{
    CRef<CPedestrian> p = pedestrian();
    EXPECT_EQ(p->mountTransforms[0].row(3), CVector3(1.5f, 1.0f, -2.0f));
    EXPECT_EQ(p->mountTransforms[2].row(3), CVector3(0.0f, 0.34f, -1.4f));
    EXPECT_EQ(p->mountTransforms[1].row(3), CVector3(0.0f, 2.5f, 2.5f));
    EXPECT_EQ(p->headLampOn, 0);
    EXPECT_EQ(p->animationSlot, 2);
    EXPECT_EQ(p->fireTime, p->fireEnd);
}

TEST_F(PedestrianFiles, ActivationGetsOutOfTheSeatWithABodyOfAHundred)
{
    CRef<CPedestrian> p = standing(CVector3(100.0f, 3.0f, 100.0f));
    // A new pedestrian counts as seated and has no body; activation clears the seat flag and makes
    // the body and the collision tree. The reference height comes from the ground at 0, not from
    // the body's own height of 3.
    p->activate();
    EXPECT_EQ(p->inVehicle, 0);
    ASSERT_NE(p->rigidBody, nullptr);
    EXPECT_FLOAT_EQ(p->rigidBody->mass, 100.0f);
    ASSERT_TRUE(p->collisionTree);
    EXPECT_TRUE(p->collisionTree->pedestrianFlag);
    EXPECT_FALSE(p->collisionTree->staticFlag);
    EXPECT_FLOAT_EQ(p->referenceHeight, 0.0f); // the ground under it
    EXPECT_TRUE(p->isActivated());
}

TEST_F(PedestrianFiles, ReadsItsInputsFromAControlsRecord)
{
    auto controls = CRef<CVehicleControls>::adopt(new CVehicleControls());
    // Pairs of slot number and value. None of them asks for a roll to the right, so that request
    // must read 0.
    const std::pair<int, float> values[] = {{0, 0.8f},  {1, -0.5f}, {35, 0.3f}, {34, 1.0f},
                                            {18, 1.0f}, {37, 1.0f}, {13, 1.0f}};
    for (const auto& [slot, value] : values)
    {
        controls->slots[slot]->setValue(value);
    }
    CRef<CPedestrian> p = pedestrian();
    p->readControls(*controls);
    EXPECT_FLOAT_EQ(p->forwardInput, 0.8f);
    EXPECT_FLOAT_EQ(p->turnInput, -0.5f);
    EXPECT_FLOAT_EQ(p->lookInput, 0.3f);
    EXPECT_EQ(p->useRequest, 1);
    EXPECT_EQ(p->fireRequest, 1); // "Hardpoint 1 Fire" fires the hand weapon too
    EXPECT_EQ(p->rollLeftRequest, 1);
    EXPECT_EQ(p->rollRightRequest, 0);
    EXPECT_EQ(p->headLampOn, 1);
    p->countdown = 0.1f; // the use key waits for the cooldown
    // The same values are read again. The lamp input toggles, so the second reading switches it
    // off, while the cooldown holds back only the use request.
    p->readControls(*controls);
    EXPECT_EQ(p->useRequest, 0);
    EXPECT_EQ(p->headLampOn, 0);
}

// The limit is a ground normal with y = 0.707, a slope of about 45 degrees. A rise of 0.5 gives 1
// / sqrt(1.25) = 0.894, where it stands; a rise of 4 gives 1 / sqrt(17) = 0.243, where it slides
// with about 0.757 x 9.8 = 7.4.
TEST_F(PedestrianFiles, SlidesDownASteepSlopeAndStandsOnAGentleOne)
{
    const struct
    {
        float rise; // height gained per unit of x
        int32_t state;
    } cases[] = {{0.5f, 0}, {4.0f, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rise);
        CTerrain terrain;
        terrain.createFlat();
        for (float x = 80.0f; x <= 120.0f; x += 1.0f)
        {
            for (float z = 80.0f; z <= 120.0f; z += 1.0f)
            {
                // The base of 100 keeps the steep slope above zero: with a rise of 4 it runs from
                // 20 at x = 80 to 180 at x = 120.
                terrain.setHeightAt(x, z, 100.0f + (x - 100.0f) * c.rise);
            }
        }
        gTerrain = &terrain;
        CVector3 n;
        // The search starts at 200, above the highest point of either slope, and also hands back
        // the normal that the checks below use.
        const float ground = groundHeightAt(100.5f, 200.0f, 100.5f, &n, nullptr, true);
        CRef<CPedestrian> p = standing(CVector3(100.5f, ground, 100.5f));
        p->transform.m[2][0] = 1.0f; // facing uphill
        p->transform.m[2][2] = 0.0f;
        p->moveOnGround(0.01f);
        EXPECT_EQ(p->groundState, c.state);
        if (c.state == 3)
        {
            EXPECT_LT(n.y, 0.707f);
            EXPECT_EQ(p->action, 8);
            // Pulled down the slope, along it, by (1 - n.y) x 9.8.
            EXPECT_LT(p->acceleration.x, 0.0f);
            EXPECT_LT(p->acceleration.y, 0.0f);
            EXPECT_NEAR(p->acceleration.length(), (1.0f - n.y) * 9.8f, 0.05f);
        }
        else
        {
            EXPECT_GE(n.y, 0.707f);
            EXPECT_EQ(p->action, 1);
        }
        gTerrain = nullptr;
    }
}

// Once activated, the player's own pedestrian cannot walk through a map wall: the step that
// would cross an edge is taken back. Other pedestrians are not held.
TEST_F(PedestrianFiles, ThePlayersPedestrianIsHeldOutOfMapWalls)
{
    CTerrain terrain;
    makeWalledTerrain(terrain);
    const CVector3 normal = terrain.mapWalls->getWall(0)->getEdgeNormal(1); // the edge x = 1000
    const struct
    {
        bool viewed;
        bool activated;
        bool held;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.viewed << " " << c.activated);
        // One unit in front of the edge, so a step of 2.0 against the normal would end one unit
        // behind it.
        const CVector3 front(1000.0f + normal.x, 0.0f, 1050.0f);
        CRef<CPedestrian> p = standing(front);
        if (c.activated)
        {
            // Activation makes the wall contact; without it even the viewed pedestrian walks
            // through, as the last row shows.
            p->activate();
            ASSERT_TRUE(p->wallContact);
        }
        gViewedObject = c.viewed ? p.get() : nullptr;
        p->velocity = vectorScale(-10.0f, normal); // 2.0 through the edge in 0.2 s
        p->moveOnGround(0.2f);
        // A held pedestrian is back at its starting point, not stopped at the edge.
        EXPECT_FLOAT_EQ(p->transform.m[3][0], c.held ? front.x : front.x - 2.0f * normal.x);
        EXPECT_FLOAT_EQ(p->transform.m[3][2], 1050.0f);
        if (c.activated)
        {
            // A placement starts the contact afresh where the body now stands.
            CMatrix43 there;
            there.m[3][0] = there.m[3][2] = 500.0f;
            p->placeOnGround(there, 0.0f);
            EXPECT_EQ(p->wallContact->freePosition, p->transform.row(3));
            EXPECT_EQ(p->wallContact->freePosition.x, 500.0f);
        }
        gViewedObject = nullptr;
    }
    gTerrain = nullptr;
}

// The player's pedestrian reads the player's record unless an active AI controller drives it;
// any other pedestrian reads only its AI controller's record, and only while it is active.
TEST_F(PedestrianFiles, TakesItsControlsFromThePlayerOrItsAIController)
{
    auto player = CRef<CVehicleControls>::adopt(new CVehicleControls());
    // The player's record says 0.8 and the AI's -0.4, so the value that arrives tells which record
    // was read, and 0 that none was.
    player->slots[0]->setValue(0.8f);
    gPlayerControls = player.get();
    const struct
    {
        bool viewed;
        bool hasAI;
        bool aiActive;
        float forward;
    } cases[] = {
        {true, false, false, 0.8f},  {true, true, true, -0.4f},  {true, true, false, 0.8f},
        {false, false, false, 0.0f}, {false, true, true, -0.4f}, {false, true, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.viewed << c.hasAI << c.aiActive);
        CRef<CPedestrian> p = pedestrian();
        if (c.hasAI)
        {
            auto* ai = new CVehicleAI();
            ai->controls->slots[0]->setValue(-0.4f);
            ai->aiActive = c.aiActive ? 1 : 0;
            p->aiController = ai;
        }
        gViewedObject = c.viewed ? p.get() : nullptr;
        p->applyControls(0, 0, 0);
        EXPECT_FLOAT_EQ(p->forwardInput, c.forward);
        // Cleared so that the value from the first reading cannot be mistaken for one read after
        // death.
        p->forwardInput = 0.0f;
        p->stateFlags |= CEntity::KILLED; // the dead read nothing
        p->applyControls(0, 0, 0);
        EXPECT_FLOAT_EQ(p->forwardInput, 0.0f);
        gViewedObject = nullptr;
    }
    gPlayerControls = nullptr;
}

// A placed pedestrian stays awake within 300 of the viewed object (squared x and z distance),
// and falls asleep beyond it, or when dead, whatever the distance.
TEST_F(PedestrianFiles, SleepsBeyondThreeHundredOfTheViewedObjectOrWhenDead)
{
    const struct
    {
        // Exactly 300 still counts as near: its square is 90000, against 90300.25 for 300.5.
        // Counting the 50 of height would give 92500 and put the first row to sleep.
        float viewedX; // the viewed object stands this far along x, 50 up
        int32_t action;
        bool awake;
    } cases[] = {{300.0f, 1, true}, {300.5f, 1, false}, {0.0f, 30, false}, {10.0f, 2, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.viewedX << " " << c.action);
        CRef<CPedestrian> viewed = standing(CVector3(1000.0f + c.viewedX, 50.0f, 1000.0f));
        CRef<CPedestrian> p = standing(CVector3(1000.0f, 0.0f, 1000.0f));
        p->activate();
        // Written directly rather than through setAction, so that action 30 is tested without the
        // other effects of entering it.
        p->action = c.action;
        gViewedObject = viewed.get();
        // Starts asleep, so an awake result shows that the call itself woke it.
        p->awake = 0;
        p->applyPendingMotion(0);
        EXPECT_EQ(p->awake != 0, c.awake);
        gViewedObject = nullptr;
    }
}
