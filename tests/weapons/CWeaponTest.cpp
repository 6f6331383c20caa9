/*
 * Checks a single weapon: what it reads from its definition text and geometry file, when it fires,
 * how it finds its owner, its ammunition and reload fractions, and its saved form. A weapon built
 * with a file name loads that file in its constructor, so files must be installed first and any
 * message box is already there when the constructor returns. Tests that install new files in a
 * loop call shutdownFileSystem at the end of each round. The others build weapons without a file
 * and set the fields directly.
 */
#include "../support/MeshFileWriter.h"
#include "WeaponTestSupport.h"
#include "core/ArchiveStream.h"
#include "core/CheckedScan.h"
#include "meshes/CMeshFile.h"

#include <cstdio>
#include <memory>

namespace
{
// Turns a definition text into a loaded weapon by installing it as test.wdf, the one file of that
// test's file system. A second call needs shutdownFileSystem before it, as the loops below do.
class CWeaponLoad : public CWeaponFiles
{
  protected:
    CRef<CTestWeapon> weaponFrom(const std::string& text, int32_t mount = 0)
    {
        files({{"test.wdf", text}});
        return CRef<CTestWeapon>::adopt(new CTestWeapon("Light_Machine_Gun", mount, "test.wdf"));
    }
};

// A gun's geometry: ROOT -> {H_INTERNAL -> {GUN_PF}, H_BUMPERR -> {SPRAY_PF}}.
std::string gunMeshFile()
{
    // The three numbers are the indexes of the parent, the next sibling and the first child, with
    // -1 for none: H_INTERNAL has parent 0, sibling 3 and child 2. They are positions in this
    // list, so inserting an object means renumbering the ones that refer past it.
    std::vector<TestMeshObject> objects{
        frameObject("ROOT", -1, -1, 1),     frameObject("H_INTERNAL", 0, 3, 2),
        frameObject("GUN_PF", 1, -1, -1),   frameObject("H_BUMPERR", 0, -1, 4),
        frameObject("SPRAY_PF", 3, -1, -1),
    };
    return CMeshFileWriter(false).write({TestMaterial()}, objects);
}

// A definition text with the values that the weapon must hold after reading it; a value that the
// text does not give is expected at its default.
struct FileCase
{
    const char* what;
    const char* text;
    float fireInterval;
    float flightTime;
    int32_t maxAmmo;
    int32_t ammo;
    const char* cockpitName;
};
} // namespace

TEST_F(CWeaponLoad, ReadsTheNumbersOfItsBlocks)
{
    // The interval is the inverse of the rate: Fire_Rate 4 gives 0.25 s. The flight time is range
    // over velocity, 300 / 150 = 2 s; without a velocity it equals the range, whose default is
    // 4095. Integers follow the C prefixes, so 0x20 is 32 and 010 is 8.
    const FileCase cases[] = {
        {"full block",
         "Weapon_Name LMG\r\n{\r\nFire_Rate 4\r\nMax_Ammo 0x20\r\nBullet_Velocity 150\r\n"
         "Max_Range 300\r\nWeapon_Cockpit_Name Light MG\r\n}\r\n",
         0.25f, 2.0f, 32, 32, "Light MG"},
        {"no rate, no velocity", "Weapon_Name LMG\n{\nMax_Range 300\n}\n", 1.0f, 300.0f, 0, 0, ""},
        {"bare LF loses the cockpit name's last letter",
         "Weapon_Name LMG\n{\nWeapon_Cockpit_Name Light MG\n}\n", 1.0f, 4095.0f, 0, 0, "Light M"},
        {"a keyword inside a skipped value is read",
         "Weapon_Name LMG\n{\nDescription fast Fire_Rate 2\n}\n", 0.5f, 4095.0f, 0, 0, ""},
        {"a lone } inside a skipped value ends the block",
         "Weapon_Name LMG\n{\nDescription a } b\nFire_Rate 4\n}\n", 1.0f, 4095.0f, 0, 0, ""},
        {"brace on the name's line swallows the first keyword",
         "Weapon_Name LMG {\nFire_Rate 4\nMax_Ammo 5\n}\n", 1.0f, 4095.0f, 5, 5, ""},
        {"keywords outside a block are skipped", "Max_Ammo 7\nWeapon_Name X\n{\n}\n", 1.0f, 4095.0f,
         0, 0, ""},
        {"every block applies",
         "Weapon_Name A\n{\nMax_Ammo 3\n}\nWeapon_Name B\n{\nFire_Rate 2\n}\n", 0.5f, 4095.0f, 3, 3,
         ""},
        {"an unclosed block ends with the text", "Weapon_Name X\n{\nMax_Ammo 010", 1.0f, 4095.0f, 8,
         8, ""},
        {"comments hide keywords",
         "Weapon_Name X\n{\n// Max_Ammo 9\nFire_Rate: 5 // Fire_Rate 1\n}\n", 0.2f, 4095.0f, 0, 0,
         ""},
        {"a rate of 0 keeps the interval", "Weapon_Name X\n{\nFire_Rate 0\n}\n", 1.0f, 4095.0f, 0,
         0, ""},
    };
    for (const FileCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CRef<CTestWeapon> weapon = weaponFrom(c.text);
        EXPECT_FLOAT_EQ(weapon->fireInterval, c.fireInterval);
        EXPECT_FLOAT_EQ(weapon->flightTime, c.flightTime);
        EXPECT_EQ(weapon->maxAmmo, c.maxAmmo);
        // Max_Ammo also sets the rounds at hand: a weapon fresh from its file is full.
        EXPECT_EQ(weapon->ammo, c.ammo);
        EXPECT_STREQ(weapon->cockpitName, c.cockpitName);
        EXPECT_STREQ(weapon->weaponName, "Light_Machine_Gun"); // the file's name is not used
        EXPECT_TRUE(boxTexts().empty());
        // Ends this round's files, since the next one installs another text under the same name.
        shutdownFileSystem();
    }
}

