#include "vehicles/CBunker.h"

#include "ObjectTestFiles.h"
#include "weapons/CWeapon.h"

#include <gtest/gtest.h>
#include <sstream>

namespace
{
// A base with the turret "PIVOTY" on it and the barrel "PIVOTX" on the turret, and the door
// frame when asked.
std::string bunkerMesh(bool door)
{
    std::vector<TestFrame> frames = {{"frm-H_LOD1"},
                                     {"BDY", 0, 2.0f},
                                     {"PIVOTY", 1, 1.0f, 4.0f},
                                     {"PIVOTX", 2, 0.2f, 1.0f},
                                     {"GNI1", 3},
                                     {"GNI2", 3},
                                     {"GNT1", 2},
                                     {"GNT2", 2}};
    if (door)
    {
        frames.push_back({"frm-H_PED", -1, 0.0f, 0.7f});
    }
    return meshWithFrames(frames);
}

class BunkerFiles : public CObjectFiles
{
  protected:
    CRef<CBunker>
    bunker(const std::string& vehicleData, const std::string& chassisData = "", bool door = false)
    {
        // Meshes are shared by name, so the two shapes have two names.
        const char* mesh = door ? "door.six" : "bunker.six";
        files({{"bunker.stf", objectFile("Bunker_Object", mesh, vehicleData)},
               {"bunker.cdf", "Chassis_Data {\n" + chassisData + "}\n"},
               {mesh, bunkerMesh(door)}});
        return load<CBunker>("bunker.stf");
    }
};
} // namespace

TEST_F(BunkerFiles, ScalesTheTurretSpeedsAndLimitsWithinTheirRanges)
{
    const struct
    {
        const char* keys;
        float yawSpeed, pitchMin, pitchMax;
    } cases[] = {
        {"Yaw_Speed = 2", 3.1415927f, -0.34906587f, 0.34906587f},
        {"YAW_SPEED = 5\n yaw_speed = -1", 1.5707964f, -0.34906587f, 0.34906587f},
        {"Yaw_Speed = 2\n Yaw_Speed = 2", 6.2831855f, -0.34906587f, 0.34906587f},
        {"Pitch_Min = -45\n Pitch_Max = 90", 1.5707964f, -0.7853982f, 1.5707964f},
        {"Pitch_Max = 91\n Pitch_Min = -91", 1.5707964f, -0.34906587f, 0.34906587f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keys);
        CRef<CBunker> b = bunker(std::string("Vehicle_Data {\n ") + c.keys + "\n}\n");
        ASSERT_TRUE(b);
        EXPECT_FLOAT_EQ(b->yawSpeed, c.yawSpeed);
        EXPECT_FLOAT_EQ(b->pitchMin, c.pitchMin);
        EXPECT_FLOAT_EQ(b->pitchMax, c.pitchMax);
        EXPECT_FLOAT_EQ(b->pitchSpeed, CBunker::HALF_PI);
    }
}

TEST_F(BunkerFiles, ArmourAddsToTheChassisOnlyAfterIt)
{
    const struct
    {
        const char* vehicleData;
        float armor;
    } cases[] = {
        {"Vehicle_Data {\n Chassis = bunker.cdf\n Armor = 50\n}\n", 150.0f},
        {"Vehicle_Data {\n Armor = 50\n Chassis = bunker.cdf\n}\n", 100.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.vehicleData);
        CRef<CBunker> b = bunker(c.vehicleData, " Armor = 100\n");
        ASSERT_TRUE(b);
        EXPECT_EQ(b->damage.armor, c.armor);
        EXPECT_EQ(b->damage.maxArmor, c.armor);
    }
}

TEST_F(BunkerFiles, AMissingChassisIsReportedAndPlacesNothing)
{
    CHeadlessUserInterface& ui = platform.userInterface();
    ui.clearMessageBoxes();
    EXPECT_FALSE(bunker("Vehicle_Data {\n Chassis = gone.cdf\n}\n"));
    // The test folder holds no special files, whose boxes come first; then the chassis, then the
    // loader's own.
    const std::vector<RecordedMessageBox>& boxes = ui.messageBoxes();
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[boxes.size() - 2].text,
              "Error: bunker object refers to non-existent file gone.cdf");
    EXPECT_EQ(boxes.back().text, "Missing or damaged file \"bunker.stf\"?");
}

