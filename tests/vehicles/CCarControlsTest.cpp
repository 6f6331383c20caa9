/*
 * Drives cars through applyControls with key and axis values set by hand, and checks what the car
 * makes of them: steering, braking, siren, exit and speech. The fixture loads a car, seats a
 * pedestrian in it and swaps in its own player record. A viewed car reads that record, while an
 * unviewed one reads the record of its AI controller if it has one. Other tests call the boarding,
 * ejecting, door and engine methods directly. Globals set along the way are put back in TearDown,
 * so that one test does not leak into the next.
 */
#include "DrivenCarFiles.h"
#include "PedestrianTestSupport.h"
#include "ai/CVehicleAI.h"
#include "core/WorldGlobals.h"
#include "input/CControls.h"
#include "objects/CPedestrian.h"
#include "sound/CSoundInstance.h"
#include "sound/CSoundManager.h"

#include <gtest/gtest.h>

namespace
{
// Indices into a control record's slots array. The enum is unscoped so that its names index the
// array without a cast, and the numbers must agree with the slots that the car's control step
// reads.
enum : int
{
    DRIVE = 0,
    STEER = 1,
    HORN = 11,
    POETRY = 17,
    E_BRAKE = 12,
    ENTER_EXIT = 34,
};

// A driven car with a seated pedestrian, the player's controls record and, on request, an AI
// controller whose record drives the car.
class CarControls : public DrivenCar
{
  protected:
    void SetUp() override
    {
        DrivenCar::SetUp();
        // The global is swapped for the fixture's own record, so that a viewed car reads what the
        // test sets. The old pointer is kept for TearDown to restore.
        savedControls = gPlayerControls;
        gPlayerControls = player.get();
    }
    void TearDown() override
    {
        // gViewedObject may still name a car that was local to the test, and gSoundManager a
        // manager on the test's stack, so neither pointer may survive into the next test.
        gPlayerControls = savedControls;
        gViewedObject = nullptr;
        gSoundManager = nullptr;
        DrivenCar::TearDown();
    }

    // Supplies both files before each load, so a test can call it at any point and as often as it
    // needs a pedestrian.
    CRef<CPedestrian> walker()
    {
        files({{"rider.six", riderMesh()}, {"walker.stf", pedestrianFile("  Name = Dorvex\n")}});
        return load<CPedestrian>("walker.stf");
    }

    // The car with a driver; viewed, it follows the player's record.
    CRef<CCar> drivenCar(bool viewed)
    {
        CRef<CCar> made = car();
        if (made)
        {
            // The fixture's own reference keeps the pedestrian alive after it leaves the car, so
            // tests can still compare against it. A further call replaces it.
            driver = walker();
            made->takeDriver(driver.get());
            // takeDriver leaves a hold-off of 0.5 here, and while it lasts the exit key does
            // nothing. Clearing it lets a test act on the first control step.
            made->countdown = 0.0f;
            // Writing null for an unviewed car also drops the pointer to a car from an earlier
            // loop round, which is gone by then.
            gViewedObject = viewed ? made.get() : nullptr;
        }
        return made;
    }

    // Gives the car a controller with a control record of its own. The fixture keeps no pointer to
    // it and never deletes it.
    static CVehicleAI& giveAI(CCar& car)
    {
        auto* ai = new CVehicleAI();
        car.aiController = ai;
        return *ai;
    }

