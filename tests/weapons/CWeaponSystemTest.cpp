/*
 * Exercises a rack of six slots with weapons built in memory: slot order, selection and triggering
 * by family, shields, ammunition, hiding, saving and the shield sound. Most tests hold their own
 * reference to each weapon besides the rack's, so they can read a weapon directly after acting
 * through the rack. Time passes only through the argument of update. The globals gViewedObject and
 * gSoundManager outlive a test, so a test that sets one puts it back before its own objects go.
 */
#include "weapons/CWeaponSystem.h"

#include "WeaponTestSupport.h"
#include "core/WorldGlobals.h"
#include "sound/CSoundInstance.h"
#include "sound/CSoundManager.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace
{
// A weapon of a family with ammunition, made with one reference owned by the test.
CRef<CTestWeapon> gun(int32_t group, int32_t ammo, const char* cockpit = "", int32_t mount = 0)
{
    // The group becomes groupId, by which the rack forms families. With maxAmmo fixed at 10, an
    // ammo of 0 makes an empty gun and 5 a half full one.
    CRef<CTestWeapon> weapon = CRef<CTestWeapon>::adopt(new CTestWeapon("Gun", mount));
    weapon->groupId = group;
    weapon->maxAmmo = 10;
    weapon->ammo = ammo;
    std::snprintf(weapon->cockpitName, sizeof(weapon->cockpitName), "%s", cockpit);
    return weapon;
}

// Answers to LASER_TAG as well as to the tags of its base, which is enough for scaleAmmo to treat
// it as a laser.
class CLaser : public CTestWeapon
{
  public:
    CLaser() : CTestWeapon("Cutting_Laser", 0) {}
    bool isKindOf(uint32_t tag) const override
    {
        return tag == CWeaponSystem::LASER_TAG || CTestWeapon::isKindOf(tag);
    }
};
} // namespace

TEST(CWeaponSystem, KeepsAFamilyTogetherInTheOrderAdded)
{
    CWeaponSystem system(6, nullptr);
    CRef<CTestWeapon> gunA = gun(1, 5, "gmlight1 Light MG");
    CRef<CTestWeapon> rocket = gun(2, 5, "Rockets grlfirit");
    CRef<CTestWeapon> gunB = gun(1, 5, "GMLIGHT1");
    CRef<CTestWeapon> bumper = gun(-1, 5, "gbumper1", 4);
    for (CTestWeapon* weapon : {gunA.get(), rocket.get(), gunB.get(), bumper.get()})
    {
        system.addWeapon(weapon);
    }
    EXPECT_EQ(system.weaponCount, 4);
    // gunB is added third but goes to slot 1 beside gunA, which moves the rocket from slot 1 to
    // slot 2.
    const CWeapon* expected[] = {gunA.get(), gunB.get(), rocket.get(), bumper.get()};
    // The kinds must move together with their weapons. An empty slot holds 27, the same index that
    // weaponKindIndex gives for null or an unknown name.
    const int32_t kinds[] = {0, 0, 6, 21, 27, 27};
    for (int slot = 0; slot < 6; ++slot)
    {
        EXPECT_EQ(system.weapon(slot), slot < 4 ? expected[slot] : nullptr) << slot;
        EXPECT_EQ(system.kinds[slot], kinds[slot]) << slot;
    }
    // One reference is the test's, the other the rack's.
    EXPECT_EQ(gunA->refCount(), 2);
    for (int extra = 0; extra < 3; ++extra)
    {
        // The temporary reference ends with this statement, so the rack's own must keep the weapon
        // alive. Two of the three fill slots 4 and 5.
        system.addWeapon(gun(3, 1).get());
    }
    EXPECT_EQ(system.weaponCount, 6); // a seventh is not kept
}

TEST(CWeaponSystem, WeaponKindFromTheCockpitName)
{
    const struct
    {
        const char* cockpit;
        int32_t kind;
    } cases[] = {{"gmlight1", 0},           {"Heavy gmheavyt", 3}, {"guplink1 gmlight1", 26},
                 {"gmlight", 27},           {"gmlight1x", 27},     {"", 27},
                 {"  gdpspray\tPaint", 20}, {"None", 27}};
    // A name counts only as a whole word, so neither gmlight nor gmlight1x matches, but it may
    // follow other words, blanks or a tab. With two known names the result is 26 and not the 0 of
    // gmlight1: a lower index does not take precedence.
    for (const auto& c : cases)
    {
        EXPECT_EQ(CWeaponSystem::weaponKindIndex(gun(1, 1, c.cockpit).get()), c.kind) << c.cockpit;
    }
    EXPECT_EQ(CWeaponSystem::weaponKindIndex(nullptr), 27);
}

