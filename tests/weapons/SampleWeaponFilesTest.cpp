#include "WeaponTestSupport.h"
#include "core/CGameConfig.h"
#include "core/CList.h"
#include "core/CNameRegistry.h"
#include "core/CObjectBuilder.h"
#include "core/WorldGlobals.h"
#include "weapons/CGenericGun.h"
#include "weapons/CRocket.h"
#include "weapons/CSpecial.h"
#include "weapons/CWeaponSystem.h"

#include <cstring>
#include <filesystem>

// Every weapon file of the sample data folder (found through the weapon search directory) reads
// without a complaint, keeps its whole cockpit name and names a weapon kind (the smoke sprayer has
// none of its own).
TEST(SampleWeaponFiles, ReadCleanlyWithTheirKinds)
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(std::string(GS_SOURCE_DIR) + "/data");
    initFileSystem(nullptr);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator("weapons"))
    {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".wdf" || name.starts_with("gsp"))
        {
            continue;
        }
        SCOPED_TRACE(name);
        ++files;
        CRef<CTestWeapon> weapon =
            CRef<CTestWeapon>::adopt(new CTestWeapon("Sample", 0, name.c_str()));
        const int32_t kind = CWeaponSystem::weaponKindIndex(weapon.get());
        EXPECT_EQ(kind == CWeaponSystem::NO_KIND, name == "gdsmoke.wdf");
        EXPECT_NE(weapon->cockpitName[std::strlen(weapon->cockpitName) - 1], '\r');
        EXPECT_GT(weapon->fireRate, 0.0f);
        EXPECT_FLOAT_EQ(weapon->fireInterval, 1.0f / weapon->fireRate);
        // Every mount kind finds its frame in the weapon's geometry, with a muzzle below it.
        for (int32_t mount = 0; mount <= 6; ++mount)
        {
            CRef<CTestWeapon> mounted =
                CRef<CTestWeapon>::adopt(new CTestWeapon("Sample", mount, name.c_str()));
            EXPECT_NE(mounted->firstChild, nullptr) << mount;
            EXPECT_NE(mounted->muzzleNode, nullptr) << mount;
        }
    }
    EXPECT_EQ(files, 28);
    // Each special's own file gives it charges and a cockpit name.
    for (int32_t kind = 0; kind < CSpecial::KIND_COUNT; ++kind)
    {
        CRef<CSpecial> special = CRef<CSpecial>::adopt(new CSpecial(nullptr, kind, 1));
        EXPECT_GT(special->maxCharges, 0) << kind;
        EXPECT_NE(special->cockpitName[0], '\0') << kind;
    }
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());

    // The sample car carries three of them, each shaped and with its muzzle.
    CNameRegistry registry;
    gNameRegistry = &registry;
    CObjectHeader* object = loadObject("dart.vdf");
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->isKindOf(CCombatVehicle::TAG));
    CWeaponSystem& weapons = *static_cast<CCombatVehicle*>(object)->weaponSystem;
    ASSERT_EQ(weapons.weaponCount, 3);
    for (int slot = 0; slot < weapons.weaponCount; ++slot)
    {
        SCOPED_TRACE(slot);
        EXPECT_NE(weapons.weapon(slot)->firstChild, nullptr);
        EXPECT_NE(weapons.weapon(slot)->muzzleNode, nullptr);
        EXPECT_GT(weapons.weapon(slot)->ammo, 0);
    }
    // The gun and the rocket launcher have their muzzle flashes, the mine dropper none.
    const bool flashes[] = {true, true, false};
    for (int slot = 0; slot < weapons.weaponCount; ++slot)
    {
        const auto* gun = dynamic_cast<const CGenericGun*>(weapons.weapon(slot));
        ASSERT_NE(gun, nullptr);
        EXPECT_EQ(bool(gun->muzzleFlash), flashes[slot]) << slot;
        EXPECT_TRUE(gun->prototype) << slot;
    }

    // Its nitrous boosts the engine for 5 s, less the age of a replayed use.
    auto& car = *static_cast<CCombatVehicle*>(object);
    weapons.specials[4]->maxCharges = 2;
    weapons.specials[4]->setCharges(2);
    weapons.specials[4]->lastUseTime = -10.0; // long past its lock
    EXPECT_TRUE(weapons.specials[4]->activate(0.5f));
    EXPECT_FLOAT_EQ(car.engine.boostTime, 4.5f);
    EXPECT_FLOAT_EQ(car.engine.boostFactor, 5.0f);

    // Fired in a networked game, a shot of the car's gun is noted for its network record.
    CGameConfig config;
    config.networkGame = true;
    gGameConfig = &config;
    CWeapon& gun = *weapons.weapon(0);
    const int32_t before = gun.ammo;
    gun.setTrigger(true);
    gun.update(0.02f);
    EXPECT_EQ(gun.ammo, before - 1);
    ASSERT_EQ(weapons.shotRecords.size(), 1u);
    EXPECT_EQ(weapons.shotRecords[0].ammo, before);
    gGameConfig = nullptr;

    // The car's launcher sits in its first rear slot: its rocket leaves behind the car, where a
    // rear-mounted weapon's lock looks.
    {
        CList<CObjectHeader> shots;
        gUpdateList = &shots;
        CWeapon& launcher = *weapons.weapon(1);
        launcher.setTrigger(true);
        launcher.update(0.02f);
        launcher.setTrigger(false);
        gUpdateList = nullptr;
        const CRocket* rocket = nullptr;
        for (CObjectHeader* shot = shots.first(); shot != nullptr; shot = shots.next())
        {
            if (shot->isKindOf(CRocket::TAG))
            {
                EXPECT_EQ(rocket, nullptr); // one rocket a shot
                rocket = static_cast<const CRocket*>(shot);
            }
        }
        ASSERT_NE(rocket, nullptr);
        ASSERT_EQ(launcher.mountKind, 3);
        const CVector3 forward = car.transform.row(2);
        EXPECT_LT(rocket->velocity.dot(forward), -0.99f * rocket->velocity.length());
        EXPECT_LT(rocket->transform.row(2).dot(forward), -0.99f);
        for (CObjectHeader* shot = shots.first(); shot != nullptr; shot = shots.next())
        {
            shot->release();
        }
        shots.removeAll();
    }

    // When the car dies its weapons fly off as pieces of their shapes and are hidden.
    CList<CObjectHeader> world;
    gUpdateList = &world;
    weapons.placeWeaponsAtOwner();
    int pieces = 0;
    for (CObjectHeader* piece = world.first(); piece != nullptr; piece = world.next())
    {
        ++pieces;
        piece->release();
    }
    world.removeAll();
    gUpdateList = nullptr;
    EXPECT_EQ(pieces, 3);
    for (int slot = 0; slot < weapons.weaponCount; ++slot)
    {
        EXPECT_TRUE(weapons.weapon(slot)->isHidden()) << slot;
    }
    object->release();
    gNameRegistry = nullptr;
    shutdownFileSystem();
    std::filesystem::current_path(previous);
}