    // One record serves all the viewed cars of a test and its slots keep their values, so the horn
    // and exit loops put the key back to zero at the end of a round.
    CRef<CVehicleControls> player = CRef<CVehicleControls>::adopt(new CVehicleControls());
    CControls* savedControls = nullptr;
    CRef<CPedestrian> driver;
};

// Both curves square the axis and keep its sign, so half the axis gives a quarter of the steering
// while the full axis still gives 1.
TEST_F(CarControls, SteeringFollowsTheCurveOfItsDriver)
{
    const struct
    {
        bool viewed;
        bool engineOn;
        float axis;
        float steering;
    } cases[] = {
        {true, true, 0.5f, 0.25f},    // the player's curve: sign x value squared
        {true, false, 0.5f, 0.05f},   // a fifth of it with the engine off
        {false, true, -0.5f, -0.25f}, // the AI's |value| x value
        {false, true, 1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        CRef<CCar> car = drivenCar(c.viewed);
        ASSERT_TRUE(car);
        car->engine.running = c.engineOn ? 1 : 0;
        // The value must go into the record this car will read. The conditional evaluates just the
        // chosen arm, so an AI is created only for the unviewed rows.
        CControls& record = c.viewed ? *player : *giveAI(*car).controls;
        record.slots[STEER]->setValue(c.axis);
        car->applyControls(0, 0, 0);
        EXPECT_FLOAT_EQ(car->steering, c.steering) << c.axis << " viewed " << c.viewed;
    }
}

// A negative drive value asks for the brake. Its size is multiplied by the brakes' level over 4,
// since five states run from 4 when intact down to 0, and a result of 0.4 or less releases the
// brake altogether. Losing one level leaves 0.6, which still brakes; losing two gives 0.4, which
// does not.
TEST_F(CarControls, AHardBrakeIsScaledByTheBrakesHealth)
{
    const struct
    {
        int32_t damageLevels; // taken from an intact component of five states
        bool braking;
        float brake;
    } cases[] = {
        {3, false, 0.0f}, // level 1: 0.8 x 0.25 = 0.2, at most 0.4, released
        {0, true, 0.8f},  // level 4: the whole brake
        {2, false, 0.0f}, // level 2: 0.8 x 0.5 = 0.4, released
        {1, true, 0.6f},  // level 3: 0.8 x 0.75
    };
    for (const auto& c : cases)
    {
        CRef<CCar> car = drivenCar(false);
        ASSERT_TRUE(car);
        car->damage.addComponent("BRAKES__", 5);
        car->damage.damageComponent("BRAKES__", c.damageLevels);
        giveAI(*car).controls->slots[DRIVE]->setValue(-0.8f);
        car->applyControls(0, 0, 0);
        EXPECT_EQ(car->braking != 0, c.braking) << c.damageLevels;
        EXPECT_FLOAT_EQ(car->brake, c.brake) << c.damageLevels;
        EXPECT_EQ(car->throttle, 0.0f);
    }
}

TEST_F(CarControls, AnUndrivenCarBrakesAndAnUncontrolledOneIsLeftAlone)
{
    CRef<CCar> car = drivenCar(false);
    ASSERT_TRUE(car);
    // Both fields start away from zero, so a step that cleared them or took the player's full
    // drive value would show.
    car->steering = 0.5f;
    car->throttle = 0.7f;
    player->slots[DRIVE]->setValue(1.0f);
    car->applyControls(0, 0, 0); // neither viewed nor AI-driven: nothing happens
    EXPECT_FLOAT_EQ(car->steering, 0.5f);
    EXPECT_FLOAT_EQ(car->throttle, 0.7f);

    giveAI(*car).controls->slots[DRIVE]->setValue(1.0f);
    // The AI asks for full throttle, but a dead driver overrides it: the step centres the
    // steering, cuts the throttle and applies the whole brake.
    driver->stateFlags |= CEntity::KILLED;
    car->applyControls(0, 0, 0);
    EXPECT_EQ(car->steering, 0.0f);
    EXPECT_EQ(car->throttle, 0.0f);
    EXPECT_EQ(car->brake, 1.0f);
    EXPECT_NE(car->braking, 0);
}

// hornHeld remembers that the key is down, so the siren flips on the press and not while the key
// is held. A step with the key up clears it, which is why the test runs one between the two
// presses. The siren request reaches the engine with or without beacons, but the horn sounds only
// on a car without them.
TEST_F(CarControls, TheHornTogglesTheSirenOncePerPress)
{
    for (const bool beacons : {true, false})
    {
        CRef<CCar> car = drivenCar(true);
        ASSERT_TRUE(car);
        car->hasBeacons = beacons ? 1 : 0;
        player->slots[HORN]->setValue(1.0f);
        for (int frame = 0; frame < 3; ++frame)
        {
            car->applyControls(0, 0, 0);
        }
        EXPECT_EQ(car->sirenRequest, 1) << beacons;
        EXPECT_EQ(car->engine.sirenRequested, 1) << beacons;
        EXPECT_EQ(car->hornSounded, beacons ? 0 : 1) << beacons;
        player->slots[HORN]->setValue(0.0f);
        car->applyControls(0, 0, 0);
        EXPECT_EQ(car->hornHeld, 0);
        player->slots[HORN]->setValue(1.0f);
        car->applyControls(0, 0, 0); // a second press switches it off again
        EXPECT_EQ(car->sirenRequest, 0) << beacons;
        player->slots[HORN]->setValue(0.0f);
    }
}

TEST_F(CarControls, TheDriverGetsOutOnlyBelowTenAndAfterTheHoldOff)
{
    const struct
    {
        float speed;
        float holdOff;
        bool leaves;
    } cases[] = {{12.0f, 0.0f, false}, {0.0f, 0.5f, false}, {0.0f, 0.0f, true}};
    // The first row is stopped by its speed alone and the second by its hold-off alone, so both
    // conditions have to be met. Leaving also stops the engine and marks the car DRIVERLESS.
    for (const auto& c : cases)
    {
        CRef<CCar> car = drivenCar(true);
        ASSERT_TRUE(car);
        car->setBodyTransform(car->transform, CVector3(0.0f, 0.0f, c.speed), CVector3{});
        car->countdown = c.holdOff;
        player->slots[ENTER_EXIT]->setValue(1.0f);
        car->applyControls(0, 0, 0);
        EXPECT_EQ(car->driver == nullptr, c.leaves) << c.speed << " " << c.holdOff;
        EXPECT_EQ(car->engine.running == 0, c.leaves);
        EXPECT_EQ((car->stateFlags & CCombatVehicle::DRIVERLESS) != 0, c.leaves);
        // An empty car is its own operator. The cast gives both arms of the conditional a common
        // type, which a car pointer and a pedestrian pointer do not have by themselves.
        EXPECT_EQ(car->getOperator(), c.leaves ? static_cast<CEntity*>(car.get()) : driver.get());
        player->slots[ENTER_EXIT]->setValue(0.0f);
    }
}

// The door sounds at the car as the driver gets out; with nobody inside it stays where it was.
TEST_F(CarControls, TheDoorSoundsAtTheCarAsTheDriverGetsOut)
{
    CRef<CCar> car = drivenCar(false);
    ASSERT_TRUE(car && car->pintoSound);
    const CVector3 away(250.0f, 3.0f, -40.0f);
    car->setBodyPosition(away);
    // The sound is parked at the origin after the car has moved, so finding it at the car
    // afterwards is the work of ejectDriver.
    car->pintoSound->setPosition({});
    ASSERT_EQ(car->ejectDriver(1), driver.get());
    EXPECT_EQ(car->pintoSound->position, away);
    car->pintoSound->setPosition({});
    EXPECT_EQ(car->ejectDriver(1), nullptr);
    EXPECT_EQ(car->pintoSound->position, CVector3{});
}

// A count in shells[0] puts the car under the effect. The drive and E_BRAKE slots are then
// ignored, and the axis of 0.5 is cut to a fifth before it is squared twice: 0.1, then 0.01, then
// 0.0001.
TEST_F(CarControls, UnderEffectAOnlyTheExitAndAFaintSteeringRemain)
{
    CRef<CCar> car = drivenCar(true);
    ASSERT_TRUE(car);
    car->shells[0] = 1;
    player->slots[DRIVE]->setValue(1.0f);
    player->slots[STEER]->setValue(0.5f);
    player->slots[E_BRAKE]->setValue(1.0f);
    car->applyControls(0, 0, 0);
    EXPECT_EQ(car->throttle, 0.0f);
    EXPECT_NEAR(car->steering, 0.0001f, 1e-7f); // the curve of 0.1, then the curve again
    EXPECT_EQ(car->eBrake, 0);
    player->slots[ENTER_EXIT]->setValue(1.0f);
    car->applyControls(0, 0, 0);
    EXPECT_EQ(car->driver, nullptr);
}

// takeDriver saves the car's team in lastTeam and takes over the driver's, here 3 and then 0.
// Leaving does not bring the 3 back: both fields end at 0. The hold-off of 0.5 lands on the car at
// entry and on the pedestrian at exit.
TEST_F(CarControls, ADriverBringsItsTeamAndTakesItAwayAgain)
{
    // The qualifier is needed because the new variable already hides the fixture's car() inside
    // its own initialiser.
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    EXPECT_EQ(car->ejectDriver(0), nullptr); // nobody inside: nothing changes
    car->team = 3;
    CRef<CPedestrian> p = walker();
    p->team = 0;
    car->takeDriver(p.get());
    EXPECT_EQ(car->lastTeam, 3);
    EXPECT_EQ(car->team, 0);
    EXPECT_EQ(p->vehicle, car.get());
    EXPECT_FLOAT_EQ(car->countdown, 0.5f);
    EXPECT_EQ(car->ejectDriver(0), p.get());
    EXPECT_EQ(car->lastTeam, 0);
    EXPECT_EQ(car->team, 0);
    EXPECT_EQ(p->vehicle, nullptr);
    EXPECT_FLOAT_EQ(p->countdown, 0.5f);
}
} // namespace

namespace
{
// The rows run in order on one car, each starting from the state the row before left. State 2 is a
// refusal and can be replaced, 1 is an acceptance and holds against another pedestrian, and -1 is
// closed, so that the last row's accepted request is dropped.
TEST_F(CarControls, BoardingRequestsWaitWhileOneIsAcceptedOrCleared)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    CRef<CPedestrian> first = walker();
    CRef<CPedestrian> second = walker();
    const struct
    {
        CPedestrian* who;
        bool accepted;
        int32_t state;
        CPedestrian* recorded;
    } steps[] = {
        {first.get(), false, 2, first.get()},  // refused
        {second.get(), true, 1, second.get()}, // a refusal is replaced
        {first.get(), true, 1, second.get()},  // an accepted request holds
        {nullptr, false, -1, nullptr},         // cleared
        {first.get(), true, -1, nullptr},      // and closed
    };
    for (const auto& s : steps)
    {
        car->setBoardingPedestrian(s.who, s.accepted);
        EXPECT_EQ(car->boardingState, s.state);
        EXPECT_EQ(car->boardingPed, s.recorded);
    }
}

TEST_F(CarControls, APedestrianTakingTheSeatBecomesTheDriverAndLeavesByTheDoor)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    // Set by hand so that boarding can be seen to clear it.
    car->stateFlags |= CCombatVehicle::DRIVERLESS;
    CRef<CPedestrian> p = walker();
    // The target has to be set first, because setAction is given no car and seats the pedestrian
    // in its target vehicle.
    p->setTargetVehicle(car.get());
    p->setAction(ACTION_DRIVING, 1);
    EXPECT_EQ(car->driver, p.get());
    EXPECT_EQ(car->getOperator(), p.get());
    EXPECT_EQ(car->stateFlags & CCombatVehicle::DRIVERLESS, 0u);
    EXPECT_EQ(car->boardingState, -1);