TEST(CWeaponSystem, TriggersTheSelectedFamilyWhenGrouping)
{
    CWeaponSystem system(6, nullptr);
    CRef<CTestWeapon> gunA = gun(1, 5), gunB = gun(1, 5), rocket = gun(2, 5);
    CRef<CTestWeapon> dropper = gun(1, 5, "", 4); // bumper and dropper mounts never group
    for (CTestWeapon* weapon : {gunA.get(), gunB.get(), rocket.get(), dropper.get()})
    {
        system.addWeapon(weapon);
    }
    ASSERT_EQ(system.weapon(2), dropper.get()); // placed with its family
    for (uint8_t grouping : {1, 0})
    {
        SCOPED_TRACE(int(grouping));
        system.grouping = grouping;
        // Slot -1 stands for the selected weapon, here slot 0. With grouping on, the pull reaches
        // the rest of its family; with it off, gunA alone.
        system.setTrigger(true, -1);
        EXPECT_TRUE(gunA->isTriggered());
        EXPECT_EQ(gunB->isTriggered(), grouping == 1);
        EXPECT_FALSE(rocket->isTriggered());
        EXPECT_FALSE(dropper->isTriggered());
        // No update runs here to clear the triggers, so they are released by hand; otherwise gunB
        // would still be pulled in the pass without grouping.
        system.setTrigger(false, -1);
        EXPECT_FALSE(gunA->isTriggered());
    }
    // A slot given by number is triggered whatever the selection is.
    system.setTrigger(true, 3);
    EXPECT_TRUE(rocket->isTriggered());
    system.setTrigger(true, 5); // an empty slot
}

TEST(CWeaponSystem, CyclesToTheNextFamilyWithAmmunition)
{
    const struct
    {
        const char* what;
        int32_t rocketAmmo;
        int32_t mineAmmo;
        bool allowEmpty;
        int32_t selected;
    } cases[] = {
        {"next family", 5, 5, false, 2},
        {"skips an empty family", 0, 5, false, 3},
        {"nothing else: keeps the selection", 0, 0, false, 0},
        {"nothing else, empty allowed: first empty family", 0, 0, true, 2},
    };
    // The slots are gunA 0, gunB 1, rocket 2 and mine 3. From slot 0 the next family starts at 2,
    // because slot 1 belongs to the family already selected.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CWeaponSystem system(6, nullptr);
        CRef<CTestWeapon> gunA = gun(1, 5), gunB = gun(1, 5);
        CRef<CTestWeapon> rocket = gun(2, c.rocketAmmo), mine = gun(3, c.mineAmmo);
        for (CTestWeapon* weapon : {gunA.get(), gunB.get(), rocket.get(), mine.get()})
        {
            system.addWeapon(weapon);
        }
        system.selectNextWeapon(false, c.allowEmpty);
        EXPECT_EQ(system.selectedWeapon, c.selected);
    }
}

TEST(CWeaponSystem, ThePlayersEmptyGroupGivesWayAfterAWhile)
{
    CHierarchyNode* car = new CHierarchyNode("car");
    CWeaponSystem system(6, car);
    CRef<CTestWeapon> empty = gun(1, 0), full = gun(2, 5);
    system.addWeapon(empty.get());
    system.addWeapon(full.get());
    gViewedObject = nullptr;
    // A whole second is longer than the limit of 0.8 s, so the unchanged selection shows that the
    // wait does not count for a vehicle that is not viewed.
    system.update(1.0f); // not the player's vehicle
    EXPECT_EQ(system.selectedWeapon, 0);
    gViewedObject = car;
    // Steps of 0.25 s add up exactly in binary: three give 0.75 s, and the fourth reaches 1.0 s
    // and passes the limit.
    for (int frame = 0; frame < 3; ++frame)
    {
        system.update(0.25f);
    }
    EXPECT_EQ(system.selectedWeapon, 0); // 0.75 s is not yet more than 0.8 s
    system.update(0.25f);
    EXPECT_EQ(system.selectedWeapon, 1);
    EXPECT_EQ(system.emptyWeaponTime, 0.0f);
    // Cleared before the release, so that the global never points to a freed node.
    gViewedObject = nullptr;
    car->release();
}

