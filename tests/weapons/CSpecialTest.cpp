/*
 * Tests the specials a vehicle carries, from the loadout word that names one, through the file
 * that sets its charges and the lock between uses, to the weapon system that selects, fires and
 * saves them. A special's capacity is the charges in its file times the units fitted, and a
 * capacity of 0 stands for not fitted. Time comes from the global game clock, which the tests set
 * directly, and the fixture puts back a default clock after each test.
 */
#include "weapons/CSpecial.h"

#include "WeaponTestSupport.h"
#include "core/ArchiveStream.h"
#include "core/CGameClock.h"
#include "weapons/CWeaponSystem.h"

#include <memory>

namespace
{
// Puts the game clock at the given second (fixed steps of 1 ms).
void clockAt(double seconds)
{
    // With a fixed step the time is the frame count times 0.001, so 12 s is frame 12000. Adding
    // 0.5 before the cast rounds to the nearest frame instead of cutting down.
    gGameClock.fixedStep = 0.001;
    gGameClock.frameCount = static_cast<uint32_t>(seconds * 1000.0 + 0.5);
}

class CSpecialFiles : public CWeaponFiles
{
  protected:
    void TearDown() override
    {
        gGameClock = CGameClock();
        CWeaponFiles::TearDown();
    }
};
} // namespace

// Case is ignored and a trailing colon does no harm, but a level of 3 is not known and gives 5,
// the answer for no special at all. The word that stands first does not decide: in the second row
// NO2 leads, yet the result is 2, the Flare. Words behind a comment mark are passed over.
TEST(CSpecial, LoadoutWordsNameTheirKind)
{
    const struct
    {
        const char* text;
        int32_t kind;
    } cases[] = {{"Chaff_Special_2", 1},
                 {"NO2_Special_2 Flare_Special_1", 2},
                 {"fire-x_special_1", 3},
                 {"SuCCLeR_Special_1:", 0},
                 {"// Chaff_Special_1\nNO2_Special_2", 4},
                 {"Chaff_Special_3", 5},
                 {"", 5}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(readSpecialKeyword(c.text), c.kind) << c.text;
    }
}

TEST_F(CSpecialFiles, ReadsItsFileAndFitsUnits)
{
    files({{"gspflar1.wdf", "Weapon_Name F\r\n{\r\nMax_Ammo 4\r\nFire_Rate 9\r\n"
                            "Weapon_Cockpit_Name Flares\r\n}\r\n"}});
    // Kind 2 with two units: 4 charges in the file for each unit give 8, and a new special starts
    // full.
    CRef<CSpecial> flare = CRef<CSpecial>::adopt(new CSpecial(nullptr, 2, 2));
    EXPECT_EQ(flare->chargesPerUnit, 4);
    EXPECT_EQ(flare->maxCharges, 8);
    EXPECT_EQ(flare->charges, 8);
    EXPECT_STREQ(flare->cockpitName, "Flares");
    EXPECT_TRUE(boxTexts().empty());

    CRef<CSpecial> chaff = CRef<CSpecial>::adopt(new CSpecial(nullptr, 1, 3));
    // The spare cloud looks for its canister's mesh too.
    EXPECT_EQ(boxTexts(),
              (std::vector<std::string>{": I can't find the weapon file gspchaf1.wdf",
                                        ": Can't find the SIX mesh mflare1.six (or .sbx)"}));
    // Without its file the special has no charges even with three units fitted, and the fraction
    // is -1 because there is no capacity to divide by.
    EXPECT_EQ(chaff->maxCharges, 0);
    EXPECT_EQ(chaff->fraction(), -1.0f);
}

// Specials made again from unchanged bytes take the same charges and name; new bytes under the
// same name, of the same length, give the new ones.
TEST_F(CSpecialFiles, AFileReadAgainGivesItsValuesUntilItsBytesChange)
{
    const struct
    {
        const char* text;
        int32_t charges;
        const char* cockpitName;
    } versions[] = {
        {"Weapon_Name F\r\n{\r\nMax_Ammo 4\r\nWeapon_Cockpit_Name Flares\r\n}\r\n", 4, "Flares"},
        {"Weapon_Name F\r\n{\r\nMax_Ammo 6\r\nWeapon_Cockpit_Name Sparks\r\n}\r\n", 6, "Sparks"},
    };
    for (const auto& version : versions)
    {
        SCOPED_TRACE(version.cockpitName);
        files({{"gspflar1.wdf", version.text}});
        // The second round builds from the same bytes as the first. The two texts are equally
        // long, so a check on name and length alone would hand the second version the old values.
        for (int build = 0; build < 2; ++build)
        {
            CRef<CSpecial> flare = CRef<CSpecial>::adopt(new CSpecial(nullptr, 2, 2));
            EXPECT_EQ(flare->chargesPerUnit, version.charges);
            EXPECT_EQ(flare->maxCharges, 2 * version.charges);
            EXPECT_STREQ(flare->cockpitName, version.cockpitName);
        }
        EXPECT_TRUE(boxTexts().empty());
        // The file system is closed so that the next version can be mounted under the same name.
        shutdownFileSystem();
    }
}

