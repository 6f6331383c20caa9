/*
 * Places pedestrians, vehicles and switches at chosen coordinates and checks when a pedestrian may
 * board, how it is seated, where it gets out and which switch it throws. Boarding runs in two
 * steps: useNearby() picks the target and starts the action, then think() puts the pedestrian in
 * the seat. Leaving goes through setAction(), which moves the pedestrian to a door. Tests that
 * call useNearby() point gMissionObjects at a local list and clear the pointer again at the end.
 */
#include "PedestrianTestSupport.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "objects/CGate.h"
#include "weapons/CMapWallContact.h"

#include <cmath>
#include <gtest/gtest.h>

// The vehicle stands at the origin; its positive door lies at (2.0, 0.3, 0.0).
TEST_F(PedestrianFiles, BoardsThroughADoorItFacesWithinReach)
{
    // The rows close in on each limit. From x = 3.7 the door is 1.7 away, and with the height
    // counted as 0.3 about 1.73, which still boards; from 3.9 it is 1.9 and does not. A speed of
    // 5.0 is accepted and 5.01 is not, so that limit is inclusive, while a facing of exactly 0.3
    // is refused.
    const struct
    {
        CVector3 at, forward;
        float speed;
        bool boards;
    } cases[] = {
        {{3.7f, 0.3f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 0.0f, true},
        {{3.7f, -2.7f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 0.0f, true}, // 3.0 below counts as 0.3
        {{3.9f, 0.3f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 0.0f, false},
        {{-3.7f, 0.3f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.0f, true}, // the negative door
        {{3.7f, 0.3f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 5.0f, true},
        {{3.7f, 0.3f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 5.01f, false},
        {{3.7f, 0.3f, 0.0f}, {-0.3f, 0.0f, 0.9539392f}, 0.0f, false}, // a facing of exactly 0.3
        {{3.7f, 0.3f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.0f, false},        // its back to the car
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.at.x << " " << c.at.y << " " << c.speed);
        CRef<CCombatVehicle> car = vehicleAt(CVector3());
        car->rigidBody->speed = c.speed;
        CRef<CPedestrian> p = standing(c.at);
        // Row 2 is the facing. The other rows keep what standing() gave them.
        p->transform.m[2][0] = c.forward.x;
        p->transform.m[2][1] = c.forward.y;
        p->transform.m[2][2] = c.forward.z;
        // It starts out true, so the check after the call shows that canBoard() clears it for
        // refusals as well.
        bool pushed = true;
        EXPECT_EQ(CPedestrian::canBoard(p.get(), car.get(), pushed), c.boards);
        EXPECT_FALSE(pushed);
    }
}

TEST_F(PedestrianFiles, AKilledOrUnboardableVehicleIsNotBoarded)
{
    CRef<CPedestrian> p = standing(CVector3(3.7f, 0.3f, 0.0f));
    p->transform.m[2][0] = -1.0f;
    p->transform.m[2][2] = 0.0f;
    CRef<CCombatVehicle> car = vehicleAt(CVector3());
    bool pushed = false;
    // The starting position must be boardable, or the two refusals below would prove nothing about
    // the field each of them changes.
    ASSERT_TRUE(CPedestrian::canBoard(p.get(), car.get(), pushed));
    car->boardable = 0;
    EXPECT_FALSE(CPedestrian::canBoard(p.get(), car.get(), pushed));
    // Made boardable again, so that KILLED alone accounts for the next refusal.
    car->boardable = 1;
    car->stateFlags |= CEntity::KILLED;
    EXPECT_FALSE(CPedestrian::canBoard(p.get(), car.get(), pushed));
}

TEST_F(PedestrianFiles, TheUseKeyBoardsTheFirstVehicleInReachAndTakesTheSeat)
{
    CPtrList<CObjectHeader> objects;
    gMissionObjects = &objects;
    // The vehicle 50 units away comes first in the list, so ending up in the second one shows that
    // the search passes over what is out of reach.
    CRef<CCombatVehicle> far = vehicleAt(CVector3(50.0f, 0.0f, 0.0f));
    CRef<CCombatVehicle> car = vehicleAt(CVector3());
    objects.append(far.get());
    objects.append(car.get());
    CRef<CPedestrian> p = standing(CVector3(3.7f, 0.3f, 0.0f));
    p->transform.m[2][0] = -1.0f;
    p->transform.m[2][2] = 0.0f;
    ASSERT_TRUE(p->useNearby());
    EXPECT_EQ(p->action, 16);
    EXPECT_EQ(p->boarding, 1);
    EXPECT_EQ(p->targetVehicle, car.get());
    EXPECT_FALSE(p->useNearby()); // within the 0.2 s cooldown
    p->think(0.1f);
    EXPECT_EQ(p->action, ACTION_DRIVING);
    EXPECT_EQ(p->vehicle, car.get());
    EXPECT_EQ(p->inVehicle, 1);
    EXPECT_TRUE(p->isHidden());
    CMatrix43 carrier;
    // Row 3 is the position: once seated, the pedestrian is carried at the car's origin, not at
    // the 3.7 where it stood.
    EXPECT_EQ(p->getCarrierTransform(carrier).row(3), car->transform.row(3));
    gMissionObjects = nullptr;
}

TEST_F(PedestrianFiles, LeavesThroughTheDoorWithARoll)
{
    CRef<CCombatVehicle> car = vehicleAt(CVector3(10.0f, 0.0f, 10.0f));
    CRef<CPedestrian> p = pedestrian();
    seat(*p, *car);
    // Action 15 leaves by the negative door and ends up as action 5. The door lies 2.0 to the
    // negative side of a car at x = 10, hence 8.0, and its height of 0.3 becomes the reference
    // height.
    p->setAction(15, 1);
    EXPECT_EQ(p->action, 5);
    EXPECT_EQ(p->animationSlot, 6);
    EXPECT_EQ(p->targetVehicle, nullptr);
    EXPECT_EQ(p->transform.row(3), CVector3(8.0f, 0.3f, 10.0f));
    EXPECT_FLOAT_EQ(p->referenceHeight, 0.3f);
    EXPECT_EQ(p->acceleration, CVector3(0.0f, -9.8f, 0.0f));
}

// The map-wall springs start again at the door, not where the pedestrian was activated.
TEST_F(PedestrianFiles, LeavingThroughTheDoorStartsItsWallContactThere)
{
    CRef<CCombatVehicle> car = vehicleAt(CVector3(10.0f, 0.0f, 10.0f));
    // Activated far from the car, so a contact still holding its old position could not pass for
    // one placed at the door.
    CRef<CPedestrian> p = standing(CVector3(300.0f, 0.0f, 300.0f));
    p->activate();
    ASSERT_TRUE(p->wallContact);
    seat(*p, *car);
    // Action 14 takes the positive door: 10 + 2.0 gives x = 12.
    p->setAction(14, 1);
    EXPECT_EQ(p->wallContact->freePosition, p->transform.row(3));
    EXPECT_EQ(p->wallContact->freePosition, CVector3(12.0f, 0.3f, 10.0f));
}

TEST_F(PedestrianFiles, CancelsOnlyItsOwnBoarding)
{
    CRef<CCombatVehicle> car = vehicleAt(CVector3());
    CRef<CCombatVehicle> other = vehicleAt(CVector3());
    CRef<CPedestrian> p = pedestrian();
    p->boarding = 1;
    p->setTargetVehicle(car.get());
    EXPECT_FALSE(p->cancelBoarding(other.get(), false));
    EXPECT_EQ(p->boarding, 1);
    // With true as the second argument the target survives the cancelling; with false, further
    // down, it is cleared, the action returns to 1 and the result is false even for its own
    // vehicle.
    EXPECT_TRUE(p->cancelBoarding(car.get(), true));
    EXPECT_EQ(p->targetVehicle, car.get());
    p->boarding = 1;
    EXPECT_FALSE(p->cancelBoarding(car.get(), false));
    EXPECT_EQ(p->targetVehicle, nullptr);
    EXPECT_EQ(p->action, 1);
}

TEST_F(PedestrianFiles, ThrowsASwitchItFacesWithinTwoUnits)
{
    const struct
    {
        // The pedestrian stands on the positive z side of the switch, so a facing of -1 looks at
        // it and 1 looks away.
        float distance, facing;
        bool thrown;
    } cases[] = {{1.9f, -1.0f, true}, {2.1f, -1.0f, false}, {1.9f, 1.0f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.distance << " " << c.facing);
        files({{"lever.stf", objectFile("Switch_Object", "lever.six", "")},
               {"lever.six", meshWithFrames({{"frm-H_LOD1"}, {"slab", 0, 0.5f}})}});
        // Each case loads its own switch, so none starts from the state an earlier case left
        // behind.
        CRef<CSwitch> lever = load<CSwitch>("lever.stf");
        ASSERT_TRUE(lever);
        lever->transform.m[3][0] = 100.0f;
        lever->transform.m[3][2] = 100.0f;
        CPtrList<CObjectHeader> objects;
        objects.append(lever.get());
        gMissionObjects = &objects;
        CRef<CPedestrian> p = standing(CVector3(100.0f, 0.0f, 100.0f + c.distance));
        p->transform.m[2][2] = c.facing;
        EXPECT_EQ(p->useNearby(), c.thrown);
        EXPECT_EQ(p->action, c.thrown ? 26 : 1); // thrown from off: played backwards
        EXPECT_EQ(lever->on, c.thrown ? 1 : 0);
        if (c.thrown)
        {
            // Ends the cooldown, which would otherwise swallow the second press.
            p->countdown = 0.0f;
            EXPECT_TRUE(p->useNearby());
            EXPECT_EQ(p->action, 27);
            EXPECT_EQ(lever->on, 0);
        }
        gMissionObjects = nullptr;
    }
}
