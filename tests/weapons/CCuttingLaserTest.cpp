/*
 * Tests the cutting laser's energy tank, beam, aiming, target tracking, save record and trail.
 * Most tests build the laser from small weapon files, give it a muzzle with mount() and run one
 * step with fire(). A step drains the tank while the trigger is held and refills it otherwise, and
 * the displayed ammunition follows the tank. Aiming turns the muzzle's forward row toward an entry
 * of the global target list, which the TargetList helper installs. The trail has its own update(),
 * which the tests call separately from the laser's.
 */
#include "weapons/CCuttingLaser.h"

#include "WeaponTestSupport.h"
#include "core/ArchiveStream.h"
#include "core/CGameClock.h"
#include "core/CList.h"
#include "objects/CTargetTracker.h"
#include "weapons/CWeaponBuilder.h"

#include <cstdio>
#include <filesystem>

namespace
{
class CCuttingLaserFiles : public CWeaponFiles
{
  protected:
    void SetUp() override
    {
        CWeaponFiles::SetUp();
        files({{"glaser.wdf", "Weapon_Name L\n{\nMax_Ammo 10\nFire_Rate 2\nDamages 100\n}\n"},
               {"glasert.wdf", "Weapon_Name T\n{\nMax_Ammo 5\nFire_Rate 1\n}\n"}});
    }

    // The default mount is not the turret mount, so a laser built without a second argument may
    // turn its muzzle.
    static CRef<CCuttingLaser> build(const char* tag, int32_t mount = 3)
    {
        CWeapon* weapon = CWeaponBuilder::createWeapon(tag, "H_INTERNAL", mount);
        auto* laser = dynamic_cast<CCuttingLaser*>(weapon);
        EXPECT_NE(laser, nullptr);
        return CRef<CCuttingLaser>::adopt(laser);
    }

    // The laser on a car at the origin, its muzzle one unit up looking along +z.
    void mount(CCuttingLaser& laser)
    {
        // The car owns the muzzle and the laser is merely pointed at it. Each call adds a new
        // muzzle to the same car, and the member names the latest.
        muzzle = new CHierarchyNode("gun_PF");
        muzzle->transform.setRow(3, {0.0f, 1.0f, 0.0f});
        car->addChild(muzzle);
        laser.muzzleNode = muzzle;
    }

    // The trigger is cleared by every step, so it has to be set again before each one that should
    // fire.
    void fire(CCuttingLaser& laser, float dt)
    {
        laser.setTrigger(true);
        laser.updateFiring(dt, 0.0f);
    }

    CRef<CTestVehicle> car = CRef<CTestVehicle>::adopt(new CTestVehicle());
    CHierarchyNode* muzzle = nullptr;
};

// Installs a target list for the length of a scope. The global is cleared before the members are
// destroyed, so it never points at a list that is gone.
struct TargetList
{
    TargetList() { gTargetableList = &list; }
    ~TargetList() { gTargetableList = nullptr; }
    CRef<CHierarchyNode> add(const CVector3& centre)
    {
        CRef<CHierarchyNode> target = CRef<CHierarchyNode>::adopt(new CHierarchyNode("target"));
        // The centre and the origin are set to the same point, so a test gets the same target
        // position from either.
        target->worldCentre = centre;
        target->transform.setRow(3, centre);
        list.append(target.get());
        held.push_back(target);
        return target;
    }
    CPtrList<CObjectHeader> list; // holds no references: held keeps the targets alive
    std::vector<CRef<CHierarchyNode>> held;
};

void expectNear(const CVector3& a, const CVector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
} // namespace

TEST_F(CCuttingLaserFiles, BothNamesBuildAFullLaserOfFortyEnergyPerRound)
{
    // The capacity is Max_Ammo times 40: 10 rounds give 400 and 5 give 200. The first two rows
    // show that the case of the tag makes no difference.
    const struct
    {
        const char* tag;
        const char* file;
        int32_t maxAmmo;
    } cases[] = {{"Cutting_Laser", "glaser.wdf", 400},
                 {"cutting_laser", "glaser.wdf", 400},
                 {"Turreted_Cutting_Laser", "glasert.wdf", 200}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tag);
        CRef<CCuttingLaser> laser = build(c.tag);
        EXPECT_STREQ(laser->fileName, c.file);
        EXPECT_EQ(laser->maxAmmo, c.maxAmmo);
        EXPECT_EQ(laser->ammo, c.maxAmmo);
        EXPECT_FLOAT_EQ(laser->fuel, static_cast<float>(c.maxAmmo));
        EXPECT_FLOAT_EQ(laser->fuelCapacity, static_cast<float>(c.maxAmmo));
        EXPECT_EQ(laser->groupId, 8);
        // The interval is 0.1 for both files, although their Fire_Rate differs; the rate sets the
        // recharge instead.
        EXPECT_FLOAT_EQ(laser->fireInterval, 0.1f);
        EXPECT_TRUE(laser->isKindOf(CCuttingLaser::TAG));
        EXPECT_TRUE(laser->isKindOf(CWeapon::TAG));
    }
}