TEST_F(CWeaponLoad, ReadsDamageRangeAndRate)
{
    CRef<CTestWeapon> weapon =
        weaponFrom("Weapon_Name X\n{\nDamages 0x10\nMax_Range 250.5\nFire_Rate 8\n"
                   "Yaw_Rate 3\nPitch_Rate 4\nFiring_Sound gun.wav\n}\n");
    // The integer fields accept hexadecimal too: 0x10 is 16.
    EXPECT_EQ(weapon->damage, 16);
    EXPECT_FLOAT_EQ(weapon->maxRange, 250.5f);
    // The rate is kept as written, next to the interval of 1 / 8 = 0.125 s derived from it.
    EXPECT_FLOAT_EQ(weapon->fireRate, 8.0f);
    EXPECT_FLOAT_EQ(weapon->fireInterval, 0.125f);
}

// A number that its field cannot hold is refused with its place and taken by no field, each time
// the same bytes are read; the other values of the file still apply.
TEST_F(CWeaponLoad, RefusesNumbersThatTheirFieldsCannotHold)
{
    // These are the limits of a float, printed with six digits, and of a 32-bit signed integer.
    // Which of the two texts appears depends on the field and not on how the number is written:
    // Damages nan gets the integer one.
    const std::string floats = " is out of range: the field holds numbers from -3.40282e+38 to "
                               "3.40282e+38";
    const std::string integers = " is out of range: the field holds numbers from -2147483648 to "
                                 "2147483647";
    const struct
    {
        const char* line;
        std::string refusal;
    } cases[] = {
        {"Fire_Rate nan", "test.wdf:4: Fire_Rate nan" + floats},
        {"Max_Range -inf", "test.wdf:4: Max_Range -inf" + floats},
        {"Bullet_Velocity 1e40", "test.wdf:4: Bullet_Velocity 1e40" + floats},
        {"Yaw_Rate inf", "test.wdf:4: Yaw_Rate inf" + floats},
        {"Max_Ammo 0x1FFFFFFFF", "test.wdf:4: Max_Ammo 0x1FFFFFFFF" + integers},
        {"Damages nan", "test.wdf:4: Damages nan" + integers},
    };
    // The tested line follows the name, the brace and Max_Ammo 4, so it is the fourth of the file;
    // a line added before it changes the ":4:" in every expected text.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        // The second round reads the same bytes again and must report the refusal again, even if
        // the values of the first reading were remembered.
        for (int read = 0; read < 2; ++read)
        {
            // Made before the weapon, because the numbers are read in the weapon's constructor.
            const CValueRefusals refusals;
            CRef<CTestWeapon> weapon =
                weaponFrom(std::string("Weapon_Name X\n{\nMax_Ammo 4\n") + c.line + "\n}\n");
            EXPECT_EQ(refusals.first(), c.refusal);
            // In the Max_Ammo case this is the earlier line's value: 0x1FFFFFFFF is 8589934591,
            // more than the field holds, so the 4 already read stays.
            EXPECT_EQ(weapon->maxAmmo, 4);
            EXPECT_FLOAT_EQ(weapon->fireInterval, 1.0f);
            EXPECT_FLOAT_EQ(weapon->flightTime, 4095.0f);
            // Compared with a weapon built without a file, so the test does not depend on what the
            // default damage is.
            EXPECT_EQ(weapon->damage, CTestWeapon("X", 0).damage);
            shutdownFileSystem();
        }
    }
}