TEST(CWeaponSystem, ShieldsAbsorbOnlyTheirWholeKind)
{
    CWeaponSystem system(6, nullptr);
    system.addShield(0x10);
    system.addShield(0x20);
    EXPECT_TRUE(system.areShieldsIdle());
    // A hit of 0x30 shares a bit with each shield but is covered by neither, so an overlap is not
    // enough.
    EXPECT_FALSE(system.absorbHit(0x30));
    EXPECT_TRUE(system.absorbHit(0x20));
    EXPECT_FLOAT_EQ(system.getShieldFraction(1), 1.0f);
    // An idle shield reports -1, which keeps it apart from one that has just run down towards 0.
    EXPECT_EQ(system.getShieldFraction(0), -1.0f);
    system.update(0.5f);
    // A flash lasts 2.5 s: after 0.5 s there remains 1 - 0.5 / 2.5 = 0.8.
    EXPECT_FLOAT_EQ(system.getShieldFraction(1), 0.8f);
    EXPECT_FALSE(system.areShieldsIdle());
    EXPECT_TRUE(system.absorbHit(0x20));
    EXPECT_FLOAT_EQ(system.getShieldFraction(1), 1.0f); // restarts on the second hit
    system.update(2.5f);
    EXPECT_TRUE(system.areShieldsIdle());
    EXPECT_EQ(system.getShieldFraction(1), -1.0f);

    // The colours go by index, and the first two belong to the shields 0x10 and 0x20 added above.
    // Then 0x01 has 0xff3f3f and 0x40 has 0xffffff, while 0x04 and 0x02 have no colour and give 0.
    const uint32_t colours[] = {0x3fff3f, 0x3f3fff, 0xff3f3f, 0xffffff, 0, 0};
    system.addShield(0x01);
    system.addShield(0x40);
    system.addShield(0x04);
    system.addShield(0x02);
    system.addShield(0x08); // a seventh is not kept
    EXPECT_EQ(system.shieldCount, 6);
    for (int index = 0; index < 6; ++index)
    {
        EXPECT_EQ(system.getShieldColour(index), colours[index]) << index;
    }
    EXPECT_EQ(system.getShieldColour(6), 0u);
    EXPECT_EQ(system.getShieldKind(6), 0);
    EXPECT_EQ(system.getShieldKind(-1), 0);
}

TEST(CWeaponSystem, ScalesAmmunitionButNotALasersAndAnswersTheLockQuestion)
{
    CWeaponSystem system(6, nullptr);
    // With an empty rack there is no selected weapon to ask, and the answer is false.
    EXPECT_FALSE(system.canAimSelectedWeapon());
    CRef<CTestWeapon> launcher = gun(1, 0);
    launcher->maxAmmo = 25;
    CRef<CLaser> laser = CRef<CLaser>::adopt(new CLaser());
    laser->maxAmmo = 25;
    laser->ammo = 3;
    system.addWeapon(launcher.get());
    system.addWeapon(laser.get());
    system.scaleAmmo(1.5f);
    // 25 * 1.5 = 37.5 is cut to 37, and the empty launcher is filled to the new maximum. The laser
    // starts from the same maximum and must keep both numbers.
    EXPECT_EQ(launcher->maxAmmo, 37);
    EXPECT_EQ(launcher->ammo, 37);
    EXPECT_EQ(laser->maxAmmo, 25);
    EXPECT_EQ(laser->ammo, 3);

    const struct
    {
        int32_t lockKind;
        int32_t ammo;
        bool aims;
    } cases[] = {{1, 5, true}, {2, 5, true}, {0, 5, false}, {3, 5, false}, {1, 0, false}};
    // The launcher is in slot 0, which is selected from the start. Lock kinds 1 and 2 can aim, but
    // only with ammunition left.
    for (const auto& c : cases)
    {
        launcher->lockKind = c.lockKind;
        launcher->ammo = c.ammo;
        EXPECT_EQ(system.canAimSelectedWeapon(), c.aims) << c.lockKind << " " << c.ammo;
    }
}

TEST(CWeaponSystem, HidesEachWeaponWithItsChildrenOnly)
{
    CWeaponSystem system(6, nullptr);
    CHierarchyNode* hardPoint = new CHierarchyNode("H_TOP");
    CTestWeapon* weapon = new CTestWeapon("Gun", 1);
    CHierarchyNode* barrel = new CHierarchyNode(weapon, "GUN_PF");
    weapon->addChild(barrel);
    // The lamp is a sibling of the weapon under the same hard point; hiding that went on from the
    // weapon to its siblings could reach it.
    CHierarchyNode* neighbour = new CHierarchyNode(hardPoint, "lamp");
    hardPoint->addChild(neighbour);
    hardPoint->addChild(weapon);
    system.addWeapon(weapon);
    system.setWeaponsHidden(true);
    EXPECT_TRUE(weapon->isHidden());
    EXPECT_TRUE(barrel->isHidden());
    EXPECT_FALSE(neighbour->isHidden());
    system.setWeaponsHidden(false);
    EXPECT_FALSE(barrel->isHidden());
    // The rack counts a reference of its own, so the weapon outlives this release until the rack
    // goes.
    hardPoint->release();
}

