/*
 * Builds five weapons by name through CWeaponBuilder and checks the file, ammunition and geometry
 * each one ends up with. The working directory moves to the data folder before the file system
 * starts, and the end shuts the file system down before moving back.
 */
#include "WeaponTestSupport.h"
#include "weapons/CFlameThrower.h"
#include "weapons/CLarsUplink.h"
#include "weapons/CSlickDropper.h"
#include "weapons/CWeaponBuilder.h"

#include <filesystem>

// The vehicle definitions' names of the flame throwers, the droppers and the uplink build those
// weapons from the sample weapon files, shaped and with a muzzle, full.
TEST(SampleTankAndUplinkWeapons, BuildFromTheirSampleFiles)
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(std::string(GS_SOURCE_DIR) + "/data");
    initFileSystem(nullptr);
    const struct
    {
        const char* tag;
        int32_t mount;
        const char* file;
        int32_t maxAmmo;
    } cases[] = {
        {"Flame_Thrower", 1, "gflthro.wdf", 800},
        {"Turreted_Flame_Thrower", 2, "gflthrot.wdf", 800},
        {"Oil_Dropper", 3, "gdoil.wdf", 400},
        {"Fire_Dropper", 3, "gdfire.wdf", 400},
        {"Turreted_LARS_Uplink", 2, "guplink.wdf", 100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tag);
        CRef<CWeapon> weapon =
            CRef<CWeapon>::adopt(CWeaponBuilder::createWeapon(c.tag, "H_WEAPON", c.mount));
        ASSERT_TRUE(weapon);
        // Any of the three classes passes for any row; the file name below is what ties a weapon
        // to its own row.
        const bool right = dynamic_cast<CFlameThrower*>(weapon.get()) != nullptr ||
                           dynamic_cast<CSlickDropper*>(weapon.get()) != nullptr ||
                           dynamic_cast<CLarsUplink*>(weapon.get()) != nullptr;
        EXPECT_TRUE(right);
        EXPECT_STREQ(weapon->fileName, c.file);
        EXPECT_EQ(weapon->maxAmmo, c.maxAmmo);
        EXPECT_EQ(weapon->ammo, c.maxAmmo);
        EXPECT_NE(weapon->firstChild, nullptr);
        EXPECT_NE(weapon->muzzleNode, nullptr);
    }
    // Looked at once after the loop, so a message box raised by any of the five builds fails the
    // test.
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());
    shutdownFileSystem();
    // The working directory belongs to the whole process, so it must be put back for the tests
    // that run afterwards.
    std::filesystem::current_path(previous);
}