TEST_F(CWeaponLoad, AMissingFileIsReportedAndKeepsTheDefaults)
{
    // An empty file system: every name is missing.
    files({});
    CRef<CTestWeapon> weapon =
        CRef<CTestWeapon>::adopt(new CTestWeapon("Cannon", 0, "nowhere.wdf"));
    // Compared before loadFile is called again, so the one expected box is the constructor's.
    EXPECT_EQ(boxTexts(), std::vector<std::string>{": I can't find the weapon file nowhere.wdf"});
    EXPECT_FALSE(weapon->loadFile());
    EXPECT_FLOAT_EQ(weapon->fireInterval, 1.0f);
    EXPECT_EQ(weapon->ammo, 0);
    EXPECT_EQ(weapon->muzzleNode, nullptr);
}

TEST_F(CWeaponLoad, TakesItsShapeFromTheFrameOfItsMountKind)
{
    const struct
    {
        int32_t mount;
        const char* muzzle; // null: no shape
    } cases[] = {{0, "GUN_PF"}, {3, "GUN_PF"}, {4, "SPRAY_PF"}, {6, "SPRAY_PF"},
                 {1, nullptr},  {7, nullptr},  {-1, nullptr}};
    files({{"gun.wdf", "Weapon_Name G\n{\nGeometry_File { \"gun.sbx\" }\n}\n"},
           {"gun.sbx", gunMeshFile()}});
    // Mounts 0 and 3 look for H_INTERNAL, 4 and 6 for H_BUMPERR. The mesh has no H_TOP for mount
    // 1, and 7 and -1 name no hard point at all. The rounds share one set of files, which lets the
    // registry count after the loop show that the geometry was registered once.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mount);
        CRef<CTestWeapon> weapon =
            CRef<CTestWeapon>::adopt(new CTestWeapon("Cannon", c.mount, "gun.wdf"));
        // The geometry is held even when it has no frame for this mount; only the shape is missing
        // then.
        ASSERT_TRUE(weapon->geometry);
        if (c.muzzle == nullptr)
        {
            EXPECT_EQ(weapon->muzzleNode, nullptr);
            EXPECT_EQ(weapon->firstChild, nullptr);
        }
        else
        {
            ASSERT_NE(weapon->muzzleNode, nullptr);
            EXPECT_STREQ(weapon->muzzleNode->name(), c.muzzle);
            // The frame below the hard point hangs directly under the weapon; the hard point's own
            // frame is not built in between.
            EXPECT_EQ(weapon->muzzleNode->parent, weapon.get());
            EXPECT_EQ(weapon->firstChild->nextSibling, nullptr); // siblings are not built
        }
    }
    // Every weapon of one geometry shares the registered file.
    EXPECT_EQ(registry.count(), 1u);
    EXPECT_TRUE(boxTexts().empty());
}