TEST_F(BunkerFiles, FindsItsPivotsAndDoor)
{
    CRef<CBunker> plain = bunker("Vehicle_Data {\n}\n");
    ASSERT_TRUE(plain);
    ASSERT_NE(plain->pivotY, nullptr);
    ASSERT_NE(plain->pivotX, nullptr);
    EXPECT_EQ(plain->pivotX->parent, plain->pivotY);
    EXPECT_EQ(plain->doorOffset.z, -4.5f);
    EXPECT_FLOAT_EQ(plain->pivotMatrix.m[3][1], plain->pivotY->transform.m[3][1]);
    CRef<CBunker> door = bunker("Vehicle_Data {\n}\n", "", true);
    ASSERT_TRUE(door);
    EXPECT_FLOAT_EQ(door->doorOffset.y, 0.7f);
    EXPECT_EQ(door->doorOffset.z, 0.0f);
    EXPECT_FALSE(door->isKindOf(typeTag("CAR\0")));
    EXPECT_TRUE(door->isKindOf(typeTag("VHCL")));
    EXPECT_STREQ(door->getDisplayName(), "Bunker");
}

TEST_F(BunkerFiles, SaveRoundTripsEveryFieldAndRefusesOtherVersions)
{
    CRef<CBunker> from = bunker("Vehicle_Data {\n Engine = 1\n Brakes = 2\n Armor = 40\n}\n");
    CRef<CBunker> to = bunker("Vehicle_Data {\n Engine = 1\n Brakes = 2\n}\n");
    ASSERT_TRUE(from && to);
    from->yawRate = 0.25f;
    from->pitchRate = -0.5f;
    from->yawSpeed = 2.0f;
    from->pitchMin = -0.1f;
    from->aimOffset = CVector3{1.0f, 2.0f, 3.0f};
    from->leadTarget = 0;
    from->autoAim = 1;
    from->burstEndTime = from->nextBurstTime + 2.5;
    from->steering = 0.5f;
    from->setPedal(-0.25f);
    from->weaponsLocked = 1;
    from->engine.gear = 3;
    from->engine.running = 1;
    from->damage.armor = 12.0f;
    ASSERT_TRUE(roundTrip(*from, *to));
    EXPECT_EQ(to->yawRate, 0.25f);
    EXPECT_EQ(to->pitchRate, -0.5f);
    EXPECT_EQ(to->yawSpeed, 2.0f);
    EXPECT_EQ(to->pitchMin, -0.1f);
    EXPECT_EQ(to->aimOffset.z, 3.0f);
    EXPECT_EQ(to->leadTarget, 0);
    EXPECT_EQ(to->autoAim, 1);
    EXPECT_DOUBLE_EQ(to->burstEndTime - to->nextBurstTime, 2.5);
    EXPECT_EQ(to->target, nullptr);
    EXPECT_EQ(to->steering, 0.5f);
    EXPECT_EQ(to->brake, 0.25f);
    EXPECT_EQ(to->braking, 1);
    EXPECT_EQ(to->weaponsLocked, 1);
    EXPECT_EQ(to->engine.gear, 3);
    EXPECT_EQ(to->engine.running, 1);
    EXPECT_EQ(to->damage.armor, 12.0f);
    EXPECT_EQ(to->damage.maxArmor, 40.0f);

    FILE* file = std::tmpfile();
    ASSERT_TRUE(from->save(file));
    std::rewind(file);
    std::fputc(3, file); // the version's low byte
    std::rewind(file);
    EXPECT_FALSE(to->load(file));
    std::fclose(file);
}

TEST_F(BunkerFiles, MountsEachEntryOnTheFirstFreeGunNode)
{
    const struct
    {
        const char* entries;
        const char* mounted; // gun node and mount kind of each weapon, in node order
    } cases[] = {
        {"Front Front", "GNI1:0 GNI2:0"},
        {"Front Front Left", "GNI1:0 GNI2:0 GNT1:1"},
        {"Top Top Right", "GNI2:0 GNT1:1 GNT2:1"},
        {"Front Front Front Top", "GNI1:0 GNI2:0"}, // the third Front ends the block
        {"Top_Turret Top", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.entries);
        std::string block = "Vehicle_Data {\n Weapons {\n";
        std::istringstream words(c.entries);
        for (std::string word; words >> word;)
        {
            block += "  " + word + " {\n   Name = Cannon\n  }\n";
        }
        CRef<CBunker> b = bunker(block + " }\n}\n");
        ASSERT_TRUE(b);
        std::string mounted;
        for (const char* node : {"GNI1", "GNI2", "GNT1", "GNT2"})
        {
            CHierarchyNode* gun = b->findNode(node, true);
            ASSERT_NE(gun, nullptr);
            for (CHierarchyNode* child = gun->firstChild; child != nullptr;
                 child = child->nextSibling)
            {
                if (child->isKindOf(CWeapon::TAG))
                {
                    mounted += std::string(mounted.empty() ? "" : " ") + node + ":" +
                               std::to_string(static_cast<CWeapon*>(child)->mountKind);
                }
            }
        }
        EXPECT_EQ(mounted, c.mounted);
    }
}
