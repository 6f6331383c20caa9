/*
 * Builds cars from short definition, chassis and mesh texts and checks what loading, activation,
 * saving and stepping leave in their fields. The fixture writes the texts under fixed names and
 * loads the car, so a test passes in just the vehicle and chassis keys it is about. Loading
 * applies the keys in file order and mounts wheels and weapons on the frames of the mesh;
 * activate() then settles the collision box, springs and boost flames from what was loaded, so
 * tests of these call it first. Some tests also swap globals such as the gravity or the draw list
 * around activate() and put them back.
 */
#include "vehicles/CCar.h"

#include "ObjectTestFiles.h"
#include "core/CGameConfig.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "effects/CEmitter.h"
#include "effects/CFireStream.h"
#include "physics/CBoxVolumes.h"
#include "physics/CCollisionVolume.h"
#include "physics/CRigidBody.h"
#include "sound/CSoundInstance.h"
#include "vehicles/CWheel.h"
#include "weapons/CMapWallContact.h"
#include "weapons/CWeapon.h"
#include "weapons/CWeaponSystem.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{
// A body box of half size 1 (x and z -1..1, y 0..2) and the four wheel mounts below
// "H_WHEELS", the back pair raised 0.2 above the front pair.
std::string carMesh()
{
    // The second value of an entry is the index of its parent in this list: 2 is H_WHEELS and 7 is
    // H_WEAPONS, so an entry inserted before either means renumbering its children. Every weapon
    // mount has a height of its own, which lets the weapon test tell the mounts apart by y alone.
    return meshWithFrames({
        {"frm-H_LOD1"},
        {"body", 0, 1.0f},
        {"frm-H_WHEELS"},
        {"WHLF", 2, 0.0f, 0.3f},
        {"WHRF", 2, 0.0f, 0.3f},
        {"WHLB", 2, 0.0f, 0.5f},
        {"WHRB", 2, 0.0f, 0.5f},
        {"frm-H_WEAPONS"},
        {"GNF1", 7, 0.0f, 1.0f},
        {"GNF2", 7, 0.0f, 1.1f},
        {"GNT1", 7, 0.0f, 1.2f},
        {"GNT2", 7, 0.0f, 1.3f},
        {"UMPL", 7, 0.0f, 0.1f},
        {"UMPR", 7, 0.0f, 0.2f},
        {"GNR1", 7, 0.0f, 0.4f},
        {"GNR2", 7, 0.0f, 0.9f},
    });
}

std::string wheelMesh()
{
    // Both sides stand at the top level (-1) and carry the same box, so a wheel has mesh nodes
    // whichever side it takes.
    return meshWithFrames({{"frm-H_LEFT", -1, 0.3f}, {"frm-H_RIGHT", -1, 0.3f}});
}

// Each call of car() writes the same four file names again, so one test can load several cars from
// different texts, one after the other.
class CarFiles : public CObjectFiles
{
  protected:
    // The car of the Vehicle_Data block over a chassis file of the chassis block.
    CRef<CCar> car(const std::string& vehicleData, const std::string& chassisData = "")
    {
        files({{"test.vdf", "Vehicle_Object\n" + vehicleData},
               {"test.cdf", "Entity_Data {\n  Geometry_Files {\n    Files = 1\n    \"car.six\" "
                            "0\n  }\n}\nChassis_Data {\n" +
                                chassisData + "}\n"},
               {"car.six", carMesh()},
               {"wheel.six", wheelMesh()}});
        // The reference is empty when the loader refuses the files, so tests check it before they
        // use the car.
        return load<CCar>("test.vdf");
    }
};
} // namespace

TEST(CCar, AnswersItsKindsAndNoOthers)
{
    // The tag packs its characters from the highest byte down: 0x43, 0x41 and 0x52 are C, A and R,
    // and the last byte is zero. That is why the three-letter tag below spells out its fourth
    // character.
    EXPECT_EQ(CCar::TAG, 0x43415200u);
    const struct
    {
        uint32_t tag;
        bool kind;
    } cases[] = {
        {typeTag("CAR\0"), true}, {typeTag("VHCL"), true},  {typeTag("ACTR"), true},
        {typeTag("ENTY"), true},  {typeTag("NETO"), true},  {typeTag("HIER"), true},
        {typeTag("OBJC"), true},  {typeTag("BUNK"), false}, {typeTag("STRU"), false},
    };
    CCar car("car.vdf", nullptr);
    for (const auto& c : cases)
    {
        EXPECT_EQ(car.isKindOf(c.tag), c.kind) << std::hex << c.tag;
    }
}