// Weapons built again from a file whose bytes are unchanged are alike in every value the file
// gives; new bytes under the same name, even of the same length, give the new values.
TEST_F(CWeaponLoad, AFileReadAgainGivesItsValuesUntilItsBytesChange)
{
    const struct
    {
        const char* text;
        float fireInterval;
        int32_t maxAmmo;
        int32_t damage;
        float maxRange;
        const char* cockpitName;
    } versions[] = {
        {"Weapon_Name G\r\n{\r\nGeometry_File { gun.sbx }\r\nFire_Rate 4\r\nMax_Ammo 0x20\r\n"
         "Damages 7\r\nMax_Range 300\r\nWeapon_Cockpit_Name Gun A\r\n}\r\n",
         0.25f, 32, 7, 300.0f, "Gun A"},
        {"Weapon_Name G\r\n{\r\nGeometry_File { gun.sbx }\r\nFire_Rate 5\r\nMax_Ammo 0x30\r\n"
         "Damages 9\r\nMax_Range 200\r\nWeapon_Cockpit_Name Gun B\r\n}\r\n",
         0.2f, 48, 9, 200.0f, "Gun B"},
    };
    for (const auto& version : versions)
    {
        SCOPED_TRACE(version.cockpitName);
        files({{"gun.wdf", version.text}, {"gun.sbx", gunMeshFile()}});
        // Two weapons from the same bytes: the second must get the same values whether the file is
        // parsed again or a remembered result is used.
        const CRef<CTestWeapon> built[2] = {
            CRef<CTestWeapon>::adopt(new CTestWeapon("Cannon", 0, "gun.wdf")),
            CRef<CTestWeapon>::adopt(new CTestWeapon("Cannon", 0, "gun.wdf"))};
        for (const CRef<CTestWeapon>& weapon : built)
        {
            EXPECT_FLOAT_EQ(weapon->fireInterval, version.fireInterval);
            EXPECT_EQ(weapon->maxAmmo, version.maxAmmo);
            EXPECT_EQ(weapon->ammo, version.maxAmmo);
            EXPECT_EQ(weapon->damage, version.damage);
            EXPECT_FLOAT_EQ(weapon->maxRange, version.maxRange);
            // No velocity is given, so the flight time is the range itself.
            EXPECT_FLOAT_EQ(weapon->flightTime, version.maxRange);
            EXPECT_STREQ(weapon->cockpitName, version.cockpitName);
            ASSERT_NE(weapon->muzzleNode, nullptr);
            EXPECT_STREQ(weapon->muzzleNode->name(), "GUN_PF");
        }
        // Both weapons point to the same geometry object instead of loading a copy each.
        EXPECT_EQ(built[0]->geometry.get(), built[1]->geometry.get());
        EXPECT_TRUE(boxTexts().empty());
        // Lets the next version replace gun.wdf; values remembered by name or length alone would
        // then be out of date and fail the checks above.
        shutdownFileSystem();
    }
}

TEST(CWeapon, HardPointsByMountKind)
{
    // The position is the mount kind: 3 shares the hard point of 0, and 6 that of 4. Kinds outside
    // 0 to 6 give "none" and not a null pointer.
    const char* expected[] = {"H_INTERNAL", "H_TOP",     "H_TURRET",  "H_INTERNAL",
                              "H_BUMPERR",  "H_BUMPERL", "H_BUMPERR", "none"};
    for (int32_t kind = 0; kind < 8; ++kind)
    {
        EXPECT_STREQ(CWeapon::hardPointName(kind), expected[kind]) << kind;
    }
    EXPECT_STREQ(CWeapon::hardPointName(-1), "none");
}

TEST(CWeapon, FiresOnTheFirstFrameAndThenEveryThird)
{
    CRef<CTestWeapon> weapon = CRef<CTestWeapon>::adopt(new CTestWeapon("Cannon", 0));
    weapon->maxAmmo = 10;
    weapon->ammo = 10;
    weapon->fireInterval = 0.25f;
    std::vector<int> firedFrames;
    for (int frame = 1; frame <= 10; ++frame)
    {
        const int before = weapon->shots;
        // Pulled again in every frame, because update clears the trigger.
        weapon->setTrigger(true);
        weapon->update(0.1f);
        EXPECT_FALSE(weapon->isTriggered()); // the trigger lasts one frame
        if (weapon->shots != before)
        {
            firedFrames.push_back(frame);
        }
    }
    // After a shot the 0.25 s wait runs down by 0.1 s a frame and is over in the third, so shots
    // come 0.3 s apart. The 0.05 s of overshoot is not carried over; if it were, the third shot
    // would come in frame 6 and not in frame 7.
    EXPECT_EQ(firedFrames, (std::vector<int>{1, 4, 7, 10}));
    EXPECT_EQ(weapon->ammo, 6);
}

TEST(CWeapon, NeitherFiresWithoutAmmunitionNorWithoutTrigger)
{
    CRef<CTestWeapon> weapon = CRef<CTestWeapon>::adopt(new CTestWeapon("Cannon", 0));
    // Setting the maximum does not fill the weapon: ammo is still 0 during the loop.
    weapon->maxAmmo = 10;
    for (int frame = 0; frame < 5; ++frame)
    {
        weapon->setTrigger(true);
        weapon->update(0.5f);
    }
    EXPECT_EQ(weapon->shots, 0);
    weapon->refill();
    // The pulls made while the weapon was empty are not remembered: after the refill it needs a
    // new one.
    weapon->update(0.5f);
    EXPECT_EQ(weapon->shots, 0);
    weapon->setTrigger(true);
    weapon->update(0.5f);
    EXPECT_EQ(weapon->shots, 1);
}

