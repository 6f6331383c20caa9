#include "vehicles/CBunker.h"

#include "ObjectTestFiles.h"
#include "PedestrianTestSupport.h"
#include "WeaponTestSupport.h"
#include "ai/CVehicleAI.h"
#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "core/CList.h"
#include "core/TextTable.h"
#include "core/WorldGlobals.h"
#include "input/CControls.h"
#include "objects/CScoreBoard.h"
#include "objects/CTargetTracker.h"
#include "physics/CCollisionVolume.h"
#include "physics/CShapeVolumes.h"
#include "sound/CSoundInstance.h"
#include "sound/CSoundManager.h"
#include "vehicles/CChunk.h"
#include "weapons/CWeapon.h"
#include "weapons/CWeaponSystem.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sstream>

namespace
{
// A base with the turret "PIVOTY" on it and the barrel "PIVOTX" on the turret, and the door
// frame when asked; debris pieces for the barrel ("PIVOTX1"), for no node ("ZZZZ1") and one
// without a mesh ("GNT12").
std::string bunkerMesh(bool door, bool debris = false)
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
    if (debris)
    {
        const int pieces = int(frames.size());
        frames.push_back({"frm-H_CHUNK"});
        frames.push_back({"PIVOTX1", pieces, 0.2f, 1.0f});
        frames.push_back({"ZZZZ1", pieces, 0.2f});
        frames.push_back({"GNT12", pieces});
    }
    return meshWithFrames(frames);
}