// A definition without the data block is still a valid car. Its power list holds horsepower while
// the engine holds watts, 260 x 746 = 193960, so the two must not be compared without the factor.
// No chassis was read, hence no wheels.
TEST_F(CarFiles, WithoutVehicleDataKeepsEveryDefault)
{
    files({{"bare.vdf", "Vehicle_Object\n"}});
    CRef<CCar> car = load<CCar>("bare.vdf");
    ASSERT_TRUE(car);
    EXPECT_EQ(car->mass, 0.0f);
    EXPECT_EQ(car->engineGrade, 0);
    EXPECT_FLOAT_EQ(car->enginePower[0], 260.0f);
    EXPECT_FLOAT_EQ(car->engine.power, 260.0f * 746.0f); // the engine keeps watts
    EXPECT_FLOAT_EQ(car->engine.finalDrive, 3.538f);
    EXPECT_FLOAT_EQ(car->rearDifferential[3], 3.538f);
    EXPECT_STREQ(car->hornName, "vhorn4xx.wav");
    EXPECT_EQ(car->stateFlags, 0x401001u);
    EXPECT_EQ(car->wheels[0], nullptr);
}

TEST_F(CarFiles, TheChassisGivesTheEngineItsSoundsAndSiren)
{
    // The stop sound is given in both files to show which one counts. The siren key also stands in
    // both here, so the second car below, with the key in the vehicle file alone, is what proves
    // that the chassis decides.
    CRef<CCar> car = this->car("Vehicle_Data {\n Chassis = test.cdf\n siren\n"
                               " engine_stop = ignored.wav\n}\n",
                               " siren\n engine_start = vstart.wav\n engine_stop = vstop.wav\n"
                               " engine_stock = vstock.wav\n"
                               " engine_performance = a_name_of_forty_characters_or_so.wav\n");
    ASSERT_TRUE(car);
    EXPECT_EQ(car->hasSiren, 1);
    EXPECT_NE(car->engine.sirenSound, nullptr);
    EXPECT_EQ(car->engine.sirenOn, 0); // not the viewed car
    EXPECT_STREQ(car->engine.startSoundName, "vstart.wav");
    EXPECT_STREQ(car->engine.stopSoundName, "vstop.wav"); // the car file's key is not read
    EXPECT_STREQ(car->engine.stockSoundName, "vstock.wav");
    // The name in the file has 36 characters and just the first 31 are kept, so the extension is
    // lost.
    EXPECT_STREQ(car->engine.performanceSoundName, "a_name_of_forty_characters_or_s");
    EXPECT_EQ(car->engine.owner, car.get());

    CRef<CCar> plain = this->car("Vehicle_Data {\n Chassis = test.cdf\n siren\n}\n");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->hasSiren, 0); // only a chassis gives a siren
    EXPECT_EQ(plain->engine.sirenSound, nullptr);
}

TEST_F(CarFiles, AKeyAfterTheChassisOverridesIt)
{
    // The chassis file is read at the point where its key stands, so the Weight read last wins.
    // Weights are in pounds and the mass in kilograms, with a factor of 0.454545: 3300 becomes
    // 1499.9985 and 2200 becomes 999.999.
    const struct
    {
        const char* vehicleData;
        float mass;
    } cases[] = {
        {"Vehicle_Data {\n Weight = 2200\n Chassis = test.cdf\n}\n", 1499.9985f},
        {"Vehicle_Data {\n Chassis = test.cdf\n Weight = 2200\n}\n", 999.999f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.vehicleData);
        CRef<CCar> car = this->car(c.vehicleData, " Weight = 3300\n");
        ASSERT_TRUE(car);
        EXPECT_FLOAT_EQ(car->mass, c.mass);
    }
}

TEST_F(CarFiles, ReadsTheChassisTables)
{
    CRef<CCar> car = this->car("Vehicle_Data {\n Cost = 500\n Chassis = test.cdf\n Engine = 1\n"
                               " Transmission = 2\n}\n",
                               " Name = Dart Runabout\n Cost = 900\n engine_power = 150, 200\n"
                               " coef_drag = 3, 4\n rear_differential = 4.1, 3.9, 3.7\n"
                               " tire_friction = 1.5\n burnout = 0\n BBox_Offsets {\n"
                               "  Front_Offset = 0.25\n  Right_Offset = 0.5\n }\n");
    ASSERT_TRUE(car);
    EXPECT_STREQ(car->displayName, "Dart Runabout");
    EXPECT_EQ(car->cost, 500.0f); // the chassis sets the cost only while it is 0
    // A short list fills the table from the front and leaves the remaining entries at their
    // defaults: two powers are given, so entries 2 and 3 stay at 260. Drag is stored as a tenth of
    // the number in the file, so 3 becomes 0.3.
    const float power[4] = {150.0f, 200.0f, 260.0f, 260.0f};
    const float drag[4] = {0.3f, 0.4f, 0.0f, 0.0f};
    const float drive[4] = {4.1f, 3.9f, 3.7f, 3.538f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(car->enginePower[i], power[i]) << i;
        EXPECT_FLOAT_EQ(car->dragCoefficient[i], drag[i]) << i;
        EXPECT_FLOAT_EQ(car->rearDifferential[i], drive[i]) << i;
    }
    EXPECT_FLOAT_EQ(car->tireFriction[0], 1.5f);
    EXPECT_FLOAT_EQ(car->tireFriction[1], 2.0f);
    EXPECT_EQ(car->burnout, 0);
    EXPECT_FLOAT_EQ(car->bboxOffsets[0], 0.25f);
    EXPECT_FLOAT_EQ(car->bboxOffsets[5], 0.5f);
    // Engine = 1 picks entry 1 of the power table, 200, and Transmission = 2 picks entry 2 of the
    // differentials, 3.7. Both grades count from 0. The keys stand after the chassis in the
    // vehicle file, so the engine's values have to be settled after the whole block is read, not
    // while the tables are.
    EXPECT_FLOAT_EQ(car->engine.power, 200.0f * 746.0f); // by the engine grade
    EXPECT_EQ(car->engine.steepCurve, 0);                // burnout = 0
    EXPECT_FLOAT_EQ(car->engine.finalDrive, 3.7f);       // by the transmission grade
    EXPECT_EQ(car->damage.componentLevel("ENGINE__"), 4);
    EXPECT_EQ(car->damage.componentLevel("BRAKES__"), -1);
}