TEST_F(CCuttingLaserFiles, TriggerDrainsFortyASecondAndReleaseRechargesUpToTheMaximum)
{
    CRef<CCuttingLaser> laser = build("Cutting_Laser");
    mount(*laser);
    // Half a second at 40 a second takes 20 from the full 400.
    fire(*laser, 0.5f);
    EXPECT_FLOAT_EQ(laser->fuel, 380.0f);
    EXPECT_EQ(laser->ammo, 380);
    EXPECT_TRUE(laser->beam);
    EXPECT_EQ(laser->trigger, 0); // cleared by each step

    laser->updateFiring(0.1f, 0.0f); // fire rate 2: 80 a second back
    EXPECT_FLOAT_EQ(laser->fuel, 388.0f);
    EXPECT_FALSE(laser->beam); // the beam ends on the first step without firing
    // A full second would add 80 and reach 468, so this step shows the cap at 400.
    laser->updateFiring(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(laser->fuel, 400.0f);

    // Exactly one step's drain left: emptied, and no firing in that step.
    laser->setAmmo(2);
    fire(*laser, 0.05f);
    EXPECT_FLOAT_EQ(laser->fuel, 0.0f);
    EXPECT_EQ(laser->ammo, 0);
    EXPECT_FALSE(laser->beam);
}

TEST_F(CCuttingLaserFiles, AmmunitionAboveTheMaximumIsShownCappedAndRechargeBringsItDown)
{
    CRef<CCuttingLaser> laser = build("Cutting_Laser");
    // setAmmo() stores the full amount in the tank and caps just the displayed count. The next
    // recharge step then cuts the tank to the maximum, here from 1000 to 400 in a hundredth of a
    // second.
    laser->setAmmo(1000);
    EXPECT_EQ(laser->ammo, 400);
    EXPECT_FLOAT_EQ(laser->fuel, 1000.0f);
    laser->updateFiring(0.01f, 0.0f);
    EXPECT_FLOAT_EQ(laser->fuel, 400.0f);
    laser->setAmmo(7);
    laser->refill();
    EXPECT_EQ(laser->ammo, 400);
    EXPECT_FLOAT_EQ(laser->fuel, 400.0f);
}

TEST_F(CCuttingLaserFiles, WithoutAMuzzleItDrainsButMakesNoBeam)
{
    CRef<CCuttingLaser> laser = build("Cutting_Laser");
    // The drain does not wait for a beam: one second costs 40 even with nowhere to fire from.
    fire(*laser, 1.0f);
    EXPECT_FLOAT_EQ(laser->fuel, 360.0f);
    EXPECT_FALSE(laser->beam);
}

TEST_F(CCuttingLaserFiles, EnergyRoundTripsThroughASave)
{
    CRef<CCuttingLaser> laser = build("Cutting_Laser");
    laser->setAmmo(123);
    // A value other than the 400 the copy is built with, so finding it after the load proves that
    // it was read from the record.
    laser->fuelCapacity = 456.5f;
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(laser->save(stream));
    std::rewind(stream);
    CRef<CCuttingLaser> copy = build("Cutting_Laser");
    ASSERT_TRUE(copy->load(stream));
    EXPECT_FLOAT_EQ(copy->fuel, 123.0f);
    EXPECT_FLOAT_EQ(copy->fuelCapacity, 456.5f);
    std::fclose(stream);
    // One byte is less than the first float of the record, so load() must report failure and not
    // go on to the weapon's part.
    FILE* cut = std::tmpfile(); // a record cut short inside the energy fails
    ASSERT_NE(cut, nullptr);
    std::fputc(0, cut);
    std::rewind(cut);
    EXPECT_FALSE(copy->load(cut));
    std::fclose(cut);
}

TEST_F(CCuttingLaserFiles, TheRecordIsTheTankThenTheWeaponAndLoadsBackByteForByte)
{
    CRef<CCuttingLaser> laser = build("Cutting_Laser");
    laser->setAmmo(77);
    const std::vector<uint8_t> record = savedBytes([&](FILE* f) { return laser->save(f); });
    // The qualified call skips the laser's own save() and gives the weapon's bytes alone, to be
    // compared with the tail of the full record.
    const std::vector<uint8_t> base = savedBytes([&](FILE* f) { return laser->CWeapon::save(f); });
    std::vector<uint8_t> expected = savedBytes(
        [&](FILE* f) { return writeFloat(f, 77.0f) && writeFloat(f, laser->fuelCapacity); });
    ASSERT_FALSE(base.empty());
    expected.insert(expected.end(), base.begin(), base.end()); // the tank, then the weapon
    EXPECT_EQ(record, expected);

    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fwrite(record.data(), 1, record.size(), stream);
    std::rewind(stream);
    // The copy comes from the other weapon file, with a maximum of 200 and another fire rate. Its
    // record can match only if load() replaces the values it was built with.
    CRef<CCuttingLaser> copy = build("Turreted_Cutting_Laser");
    ASSERT_TRUE(copy->load(stream));
    std::fclose(stream);
    EXPECT_EQ(savedBytes([&](FILE* f) { return copy->save(f); }), record);
}

TEST_F(CCuttingLaserFiles, AimsAtTheBestTargetInItsCone)
{
    // Targets count up to 150 units ahead, so 151 is out of reach. The zero vector in the last
    // case is a placeholder: with two targets the expected row is worked out in the loop.
    const struct
    {
        const char* what;
        std::vector<CVector3> targets;
        CVector3 forward; // the muzzle's forward row after one firing step
    } cases[] = {
        {"nothing", {}, {0.0f, 0.0f, 1.0f}},
        {"behind", {{0.0f, 1.0f, -20.0f}}, {0.0f, 0.0f, 1.0f}},
        {"out of reach", {{0.0f, 1.0f, 151.0f}}, {0.0f, 0.0f, 1.0f}},
        {"outside the cone", {{30.0f, 1.0f, 20.0f}}, {0.0f, 0.0f, 1.0f}},
        {"straight ahead", {{0.0f, 1.0f, 40.0f}}, {0.0f, 0.0f, 1.0f}},
        // Score 57.7/400 for both: the later one wins.
        {"equal scores", {{-1.0f, 1.0f, 20.0f}, {1.0f, 1.0f, 20.0f}}, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CRef<CCuttingLaser> laser = build("Cutting_Laser");
        mount(*laser);
        muzzle->transform.setRow(2, {0.0f, 0.0f, 1.0f});
        // Made anew for each case, so targets of an earlier case are not left in the global list.
        TargetList list;
        for (const CVector3& point : c.targets)
        {
            list.add(point);
        }
        fire(*laser, 0.1f);
        // Aiming writes the forward row and leaves the other rows as they were, so after a turn
        // the side row need not be square to it.
        EXPECT_EQ(muzzle->transform.row(0), (CVector3{1.0f, 0.0f, 0.0f}));
        EXPECT_EQ(muzzle->transform.row(1), (CVector3{0.0f, 1.0f, 0.0f}));
        CVector3 forward = muzzle->transform.row(2);
        // The muzzle is blended toward the target, not snapped onto it. With s = 0.144 and a
        // length of 20.02, v is about (0.856, 0, 20.0), so the forward x becomes 0.043, where
        // pointing straight at the target would give 0.050.
        if (c.targets.size() == 2)
        {
            // v = s L f + (1 - s) d with d = (1, 0, 20): turned right, toward the later target.
            const float s = 57.7f / 400.0f;
            const CVector3 d{1.0f, 0.0f, 20.0f};
            CVector3 v = vectorAdd(vectorScale(s * d.length(), {0.0f, 0.0f, 1.0f}),
                                   vectorScale(1.0f - s, d));
            expectNear(forward, vectorScale(1.0f / v.length(), v));
        }
        else
        {
            expectNear(forward, c.forward);
        }
        EXPECT_EQ(muzzle->transform.row(3), (CVector3{0.0f, 1.0f, 0.0f}));
    }
}

TEST_F(CCuttingLaserFiles, ATurretLaserNeverTurnsItsMuzzle)
{
    CRef<CCuttingLaser> laser = build("Turreted_Cutting_Laser", CCuttingLaser::TURRET_MOUNT);
    mount(*laser);
    // A unit row about 37 degrees off the target, so that turning toward it would show in the
    // comparison.
    muzzle->transform.setRow(2, {0.6f, 0.0f, 0.8f});
    const CMatrix43 before = muzzle->transform;
    TargetList list;
    list.add({0.0f, 1.0f, 20.0f});
    fire(*laser, 0.1f);
    for (int row = 0; row < 4; ++row)
    {
        EXPECT_EQ(muzzle->transform.row(row), before.row(row));
    }
    // The mount switches off the aiming but not the firing.
    EXPECT_TRUE(laser->beam);
}

TEST_F(CCuttingLaserFiles, TrackTargetAnswersForTargetsNearTheFiringLine)
{
    // An origin at 0.4 plus 0.6 gives the muzzle's height of 1.0, so 4.0 is a purely sideways
    // miss. The allowed miss shrinks as the accuracy grows, and the same target passes at 0.2 and
    // fails at 1.0.
    const struct
    {
        CVector3 target; // its origin; aimed 0.6 above
        float accuracy;
        bool fires;
    } cases[] = {
        {{0.0f, 0.4f, 30.0f}, 0.2f, true},   // on the line
        {{4.0f, 0.4f, 30.0f}, 0.2f, true},   // within 4.25
        {{4.0f, 0.4f, 30.0f}, 1.0f, false},  // beyond 2.75
        {{0.0f, 0.4f, -30.0f}, 0.2f, false}, // behind
        {{0.0f, 0.4f, 151.0f}, 0.2f, false}, // out of reach
    };
    for (const auto& c : cases)
    {
        CRef<CCuttingLaser> laser = build("Cutting_Laser");
        mount(*laser);
        CRef<CHierarchyNode> target = CRef<CHierarchyNode>::adopt(new CHierarchyNode("t"));
        target->transform.setRow(3, c.target);
        // Eagerness 0.8 gates at 1.0: a full laser always passes the random gate.
        EXPECT_EQ(laser->trackTarget(target.get(), 0.8f, c.accuracy, false), c.fires);
        if (c.fires)
        {
            EXPECT_NEAR(laser->trackTimer, 1.4f, 0.3f);
            // The target is now behind, where a fresh check would refuse it. The call still
            // answers true because the timer set by the first success, 1.1 to 1.7 seconds, is
            // running.
            target->transform.setRow(3, {0.0f, 0.0f, -50.0f});
            EXPECT_TRUE(laser->trackTarget(target.get(), 0.8f, c.accuracy, false));
        }
        else
        {
            // A refusal leaves the timer alone, so the next call checks the target again.
            EXPECT_FLOAT_EQ(laser->trackTimer, 0.0f);
        }
    }
    CRef<CCuttingLaser> empty = build("Cutting_Laser");
    mount(*empty);
    empty->setAmmo(0);
    CRef<CHierarchyNode> ahead = CRef<CHierarchyNode>::adopt(new CHierarchyNode("t"));
    ahead->transform.setRow(3, {0.0f, 0.4f, 10.0f});
    // Set after setAmmo(), which writes the tank itself. The target is straight ahead and near, so
    // the refusal comes from the energy gate.
    empty->fuel = -1.0f; // below any gate
    EXPECT_FALSE(empty->trackTarget(ahead.get(), 0.8f, 0.2f, false));
}

TEST(CCuttingLaserSample, TheSampleLaserFilesLoad)
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    const std::string previous = std::filesystem::current_path().string();
    // The file system is started after the change of directory, so the sample files are found from
    // the data directory. The old directory is put back at the end because it belongs to the whole
    // process and later tests rely on it.
    std::filesystem::current_path(std::string(GS_SOURCE_DIR) + "/data");
    initFileSystem(nullptr);
    for (const char* tag : {"Cutting_Laser", "Turreted_Cutting_Laser"})
    {
        SCOPED_TRACE(tag);
        CWeapon* weapon = CWeaponBuilder::createWeapon(tag, "H_INTERNAL", 3);
        auto* laser = dynamic_cast<CCuttingLaser*>(weapon);
        ASSERT_NE(laser, nullptr);
        EXPECT_EQ(laser->maxAmmo, 800);
        EXPECT_EQ(laser->damage, 5);
        EXPECT_FLOAT_EQ(laser->fireRate, 20.0f);
        EXPECT_NE(laser->muzzleNode, nullptr);
        weapon->release();
    }
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());
    std::filesystem::current_path(previous);
}

