/*
 * Checks how a gun takes its type, file and ammunition from its tag, when a held trigger fires,
 * and what a shot leaves in the world. files() supplies the weapon files as text and has to run
 * before a gun is built, because the ammunition from the file is already in place when
 * createWeapon returns. Shots are seen through gUpdateList: an UpdateList points it at its own
 * list, and a launched projectile turns up there. It must therefore exist before the gun fires.
 */
#include "weapons/CGenericGun.h"

#include "WeaponTestSupport.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "weapons/CProjectile.h"
#include "weapons/CWeaponBuilder.h"

namespace
{
class CGenericGunFiles : public CWeaponFiles
{
};
} // namespace

// The first tag has the case of its letters swapped and must still find its row, so tags match
// without regard to case. A new gun starts full: Max_Ammo 7 and 3 come back as ammo.
TEST_F(CGenericGunFiles, TheTagPicksFileFamilyAndType)
{
    files({{"gccannot.wdf", "Weapon_Name C\n{\nMax_Ammo 7\nFire_Rate 2\n}\n"},
           {"grlfirtt.wdf", "Weapon_Name R\n{\nMax_Ammo 3\n}\n"}});
    const struct
    {
        const char* tag;
        int32_t weaponType;
        const char* fileName;
        int32_t groupId;
        int32_t ammo;
    } cases[] = {
        {"tURRETED_cANNON", 3, "gccannot.wdf", 0, 7},
        {"Turreted_Rocket_Launcher", 4, "grlfirtt.wdf", 1, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tag);
        CRef<CWeapon> weapon = CRef<CWeapon>::adopt(CWeaponBuilder::createWeapon(c.tag, "", 2));
        auto* gun = dynamic_cast<CGenericGun*>(weapon.get());
        ASSERT_NE(gun, nullptr);
        EXPECT_EQ(gun->weaponType, c.weaponType);
        EXPECT_STREQ(gun->fileName, c.fileName);
        EXPECT_EQ(gun->groupId, c.groupId);
        EXPECT_EQ(gun->ammo, c.ammo);
        EXPECT_EQ(gun->mountKind, 2);
    }
    // Each gun loads its shot's shape when it is built; this folder has none, and says so.
    EXPECT_EQ(boxTexts(),
              (std::vector<std::string>{": Can't find the SIX mesh a_can1.six (or .sbx)",
                                        ": Can't find the SIX mesh mrlfirit.six (or .sbx)"}));
}

TEST_F(CGenericGunFiles, SixteenTagsHaveBuildersAndTheFlameThrowerNamesDoNot)
{
    files({});
    const char* built[] = {"Light_Machine_Gun",
                           "Turreted_Light_Machine_Gun",
                           "Heavy_Machine_Gun",
                           "Turreted_Heavy_Machine_Gun",
                           "Cannon",
                           "Turreted_Cannon",
                           "Rocket_Launcher",
                           "Turreted_Rocket_Launcher",
                           "IR_Missile_Launcher",
                           "Radar_Missile_Launcher",
                           "Chip_Launcher",
                           "Havik_Launcher",
                           "Magma_Launcher",
                           "Mortar",
                           "Mine_Dropper",
                           "Smoke_Sprayer"};
    for (const char* tag : built)
    {
        CRef<CWeapon> weapon = CRef<CWeapon>::adopt(CWeaponBuilder::createWeapon(tag, "", 0));
        EXPECT_NE(dynamic_cast<CGenericGun*>(weapon.get()), nullptr) << tag;
    }
    // Building the guns above without weapon files can leave message boxes of its own. They are
    // cleared here so that the two counted below come from the refused tags alone.
    platform.userInterface().clearMessageBoxes();
    for (const char* tag : {"Turreted_IR_Missile_Launcher", "Turreted_Radar_Missile_Launcher"})
    {
        EXPECT_EQ(CWeaponBuilder::createWeapon(tag, "", 0), nullptr) << tag;
    }
    EXPECT_EQ(boxTexts().size(), 2u);
    // Built directly, the unregistered names still act as their rows say.
    CRef<CGenericGun> flame = CRef<CGenericGun>::adopt(new CGenericGun("Flame_Thrower", 0));
    EXPECT_EQ(flame->weaponType, 15);
    EXPECT_EQ(flame->groupId, 5);
    // A name without a row still makes a gun, of weapon type 0, instead of failing.
    CRef<CGenericGun> stranger = CRef<CGenericGun>::adopt(new CGenericGun("Water_Pistol", 0));
    EXPECT_EQ(stranger->weaponType, 0);
    EXPECT_STREQ(stranger->fileName, "");
}