TEST_F(CarFiles, EnginePowerNeedsAFirstValueOfAHundred)
{
    // The 90 in front makes the whole list void, so the three valid 400s are dropped with it and
    // all four entries keep the default.
    CRef<CCar> car = this->car("Vehicle_Data {\n Chassis = test.cdf\n}\n",
                               " engine_power = 90, 400, 400, 400\n");
    ASSERT_TRUE(car);
    for (float power : car->enginePower)
    {
        EXPECT_FLOAT_EQ(power, 260.0f);
    }
}

// A number that its field cannot hold, in the car file or its chassis file, refuses the car, and
// so does a chassis that names the car's own file; other numbers read as the scan reads them.
TEST_F(CarFiles, RefusesNumbersThatTheirFieldsCannotHold)
{
    const std::string floats = " is out of range: the field holds numbers from -3.40282e+38 to "
                               "3.40282e+38";
    const std::string integers = " is out of range: the field holds numbers from -2147483648 to "
                                 "2147483647";
    const struct
    {
        std::string keys;    // after the chassis in the Vehicle_Data block
        std::string chassis; // the Chassis_Data block
        std::string refusal; // empty when the car loads
    } cases[] = {
        {" Weight = nan", "", "test.vdf:4: Weight nan" + floats},
        {" Cost = 1e39", "", "test.vdf:4: Cost 1e39" + floats},
        {" Armor = 99999999999", "", "test.vdf:4: Armor 99999999999" + integers},
        {" Engine = -inf", "", "test.vdf:4: Engine -inf" + integers},
        {"", " Weight = inf\n", "test.cdf:8: Weight inf" + floats},
        {"", " engine_power = 300, nan, 300, 300\n", "test.cdf:8: engine_power nan" + floats},
        {"", " BBox_Offsets {\n  Front_Offset = -nan\n }\n",
         "test.cdf:9: Front_Offset -nan" + floats},
        {"", " burnout = 2147483648\n", "test.cdf:8: burnout 2147483648" + integers},
        {" Chassis = Test.vdf", "", "test.vdf:4: Chassis Test.vdf names the file it stands in"},
        {" Weight = 2200.5\n Armor = 12.9", " Weight = 3e38\n", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keys + c.chassis);
        // Messages of the case before would otherwise be counted against this one.
        platform.userInterface().clearMessageBoxes();
        CRef<CCar> car =
            this->car("Vehicle_Data {\n Chassis = test.cdf\n" + c.keys + "\n}\n", c.chassis);
        EXPECT_EQ(bool(car), c.refusal.empty());
        // The heading names test.vdf even when the bad number stands in the chassis file; the text
        // after it gives the file and line that are really at fault.
        EXPECT_EQ(loaderProblems(),
                  c.refusal.empty() ? std::vector<std::string>{}
                                    : std::vector<std::string>{
                                          "Missing or damaged file \"test.vdf\"?\n\n" + c.refusal});
    }
}

TEST_F(CarFiles, ArmourOfTheVehicleAddsToTheChassisOnlyAfterIt)
{
    // The chassis sets the armour and the vehicle's key adds to what is there. Read after the
    // chassis, 40 gives 120 + 40 = 160; read before it, the 40 is overwritten and 120 remains. The
    // maximum moves along, so the car starts undamaged either way.
    const struct
    {
        const char* vehicleData;
        int32_t armor;
    } cases[] = {
        {"Vehicle_Data {\n Chassis = test.cdf\n Armor = 40\n}\n", 160},
        {"Vehicle_Data {\n Armor = 40\n Chassis = test.cdf\n}\n", 120},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.vehicleData);
        CRef<CCar> car = this->car(c.vehicleData, " Armor = 120\n");
        ASSERT_TRUE(car);
        EXPECT_EQ(car->damage.armor, c.armor);
        EXPECT_EQ(car->damage.maxArmor, c.armor);
    }
}