class BunkerFiles : public CObjectFiles
{
  protected:
    void TearDown() override
    {
        gGameClock.fixedStep = 0.0;
        gGameClock.frameCount = 0;
        CObjectFiles::TearDown();
    }
    CRef<CBunker> bunker(const std::string& vehicleData,
                         const std::string& chassisData = "",
                         bool door = false,
                         bool debris = false)
    {
        // Meshes are shared by name, so the shapes have names of their own.
        const char* mesh = door ? "door.six" : debris ? "debris.six" : "bunker.six";
        files({{"bunker.stf", objectFile("Bunker_Object", mesh, vehicleData)},
               {"bunker.cdf", "Chassis_Data {\n" + chassisData + "}\n"},
               {mesh, bunkerMesh(door, debris)}});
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

// A number that its field cannot hold, in the bunker's file or its chassis file, refuses the
// bunker, and so does a chassis that names the bunker's own file; a factor outside its range is
// still only passed over.
TEST_F(BunkerFiles, RefusesNumbersThatTheirFieldsCannotHold)
{
    const std::string floats = " is out of range: the field holds numbers from -3.40282e+38 to "
                               "3.40282e+38";
    const std::string integers = " is out of range: the field holds numbers from -2147483648 to "
                                 "2147483647";
    const struct
    {
        std::string keys;
        std::string chassis;
        std::string refusal; // empty when the bunker loads
    } cases[] = {
        {"Yaw_Speed = nan", "", "bunker.stf:9: Yaw_Speed nan" + floats},
        {"Pitch_Min = -inf", "", "bunker.stf:9: Pitch_Min -inf" + floats},
        {"Spin_Inertia = 1e39", "", "bunker.stf:9: Spin_Inertia 1e39" + floats},
        {"Armor = 4294967296", "", "bunker.stf:9: Armor 4294967296" + integers},
        {"Chassis = bunker.cdf", " Armor = nan\n", "bunker.cdf:2: Armor nan" + integers},
        {"Chassis = BUNKER.STF", "",
         "bunker.stf:9: Chassis BUNKER.STF names the file it stands in"},
        {"Yaw_Speed = 7", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keys);
        platform.userInterface().clearMessageBoxes();
        CRef<CBunker> b = bunker("Vehicle_Data {\n " + c.keys + "\n}\n", c.chassis);
        EXPECT_EQ(bool(b), c.refusal.empty());
        EXPECT_EQ(loaderProblems(),
                  c.refusal.empty()
                      ? std::vector<std::string>{}
                      : std::vector<std::string>{"Missing or damaged file \"bunker.stf\"?\n\n" +
                                                 c.refusal});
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

TEST_F(BunkerFiles, TheChassisNamesTheEngineSounds)
{
    CRef<CBunker> b = bunker("Vehicle_Data {\n Chassis = bunker.cdf\n engine_start = no.wav\n}\n",
                             " ENGINE_START = bstart.wav\n engine_stop = bstop.wav\n"
                             " engine_stock = bstock.wav extra\n engine_performance =\n"
                             " engine_performance = a_name_of_forty_characters_or_so.wav\n");
    ASSERT_TRUE(b);
    EXPECT_STREQ(b->engine.startSoundName, "bstart.wav"); // the Vehicle_Data key is not read
    EXPECT_STREQ(b->engine.stopSoundName, "bstop.wav");
    EXPECT_STREQ(b->engine.stockSoundName, "bstock.wav");
    EXPECT_STREQ(b->engine.performanceSoundName, "a_name_of_forty_characters_or_s");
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

// A bunker's body never moves: the AI gets full throttle either way and no steering.
TEST_F(BunkerFiles, AnswersTheAIAsABodyThatStaysPut)
{
    CRef<CBunker> b = bunker("Vehicle_Data {\n}\n");
    ASSERT_TRUE(b);
    for (const float target : {0.0f, 12.0f, -3.0f})
    {
        EXPECT_FLOAT_EQ(b->throttleForSpeed(target), 0.9999f) << target;
    }
    EXPECT_EQ(b->throttleLimit(-1.0f), 1.0f);
    EXPECT_EQ(b->steeringLimit(), 1.0f);
    EXPECT_EQ(b->steeringToward(2.0f), 0.0f);
    b->rangeFactor = 7.0f;
    b->resetRangeFactor();
    EXPECT_EQ(b->rangeFactor, 1.0f);
}

// The fixed box is placed once through the transform, so a placement builds it again.
TEST_F(BunkerFiles, PlacingOnTheGroundMovesItsBox)
{
    CRef<CBunker> b = bunker("Vehicle_Data {\n}\n");
    ASSERT_TRUE(b);
    b->activate();
    ASSERT_TRUE(b->collisionTree);
    ASSERT_EQ(b->collisionTree->children.size(), 1u);
    EXPECT_TRUE(b->collisionTree->staticFlag);
    CMatrix43 there;
    there.m[3][0] = 300.0f;
    there.m[3][2] = 200.0f;
    b->placeOnGround(there, 0.0f);
    ASSERT_TRUE(b->collisionTree);
    ASSERT_EQ(b->collisionTree->children.size(), 1u);
    const CCollisionVolume& box = *b->collisionTree->children[0];
    EXPECT_EQ(box.getType(), CFixedBoxVolume::TYPE);
    EXPECT_FLOAT_EQ(box.currentCentre.x, 300.0f + box.localCentre.x);
    EXPECT_FLOAT_EQ(box.currentCentre.z, 200.0f + box.localCentre.z);
}

// The burst times are kept relative to the clock: loaded later, the bunker has as long left of
// its burst and its pause as it had when it was saved.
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
    from->nextBurstTime = 5.0;
    from->burstEndTime = 7.5;
    from->steering = 0.5f;
    from->setPedal(-0.25f);
    from->weaponsLocked = 1;
    from->engine.gear = 3;
    from->engine.running = 1;
    from->damage.armor = 12.0f;
    gGameClock.fixedStep = 0.5;
    gGameClock.frameCount = 8; // saved at 4 s
    FILE* file = std::tmpfile();
    ASSERT_TRUE(from->save(file));
    std::rewind(file);
    gGameClock.frameCount = 20; // loaded at 10 s
    const bool loaded = to->load(file);
    std::fclose(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(to->yawRate, 0.25f);
    EXPECT_EQ(to->pitchRate, -0.5f);
    EXPECT_EQ(to->yawSpeed, 2.0f);
    EXPECT_EQ(to->pitchMin, -0.1f);
    EXPECT_EQ(to->aimOffset.z, 3.0f);
    EXPECT_EQ(to->leadTarget, 0);
    EXPECT_EQ(to->autoAim, 1);
    EXPECT_EQ(to->nextBurstTime, 11.0);
    EXPECT_EQ(to->burstEndTime, 13.5);
    EXPECT_EQ(to->target, nullptr);
    EXPECT_EQ(to->steering, 0.5f);
    EXPECT_EQ(to->brake, 0.25f);
    EXPECT_EQ(to->braking, 1);
    EXPECT_EQ(to->weaponsLocked, 1);
    EXPECT_EQ(to->engine.gear, 3);
    EXPECT_EQ(to->engine.running, 1);
    EXPECT_EQ(to->damage.armor, 12.0f);
    EXPECT_EQ(to->damage.maxArmor, 40.0f);

    file = std::tmpfile();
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

namespace
{
// A driven bunker whose turret is stepped by hand, with one cannon in its first slot.
class BunkerTurret : public BunkerFiles
{
  protected:
    CRef<CBunker> turret(const std::string& keys = "")
    {
        CRef<CBunker> made = bunker("Vehicle_Data {\n" + keys +
                                    " Weapons {\n  Front {\n   Name = Cannon\n  }\n }\n}\n");
        if (made)
        {
            made->stateFlags &= ~CCombatVehicle::DRIVERLESS;
        }
        return made;
    }

    static float turretYaw(const CBunker& b)
    {
        return std::atan2(b.pivotY->transform.m[2][0], b.pivotY->transform.m[2][2]);
    }
};
} // namespace

TEST_F(BunkerTurret, AutoAimTurnsAtMostItsSpeedTowardTheTarget)
{
    const struct
    {
        float dt;
        float turned;
        float yawRate;
    } cases[] = {
        {0.1f, 3.14159265f / 2.0f * 0.1f, 1.0f},
        {0.2f, 0.2f, 0.2f / (3.14159265f / 2.0f * 0.2f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dt);
        CRef<CBunker> b = turret();
        CRef<CBunker> aimedAt = turret();
        ASSERT_TRUE(b && aimedAt);
        ASSERT_NE(b->weaponSystem->weapon(0), nullptr);
        const CVector3 pivot = b->pivotMatrix.row(3);
        aimedAt->setPosition(CVector3(pivot.x + 100.0f * std::sin(0.2f), pivot.y,
                                      pivot.z + 100.0f * std::cos(0.2f)));
        b->autoAim = 1;
        b->target = aimedAt.get();
        b->advance(c.dt, true);
        EXPECT_NEAR(turretYaw(*b), c.turned, 1e-5f);
        EXPECT_NEAR(b->yawRate, c.yawRate, 1e-4f);
        EXPECT_NEAR(b->barrelPitch(), 0.0f, 1e-4f);
    }
}

TEST_F(BunkerTurret, ManualCommandsSpinUpAtTheInertia)
{
    CRef<CBunker> b = turret();
    ASSERT_TRUE(b);
    b->steering = 1.0f;
    b->advance(0.1f, true);
    EXPECT_FLOAT_EQ(b->yawRate, 0.1f); // pi/2 x 0.1 / (pi/2) a frame
    EXPECT_NEAR(turretYaw(*b), 3.14159265f / 2.0f * 0.1f * 0.1f, 1e-6f);
    b->steering = 0.15f; // within one frame's change: taken exactly
    b->advance(0.1f, true);
    EXPECT_FLOAT_EQ(b->yawRate, 0.15f);

    const float before = turretYaw(*b);
    b->advance(0.00005f, true); // too short a frame turns nothing
    EXPECT_FLOAT_EQ(turretYaw(*b), before);

    b->stateFlags |= CCombatVehicle::DRIVERLESS; // nobody inside: the commands run down
    b->advance(0.1f, true);
    EXPECT_EQ(b->steering, 0.0f);
    EXPECT_NEAR(b->yawRate, 0.05f, 1e-6f);
}

TEST_F(BunkerTurret, TheBarrelStopsAtItsPitchLimit)
{
    const float limit = 0.34906587f; // 20 degrees
    CRef<CBunker> b = turret();
    ASSERT_TRUE(b);
    // 0.01 below the limit, turning up 0.04 a frame: stopped at the limit, the rate scaled by 0.25.
    b->pivotX->transform.setEuler(0.0f, limit - 0.01f, 0.0f, b->pivotX->transform.row(3));
    b->pitchSpeed = 0.4f;
    b->pitchRate = 1.0f;
    b->setPedal(1.0f);
    b->advance(0.1f, true);
    EXPECT_NEAR(b->barrelPitch(), limit, 1e-5f);
    EXPECT_NEAR(b->pitchRate, 0.25f, 1e-3f);
    b->advance(0.1f, true); // at the limit: no room left
    EXPECT_NEAR(b->barrelPitch(), limit, 1e-5f);
    EXPECT_EQ(b->pitchRate, 0.0f);
}

TEST_F(BunkerTurret, NothingTurnsWhileTheEngineStarts)
{
    CRef<CBunker> b = turret();
    ASSERT_TRUE(b);
    b->engine.busyTime = 1.0f;
    b->steering = 1.0f;
    b->advance(0.1f, true);
    EXPECT_EQ(turretYaw(*b), 0.0f);
    EXPECT_FLOAT_EQ(b->yawRate, 0.1f); // the rate keeps its value
    EXPECT_FLOAT_EQ(b->engine.busyTime, 0.9f);
}

TEST_F(BunkerTurret, TheStateRecordCarriesHealthEngineAndTurret)
{
    CRef<CBunker> from = turret("Engine = 1\n Armor = 100\n");
    CRef<CBunker> to = turret("Engine = 1\n Armor = 100\n");
    ASSERT_TRUE(from && to);
    from->pivotY->transform.setEuler(0.5f, 0.0f, 0.0f, from->pivotY->transform.row(3));
    from->pivotX->transform.setEuler(0.0f, -0.25f, 0.0f, from->pivotX->transform.row(3));
    from->setPosition(CVector3(4090.55f, 12.0f, 300.0f));
    from->steering = 0.5f;
    uint8_t record[64] = {};
    const int size = from->packNetState(record, int(sizeof record), 1, 0);
    ASSERT_EQ(size, CBunker::HEADER_SIZE + 9 + CBunker::POSE_SIZE + 2 + 5 + 2);
    EXPECT_EQ(record[0], 127);                             // full health
    EXPECT_EQ(record[1], 0x08 | 4);                        // a pose follows; the engine intact
    EXPECT_EQ(int16_t(record[2] | record[3] << 8), 5000);  // 0.5 rad of yaw
    EXPECT_EQ(int16_t(record[4] | record[5] << 8), -2500); // the barrel up 0.25 rad
    const uint8_t* pose = record + CBunker::HEADER_SIZE + 9;
    EXPECT_EQ(pose[0] | pose[1] << 8, 40905);

    ASSERT_EQ(to->unpackNetState(record, size, 0.0), size);
    EXPECT_NEAR(to->turretYaw(), 0.5f, 1e-4f);
    EXPECT_NEAR(to->barrelPitch(), -0.25f, 1e-4f);
    EXPECT_NEAR(to->position().x, 4090.5f, 1e-3f);
    EXPECT_NEAR(to->yawRate, 0.5f, 0.01f); // the rates follow the received commands
    for (const int cut : {7, CBunker::HEADER_SIZE + 8, size - 1})
    {
        EXPECT_EQ(to->unpackNetState(record, cut, 0.0), -1) << cut;
    }
    // Short of room for its last ammunition entry, the weapon part leaves it out; short of the
    // pose, the record does not fit.
    EXPECT_EQ(from->packNetState(record, size - 1, 1, 0), size - 2);
    EXPECT_EQ(from->packNetState(record, CBunker::HEADER_SIZE + 9 + CBunker::POSE_SIZE - 1, 1, 0),
              -1);
    EXPECT_EQ(from->packNetState(record, 7, 1, 0), -1);
}

TEST_F(BunkerTurret, HealthAndEngineBitsFollowTheDamageModel)
{
    const struct
    {
        const char* keys;
        float armour;
        uint8_t health;
        uint8_t engine;
    } cases[] = {
        {"Armor = 200\n", 200.0f, 127, 7}, // no engine component: 7
        {"Armor = 200\n", 1.0f, 1, 7},     // 0.5 percent still shows as alive
        {"Armor = 200\n", 0.0f, 0, 7},
        {"Engine = 1\n Armor = 200\n", 100.0f, 63, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.armour);
        CRef<CBunker> b = turret(c.keys);
        ASSERT_TRUE(b);
        b->damage.armor = c.armour;
        uint8_t record[64] = {};
        ASSERT_GT(b->packNetState(record, int(sizeof record), 1, 0), 0);
        EXPECT_EQ(record[0], c.health);
        EXPECT_EQ(record[1] & 7, c.engine);
    }
}

TEST_F(BunkerTurret, TheExtraStateCarriesTheTurretAlone)
{
    CRef<CBunker> from = turret();
    CRef<CBunker> to = turret();
    ASSERT_TRUE(from && to);
    from->pivotY->transform.setEuler(-0.5f, 0.0f, 0.0f, from->pivotY->transform.row(3));
    from->yawRate = 2.0f;
    from->pitchRate = -0.5f;
    uint8_t record[CBunker::EXTRA_STATE_SIZE] = {};
    ASSERT_EQ(from->packExtraState(record), CBunker::EXTRA_STATE_SIZE);
    EXPECT_EQ(int16_t(record[0] | record[1] << 8), -5000);
    EXPECT_EQ(int8_t(record[4]), 127);
    EXPECT_EQ(int8_t(record[5]), -63);
    ASSERT_EQ(to->unpackExtraState(record), CBunker::EXTRA_STATE_SIZE);
    EXPECT_NEAR(to->turretYaw(), -0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(to->yawRate, 1.0f);
    EXPECT_FLOAT_EQ(to->pitchRate, -63.0f / 127.0f);
}

// A complete record carries every field of the bunker to a replica: the header, the
// combat-vehicle part, the pose and the weapon system's ammunition and specials.
TEST_F(BunkerTurret, ACompleteRecordCarriesEveryFieldToAReplica)
{
    CRef<CBunker> from = turret("Engine = 1\n Armor = 100\n");
    CRef<CBunker> to = turret("Engine = 1\n Armor = 100\n");
    ASSERT_TRUE(from && to);
    CWeapon* gun = from->weaponSystem->weapon(0);
    CWeapon* replicaGun = to->weaponSystem->weapon(0);
    ASSERT_TRUE(gun != nullptr && replicaGun != nullptr);
    gun->maxAmmo = replicaGun->maxAmmo = 40;
    gun->ammo = 10;
    for (CBunker* side : {from.get(), to.get()})
    {
        side->weaponSystem->specials[1]->maxCharges = 5; // chaff
        side->weaponSystem->specials[4]->maxCharges = 9; // NO2
    }
    from->weaponSystem->specials[1]->charges = 3;
    from->weaponSystem->specials[4]->charges = 7;
    CMatrix43 placed;
    placed.setEuler(0.7f, -0.2f, 0.1f, CVector3(1000.25f, 12.5f, 2000.5f));
    from->transform = placed;
    from->pivotY->transform.setEuler(-1.25f, 0.0f, 0.0f, from->pivotY->transform.row(3));
    from->pivotX->transform.setEuler(0.0f, 0.125f, 0.0f, from->pivotX->transform.row(3));
    from->steering = -0.5f;
    from->setPedal(0.75f);
    from->engine.engineSpeed = 3000.0f;
    from->damage.armor = 50.0f; // half the pools
    from->damage.internal = from->damage.maxInternal * 0.5f;
    from->damage.setComponentLevel("ENGINE__", 2);

    uint8_t record[64] = {};
    const int vehicleEnd = CBunker::HEADER_SIZE + 9;
    const int weaponsAt = vehicleEnd + CBunker::POSE_SIZE;
    const int size = from->packNetState(record, int(sizeof record), 1, 0);
    ASSERT_EQ(size, weaponsAt + 2 + 5 + 2);
    EXPECT_EQ(record[0], 63);
    EXPECT_EQ(record[1], 0x08 | 2);
    EXPECT_EQ(int16_t(record[2] | record[3] << 8), -12500);
    EXPECT_EQ(int16_t(record[4] | record[5] << 8), 1250);
    const std::vector<uint8_t> weapons(record + weaponsAt, record + size);
    // payload 7, full with specials; the charges; slot 0 at 10 of 40 rounds: 64 of 255.
    EXPECT_EQ(weapons, (std::vector<uint8_t>{7, 3, 0, 3, 0, 0, 7, 0x80, 64}));

    ASSERT_EQ(to->unpackNetState(record, size, 0.0), size);
    EXPECT_NEAR(to->turretYaw(), -1.25f, 1e-4f);
    EXPECT_NEAR(to->barrelPitch(), 0.125f, 1e-4f);
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            EXPECT_NEAR(to->transform.m[row][column], placed.m[row][column], 0.05f)
                << row << column;
        }
    }
    EXPECT_NEAR(to->steering, -0.5f, 0.01f);
    EXPECT_NEAR(to->getPedal(), 0.75f, 0.01f);
    EXPECT_NEAR(to->yawRate, to->steering, 1e-6f);
    EXPECT_NEAR(to->pitchRate, to->getPedal(), 1e-6f);
    EXPECT_NEAR(to->engine.engineSpeed, 3000.0f, 25.0f);
    EXPECT_EQ(to->damage.componentLevel("ENGINE__"), 2);
    EXPECT_NEAR(to->damage.armor + to->damage.internal,
                0.5f * (to->damage.maxArmor + to->damage.maxInternal), 1.0f);
    EXPECT_EQ(replicaGun->ammo, 10);
    EXPECT_EQ(to->weaponSystem->specials[1]->charges, 3);
    EXPECT_EQ(to->weaponSystem->specials[4]->charges, 7);

    // Each part short by a byte refuses the record; no room for the weapon header refuses the
    // pack.
    for (const int cut : {vehicleEnd - 1, weaponsAt - 1, weaponsAt + 1, size - 1})
    {
        EXPECT_EQ(to->unpackNetState(record, cut, 0.0), -1) << cut;
    }
    EXPECT_EQ(from->packNetState(record, weaponsAt + 1, 1, 0), -1);

    // A pose off the map keeps the old position and takes the new heading.
    placed.setEuler(-0.4f, 0.0f, 0.0f, CVector3(4095.0f, 12.5f, 2000.5f));
    from->transform = placed;
    ASSERT_EQ(from->packNetState(record, int(sizeof record), 1, 0), size);
    ASSERT_EQ(to->unpackNetState(record, size, 0.0), size);
    EXPECT_NEAR(to->position().x, 1000.2f, 0.01f);
    EXPECT_NEAR(std::atan2(to->transform.m[2][0], to->transform.m[2][2]), -0.4f, 1e-3f);
}

namespace
{
// A manned bunker whose record is the player's (viewed) or an AI controller's.
class BunkerControls : public BunkerTurret
{
  protected:
    void TearDown() override
    {
        gPlayerControls = savedControls;
        gViewedObject = nullptr;
        gGameConfig = nullptr;
        gGameServices = nullptr;
        gSoundManager = nullptr;
        gGameClock.fixedStep = 0.0;
        gGameClock.frameCount = 0;
        BunkerTurret::TearDown();
    }
    CRef<CBunker> manned(bool viewed, CControls*& record)
    {
        CRef<CBunker> made = turret();
        if (!made)
        {
            return made;
        }
        files({{"rider.six", riderMesh()}, {"walker.stf", pedestrianFile("  Name = Dorvex\n")}});
        gunner = load<CPedestrian>("walker.stf");
        made->takeDriver(gunner.get());
        made->countdown = 0.0f;
        made->engine.running = 1;
        if (viewed)
        {
            gViewedObject = made.get();
            gPlayerControls = player.get();
            record = player.get();
        }
        else
        {
            auto* ai = new CVehicleAI();
            made->aiController = ai;
            record = ai->controls.get();
        }
        return made;
    }

    CRef<CVehicleControls> player = CRef<CVehicleControls>::adopt(new CVehicleControls());
    CControls* savedControls = gPlayerControls;
    CRef<CPedestrian> gunner;
};

TEST_F(BunkerControls, TheAxesBecomeTurretCommands)
{
    const struct
    {
        bool viewed;
        bool engineOn;
        int32_t effectA;
        float steer;
        float drive;
        float steering;
        float pedal;
    } cases[] = {
        {true, true, 0, 0.5f, 0.5f, 0.25f, 0.25f}, // the player's curve
        {true, true, 0, -0.5f, -0.5f, -0.25f, -0.25f},
        {false, true, 0, 0.5f, -0.5f, 0.5f, -0.5f}, // the AI's values as they are
        {false, false, 0, 0.5f, -0.5f, 0.0f, 1.0f}, // engine off: no yaw, full pitch
        {true, false, 0, 0.5f, -0.5f, 0.0f, 1.0f},
        {false, true, 1, 0.5f, 1.0f, 0.1f, -0.2f},  // effect A
        {true, true, 1, 1.0f, 1.0f, 0.04f, -0.01f}, // effect A, then the curve
    };
    for (const auto& c : cases)
    {
        CControls* record = nullptr;
        CRef<CBunker> b = manned(c.viewed, record);
        ASSERT_TRUE(b);
        b->engine.running = c.engineOn ? 1 : 0;
        b->shells[0] = c.effectA;
        record->slots[1]->setValue(c.steer);
        record->slots[0]->setValue(c.drive);
        b->applyControls(0, 0, 0);
        EXPECT_FLOAT_EQ(b->steering, c.steering) << c.viewed << c.engineOn << c.effectA;
        EXPECT_FLOAT_EQ(b->getPedal(), c.pedal) << c.viewed << c.engineOn << c.effectA;
    }
}

TEST_F(BunkerControls, AnUncontrolledBunkerIsHeldStill)
{
    CRef<CBunker> b = turret();
    ASSERT_TRUE(b);
    b->steering = 0.7f;
    b->setPedal(0.6f);
    b->applyControls(0, 0, 0);
    EXPECT_EQ(b->steering, 0.0f);
    EXPECT_EQ(b->getPedal(), 0.0f);
}

TEST_F(BunkerControls, TheGunnerGetsOutEvenWithTheEngineOff)
{
    CControls* record = nullptr;
    CRef<CBunker> b = manned(true, record);
    ASSERT_TRUE(b);
    b->engine.running = 0;
    b->autoAim = 1;
    record->slots[34]->setValue(1.0f);
    b->applyControls(0, 0, 0);
    EXPECT_EQ(b->driver, nullptr);
    EXPECT_EQ(b->autoAim, 0);
    EXPECT_EQ(gunner->action, 4); // by the positive door
    EXPECT_NE(b->stateFlags & CCombatVehicle::DRIVERLESS, 0u);
}
} // namespace

namespace
{
TEST_F(BunkerControls, DiesOnceTakingItsGunnerAndRevivesFromTheNetwork)
{
    CControls* record = nullptr;
    CRef<CBunker> b = manned(false, record);
    ASSERT_TRUE(b);
    b->activate();
    b->die();
    EXPECT_NE(b->stateFlags & CEntity::KILLED, 0u);
    EXPECT_NE(gunner->stateFlags & CEntity::KILLED, 0u);
    EXPECT_TRUE(b->isAlive()); // the wreck stays in the world

    gunner->stateFlags &= ~CEntity::KILLED;
    b->die(); // already killed: nothing more happens
    EXPECT_EQ(gunner->stateFlags & CEntity::KILLED, 0u);

    b->afterNetUpdate();
    EXPECT_EQ(b->stateFlags & CEntity::KILLED, 0u);
    EXPECT_EQ(b->getKillCredit(), nullptr);
}
} // namespace

namespace
{
TEST_F(BunkerFiles, BreaksPiecesOffItsTurretOutward)
{
    CList<CObjectHeader> updates;
    gUpdateList = &updates;
    CRef<CBunker> b = bunker("Vehicle_Data {\n}\n", "", false, true);
    ASSERT_TRUE(b);
    b->transform.m[3][0] = 50.0f;
    b->activate();
    b->die();
    std::vector<CChunk*> thrown;
    for (CObjectHeader* o = updates.first(); o != nullptr; o = updates.next())
    {
        if (auto* chunk = dynamic_cast<CChunk*>(o))
        {
            thrown.push_back(chunk);
        }
    }
    ASSERT_EQ(thrown.size(), 1u); // only the barrel's piece has both a mesh and a node
    const CChunk& piece = *thrown[0];
    const CMatrix43 barrel = b->pivotX->getWorldTransform(nullptr);
    EXPECT_EQ(piece.transform.row(3).y, barrel.row(3).y);
    EXPECT_EQ(piece.lifetime, 10.0f);
    EXPECT_NE(piece.emitter, nullptr);
    // 5 along the way out from the bunker, a push of 2 to 4 across and 0 to 8 up.
    CVector3 out = vectorAdd(piece.transform.row(3), vectorScale(-1.0f, b->position()));
    out = vectorScale(5.0f / out.length(), out);
    const CVector3 push = vectorAdd(piece.velocity, vectorScale(-1.0f, out));
    const float across = std::sqrt(push.x * push.x + push.z * push.z);
    EXPECT_GE(across, 2.0f - 1e-4f);
    EXPECT_LE(across, 4.0f + 1e-4f);
    EXPECT_GE(push.y, -1e-4f);
    EXPECT_LE(push.y, 8.0f);
    for (CObjectHeader* o = updates.first(); o != nullptr; o = updates.next())
    {
        o->release();
    }
    updates.removeAll();
    gUpdateList = nullptr;
}
} // namespace

namespace
{
TEST_F(BunkerControls, ANetworkedKillIsSentAndAnnouncedWithTheBunkersLines)
{
    files({{"simtext.txt", "22:is silenced\n28:silenced\n29:at last\n126:You are silenced\n"
                           "129:You silenced\n133:silenced you\n"}});
    loadSimText("simtext.txt");
    CTestGameServices services;
    CEventLog log;
    services.session.session = &log;
    gGameServices = &services;
    CGameConfig config;
    config.networkGame = true;
    gGameConfig = &config;
    MessageDisplay caption;
    CScoreBoard board;
    board.messages = &caption;
    board.gameMode = MODE_KILLS;
    gScoreBoard = &board;

    CControls* record = nullptr;
    CRef<CBunker> b = manned(false, record);
    ASSERT_TRUE(b);
    b->networkId = 0x0102;
    gunner->networkId = 0x0304;
    b->setDriverLabel("Vic");
    files({{"walker2.stf", pedestrianFile("  Name = Kay\n")}});
    CRef<CPedestrian> killer = load<CPedestrian>("walker2.stf");
    killer->setDriverLabel("Kay");
    gUserEntity = killer.get();
    b->setKillCredit(killer.get());
    b->die();
    EXPECT_EQ(caption.text, "You silenced Vic at last");
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.events[0].first, KILL_EVENT);
    const std::vector<uint8_t> expected = {
        0, 2, 1, 0, 0, uint8_t(killer->networkId), 0, 0, 0, 4, 3, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(log.events[0].second, expected);

    b->setKillCredit(nullptr);
    gUserEntity = nullptr;
    gScoreBoard = nullptr;
    gGameConfig = nullptr;
    gGameServices = nullptr;
    freeSimText();
}
} // namespace

namespace
{
// A gun that notes its driver's lock at every shot: a replica's replay sets the lock just
// before it pulls the trigger, and the tracker's own step may drop it afterwards.
class CLockNotingGun : public CTestWeapon
{
  public:
    CLockNotingGun() : CTestWeapon("Gun", 0) {}
    void fire(float late, float spread) override
    {
        CTestWeapon::fire(late, spread);
        locksAtShots.push_back(tracker != nullptr ? tracker->lockProgress : -1.0f);
    }
    CTargetTracker* tracker = nullptr;
    std::vector<float> locksAtShots;
};

// A shot of a manned bunker's locking gun carries the turret, the target and the lock to the
// bunker's replica.
TEST_F(BunkerControls, AShotCarriesTheTurretTheTargetAndTheLock)
{
    CTestGameServices services;
    gGameServices = &services;
    CGameConfig config;
    config.networkGame = true;
    gGameConfig = &config;
    gGameClock.fixedStep = 0.01;
    gGameClock.frameCount = 3000; // 30 s
    CControls* record = nullptr;
    CRef<CBunker> sides[3];
    CRef<CPedestrian> gunners[3];
    CRef<CLockNotingGun> guns[3];
    for (int i = 0; i < 3; ++i)
    {
        sides[i] = manned(false, record);
        ASSERT_TRUE(sides[i]);
        gunners[i] = gunner;
        guns[i] = CRef<CLockNotingGun>::adopt(new CLockNotingGun());
        guns[i]->tracker = gunner->tracker.get();
        guns[i]->maxAmmo = 20;
        guns[i]->ammo = 10;
        guns[i]->fireInterval = 0.1f;
        guns[i]->lockKind = 2;
        sides[i]->weaponSystem->addWeapon(guns[i].get());
        ASSERT_EQ(sides[i]->weaponSystem->weapon(1), guns[i].get()); // after the cannon
    }
    CBunker& from = *sides[0];
    CBunker& to = *sides[1];
    to.remoteWord = 1;
    to.stateFlags |= CEntity::ACTIVATED;
    sides[2]->networkId = 77;
    services.objects[77] = sides[2].get();
    gunners[0]->tracker->setTarget(sides[2].get(), false);
    gunners[0]->tracker->lockProgress = 1.0f;
    from.pivotY->transform.setEuler(-0.5f, 0.0f, 0.0f, from.pivotY->transform.row(3));
    uint8_t turret[CBunker::EXTRA_STATE_SIZE] = {};
    ASSERT_EQ(from.packExtraState(turret), CBunker::EXTRA_STATE_SIZE);
    from.weaponSystem->recordShot(guns[0].get());

    gGameClock.frameCount = 3020; // 0.2 s later
    from.weaponSystem->lastRefreshTime = 30.2;
    from.weaponSystem->lastSpecialTime = 30.2;
    std::vector<uint8_t> packed(64);
    const int size = from.weaponSystem->packNetState(packed.data(), 64, false, nullptr);
    ASSERT_EQ(size, 2 + 8 + CBunker::EXTRA_STATE_SIZE);
    packed.resize(size_t(size));
    // 10 of 20 rounds: 10 * 255 / 20 = 127; 20 hundredths old.
    std::vector<uint8_t> expected = {uint8_t(size - 2), 0, 0x71, 127, 20, 10, 77, 0, 0, 0};
    expected.insert(expected.end(), turret, turret + CBunker::EXTRA_STATE_SIZE);
    EXPECT_EQ(packed, expected);

    ASSERT_EQ(to.weaponSystem->unpackNetState(packed.data(), size, 30.2), size);
    EXPECT_NEAR(to.turretYaw(), -0.5f, 1e-3f);
    EXPECT_EQ(to.getPedVehicle(), sides[2].get());
    ASSERT_FALSE(guns[1]->locksAtShots.empty());
    EXPECT_EQ(guns[1]->locksAtShots[0], 1.0f);
    EXPECT_EQ(gunners[1]->tracker->lockKind, 2);

    // A shot without a complete lock starts an entry of its own; the pose went out less than a
    // second before, so it carries none, and the replica builds no lock from it.
    gunners[0]->tracker->lockProgress = 0.5f;
    from.weaponSystem->recordShot(guns[0].get());
    guns[1]->locksAtShots.clear();
    gGameClock.frameCount = 3030;
    packed.assign(64, 0);
    const int second = from.weaponSystem->packNetState(packed.data(), 64, false, nullptr);
    ASSERT_EQ(second, 2 + 8 + CBunker::EXTRA_STATE_SIZE + 8);
    EXPECT_EQ(packed[2], 0x71);
    EXPECT_EQ(packed[16], 0x21);
    ASSERT_EQ(to.weaponSystem->unpackNetState(packed.data(), second, 30.3), second);
    ASSERT_FALSE(guns[1]->locksAtShots.empty());
    EXPECT_LT(guns[1]->locksAtShots[0], 1.0f);
}
} // namespace

namespace
{
// The Poetry key makes the driver speak: a taunt (lead-in, body, tail) when the driver's tracker
// finds no enemy to pick, else a single line; never in a networked game or while not pressed.
TEST_F(BunkerControls, ThePoetryKeyMakesTheGunnerSpeak)
{
    std::unique_ptr<CSoundManager> manager;
    const auto fresh = [&]
    {
        manager = std::make_unique<CSoundManager>();
        gSoundManager = manager.get();
        manager->channels[1].capacity = 10;
        for (const auto& [kind, name] :
             {std::pair<int32_t, const char*>{1, "IN"}, {0, "BODY"}, {2, "TAIL"}, {3, "LINE"}})
        {
            manager->addNamedSound(kind, name);
        }
    };
    // What the driver said since the last call.
    const auto said = [&]
    {
        std::vector<std::string> names;
        for (const CLinkedObject* link = manager->queueFirst; link != nullptr; link = link->next)
        {
            names.push_back(static_cast<const CSoundInstance*>(link)->soundName);
        }
        fresh();
        return names;
    };
    fresh();
    CControls* record = nullptr;
    CRef<CBunker> b = manned(false, record);
    ASSERT_TRUE(b);
    gunner->team = 1;
    CGameConfig config;
    gGameConfig = &config;

    b->applyControls(0, 0, 0);
    EXPECT_TRUE(said().empty()); // not pressed
    record->slots[17]->setValue(1.0f);
    b->applyControls(0, 0, 0);
    EXPECT_EQ(said(), (std::vector<std::string>{"IN", "BODY", "TAIL"}));
    config.networkGame = true;
    b->applyControls(0, 0, 0);
    EXPECT_TRUE(said().empty());
    config.networkGame = false;

    // An enemy the tracker could pick: a single line.
    CRef<CPedestrian> own = gunner;
    CRef<CBunker> other = manned(false, record);
    ASSERT_TRUE(other);
    gunner->team = 2;
    registerTargetable(gunner.get());
    record = static_cast<CVehicleAI*>(b->aiController)->controls.get();
    b->applyControls(0, 0, 0);
    EXPECT_EQ(said(), (std::vector<std::string>{"LINE"}));
    EXPECT_EQ(own->tracker->getTarget(), nullptr); // the look does not pick it
    unregisterTargetable(gunner.get());

    // Without a driver there is no tracker to ask: a single line.
    CRef<CBunker> empty = turret();
    ASSERT_TRUE(empty);
    empty->handlePoetryKey(*record);
    EXPECT_EQ(said(), (std::vector<std::string>{"LINE"}));
}
} // namespace

// The health byte is a percentage: the hit points are that share of the maximum, and the damage
// model is set to the same share.
TEST_F(BunkerTurret, TheReceivedHealthIsAShareOfTheMaximumHitPoints)
{
    CRef<CBunker> from = turret("Armor = 100\n");
    CRef<CBunker> to = turret("Armor = 100\n");
    ASSERT_TRUE(from && to);
    to->maxHitPoints = 200;
    const struct
    {
        float share;
        uint8_t byte;
        int32_t hitPoints;
    } cases[] = {{1.0f, 127, 200}, {0.5f, 63, 99}, {0.0f, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.share);
        from->damage.armor = from->damage.maxArmor * c.share;
        from->damage.internal = from->damage.maxInternal * c.share;
        uint8_t record[64] = {};
        const int size = from->packNetState(record, int(sizeof record), 1, 0);
        ASSERT_EQ(record[0], c.byte);
        ASSERT_EQ(to->unpackNetState(record, size, 0.0), size);
        EXPECT_EQ(to->hitPoints, c.hitPoints);
        EXPECT_NEAR(to->damage.armor + to->damage.internal,
                    c.hitPoints / 200.0f * (to->damage.maxArmor + to->damage.maxInternal), 1.0f);
    }
    uint8_t record[64] = {};
    const int size = from->packNetState(record, int(sizeof record), 1, 0);
    record[0] = uint8_t(int8_t(-5));
    ASSERT_EQ(to->unpackNetState(record, size, 0.0), size);
    EXPECT_EQ(to->hitPoints, -1);
}

// An activated bunker steps its turret through the time a record spent on the way when that
// lies within three seconds of now; a record stamped further back, before the session or in
// the future is taken as it stands.
TEST_F(BunkerTurret, TheCatchUpStepsOnlyARecordWithinThreeSecondsOfNow)
{
    CRef<CBunker> from = turret();
    CRef<CBunker> to = turret();
    ASSERT_TRUE(from && to);
    to->activate();
    to->awake = 1;
    to->engine.running = 1;
    from->steering = 1.0f; // the turret turns at full rate
    const double now = 100.0;
    gGameClock.fixedStep = 0.01;
    gGameClock.frameCount = 10000;
    const struct
    {
        double sent;
        bool steps;
    } cases[] = {{now - 0.2, true}, {now - 3.0, true},  {now - 3.5, false},   {-1.0e17, false},
                 {1.0e17, false},   {now + 1.0, false}, {std::nan(""), false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sent);
        uint8_t record[64] = {};
        const int size = from->packNetState(record, int(sizeof record), 1, 0);
        ASSERT_EQ(to->unpackNetState(record, size, c.sent), size);
        const float turned = to->turretYaw() - from->turretYaw();
        if (c.steps)
        {
            EXPECT_GT(std::fabs(turned), 0.01f);
        }
        else
        {
            EXPECT_NEAR(turned, 0.0f, 1e-3f);
        }
    }
    gGameClock.fixedStep = 0.0;
    gGameClock.frameCount = 0;
}

// A loaded bunker shows the meshes of its state: the killed set on itself and every node below
// it when it was killed, the intact set otherwise.
TEST_F(BunkerTurret, ALoadedBunkerShowsTheMeshesOfItsState)
{
    for (const bool killed : {true, false})
    {
        SCOPED_TRACE(killed);
        CRef<CBunker> from = turret();
        CRef<CBunker> to = turret();
        ASSERT_TRUE(from && to);
        for (CHierarchyNode* node : {to->pivotY, to->pivotX})
        {
            ASSERT_NE(node->meshSlots[0], nullptr);
            node->setLodMesh(node->meshSlots[0], KILLED_MESH_SET);
        }
        to->pivotX->selectMeshSet(killed ? 0 : 1); // the other state's meshes before the load
        from->stateFlags =
            killed ? (from->stateFlags | CEntity::KILLED) : (from->stateFlags & ~CEntity::KILLED);
        ASSERT_TRUE(roundTrip(*from, *to));
        EXPECT_EQ((to->stateFlags & CEntity::KILLED) != 0, killed);
        const int32_t set = killed ? KILLED_MESH_SET : 0;
        EXPECT_EQ(to->pivotY->currentMeshSet, set);
        EXPECT_EQ(to->pivotX->currentMeshSet, set);
    }
}

namespace
{
// A manned, activated bunker 300 units and a little from the viewed object on the ground plane.
class BunkerSleep : public BunkerTurret
{
  protected:
    void TearDown() override
    {
        gViewedObject = nullptr;
        gGameConfig = nullptr;
        gGameClock.fixedStep = 0.0;
        gGameClock.frameCount = 0;
        BunkerTurret::TearDown();
    }
    CGameConfig config;
};
} // namespace

// The sleep rules: in a single-player game a still bunker more than 300 units from the viewed
// object sleeps; a turning one, or one within 300, stays awake. In a network game the distance
// does not count; an unmanned bunker sleeps. A copy of another machine's bunker stays awake
// within 2 seconds of its last record and sleeps at once when its records stopped.
TEST_F(BunkerSleep, ABunkerSleepsByItsRules)
{
    const struct
    {
        const char* name;
        float distance;
        float yawRate;
        bool network;
        bool manned;
        bool remote;
        uint8_t hasNetState;
        double stateAge;
        bool sleeps;
    } cases[] = {
        {"near", 300.0f, 0.0f, false, true, false, 1, 0.0, false},
        {"far", 300.01f, 0.0f, false, true, false, 1, 0.0, true},
        {"far, turning", 400.0f, 0.05f, false, true, false, 1, 0.0, false},
        {"network, far", 400.0f, 0.0f, true, true, false, 1, 0.0, false},
        {"network, unmanned", 10.0f, 0.0f, true, false, false, 1, 0.0, true},
        {"remote, fresh record", 400.0f, 0.0f, false, true, true, 1, 1.0, false},
        {"remote, old record", 400.0f, 0.0f, false, true, true, 1, 3.0, true},
        {"remote, records stopped", 400.0f, 0.5f, false, true, true, 0, 0.0, true},
    };
    CRef<CEntity> viewed = CRef<CEntity>::adopt(new CEntity("viewed", nullptr, 0));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRef<CBunker> b = turret();
        ASSERT_TRUE(b);
        b->activate();
        if (!c.manned)
        {
            b->stateFlags |= CCombatVehicle::DRIVERLESS;
        }
        CRef<CPedestrian> gunner;
        if (c.manned && c.network)
        {
            files(
                {{"rider.six", riderMesh()}, {"walker.stf", pedestrianFile("  Name = Dorvex\n")}});
            gunner = load<CPedestrian>("walker.stf");
            ASSERT_TRUE(gunner);
            b->driver = gunner.get(); // the seat's bookkeeping, without its reference
        }
        config.networkGame = c.network;
        gGameConfig = &config;
        gGameClock.fixedStep = 0.01;
        gGameClock.frameCount = 1000;
        viewed->transform.setRow(
            3, vectorAdd(b->position(), CVector3(0.6f * c.distance, 50.0f, 0.8f * c.distance)));
        gViewedObject = viewed.get();
        b->yawRate = c.yawRate;
        b->remoteWord = c.remote ? 1 : 0;
        b->hasNetState = c.hasNetState;
        b->lastStateTime = 10.0 - c.stateAge;
        b->awake = 0;
        b->applyPendingMotion(0);
        EXPECT_EQ(b->awake, c.sleeps ? 0 : 1);
        b->driver = nullptr;
    }
}
