#include "WeaponTestSupport.h"
#include "weapons/CWeaponSystem.h"

#include <cstring>
#include <filesystem>

// Every weapon file of the sample data folder reads without a complaint, keeps its whole cockpit
// name and names a weapon kind (the smoke sprayer has none of its own).
TEST(SampleWeaponFiles, ReadCleanlyWithTheirKinds)
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(std::string(GS_SOURCE_DIR) + "/data");
    initFileSystem(nullptr);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator("."))
    {
        if (entry.path().extension() != ".wdf")
        {
            continue;
        }
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++files;
        CRef<CTestWeapon> weapon =
            CRef<CTestWeapon>::adopt(new CTestWeapon("Sample", 0, name.c_str()));
        const int32_t kind = CWeaponSystem::weaponKindIndex(weapon.get());
        EXPECT_EQ(kind == CWeaponSystem::NO_KIND, name == "gdsmoke.wdf");
        EXPECT_NE(weapon->cockpitName[std::strlen(weapon->cockpitName) - 1], '\r');
        EXPECT_GT(weapon->fireRate, 0.0f);
        EXPECT_FLOAT_EQ(weapon->fireInterval, 1.0f / weapon->fireRate);
    }
    EXPECT_EQ(files, 28);
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());
    shutdownFileSystem();
    std::filesystem::current_path(previous);
}