TEST_F(CWeaponLoad, FindsItsOwnerOnlyUnderACombatVehicle)
{
    files({{"gun.wdf", "Weapon_Name G\n{\nGeometry_File { gun.sbx }\n}\n"},
           {"gun.sbx", gunMeshFile()}});
    // The two trees differ only in the class of the root, so the class alone decides whether there
    // is an owner.
    for (bool vehicle : {true, false})
    {
        SCOPED_TRACE(vehicle);
        CHierarchyNode* root = vehicle ? new CTestVehicle() : new CHierarchyNode("crate");
        CHierarchyNode* hardPoint = new CHierarchyNode(root, "H_INTERNAL");
        root->addChild(hardPoint);
        CTestWeapon* weapon = new CTestWeapon("Cannon", 0, "gun.wdf");
        hardPoint->addChild(weapon);
        // The weapon had no parent while its constructor ran, so the owner is checked after an
        // update inside the finished tree.
        weapon->update(0.1f);
        EXPECT_EQ(weapon->owner, vehicle ? root : nullptr);
        root->release();
    }
}

TEST(CWeapon, AmmunitionAndReloadFractions)
{
    CRef<CTestWeapon> weapon = CRef<CTestWeapon>::adopt(new CTestWeapon("Cannon", 0));
    weapon->maxAmmo = 30;
    const struct
    {
        int32_t set;
        int32_t ammo;
        float fraction;
    } ammoCases[] = {{50, 30, 1.0f}, {15, 15, 0.5f}, {-1, -1, -1.0f / 30.0f}};
    // A count above the maximum is cut to it, 50 to 30, but there is no lower limit: -1 is stored
    // as it is and gives the fraction -1/30.
    for (const auto& c : ammoCases)
    {
        weapon->setAmmo(c.set);
        EXPECT_EQ(weapon->ammo, c.ammo) << c.set;
        EXPECT_FLOAT_EQ(weapon->getAmmoFraction(), c.fraction) << c.set;
    }
    // With a maximum of 0 there is nothing to divide by, and the fraction is defined as 0.
    weapon->maxAmmo = 0;
    EXPECT_EQ(weapon->getAmmoFraction(), 0.0f);

    const struct
    {
        int32_t ammo;
        float interval;
        float coolDown;
        float fraction;
    } reloadCases[] = {{0, 0.1f, 0.0f, 1.0f},
                       {0, 2.0f, 0.5f, 1.0f},
                       {5, 0.4f, 0.2f, 0.0f},
                       {5, 2.0f, 0.5f, 0.25f}};
    // The fraction is the part of the wait still to come, 0.5 / 2.0 = 0.25, so 0 means ready.
    // Without ammunition it is 1 whatever the wait. At an interval of 0.4 s it is 0 although half
    // the wait remains: short waits are not shown.
    for (const auto& c : reloadCases)
    {
        weapon->ammo = c.ammo;
        weapon->fireInterval = c.interval;
        weapon->coolDown = c.coolDown;
        EXPECT_FLOAT_EQ(weapon->getReloadFraction(), c.fraction) << c.ammo << " " << c.interval;
    }
}