TEST(CWeaponSystem, LoadingKeepsTheRackTheVehicleRebuilt)
{
    // The saved rack's guns hold 7, 8, ... rounds; the rebuilt rack's 3 each.
    const struct
    {
        const char* name;
        int saved;
        int rebuilt;
        bool loads;
    } cases[] = {
        {"the same rack", 2, 2, true},
        {"the definition gained a gun", 1, 2, true},
        {"the definition lost a gun", 2, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CRef<CTestWeapon>> guns;
        CWeaponSystem saved(6, nullptr);
        for (int i = 0; i < c.saved; ++i)
        {
            // Each gun gets a group of its own, so no family is gathered and gun i stays in slot
            // i; its 7 + i rounds then identify the slot it was saved from.
            guns.push_back(gun(i + 1, 7 + i));
            saved.addWeapon(guns.back().get());
        }
        for (int32_t kind = 0; kind < CSpecial::KIND_COUNT; ++kind)
        {
            // Both numbers differ from kind to kind, so specials read back in the wrong order
            // would show.
            saved.specials[kind]->maxCharges = kind + 2;
            saved.specials[kind]->charges = kind;
        }
        std::unique_ptr<FILE, int (*)(FILE*)> stream(std::tmpfile(), std::fclose);
        // The second argument chooses the direction: true writes the rack, false reads it.
        ASSERT_TRUE(saved.serialize(stream.get(), true, false));
        std::rewind(stream.get());

        CWeaponSystem loaded(6, nullptr);
        for (int i = 0; i < c.rebuilt; ++i)
        {
            guns.push_back(gun(i + 1, 3));
            loaded.addWeapon(guns.back().get());
        }
        EXPECT_EQ(loaded.serialize(stream.get(), false, false), c.loads);
        EXPECT_EQ(loaded.weaponCount, c.rebuilt);
        for (int slot = 0; slot < c.rebuilt; ++slot)
        {
            // A rebuilt slot beyond the saved ones keeps its 3 rounds. After a refused load every
            // slot keeps them, so the count must be checked before any weapon is changed.
            const bool restored = c.loads && slot < c.saved;
            EXPECT_EQ(loaded.weapon(slot)->ammo, restored ? 7 + slot : 3) << slot;
        }
        // The specials are compared only after a load that succeeded.
        for (int32_t kind = 0; c.loads && kind < CSpecial::KIND_COUNT; ++kind)
        {
            EXPECT_EQ(loaded.specials[kind]->charges, kind);
            EXPECT_EQ(loaded.specials[kind]->maxCharges, kind + 2);
        }
    }
}

// The shields' flash sound "shield.wav" is made with the rack when there is a sound manager, and
// released with it.
TEST(CWeaponSystem, TheShieldSoundIsMadeAndReleasedWithTheRack)
{
    {
        CWeaponSystem silent(6, nullptr);
        EXPECT_EQ(silent.shieldSound, nullptr);
        silent.addShield(0x10);
        EXPECT_TRUE(silent.absorbHit(0x10)); // flashes without a sound
    }
    CSoundManager manager;
    // The manager is a local object, so the previous pointer is kept here and restored before the
    // manager goes.
    CSoundManager* const previous = std::exchange(gSoundManager, &manager);
    CSoundInstance* sound = nullptr;
    {
        CWeaponSystem system(6, nullptr);
        sound = system.shieldSound;
        ASSERT_NE(sound, nullptr);
        // This extra reference keeps the instance readable after the rack has gone, for the checks
        // of isAlive and refCount below.
        sound->addRef();
        system.addShield(0x10);
        EXPECT_TRUE(system.absorbHit(0x10));
        // The second hit comes while the first flash still runs, and restarts it with the sound in
        // place.
        EXPECT_TRUE(system.absorbHit(0x10));
        EXPECT_FLOAT_EQ(system.getShieldFraction(0), 1.0f);
    }
    EXPECT_FALSE(sound->isAlive());
    EXPECT_EQ(sound->refCount(), 1);
    // The last reference is given up while the manager still exists.
    sound->release();
    gSoundManager = previous;
}