    EXPECT_EQ(car->ejectDriver(0), p.get()); // open ground: the positive door
    EXPECT_EQ(p->action, 4);
    CMatrix43 door;
    // Row 3 of a transform holds the position. The doors are checked as offsets from the car, 2 to
    // either side and 0.3 up, so the numbers do not depend on where the car stands.
    car->getDoorTransformPositive(door);
    EXPECT_FLOAT_EQ(p->transform.m[3][0], door.m[3][0]);
    EXPECT_FLOAT_EQ(door.m[3][0] - car->transform.m[3][0], 2.0f);
    EXPECT_FLOAT_EQ(door.m[3][1] - car->transform.m[3][1], 0.3f);
    car->getDoorTransformNegative(door);
    EXPECT_FLOAT_EQ(door.m[3][0] - car->transform.m[3][0], -2.0f);
}
} // namespace

TEST_F(DrivenCar, TheAiTurnsFromTheWheelbaseAndDrivesWithinFullThrottle)
{
    CRef<CCar> made = car();
    ASSERT_TRUE(made);
    // The range factor below is the root of 6.4 x 19.6 x the wheelbase. With 3.0 that is the root
    // of 376.32, about 19.4, so a different wheelbase would make the later failure misleading.
    ASSERT_FLOAT_EQ(made->wheelbase, 3.0f);
    made->resetRangeFactor();
    EXPECT_FLOAT_EQ(made->rangeFactor, std::sqrt(6.4f * 19.6f * 3.0f));
    EXPECT_EQ(made->throttleLimit(0.3f), 1.0f);
    EXPECT_EQ(made->throttleLimit(0.0f), -1.0f);
    EXPECT_EQ(made->steeringLimit(), 1.0f);
    made->setLightsOn(true, false);
    EXPECT_TRUE(made->areLightsOn());
    EXPECT_EQ(made->lightsShown, 1); // the engine runs
}