TEST(CWeapon, RelativeProjection)
{
    // The second argument is zero throughout, and the results then follow (first - third) . fourth
    // / |fourth|^2: 6 * 2 / 4 = 3 here, and (5 - 1) * -2 / 4 = -2 in the next check.
    const CVector3 origin{0.0f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(
        CWeapon::relativeProjection({6.0f, 0.0f, 0.0f}, origin, origin, {2.0f, 0.0f, 0.0f}), 3.0f);
    EXPECT_FLOAT_EQ(CWeapon::relativeProjection({0.0f, 5.0f, 0.0f}, origin, {0.0f, 1.0f, 0.0f},
                                                {0.0f, -2.0f, 0.0f}),
                    -2.0f);
    // The squared length of the fourth vector is only 0.005. The plain quotient would be 0.05 /
    // 0.005 = 10, but for so short a vector the function returns 1e7.
    EXPECT_EQ(CWeapon::relativeProjection({1.0f, 0.0f, 0.0f}, origin, origin, {0.05f, 0.05f, 0.0f}),
              1e7f);
}

TEST(CWeapon, SaveAndLoadRoundTripEveryField)
{
    CRef<CTestWeapon> saved = CRef<CTestWeapon>::adopt(new CTestWeapon("Turreted_Cannon", 2));
    std::snprintf(saved->fileName, sizeof(saved->fileName), "gCannon.wdf");
    std::snprintf(saved->cockpitName, sizeof(saved->cockpitName), "Big Cannon\nrest");
    // These fractions are exact in binary and short in decimal, so the comparisons after loading
    // can ask for equality.
    saved->reserved = 1.5f;
    saved->coolDown = 0.125f;
    saved->fireInterval = 0.5f;
    saved->bulletVelocity = 300.0f;
    saved->flightTime = 2.5f;
    saved->maxAmmo = 40;
    saved->ammo = 12;
    saved->fireRate = 2.0f;
    saved->maxRange = 750.0f;
    saved->lockKind = 2;
    std::unique_ptr<FILE, int (*)(FILE*)> stream(std::tmpfile(), std::fclose);
    ASSERT_TRUE(saved->save(stream.get()));
    // Besides going back to the start, this is the positioning call that C requires between
    // writing a stream and reading it.
    std::rewind(stream.get());

    // Starts with another name and default numbers, so a field that load skips fails its check.
    CRef<CTestWeapon> loaded = CRef<CTestWeapon>::adopt(new CTestWeapon("x", 0));
    ASSERT_TRUE(loaded->load(stream.get()));
    EXPECT_STREQ(loaded->fileName, "gCannon.wdf");
    EXPECT_STREQ(loaded->weaponName, "Turreted_Cannon");
    // Ended at its line feed; a blank would split the line, so it is written as '_'.
    EXPECT_STREQ(loaded->cockpitName, "Big_Cannon");
    EXPECT_EQ(loaded->reserved, 1.5f);
    EXPECT_EQ(loaded->coolDown, 0.125f);
    EXPECT_EQ(loaded->fireInterval, 0.5f);
    EXPECT_EQ(loaded->bulletVelocity, 300.0f);
    EXPECT_EQ(loaded->flightTime, 2.5f);
    EXPECT_EQ(loaded->maxAmmo, 40);
    EXPECT_EQ(loaded->ammo, 12);
    EXPECT_EQ(loaded->fireRate, 2.0f);
    EXPECT_EQ(loaded->maxRange, 750.0f);
    EXPECT_EQ(loaded->lockKind, 2);
}

TEST(CWeapon, AnEmptyCockpitNameComesBackAsNoneAndATruncatedRecordFails)
{
    CRef<CTestWeapon> saved = CRef<CTestWeapon>::adopt(new CTestWeapon("Cannon", 0));
    saved->maxAmmo = 9;
    std::unique_ptr<FILE, int (*)(FILE*)> stream(std::tmpfile(), std::fclose);
    ASSERT_TRUE(saved->save(stream.get()));
    // The position after saving is the length of the record, needed below to copy it.
    const long whole = std::ftell(stream.get());
    std::rewind(stream.get());
    CRef<CTestWeapon> loaded = CRef<CTestWeapon>::adopt(new CTestWeapon("x", 0));
    ASSERT_TRUE(loaded->load(stream.get()));
    // The fields are read back as words, so an empty name needs a word to stand in its place.
    EXPECT_STREQ(loaded->cockpitName, "None");

    // Cut inside the ammunition count: the fields before it stay loaded.
    std::string bytes(static_cast<size_t>(whole), '\0');
    std::rewind(stream.get());
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), stream.get()), bytes.size());
    std::unique_ptr<FILE, int (*)(FILE*)> cut(std::tmpfile(), std::fclose);
    // Dropping 14 bytes puts the end inside the ammunition count. The number depends on the length
    // of what save writes from there on, so a change to those last fields means counting again.
    std::fwrite(bytes.data(), 1, bytes.size() - 14, cut.get());
    std::rewind(cut.get());
    CRef<CTestWeapon> partial = CRef<CTestWeapon>::adopt(new CTestWeapon("x", 0));
    EXPECT_FALSE(partial->load(cut.get()));
    // A failed load does not restore the weapon: maxAmmo was read before the cut and stays, while
    // lockKind comes after it and keeps its default.
    EXPECT_EQ(partial->maxAmmo, 9);
    EXPECT_EQ(partial->lockKind, 0);
}
