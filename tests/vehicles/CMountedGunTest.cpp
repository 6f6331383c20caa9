/*
 * Drives a car's pair of side guns through raising, firing, recoiling and lowering in steps of
 * 0.05 s, and checks the states and the bullets that result. The fixture supplies the gun meshes
 * before a car is made and puts its own controls and update list behind the globals. hold() then
 * sets the look axis and the trigger and steps the pair. Shots are counted by finding bullets in
 * that update list. The guns answer the controls only while their car is the viewed object.
 */
#include "vehicles/CMountedGun.h"

#include "DrivenCarFiles.h"
#include "core/CGameClock.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "input/CControls.h"
#include "vehicles/VehicleControls.h"
#include "weapons/CBullet.h"

#include <gtest/gtest.h>

namespace
{
constexpr float STEP = 0.05f; // seconds

// A gun whose one sequence runs for a second, with its muzzle below it.
std::string gunMesh()
{
    std::vector<TestMeshObject> objects = {frameObject("ROOT", -1, -1, 1),
                                           frameObject("GUN", 0, -1, 2),
                                           frameObject("GUNPOF", 1, -1, -1, 0.2f)};
    // Two keys of four numbers, the time first: the second key, at 1.0, gives the one second
    // expected in endTime.
    objects[1].moves = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.0f};
    return CMeshFileWriter(true).write({TestMaterial()}, objects);
}

// An activated car whose side guns the player's record works while it is the viewed object.
class MountedGuns : public DrivenCar
{
  protected:
    void SetUp() override
    {
        DrivenCar::SetUp();
        files({{"L_VSHTTA.six", gunMesh()}, {"R_VSHTTA.six", gunMesh()}});
        gUpdateList = &updates;
        gPlayerControls = player.get();
    }
    void TearDown() override
    {
        gPlayerControls = savedControls;
        gViewedObject = nullptr;
        // Objects still in the list, such as fired bullets, must be released before removeAll()
        // makes them unreachable from here.
        for (CObjectHeader* o = updates.first(); o != nullptr; o = updates.next())
        {
            o->release();
        }
        updates.removeAll();
        gUpdateList = nullptr;
        DrivenCar::TearDown();
    }
    // Holds the look axis and the trigger for the seconds, one frame of the game clock a step.
    void hold(CMountedGunPair& pair, float look, bool fire, float seconds)
    {
        player->slots[vehiclecontrols::SLOT_LOOK]->setValue(look);
        player->slots[vehiclecontrols::SLOT_FIRE]->setValue(fire ? 1.0f : 0.0f);
        // The margin absorbs rounding in the sum of steps: 0.2 s is meant to be four updates, and
        // a t landing just under 0.2 would add a fifth.
        for (float t = 0.0f; t < seconds - 1e-4f; t += STEP)
        {
            ++gGameClock.frameCount;
            pair.update(STEP);
        }
    }
    int bullets()
    {
        int count = 0;
        for (CObjectHeader* o = updates.first(); o != nullptr; o = updates.next())
        {
            count += o->isKindOf(CBullet::TAG) ? 1 : 0;
        }
        return count;
    }

    CList<CObjectHeader> updates;
    CRef<CVehicleControls> player = CRef<CVehicleControls>::adopt(new CVehicleControls());
    // Taken when the fixture is constructed, so before SetUp() replaces the global.
    CControls* savedControls = gPlayerControls;
};

TEST_F(MountedGuns, TheCarMakesItsPairWithBothGunsStowed)
{
    CRef<CCar> made = car();
    ASSERT_TRUE(made && made->gunPair);
    CMountedGunPair& pair = *made->gunPair;
    EXPECT_EQ(pair.state, 0);
    EXPECT_FLOAT_EQ(pair.leftGun->endTime, 1.0f);
    EXPECT_FLOAT_EQ(pair.leftGun->raiseTime, 0.666667f);
    ASSERT_NE(pair.rightGun->muzzleNode, nullptr);
    EXPECT_STREQ(pair.rightGun->muzzleNode->name(), "GUNPOF");
}

TEST_F(MountedGuns, HoldingTheTriggerFiresOncePerRecoil)
{
    CRef<CCar> made = car();
    ASSERT_TRUE(made && made->gunPair);
    CMountedGunPair& pair = *made->gunPair;
    gViewedObject = made.get();
    hold(pair, -1.0f, false, 0.8f); // look right: the right gun comes up in 2/3 s
    EXPECT_EQ(pair.state, CMountedGunPair::RIGHT_RAISED);
    hold(pair, -1.0f, true, STEP);
    EXPECT_EQ(pair.state, CMountedGunPair::RIGHT_RECOILING);
    EXPECT_EQ(bullets(), 1);
    hold(pair, -1.0f, true, 0.2f); // the recoil lasts 1/3 s
    EXPECT_EQ(bullets(), 1);
    // Counted from the first shot this ends at about 0.5 s, past one recoil of 1/3 s but short of
    // two, so exactly one more bullet is due.
    hold(pair, -1.0f, true, 0.3f);
    EXPECT_EQ(bullets(), 2);
    hold(pair, 0.0f, false, 1.0f); // looking ahead lowers it
    EXPECT_EQ(pair.state, 0);
    EXPECT_EQ(pair.rightGun->state, CMountedGun::STOWED);
}

TEST_F(MountedGuns, AGunStillComingUpIsNotTurnedByTheOtherSide)
{
    CRef<CCar> made = car();
    ASSERT_TRUE(made && made->gunPair);
    CMountedGunPair& pair = *made->gunPair;
    gViewedObject = made.get();
    hold(pair, 1.0f, false, 0.2f);
    EXPECT_EQ(pair.state, CMountedGunPair::LEFT_RAISING);
    // At 0.2 s the left gun is still short of its 2/3 s, so the opposite look must neither turn it
    // back nor start the right gun.
    hold(pair, -1.0f, false, 0.2f);
    EXPECT_EQ(pair.state, CMountedGunPair::LEFT_RAISING);
    hold(pair, 0.0f, false, 1.0f);
    EXPECT_EQ(pair.state, 0);
    EXPECT_EQ(pair.rightGun->state, CMountedGun::STOWED);
}

TEST_F(MountedGuns, ACarNotViewedOnlyLowersItsGuns)
{
    CRef<CCar> made = car();
    ASSERT_TRUE(made && made->gunPair);
    CMountedGunPair& pair = *made->gunPair;
    gViewedObject = made.get();
    hold(pair, 1.0f, false, 0.8f);
    ASSERT_EQ(pair.state, CMountedGunPair::LEFT_RAISED);
    gViewedObject = nullptr;
    // Look and trigger stay held, yet they no longer count once the car is not viewed: the raised
    // gun goes down without a shot.
    hold(pair, 1.0f, true, 1.0f);
    EXPECT_EQ(pair.state, 0);
    EXPECT_EQ(bullets(), 0);
}
} // namespace