TEST_F(CCuttingLaserFiles, TheTrailPointsAHundredUnitsAheadAndDiesOnceTheLaserStops)
{
    gGameClock.delta = 0.02f;
    // The turret mount keeps the muzzle looking along +z, so the trail's points can be given as
    // plain multiples of 10.
    CRef<CCuttingLaser> laser = build("Cutting_Laser", CCuttingLaser::TURRET_MOUNT);
    mount(*laser);
    fire(*laser, 0.1f);
    ASSERT_TRUE(laser->trail);
    CLaserTrail& trail = *laser->trail;
    // The trail starts with the clock's frame time of 0.02, and the firing step adds its own 0.1.
    EXPECT_FLOAT_EQ(trail.life, 0.12f); // one frame at creation plus the firing step
    ASSERT_NE(gLaserRibbonMaterial, nullptr);
    EXPECT_EQ(trail.getMaterial(), gLaserRibbonMaterial);

    // This step uses 0.1 of the life and leaves 0.02 for the checks after the release.
    trail.update(0.1f); // nothing struck: ten points, 0 to 90 units, no flare
    ASSERT_EQ(trail.pointCount, 10);
    EXPECT_EQ(trail.tail, 0);
    EXPECT_EQ(trail.head, 9);
    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE(i);
        const TrailPoint& point = trail.points[static_cast<size_t>(i)];
        expectNear(point.position, {0.0f, 1.0f, 10.0f * static_cast<float>(i)});
        expectNear(point.direction, {0.0f, 0.0f, 1.0f});
        // The texture coordinate alternates between 1 and 0 from point to point along the ribbon.
        EXPECT_FLOAT_EQ(point.u, i % 2 == 0 ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(point.halfWidth * 2.0f, 0.05f);
    }
    EXPECT_EQ(trail.flare->on, 0);
    EXPECT_FLOAT_EQ(trail.sparkTimer, 0.0f);
    EXPECT_TRUE(trail.isAlive());

    laser->updateFiring(0.02f, 0.0f); // released: the beam ends, the trail is left alone
    EXPECT_FALSE(laser->beam);
    ASSERT_TRUE(laser->trail);
    trail.update(0.02f);
    EXPECT_TRUE(trail.isAlive()); // life 0.02 - 0.02 is not yet below -0.001
    // Now the life would be about -0.02, past the small margin below zero, so the trail dies and
    // its life is set back to 0.
    trail.update(0.02f);
    EXPECT_FALSE(trail.isAlive());
    EXPECT_FLOAT_EQ(trail.life, 0.0f);
    // The laser lets go of a dead trail in its own next step, not when the trail dies. The
    // reference taken above must not be used after this call.
    laser->updateFiring(0.02f, 0.0f);
    EXPECT_FALSE(laser->trail); // dropped once seen dead
}