TEST(CGenericGun, SpendsOneRoundAShotAndMendsANegativeCount)
{
    CRef<CGenericGun> gun = CRef<CGenericGun>::adopt(new CGenericGun("Water_Pistol", 0));
    gun->maxAmmo = 5;
    gun->ammo = 1;
    // Shorter than the 0.2 s frames below, so the interval never holds a shot back. With one round
    // and four frames, only the ammunition count can stop the gun, and it must stop at 0, not run
    // on to -3.
    gun->fireInterval = 0.1f;
    for (int frame = 0; frame < 4; ++frame)
    {
        gun->setTrigger(true);
        gun->update(0.2f);
    }
    EXPECT_EQ(gun->ammo, 0);
    // A count below zero is set to 0 by the next shot, not lowered to -4, and a further shot at 0
    // leaves it there.
    gun->ammo = -3;
    gun->fireSingle(0.1f);
    EXPECT_EQ(gun->ammo, 0);
    gun->fireSingle(0.1f);
    EXPECT_EQ(gun->ammo, 0);
}

namespace
{
// A world's update list for one test; releases what the guns put there.
struct UpdateList
{
    UpdateList() { gUpdateList = &list; }
    ~UpdateList()
    {
        for (CObjectHeader* object = list.first(); object != nullptr; object = list.next())
        {
            object->release();
        }
        // Goes back to null, not to an earlier list, so only one UpdateList may be in use at a
        // time.
        gUpdateList = nullptr;
    }
    // Counts by walking the list. next() takes no argument, so the list itself keeps the place,
    // and calling this in the middle of another walk would disturb that walk.
    int size()
    {
        int count = 0;
        for (CObjectHeader* object = list.first(); object != nullptr; object = list.next())
        {
            ++count;
        }
        return count;
    }
    CList<CObjectHeader> list;
};

// Builds a gun and takes over the reference that createWeapon returns. The cast is unchecked, so
// the tag must be one whose builder makes a CGenericGun.
CRef<CGenericGun> gunWithFile(const char* tag)
{
    return CRef<CGenericGun>::adopt(
        static_cast<CGenericGun*>(CWeaponBuilder::createWeapon(tag, "", 0)));
}
} // namespace

// At four shots a second, 0.25 s must pass between shots. Two frames of 0.1 s are too few and
// three are enough, so every third frame fires. Three shots leave 7 of the 10 rounds.
TEST_F(CGenericGunFiles, AHeldTriggerFiresOnFramesOneFourAndSeven)
{
    files({{"gmlight1.wdf", "Weapon_Name L\n{\nMax_Ammo 10\nFire_Rate 4\n"
                            "Bullet_Velocity 200\nMax_Range 300\n}\n"}});
    // Declared before the gun and so destroyed after it: the list outlives the gun that fires into
    // it.
    UpdateList world;
    CRef<CGenericGun> gun = gunWithFile("Light_Machine_Gun");
    std::vector<int> firedOn;
    for (int frame = 1; frame <= 8; ++frame)
    {
        const int before = world.size();
        gun->setTrigger(true);
        gun->update(0.1f);
        if (world.size() > before)
        {
            firedOn.push_back(frame);
        }
    }
    EXPECT_EQ(firedOn, (std::vector<int>{1, 4, 7}));
    EXPECT_EQ(gun->ammo, 7);
    CObjectHeader* first = world.list.first();
    // The kind is checked first because the cast below is not. Flight time is range over speed:
    // 300 / 200 = 1.5 s.
    ASSERT_TRUE(first->isKindOf(CProjectile::TAG));
    EXPECT_FLOAT_EQ(static_cast<CProjectile*>(first)->flightTime, 1.5f);
}

TEST_F(CGenericGunFiles, ShotsCatchUpWithTheTimeSinceTheyLeft)
{
    // Range 300 at speed 100 gives 3 s of flight, so even the shell fired 2 s ago is still on its
    // way, at z 200.
    files({{"gccannon.wdf", "Weapon_Name C\n{\nMax_Ammo 4\nBullet_Velocity 100\n"
                            "Max_Range 300\n}\n"}});
    const struct
    {
        float timeAgo;
        float age;
    } cases[] = {{0.0f, 0.0f}, {0.12f, 0.12f}, {2.0f, 2.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.timeAgo);
        UpdateList world;
        CRef<CGenericGun> gun = gunWithFile("Cannon");
        gun->fire(0.1f, c.timeAgo);
        ASSERT_EQ(world.size(), 1);
        auto* shell = static_cast<CProjectile*>(world.list.first());
        EXPECT_NEAR(shell->age, c.age, 1e-5f);
        EXPECT_NEAR(shell->position.z, 100.0f * c.age, 1e-3f);
    }
}

TEST_F(CGenericGunFiles, TheSmokeSprayerSpendsARoundButLaunchesNothing)
{
    files({{"gdsmoke.wdf", "Weapon_Name S\n{\nMax_Ammo 3\n}\n"}});
    UpdateList world;
    CRef<CGenericGun> gun = gunWithFile("Smoke_Sprayer");
    gun->fireSingle(0.1f);
    // The round is spent, 3 to 2, although no projectile reaches the list.
    EXPECT_EQ(gun->ammo, 2);
    EXPECT_EQ(world.size(), 0);
}