TEST_F(CSpecialFiles, ActivationUsesAChargeAndLocksForAWhile)
{
    files({});
    CRef<CSpecial> special = CRef<CSpecial>::adopt(new CSpecial(nullptr, 4, 0));
    special->maxCharges = 2;
    special->charges = 2;
    // The tries at 10, 12 and 15 s bracket the lock: it still holds after 2 s and is gone by 5 s.
    // The refused one costs nothing, so the charges go 2, 1, 1, 0.
    clockAt(10.0);
    EXPECT_TRUE(special->activate(0.0f));
    clockAt(12.0);
    EXPECT_FALSE(special->activate(0.0f)); // 2 s later: refused, the charge kept
    EXPECT_EQ(special->charges, 1);
    clockAt(15.0);
    EXPECT_TRUE(special->activate(0.0f));
    clockAt(18.0);
    EXPECT_FALSE(special->activate(0.0f)); // empty
    EXPECT_EQ(special->charges, 0);
    clockAt(19.0);
    special->charges = 1;
    EXPECT_FALSE(special->activate(0.0f)); // the empty attempt started a lock too

    const struct
    {
        int32_t set;
        int32_t charges;
    } cases[] = {{7, 2}, {-2, 0}, {1, 1}};
    // Values are held between 0 and maxCharges, here 2.
    for (const auto& c : cases)
    {
        special->setCharges(c.set);
        EXPECT_EQ(special->charges, c.charges) << c.set;
    }
}

TEST_F(CSpecialFiles, TheWeaponSystemFiresAndCyclesFittedSpecials)
{
    files({});
    CWeaponSystem system(6, nullptr);
    system.specials[2]->maxCharges = 3; // Flare
    system.specials[2]->charges = 3;
    system.specials[4]->maxCharges = 2; // NO2
    system.specials[4]->charges = 0;
    system.selectedSpecial = 4;
    // Selection steps over kinds with no capacity, so only 2 and 4 can be reached, and leaving 4
    // ends at 2.
    system.selectNextSpecial(true, true);
    EXPECT_EQ(system.selectedSpecial, 2);
    system.selectNextSpecial(true, false);
    EXPECT_EQ(system.selectedSpecial, 2); // the empty NO2 only with allowEmpty
    system.selectNextSpecial(true, true);
    EXPECT_EQ(system.selectedSpecial, 4);

    clockAt(10.0);
    system.specials[4]->charges = 2;
    // The number counts fitted specials only: 0 is the Flare, 1 the NO2, and 2 finds nothing. Both
    // fire at the same second, so each special keeps its own lock.
    EXPECT_TRUE(system.fireNthSpecial(1));
    EXPECT_EQ(system.specials[4]->charges, 1);
    EXPECT_EQ(system.specials[2]->charges, 3);
    EXPECT_FALSE(system.fireNthSpecial(2));
    EXPECT_TRUE(system.fireNthSpecial(0));
    EXPECT_EQ(system.specials[2]->charges, 2);
}

TEST_F(CSpecialFiles, TheWeaponSystemSavesAndLoadsItsState)
{
    files({});
    CRef<CTestWeapon> gunA = CRef<CTestWeapon>::adopt(new CTestWeapon("Gun", 0));
    CRef<CTestWeapon> gunB = CRef<CTestWeapon>::adopt(new CTestWeapon("Gun", 0));
    CWeaponSystem saved(6, nullptr);
    saved.addWeapon(gunA.get());
    saved.grouping = 0;
    saved.selectedWeapon = 1;
    saved.selectedSpecial = 3;
    gunA->maxAmmo = 20;
    gunA->ammo = 11;
    // Charges and capacity differ for each kind, so values loaded into the wrong slot would show,
    // and the charges stay below the capacity so that no limit alters them.
    for (int32_t kind = 0; kind < CSpecial::KIND_COUNT; ++kind)
    {
        saved.specials[kind]->maxCharges = kind + 2;
        saved.specials[kind]->charges = kind;
    }
    for (bool text : {false, true})
    {
        SCOPED_TRACE(text);
        // The stream closes itself, even when an ASSERT leaves the test early.
        std::unique_ptr<FILE, int (*)(FILE*)> stream(std::tmpfile(), std::fclose);
        ASSERT_TRUE(saved.serialize(stream.get(), true, text));
        std::rewind(stream.get());
        CWeaponSystem loaded(6, nullptr);
        // The gun is mounted before loading because the stored ammo goes into weapons that are
        // already in place.
        loaded.addWeapon(gunB.get());
        ASSERT_TRUE(loaded.serialize(stream.get(), false, text));
        EXPECT_EQ(loaded.grouping, 0);
        EXPECT_EQ(loaded.selectedWeapon, 1);
        EXPECT_EQ(loaded.selectedSpecial, 3);
        EXPECT_EQ(loaded.weaponCount, 1);
        EXPECT_EQ(gunB->ammo, 11);
        EXPECT_EQ(gunB->maxAmmo, 20);
        for (int32_t kind = 0; kind < CSpecial::KIND_COUNT; ++kind)
        {
            EXPECT_EQ(loaded.specials[kind]->charges, kind);
            EXPECT_EQ(loaded.specials[kind]->maxCharges, kind + 2);
        }
        // Clears what the binary pass loaded, so the 11 in the text pass has to be read again.
        gunB->ammo = 0;
    }

    // A stored weapon count beyond the six slots is refused.
    std::unique_ptr<FILE, int (*)(FILE*)> bad(std::tmpfile(), std::fclose);
    // The count is the fourth value stored. Here it is 9, and the refused load must leave the
    // system with no weapons.
    writeBool(bad.get(), 1);
    writeInt(bad.get(), 0);
    writeInt(bad.get(), 0);
    writeInt(bad.get(), 9);
    std::rewind(bad.get());
    CWeaponSystem loaded(6, nullptr);
    EXPECT_FALSE(loaded.serialize(bad.get(), false, false));
    EXPECT_EQ(loaded.weaponCount, 0);
}