TEST_F(CCuttingLaserFiles, TrailMaterialsAreSharedAndFreedWithTheLastTrail)
{
    CRef<CHierarchyNode> gun = CRef<CHierarchyNode>::adopt(new CHierarchyNode("gun_PF"));
    {
        CRef<CLaserTrail> first = CRef<CLaserTrail>::adopt(new CLaserTrail(gun.get()));
        // Remembered to show that the second trail takes over the existing material and does not
        // make another.
        CMaterial* ribbon = gLaserRibbonMaterial;
        CRef<CLaserTrail> second = CRef<CLaserTrail>::adopt(new CLaserTrail(gun.get()));
        EXPECT_EQ(gLaserRibbonMaterial, ribbon);
        EXPECT_NE(gLaserGlowMaterial, nullptr);
        EXPECT_NE(gLaserGhostMaterial, nullptr);
        EXPECT_EQ(second->flare->on, 0);
        // The second trail still uses the materials, so they must outlast the first. All three
        // globals return to null when the scope ends and the second goes too.
        first.reset();
        EXPECT_EQ(gLaserRibbonMaterial, ribbon);
    }
    EXPECT_EQ(gLaserRibbonMaterial, nullptr);
    EXPECT_EQ(gLaserGlowMaterial, nullptr);
    EXPECT_EQ(gLaserGhostMaterial, nullptr);
}