TEST_F(CarFiles, MountsFourWheelsFromTheWheelMesh)
{
    // The first name of the block decides: none there, or a file that does not exist, leaves the
    // car without wheels but does not refuse it. The second name may be none.
    const struct
    {
        const char* wheels;
        bool made;
    } cases[] = {
        {" Wheels {\n  \"wheel.six\" none\n }\n", true},
        {" Wheels {\n  wheel.six wheel.six\n }\n", true},
        {" Wheels {\n  none wheel.six\n }\n", false},
        {" Wheels {\n  \"missing.six\" none\n }\n", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.wheels);
        CRef<CCar> car = this->car("Vehicle_Data {\n Chassis = test.cdf\n}\n", c.wheels);
        ASSERT_TRUE(car);
        if (!c.made)
        {
            EXPECT_EQ(car->wheels[0], nullptr);
            continue;
        }
        // The codes combine bits: wheels 0 and 1 share bit 1, wheels 2 and 3 share bit 2, wheels 0
        // and 2 share bit 8, and wheels 1 and 3 share bit 4. The order of the wheel array
        // therefore matters to whoever reads a placement.
        const int32_t codes[4] = {9, 5, 10, 6};
        for (int i = 0; i < 4; ++i)
        {
            ASSERT_NE(car->wheels[i], nullptr) << i;
            EXPECT_EQ(car->wheels[i]->placement, codes[i]);
            EXPECT_EQ(car->wheels[i]->parent, car.get());
            EXPECT_GT(car->wheels[i]->countMeshNodes(), 0);
        }
        // The mounts differ in height alone, 0.5 at the back against 0.3 at the front, so the
        // wheelbase is 0.2 and half its inverse is 0.5 / 0.2 = 2.5.
        EXPECT_FLOAT_EQ(car->wheelbase, 0.2f);
        EXPECT_FLOAT_EQ(car->halfInverseWheelbase, 2.5f);
    }
}

TEST_F(CarFiles, ActivationBuildsTheBoxBodyAndSprings)
{
    CRef<CCar> car = this->car("Vehicle_Data {\n Chassis = test.cdf\n}\n",
                               " Weight = 176\n Wheels {\n  wheel.six none\n }\n");
    ASSERT_TRUE(car);
    car->activate();
    // The mesh spans -1..1 in x and z and up to 2.6 with the wheels; the box's floor is 0.5.
    CVector3 low;
    CVector3 high;
    // The expected box is worked out from the bounds the car reports, not from fixed numbers. It
    // is drawn in by 0.06 at both sides, but by 0.16 at the low z end and 0.08 at the high one.
    car->computeBoundingBox(low, high);
    EXPECT_FLOAT_EQ(car->boxMin.x, low.x + 0.06f);
    EXPECT_FLOAT_EQ(car->boxMin.y, 0.5f);
    EXPECT_FLOAT_EQ(car->boxMin.z, low.z + 0.16f);
    EXPECT_FLOAT_EQ(car->boxMax.x, high.x - 0.06f);
    EXPECT_FLOAT_EQ(car->boxMax.z, high.z - 0.08f);
    EXPECT_FLOAT_EQ(car->mass, 100.0f); // 80 kilograms is below the least mass
    ASSERT_NE(car->rigidBody, nullptr);
    // Stiffness and damping follow from the raised mass of 100, not from the 80 that was loaded: k
    // = 1.22 x 19.6 x 100 = 2391.2, and the damping is 3 x sqrt(100 x 2391.2), about 1467.
    const float k = 1.22f * 19.6f * 100.0f;
    EXPECT_FLOAT_EQ(car->probes[0].stiffness, k);
    EXPECT_FLOAT_EQ(car->probes[7].damping, 3.0f * std::sqrt(100.0f * k));
    // Probes 0 to 3 are the bottom corners and sit at height 0, although the box itself starts at
    // 0.5; the top corners begin at index 4. Each wheel carries 0.25 x 100 x 19.6 = 490.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(car->probes[i].point.y, 0.0f); // the bottom corners lie on the ground
        // A quarter of the weight on each spring, 1000 of brake torque at the tyre's radius.
        EXPECT_FLOAT_EQ(car->wheels[i]->springForce, 0.25f * 100.0f * 19.6f);
        EXPECT_FLOAT_EQ(car->wheels[i]->maxBrakeForce, 1000.0f * car->wheels[i]->invRadius);
    }
    EXPECT_FLOAT_EQ(car->probes[4].point.y, car->boxMax.y);
    EXPECT_FLOAT_EQ(car->probes[1].point.x, car->boxMax.x);
    EXPECT_FLOAT_EQ(car->probes[2].point.z, car->boxMax.z);
    // One moving box in a group, all of it out of the collision tests until the game enables it.
    ASSERT_TRUE(car->collisionTree);
    ASSERT_EQ(car->collisionTree->children.size(), 1u);
    EXPECT_EQ(car->collisionTree->children[0]->getType(), CMovingBoxVolume::TYPE);
    EXPECT_FALSE(car->collisionTree->staticFlag);
    EXPECT_FALSE(car->collisionTree->children[0]->staticFlag);
    ASSERT_TRUE(car->mapWallContact);
    // The wall contact begins with the place where the car stands at activation as its free
    // position. Its stiffness grows with the mass: 12 x 100 = 1200.
    EXPECT_EQ(car->mapWallContact->freePosition, car->transform.row(3));
    EXPECT_FLOAT_EQ(car->mapWallContact->contacts[0].stiffness, 12.0f * 100.0f);
}