// shells[0] counts the shells still on the car. With 2, one remains after endEffectA and even an
// active AI leaves the engine off. With 1, none remains, and the engine starts if there is an AI
// and it is active.
TEST_F(CarControls, WhenTheLastHavikShellFallsOffOnlyAnActiveAIRestartsTheEngine)
{
    const struct
    {
        int stuck;
        bool ai, active, starts;
    } cases[] = {
        {1, true, true, true},
        {2, true, true, false},
        {1, true, false, false},
        {1, false, false, false},
    };
    for (const auto& c : cases)
    {
        CRef<CCar> car = drivenCar(false);
        ASSERT_TRUE(car);
        if (c.ai)
        {
            giveAI(*car).aiActive = c.active;
        }
        car->shells[0] = c.stuck;
        car->engine.running = 0;
        car->engine.busyTime = 0.0f;
        car->engine.startIfStopped(false); // a Havik shell keeps it off
        EXPECT_EQ(car->engine.running, 0);
        car->endEffectA();
        EXPECT_EQ(car->engine.running != 0, c.starts) << c.stuck << c.ai << c.active;
    }
}

TEST_F(CarControls, ADriverLeavingDropsTheControllersTarget)
{
    CRef<CCar> target = car();
    CRef<CCar> car = drivenCar(false);
    ASSERT_TRUE(car && target);
    CVehicleAI& ai = giveAI(*car);
    ai.setTarget(target.get());
    // Confirms that the target was really set, so the null at the end is known to come from
    // ejectDriver.
    ASSERT_EQ(ai.target, target.get());
    car->ejectDriver(0);
    EXPECT_EQ(ai.target, nullptr);
}

