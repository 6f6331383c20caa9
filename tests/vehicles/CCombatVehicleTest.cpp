#include "DrivenCarFiles.h"
#include "PedestrianTestSupport.h"
#include "weapons/CWeaponSystem.h"

#include <gtest/gtest.h>

namespace
{
// Cars with the walker "walker.stf" (named Dorvex) at hand as their driver file.
class DrivenCarRecord : public PedestrianFiles
{
  protected:
    CRef<CCar> car()
    {
        files(drivencar::drivenCarFiles(false));
        files({{"rider.six", riderMesh()},
               {"walker.stf", pedestrianFile("  Name = Dorvex\n")},
               {"crate.stf", objectFile("Structure_Object", "rider.six", "")}});
        return load<CCar>("drive.vdf");
    }
};

TEST_F(DrivenCarRecord, GetOrLoadDriverSeatsOnlyAPedestrianOfTheDriverFile)
{
    const struct
    {
        const char* file;
        bool seated;
    } cases[] = {{"walker.stf", true}, {"", false},         {"none", false},
                 {"NONE", false},      {"gone.stf", false}, {"crate.stf", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        CRef<CCar> made = car();
        ASSERT_TRUE(made);
        made->team = 3;
        made->setDriverFile(c.file);
        CPedestrian* driver = made->getOrLoadDriver();
        EXPECT_EQ(driver != nullptr, c.seated);
        if (driver != nullptr)
        {
            EXPECT_EQ(made->driver, driver);
            EXPECT_EQ(driver->targetVehicle, made.get());
            EXPECT_STREQ(driver->name(), "walker.stf");
            EXPECT_EQ(driver->team, 3);
            EXPECT_EQ(made->getOrLoadDriver(), driver); // the seated driver stays
        }
        platform.userInterface().clearMessageBoxes();
    }
}

TEST_F(DrivenCarRecord, ADrivenCarSavesAndReloadsWithItsDriver)
{
    CRef<CCar> from = car();
    CRef<CCar> to = car();
    ASSERT_TRUE(from && to);
    from->setDriverFile("walker.stf");
    CRef<CPedestrian> rider = pedestrian();
    from->takeDriver(rider.get());
    from->driverId = "Joe";
    from->team = 2;
    from->weaponSystem->selectedWeapon = 1;
    ASSERT_TRUE(roundTrip(*from, *to));
    ASSERT_NE(to->driver, nullptr);
    EXPECT_NE(to->driver, rider.get()); // loaded from the driver file
    EXPECT_EQ(to->driverId, "Joe");
    EXPECT_EQ(to->driver->team, 2);
    EXPECT_EQ(to->weaponSystem->selectedWeapon, 1);

    // Without the driver file the seat cannot be filled and the record is refused.
    CRef<CCar> orphan = car();
    files({{"walker.stf", "not an object"}});
    FILE* file = std::tmpfile();
    ASSERT_TRUE(from->save(file));
    std::rewind(file);
    EXPECT_FALSE(orphan->load(file));
    std::fclose(file);
    platform.userInterface().clearMessageBoxes();
}
} // namespace