TEST_F(CarFiles, ActivationGivesTheWholeCarItsOwnHiddenState)
{
    // Both directions are needed. With one alone, an activation that simply showed or simply hid
    // every wheel would pass.
    for (const bool hidden : {false, true})
    {
        CRef<CCar> car = this->car("Vehicle_Data {\n Chassis = test.cdf\n}\n",
                                   " Weight = 176\n Wheels {\n  wheel.six none\n }\n");
        ASSERT_TRUE(car);
        car->setHidden(hidden, true);
        // One wheel out of step with the car: activation brings it back in line.
        car->wheels[2]->setHidden(!hidden, true);
        car->activate();
        EXPECT_EQ(car->isHidden(), hidden);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(car->wheels[i]->isHidden(), hidden) << hidden << " wheel " << i;
        }
    }
}

TEST(CCombatVehicle, PedalDrivesThrottleOrBrake)
{
    const struct
    {
        float pedal, throttle, brake;
        uint8_t braking;
    } cases[] = {{-0.5f, 0.0f, 0.5f, 1}, {0.0f, 0.0f, 0.0f, 0}, {0.75f, 0.75f, 0.0f, 0}};
    CCar car("car.vdf", nullptr);
    for (const auto& c : cases)
    {
        // A brake left over from before must not survive: a pedal of zero or above has to clear
        // this 0.3, and a negative one has to replace it.
        car.setBrake(0.3f);
        car.setPedal(c.pedal);
        EXPECT_EQ(car.throttle, c.throttle);
        EXPECT_EQ(car.brake, c.brake);
        EXPECT_EQ(car.braking, c.braking);
        // One signed number stands for both controls, so reading it back after a braking pedal
        // gives -0.5 again and not the positive brake value.
        EXPECT_EQ(car.getPedal(), c.pedal);
    }
}

TEST_F(CarFiles, SaveRoundTripsTheCarItsWheelsAndBody)
{
    const std::string definition = "Vehicle_Data {\n Chassis = test.cdf\n Engine = 1\n}\n";
    const std::string chassis = " Weight = 2200\n Wheels {\n  wheel.six none\n }\n";
    // Both cars come from the same text, so the fields changed below are what show that the record
    // carries the state. Engine grade 1 is the exception: both cars already have it from the
    // definition.
    CRef<CCar> from = car(definition, chassis);
    CRef<CCar> to = car(definition, chassis);
    ASSERT_TRUE(from && to);
    // Set before activation, so that the rigid body is placed at x = 7 along with the car.
    from->transform.m[3][0] = 7.0f;
    from->activate();
    from->lightsOn = 1;
    from->transmissionMode = 1;
    from->suspensionGrade = 2;
    from->brakesGrade = 1;
    from->transmissionGrade = 3;
    from->cost = 1234.0f;
    from->wheels[2]->slickTimer = 1.5f;
    from->keptVector = CVector3{1.0f, 2.0f, 3.0f};
    from->structoBumper = 1;
    from->setDriverFile("walker.stf");
    from->steering = -0.5f;
    from->engine.gear = 2;
    from->damage.armor = 3.0f;
    ASSERT_TRUE(roundTrip(*from, *to));
    EXPECT_EQ(to->lightsOn, 1);
    EXPECT_EQ(to->transmissionMode, 1);
    EXPECT_EQ(to->suspensionGrade, 2);
    EXPECT_EQ(to->brakesGrade, 1);
    EXPECT_EQ(to->engineGrade, 1);
    EXPECT_EQ(to->transmissionGrade, 3);
    EXPECT_EQ(to->cost, 1234.0f);
    EXPECT_EQ(to->wheels[2]->slickTimer, 1.5f);
    // Wheel 1 was never touched, so its default shows that the timer of wheel 2 went to the right
    // wheel and not to all of them.
    EXPECT_EQ(to->wheels[1]->slickTimer, -1.0f);
    EXPECT_EQ(to->keptVector.z, 3.0f);
    EXPECT_EQ(to->structoBumper, 1);
    EXPECT_STREQ(to->driverFile, "walker.stf");
    EXPECT_EQ(to->steering, -0.5f);
    EXPECT_EQ(to->engine.gear, 2);
    EXPECT_EQ(to->damage.armor, 3.0f);
    // This car was never activated, yet after loading it must have a body in the saved place.
    ASSERT_NE(to->rigidBody, nullptr);
    CMatrix43 body;
    to->rigidBody->getTransform(body);
    // The body has an origin of its own, offset from the car's, so its x is 7 plus that offset.
    EXPECT_FLOAT_EQ(body.m[3][0], 7.0f + to->rigidBodyOrigin.x);
}