// The car's control step hands the Poetry key to its driver's voice: with no enemy about, the
// taunt of a lead-in, a body and a tail.
TEST_F(CarControls, ThePoetryKeyMakesTheDriverSpeak)
{
    CSoundManager manager;
    gSoundManager = &manager;
    manager.channels[1].capacity = 10;
    // The kind number does not give the speaking order: the taunt queues kind 1, then 0, then 2.
    // Kind 3 is registered to show that it is left out here.
    for (const auto& [kind, name] :
         {std::pair<int32_t, const char*>{1, "IN"}, {0, "BODY"}, {2, "TAIL"}, {3, "LINE"}})
    {
        manager.addNamedSound(kind, name);
    }
    // Declared after the manager and so destroyed before it, while gSoundManager still points to a
    // live object.
    CRef<CCar> car = drivenCar(true);
    ASSERT_TRUE(car);
    player->slots[POETRY]->setValue(1.0f);
    car->applyControls(0, 0, 0);
    player->slots[POETRY]->setValue(0.0f);
    std::vector<std::string> said;
    // The queue is linked through the sounds themselves, so following next yields them in queue
    // order and each link can be cast down to its sound.
    for (const CLinkedObject* link = manager.queueFirst; link != nullptr; link = link->next)
    {
        said.push_back(static_cast<const CSoundInstance*>(link)->soundName);
    }
    EXPECT_EQ(said, (std::vector<std::string>{"IN", "BODY", "TAIL"}));
}