TEST_F(CarFiles, RefusesOtherRecordVersions)
{
    CRef<CCar> from = car("Vehicle_Data {\n}\n");
    CRef<CCar> to = car("Vehicle_Data {\n}\n");
    ASSERT_TRUE(from && to);
    // Gives the two cars a visible difference; without it, a load that wrongly went ahead could
    // not be told from a refused one.
    from->lightsOn = 1;
    for (int version : {1, 3})
    {
        SCOPED_TRACE(version);
        FILE* file = std::tmpfile();
        ASSERT_TRUE(from->save(file));
        // The version stands at the start of the record, so one byte written there replaces it and
        // leaves the rest of the record as saved.
        std::rewind(file);
        std::fputc(version, file); // the version's low byte
        // Going back is needed twice over: the load has to start at the beginning, and a C stream
        // needs a repositioning between writing and reading.
        std::rewind(file);
        EXPECT_FALSE(to->load(file));
        EXPECT_EQ(to->lightsOn, 0); // refused before anything changed
        std::fclose(file);
    }
}

TEST_F(CarFiles, MountsItsWeaponsOnTheirFrames)
{
    CRef<CCar> car = this->car("Vehicle_Data {\n Chassis = test.cdf\n Weapons {\n"
                               "  Front {\n   Name = Light_Machine_Gun\n  }\n"
                               "  Front {\n   Name = Cannon\n  }\n"
                               "  Front {\n   Name = Cannon\n  }\n" // no GNF3: not mounted
                               "  Top {\n   Name = Cannon\n  }\n"
                               "  Top_Turret {\n   Name = Turreted_Cannon\n  }\n"
                               "  Bumper {\n   Name = Cannon\n  }\n"
                               " }\n}\n");
    ASSERT_TRUE(car);
    // The four weapons other than the bumper's take one frame each: the front pair GNF1 and GNF2
    // (kind 0), the top one GNT1 (kind 1) and the turret GNT2 (kind 2). The single bumper entry
    // makes two, on UMPL and UMPR with kinds 5 and 6, which gives six in all.
    std::vector<std::pair<float, int32_t>> mounted; // height of the mount and its kind
    for (CHierarchyNode* node = car->firstChild; node != nullptr; node = node->nextSibling)
    {
        if (node->isKindOf(CWeapon::TAG))
        {
            mounted.emplace_back(node->transform.m[3][1], static_cast<CWeapon*>(node)->mountKind);
        }
    }
    const std::vector<std::pair<float, int32_t>> expected = {{0.1f, 5}, {0.2f, 6}, {1.0f, 0},
                                                             {1.1f, 0}, {1.2f, 1}, {1.3f, 2}};
    // Sorting by height makes the check independent of the order in which the weapons were linked
    // under the car.
    std::sort(mounted.begin(), mounted.end());
    ASSERT_EQ(mounted.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_FLOAT_EQ(mounted[i].first, expected[i].first) << i;
        EXPECT_EQ(mounted[i].second, expected[i].second) << i;
    }
    int inSystem = 0;
    // Looks at every slot instead of stopping at the first empty one, so the count does not assume
    // that the weapons are packed at the front.
    for (int slot = 0; slot < CWeaponSystem::MAX_WEAPONS; ++slot)
    {
        inSystem += car->weaponSystem->weapon(slot) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(inSystem, 4); // the bumper's pair stays out of the weapon system
    EXPECT_EQ(car->structoBumper, 0);
    // A bumper tag beginning "Str" (with case) marks the chassis even without its weapon.
    const struct
    {
        const char* tag;
        uint8_t flag;
    } cases[] = {{"Str_Bumper", 1}, {"str_bumper", 0}};
    for (const auto& c : cases)
    {
        CRef<CCar> other = this->car(std::string("Vehicle_Data {\n Chassis = test.cdf\n Weapons {\n"
                                                 "  Bumper {\n   Name = ") +
                                     c.tag + "\n  }\n }\n}\n");
        ASSERT_TRUE(other);
        EXPECT_EQ(other->structoBumper, c.flag) << c.tag;
    }
}

TEST_F(CarFiles, FitsItsShieldsAndSpecials)
{
    // Max_Ammo in these files is the number of charges that one fitted unit brings.
    files({{"gspno2_2.wdf", "Weapon_Name N\n{\nMax_Ammo 3\n}\n"},
           {"gspflar1.wdf", "Weapon_Name F\n{\nMax_Ammo 4\n}\n"}});
    // A value takes the rest of its line, so each entry's "}" stands on a line of its own.
    const auto entry = [](const char* name)
    { return std::string("  {\n   Name = ") + name + "\n  }\n"; };
    CRef<CCar> car =
        this->car("Vehicle_Data {\n Chassis = test.cdf\n Shields {\n  front" +
                  entry("Acid_Shielding") + entry("chip_shielding") + entry("Iron_Shielding") +
                  " }\n Specials {\n" + entry("NO2_Special_1") + entry("NO2_Special_1") +
                  entry("Flare_Special_1") + entry("Bogus_Special") + " }\n Weight = 2000\n}\n");
    ASSERT_TRUE(car);
    const CWeaponSystem& rack = *car->weaponSystem;
    // Three entries give two shields: the lower-case chip name is accepted and Iron_Shielding adds
    // nothing. The kinds keep the order of the file.
    ASSERT_EQ(rack.shieldCount, 2);
    EXPECT_EQ(rack.shieldKinds[0], 0x02);
    EXPECT_EQ(rack.shieldKinds[1], 0x10);
    // Two NO2 units of 3 charges make 6 at index 4, and one flare unit of 4 makes 4 at index 2.
    // The bogus name changes no count. A new special starts full, so charges and maximum agree.
    const int32_t fitted[CSpecial::KIND_COUNT] = {0, 0, 4, 0, 6}; // charges per unit x units
    for (int kind = 0; kind < CSpecial::KIND_COUNT; ++kind)
    {
        EXPECT_EQ(rack.specials[kind]->maxCharges, fitted[kind]) << kind;
        EXPECT_EQ(rack.specials[kind]->charges, fitted[kind]) << kind;
    }
    // The search goes by kind and not by file order: NO2 was listed first, but the flares have the
    // lower index.
    EXPECT_EQ(rack.selectedSpecial, 2); // the first with charges, counting from 0
    EXPECT_FLOAT_EQ(car->mass, 2000.0f * POUNDS_TO_KILOGRAMS); // the blocks end where they should
}

TEST_F(CarFiles, WithoutSpecialsSelectsTheLast)
{
    // The definition is present, so the zero below comes from having no units fitted (3 x 0) and
    // not from a missing file. With no kind holding charges, the search ends on index 4.
    files({{"gspno2_2.wdf", "Weapon_Name N\n{\nMax_Ammo 3\n}\n"}});
    CRef<CCar> car = this->car("Vehicle_Data {\n Chassis = test.cdf\n}\n");
    ASSERT_TRUE(car);
    EXPECT_EQ(car->weaponSystem->specials[4]->maxCharges, 0);
    EXPECT_EQ(car->weaponSystem->selectedSpecial, 4);
    EXPECT_EQ(car->weaponSystem->shieldCount, 0);
}

TEST(CCar, ItsLabelFlickersWhileAShellSticksToIt)
{
    CCar car("car.vdf", nullptr);
    car.team = 0;
    EXPECT_EQ(car.labelColour(), 0xFF00BF00u); // the team's green
    for (int shell = 0; shell < 3; ++shell)
    {
        SCOPED_TRACE(shell);
        car.shells[shell] = 1;
        // The label takes two random numbers, the first for the low 16 bits and the second for the
        // high ones, and then forces the alpha to 0xFF. Seeding with the same value before the
        // call repeats the pair. The two draws are separate statements because their order within
        // one expression would be unspecified.
        std::srand(7);
        const uint32_t low = uint32_t(std::rand()) & 0xFFFFu;
        const uint32_t high = uint32_t(std::rand()) << 16;
        std::srand(7);
        EXPECT_EQ(car.labelColour(), 0xFF000000u | high | low);
        // Cleared again so that each of the three slots is shown to cause the flicker by itself.
        car.shells[shell] = 0;
    }
    car.team = 3;
    EXPECT_EQ(car.labelColour(), 0xFFEF0000u);
}

TEST_F(CarFiles, ActivationHangsTheBoostFlamesBelowTheRearMounts)
{
    CRef<CCar> car =
        this->car("Vehicle_Data {\n Chassis = test.cdf\n}\n", " Wheels {\n  wheel.six none\n }\n");
    ASSERT_TRUE(car);
    CList<CObjectHeader> drawList;
    // Activation puts the new flames on the global draw list, so the list is set just for that
    // call and taken away again before this local object ends.
    gDrawList = &drawList;
    car->activate();
    gDrawList = nullptr;
    // GNR1 at 0.4 and GNR2 at 0.9: the left flame 0.2 below the first and a fifth of the 0.5
    // toward the second, the right one a further 0.6 of it.
    const float heights[2] = {0.4f - 0.2f + 0.1f, 0.3f + 0.3f};
    std::vector<CObjectHeader*> drawn;
    // The list keeps the position of the walk itself, so the objects are copied to a vector first
    // and can then be checked in any order. The left flame comes first.
    for (CObjectHeader* object = drawList.first(); object != nullptr; object = drawList.next())
    {
        drawn.push_back(object);
    }
    ASSERT_EQ(drawn.size(), 2u);
    for (int side = 0; side < 2; ++side)
    {
        ASSERT_TRUE(car->boostFlames[side]);
        EXPECT_FLOAT_EQ(car->boostFlames[side]->transform.m[3][1], heights[side]) << side;
        EXPECT_EQ(car->boostFlames[side]->parent, car.get());
        EXPECT_EQ(drawn[size_t(side)], car->boostFlames[side].get());
        EXPECT_FALSE(car->boostFlames[side]->firing);
    }
    // Writing the boost time lights nothing by itself; the flames follow it at the next advance(),
    // both when it starts and when it has run out.
    car->engine.boostTime = 2.0f; // nitrous burning
    car->advance(0.0f, 4, false);
    EXPECT_TRUE(car->boostFlames[0]->firing);
    EXPECT_TRUE(car->boostFlames[1]->firing);
    car->engine.boostTime = 0.0f;
    car->advance(0.0f, 4, false);
    EXPECT_FALSE(car->boostFlames[1]->firing);
    car->activate(); // a second activation keeps the flames it has
    EXPECT_EQ(car->boostFlames[0].get(), drawn[0]);
    // Gives back one reference for each flame that the list was handed. The car holds its own
    // through boostFlames, so the flames outlive this.
    for (CObjectHeader* object : drawn)
    {
        object->release();
    }
    drawList.removeAll();
}

// Construction makes the door sound "pintocar.wav" and the regeneration sound as ownerless sounds
// of the second kind (flags 10), the damage sounds as the car's (flags 8), and the damage smoke
// at one puff every 0.2 s.
TEST_F(CarFiles, ConstructionMakesItsSoundsAndTheSmokeEmitter)
{
    CRef<CCar> car = this->car("Vehicle_Data {\n Chassis = test.cdf\n}\n");
    ASSERT_TRUE(car);
    // The values are read straight after loading, without activate(), so the sounds and the
    // emitter must exist by then.
    const struct
    {
        const char* name;
        CSoundInstance* sound;
        uint32_t flags;
    } cases[] = {
        {"door", car->pintoSound, CSoundInstance::FLAG_ALWAYS | 10},
        {"regeneration", car->regenSound, CSoundInstance::FLAG_ALWAYS | 10},
        {"brake damage", car->brakeDamageSound, CSoundInstance::FLAG_ALWAYS | 8},
        {"suspension damage", car->suspensionDamageSound, CSoundInstance::FLAG_ALWAYS | 8}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.sound, nullptr);
        EXPECT_EQ(c.sound->flags, c.flags);
    }
    ASSERT_NE(car->exhaustEmitter, nullptr);
    EXPECT_FLOAT_EQ(car->exhaustEmitter->spacing, 0.2f);
    // With this flag off, the spacing counts seconds and not distance travelled.
    EXPECT_FALSE(car->exhaustEmitter->byDistance);
}

// Activation sets the vehicle base's three body points from the left wheels, and the springs
// take the configured gravity; the suspension set-up clears the contact-this-frame byte.
TEST_F(CarFiles, ActivationSetsTheBodyPointsAndTheSpringsTakeTheConfiguredGravity)
{
    // The gravity is global and shared with the other tests, so it is kept here and put back once
    // activation has used it.
    const float savedGravity = gGravity;
    gGravity = 9.8f; // a Gravity_Scale of 0.5
    CRef<CCar> car = this->car("Vehicle_Data {\n Chassis = test.cdf\n}\n",
                               " Weight = 1000\n Wheels {\n  wheel.six none\n }\n");
    ASSERT_TRUE(car);
    // Set beforehand, so that the zero at the end shows a clearing and not just the initial value.
    car->contactThisFrame = 1;
    car->activate();
    gGravity = savedGravity;
    const CVector3 front = car->wheels[0]->transform.row(3);
    const CVector3 back = car->wheels[2]->transform.row(3);
    // The first two points lie 1 inward from the left wheels in x and 1 beyond them in z, with the
    // signs opposed at front and back. The third sits on the centre line and takes just its z from
    // the front wheel.
    const CVector3 expected[3] = {{front.x + 1.0f, 0.6f, front.z - 1.0f},
                                  {back.x + 1.0f, 0.6f, back.z + 1.0f},
                                  {0.0f, 0.34f, front.z - 0.2f}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(car->bodyPoints[i], expected[i]) << i;
    }
    EXPECT_EQ(car->bodyPointValues[0], -1.0f);
    EXPECT_EQ(car->bodyPointValues[1], -1.0f);
    const float m = car->mass;
    // Makes sure that the least mass of 100 did not step in: 1000 pounds are about 454.5
    // kilograms. With gravity 9.8, k comes to about 5434.5 and the force on each wheel's spring to
    // about 1113.6.
    ASSERT_GT(m, 100.0f);
    const float k = 1.22f * 9.8f * m;
    EXPECT_FLOAT_EQ(car->probes[0].stiffness, k);
    EXPECT_FLOAT_EQ(car->probes[3].damping, 3.0f * std::sqrt(m * k));
    EXPECT_FLOAT_EQ(car->wheels[1]->springForce, 0.25f * m * 9.8f);
    EXPECT_EQ(car->contactThisFrame, 0);
}
