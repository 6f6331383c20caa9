/*
 * Checks the paint sprayer from tank to target: how held trigger time turns into drops and used
 * fuel, when the AI sprays, what the save record holds, and what a paint drop does to a vehicle it
 * touches. Most sprayer tests build the weapon from a small weapon file, then step it with
 * setTrigger followed by updateFiring. The splat tests work on the drop effect alone and set the
 * viewed object and display globals themselves, so they must also put them back.
 */
#include "weapons/CPaintSprayer.h"

#include "WeaponTestSupport.h"
#include "core/ArchiveStream.h"
#include "core/CRandom.h"
#include "core/WorldGlobals.h"
#include "display/CDisplayManager.h"
#include "display/CTexture.h"
#include "weapons/CPaintSplatEffect.h"
#include "weapons/CWeaponBuilder.h"
#include "weapons/CWeaponSystem.h"

#include <cstring>
#include <filesystem>

namespace
{
class CPaintSprayerFiles : public CWeaponFiles
{
  protected:
    void SetUp() override
    {
        CWeaponFiles::SetUp();
        // Max_Ammo 10 becomes a tank of 400, at 40 units a round. The Fire_Rate of 3 is there to
        // show that it has no effect on the fire interval.
        files({{"gdpspray.wdf", "Weapon_Name P\n{\nMax_Ammo 10\nFire_Rate 3\n}\n"}});
    }

    CRef<CPaintSprayer> buildSprayer()
    {
        CWeapon* weapon = CWeaponBuilder::createWeapon("Paint_Sprayer", "H_INTERNAL", 3);
        auto* sprayer = dynamic_cast<CPaintSprayer*>(weapon);
        EXPECT_NE(sprayer, nullptr);
        // The returned reference takes over the one that the builder's new weapon came with, so
        // the sprayer is released when the test's CRef ends.
        return CRef<CPaintSprayer>::adopt(sprayer);
    }
};

// Drops thrown by one step, counted from the drop timer: each drop puts DROP_INTERVAL back on it.
int dropsOfStep(CPaintSprayer& sprayer, float dt)
{
    // A new burst starts its timer from 0, so what an earlier burst left on the timer must not
    // enter the count.
    const float before = sprayer.spraying != 0 ? sprayer.dropTimer : 0.0f;
    // A step counts for one second at most, as in the sprayer itself.
    const float spent = dt < 1.0f ? dt : 1.0f;
    // The trigger is set again for each step because updateFiring clears it.
    sprayer.setTrigger(true);
    sprayer.updateFiring(dt, 0.0f);
    // The step takes its time off the timer and each drop adds an interval, so the drops are
    // (after - before + spent) / interval. A first step of 0.01 with an interval of 0.05 leaves
    // 0.04, and (0.04 + 0.01) / 0.05 gives 1. Adding 0.5 rounds to the nearest whole drop, so
    // float error can't lose one in the cast.
    return static_cast<int>((sprayer.dropTimer - before + spent) / CPaintSprayer::DROP_INTERVAL +
                            0.5f);
}

// A vehicle whose speed the test sets directly, so that the AI's speed conditions can be tried
// without driving it.
class CTestCombatVehicle : public CCombatVehicle
{
  public:
    CTestCombatVehicle() : CCombatVehicle("car", nullptr, 0) {}
    float getSpeed() override { return speed; }

    float speed = 0.0f;
};
} // namespace

TEST_F(CPaintSprayerFiles, ItsTankHoldsFortyUnitsPerRoundOfTheWeaponFile)
{
    CRef<CPaintSprayer> sprayer = buildSprayer();
    EXPECT_EQ(sprayer->maxAmmo, 400);
    EXPECT_EQ(sprayer->ammo, 400);
    EXPECT_FLOAT_EQ(sprayer->fuel, 400.0f);
    EXPECT_FLOAT_EQ(sprayer->fuelCapacity, 400.0f);
    EXPECT_FLOAT_EQ(sprayer->fireInterval, 0.1f); // the file's rate does not count
    EXPECT_TRUE(boxTexts().empty());

    sprayer->setAmmo(1000); // more paint than the tank shows
    // Fuel takes the full amount while ammo, the number shown, stops at maxAmmo. Code that needs
    // the real contents has to read fuel.
    EXPECT_FLOAT_EQ(sprayer->fuel, 1000.0f);
    EXPECT_EQ(sprayer->ammo, 400);
    sprayer->setAmmo(7);
    EXPECT_EQ(sprayer->ammo, 7);
    sprayer->refill();
    EXPECT_FLOAT_EQ(sprayer->fuel, 400.0f);
    EXPECT_EQ(sprayer->ammo, 400);
}

TEST_F(CPaintSprayerFiles, ThrowsTwentyDropsASecondAndUsesFortyUnits)
{
    struct Case
    {
        float dt;
        int frames;
        int drops; // over all frames
        float fuelUsed;
    };
    // Fuel goes by time and not by drops, at 40 units a second: 0.01 s uses 0.4 although it
    // already throws a whole drop.
    const Case cases[] = {
        {0.01f, 1, 1, 0.4f},   // the first frame of a burst throws a drop at once
        {0.1f, 10, 20, 40.0f}, // one second of held trigger
        {2.0f, 1, 20, 40.0f},  // one long frame counts one second at most
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dt);
        CRef<CPaintSprayer> sprayer = buildSprayer();
        int drops = 0;
        for (int frame = 0; frame < c.frames; ++frame)
        {
            drops += dropsOfStep(*sprayer, c.dt);
        }
        EXPECT_EQ(drops, c.drops);
        EXPECT_NEAR(sprayer->fuel, 400.0f - c.fuelUsed, 1e-3f);
        // Ammo is the fuel with its fraction cut off, so 399.6 units show as 399.
        EXPECT_EQ(sprayer->ammo, static_cast<int32_t>(sprayer->fuel));
        EXPECT_EQ(sprayer->spraying, 1);
        EXPECT_FALSE(sprayer->isTriggered());
    }
}

TEST_F(CPaintSprayerFiles, ABurstRestartsItsTimerAndAnEmptyTankThrowsNothing)
{
    CRef<CPaintSprayer> sprayer = buildSprayer();
    dropsOfStep(*sprayer, 0.01f);
    // No setTrigger comes before this update, which is what a released trigger looks like to the
    // sprayer.
    sprayer->updateFiring(0.5f, 0.0f); // released
    EXPECT_EQ(sprayer->spraying, 0);
    // Had the old timer been kept, its remaining 0.04 would outlast this 0.01 step and no drop
    // would fall.
    EXPECT_EQ(dropsOfStep(*sprayer, 0.01f), 1); // a new burst throws at once again

    sprayer->setAmmo(0);
    // The burst above is still on at this point, so the check below also shows that an empty tank
    // ends a burst, and does so without running the timer.
    const float timer = sprayer->dropTimer;
    sprayer->setTrigger(true);
    sprayer->updateFiring(0.5f, 0.0f);
    EXPECT_EQ(sprayer->spraying, 0);
    EXPECT_FLOAT_EQ(sprayer->dropTimer, timer);
    EXPECT_FLOAT_EQ(sprayer->fuel, 0.0f);

    sprayer->setAmmo(10); // the last units run out within the frame and stop at 0
    // Ten units last 0.25 s at 40 a second, half of this step, so an unchecked subtraction would
    // leave the fuel at -10.
    dropsOfStep(*sprayer, 0.5f);
    EXPECT_FLOAT_EQ(sprayer->fuel, 0.0f);
    EXPECT_EQ(sprayer->ammo, 0);
}

TEST_F(CPaintSprayerFiles, SavesItsTimerAndBurstFlagBeforeTheWeaponRecord)
{
    CRef<CPaintSprayer> sprayer = buildSprayer();
    // This step leaves about 0.017 on the timer, a value a freshly built sprayer does not have, so
    // a load that skipped the timer would show.
    dropsOfStep(*sprayer, 0.033f);
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(sprayer->save(stream));
    std::rewind(stream);
    CRef<CPaintSprayer> copy = buildSprayer();
    ASSERT_TRUE(copy->load(stream));
    EXPECT_FLOAT_EQ(copy->dropTimer, sprayer->dropTimer);
    EXPECT_EQ(copy->spraying, 1);
    EXPECT_EQ(copy->ammo, sprayer->ammo);
    EXPECT_STREQ(copy->fileName, "gdpspray.wdf");

    FILE* shortStream = std::tmpfile();
    // Two bytes are fewer than the float that opens the record, so the very first read fails.
    std::fwrite("\1\2", 1, 2, shortStream);
    std::rewind(shortStream);
    EXPECT_FALSE(copy->load(shortStream)); // a record cut short fails
    std::fclose(shortStream);
    std::fclose(stream);
}

TEST_F(CPaintSprayerFiles, TheAiSpraysOnlyAtAFastTargetBehindIt)
{
    // The carrier at the origin drives along +z; the target follows it.
    struct Case
    {
        const char* what;
        float carrierSpeed;
        float targetSpeed;
        CVector3 targetAt;
        float targetHeading; // z of the target's forward row
        bool sprays;
    };
    // The three rows after the first change one value of it each, a speed or the heading, so each
    // refusal has a single cause. The last two move the target instead.
    const Case cases[] = {
        {"close behind, coming on", 10.0f, 10.0f, {0.0f, 0.0f, -0.5f}, 1.0f, true},
        {"carrier too slow", 2.9f, 10.0f, {0.0f, 0.0f, -0.5f}, 1.0f, false},
        {"target too slow", 10.0f, 3.9f, {0.0f, 0.0f, -0.5f}, 1.0f, false},
        {"target driving away", 10.0f, 10.0f, {0.0f, 0.0f, -0.5f}, -1.0f, false},
        {"beside, off its path", 10.0f, 10.0f, {7.0f, 0.0f, 0.0f}, 1.0f, false},
        {"too far ahead", 10.0f, 10.0f, {0.0f, 0.0f, 61.0f}, -1.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from the same random state, so its result does not depend on the cases
        // before it.
        gRandomState = RANDOM_START_STATE;
        CTestCombatVehicle* carrier = new CTestCombatVehicle();
        CTestCombatVehicle* target = new CTestCombatVehicle();
        CRef<CPaintSprayer> sprayer = buildSprayer();
        // The carrier gives up a reference to its child when it is released, while the CRef gives
        // up its own. Without this extra one the sprayer would be released twice for one
        // reference.
        sprayer->addRef(); // the carrier's reference
        carrier->addChild(sprayer.get());
        carrier->speed = c.carrierSpeed;
        target->speed = c.targetSpeed;
        target->transform.setRow(2, {0.0f, 0.0f, c.targetHeading});
        target->transform.setRow(3, c.targetAt);
        EXPECT_EQ(sprayer->trackTarget(target, 0.0f, 0.0f, false), c.sprays);
        EXPECT_FLOAT_EQ(sprayer->trackTimer, 0.0f); // no hold time is set
        target->release();
        carrier->release();
    }
    CRef<CPaintSprayer> loose = buildSprayer();
    EXPECT_FALSE(loose->trackTarget(nullptr, 0.0f, 0.0f, false)); // no carrier
    // While the hold timer runs, the answer stays true without looking at carrier or target, which
    // is why a null target is fine here.
    loose->trackTimer = 0.5f;
    EXPECT_TRUE(loose->trackTarget(nullptr, 0.0f, 0.0f, false));
}

TEST(CPaintSplatEffect, IsAPaintMarkerAtItsDrop)
{
    const CVector3 at{1.0f, 2.0f, 3.0f};
    CRef<CPaintSplatEffect> placed =
        CRef<CPaintSplatEffect>::adopt(new CPaintSplatEffect(&at, CPaintSplatEffect::DROP_RADIUS));
    CRef<CPaintSplatEffect> unplaced =
        CRef<CPaintSplatEffect>::adopt(new CPaintSplatEffect(nullptr, 0.5f));
    EXPECT_EQ(placed->kind, CAttachedEffect::KIND_PAINT);
    EXPECT_FLOAT_EQ(placed->radius, 0.5f);
    EXPECT_EQ(placed->transform.row(3).z, 3.0f);
    // Without a position the effect stays at the origin.
    EXPECT_EQ(unplaced->transform.row(3).x, 0.0f);
    for (const uint32_t tag : {typeTag("AFXP"), typeTag("AFXX"), typeTag("HIER"), typeTag("OBJC")})
    {
        EXPECT_TRUE(placed->isKindOf(tag)) << tag;
    }
    EXPECT_FALSE(placed->isKindOf(typeTag("AFXN")));
}

TEST(CPaintSplatEffect, SplatsVehiclesAndStampsOnlyTheViewedWindshield)
{
    CHeadlessPlatform platform;
    CPlatformScope scope(platform);
    auto* manager = new CDisplayManager(platform.graphics());
    gDisplayManager = manager;
    const int side = 64;
    uint8_t* clear = allocTextureRgba(side * side * 4);
    // The windshield starts as all zero bytes and the blot is all 255, so any non-zero byte found
    // later comes from a stamp.
    std::memset(clear, 0, side * side * 4);
    const int windshield =
        manager->addTexture("vp_wndsh.tga", side, side, clear, 1, false, 0, false);
    uint8_t* blot = allocTextureRgba(8 * 8 * 4);
    std::memset(blot, 255, 8 * 8 * 4);
    ASSERT_GE(manager->addTexture("splat1.tga", 8, 8, blot, 1, false, 0, false), 0);
    ASSERT_GE(windshield, 0);
    const uint8_t* pixels = manager->texture(windshield)->pixels;

    // The corner of the changed pixels: -1 while nothing is stamped.
    auto stampCorner = [&]
    {
        // Scans row by row and keeps the first changed pixel. As the blot is a solid square, that
        // is its top left corner.
        int corner[2] = {-1, -1};
        for (int y = 0; y < side; ++y)
        {
            for (int x = 0; x < side; ++x)
            {
                if (pixels[(y * side + x) * 4] != 0 && corner[0] < 0)
                {
                    corner[0] = x;
                    corner[1] = y;
                }
            }
        }
        return std::pair<int, int>(corner[0], corner[1]);
    };

    CTestCombatVehicle* other = new CTestCombatVehicle();
    CTestCombatVehicle* viewed = new CTestCombatVehicle();
    CHierarchyNode* walker = new CHierarchyNode("ped");
    CPaintSplatEffect drop(nullptr, 0.5f);
    gWindshieldSplatAlpha = 0;
    gViewedObject = viewed;

    // The walker is no vehicle and the other car is not the viewed one: the car gets its splat
    // time, but the windshield stays clear and the global alpha stays 0.
    drop.onTouched(walker);
    drop.onTouched(other);
    EXPECT_FLOAT_EQ(other->splatTimeLeft, 8.0f);
    EXPECT_EQ(other->splatAlpha, 0);
    EXPECT_EQ(stampCorner().first, -1);
    EXPECT_EQ(gWindshieldSplatAlpha, 0);

    drop.onTouched(viewed);
    EXPECT_FLOAT_EQ(viewed->splatTimeLeft, 8.0f);
    EXPECT_EQ(viewed->splatAlpha, 512);
    const auto [x, y] = stampCorner();
    EXPECT_GE(x, 0);
    // A corner below 48 keeps the 8 pixel blot inside the 64 pixel windshield, as 47 + 8 = 55.
    EXPECT_LT(x, 48);
    EXPECT_GE(y, 0);
    EXPECT_LT(y, 48);

    gViewedObject = nullptr;
    gDisplayManager = nullptr;
    delete manager;
    // Without a display the viewed vehicle is still told of the paint.
    gViewedObject = other;
    gWindshieldSplatAlpha = 3;
    // The earlier touch left 8 seconds here, so without this reset the check below would pass even
    // if the call did nothing.
    other->splatTimeLeft = 0.0f;
    drop.onTouched(other);
    EXPECT_FLOAT_EQ(other->splatTimeLeft, 8.0f);
    // With no display nothing is stamped, and the vehicle gets the global alpha as it stands, 3,
    // instead of 512.
    EXPECT_EQ(other->splatAlpha, 3);
    gViewedObject = nullptr;
    gWindshieldSplatAlpha = 0;
    walker->release();
    viewed->release();
    other->release();
}

TEST(CPaintSprayer, TheSampleSprayerLoadsWithItsKindAndMuzzle)
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    const std::string previous = std::filesystem::current_path().string();
    // The data directory must be current before the file system starts, and the old directory
    // comes back at the end so that later tests find their paths.
    std::filesystem::current_path(std::string(GS_SOURCE_DIR) + "/data");
    initFileSystem(nullptr);
    {
        // The lower case name finds the same weapon kind as the mixed case one in buildSprayer.
        // The inner block releases the sprayer before the file system shuts down.
        CRef<CWeapon> sprayer =
            CRef<CWeapon>::adopt(CWeaponBuilder::createWeapon("paint_sprayer", "H_INTERNAL", 3));
        ASSERT_NE(dynamic_cast<CPaintSprayer*>(sprayer.get()), nullptr);
        EXPECT_EQ(sprayer->maxAmmo, 400);
        EXPECT_EQ(CWeaponSystem::weaponKindIndex(sprayer.get()), 20);
        EXPECT_NE(sprayer->muzzleNode, nullptr);
    }
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());
    shutdownFileSystem();
    std::filesystem::current_path(previous);
}

TEST_F(CPaintSprayerFiles, TheRecordKeepsNoTankAndLoadsBackByteForByte)
{
    CRef<CPaintSprayer> sprayer = buildSprayer();
    dropsOfStep(*sprayer, 0.033f);
    const std::vector<uint8_t> record = savedBytes([&](FILE* f) { return sprayer->save(f); });
    // The qualified call skips the sprayer's own override and gives the plain weapon record to
    // compare with.
    const std::vector<uint8_t> base =
        savedBytes([&](FILE* f) { return sprayer->CWeapon::save(f); });
    std::vector<uint8_t> expected = savedBytes(
        [&](FILE* f)
        { return writeFloat(f, sprayer->dropTimer) && writeBool(f, sprayer->spraying); });
    ASSERT_FALSE(base.empty());
    expected.insert(expected.end(), base.begin(), base.end()); // no tank ahead of the weapon
    EXPECT_EQ(record, expected);

    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fwrite(record.data(), 1, record.size(), stream);
    std::rewind(stream);
    CRef<CPaintSprayer> copy = buildSprayer();
    ASSERT_TRUE(copy->load(stream));
    std::fclose(stream);
    // Saving the copy again and comparing bytes also covers the fields that no check names.
    EXPECT_EQ(savedBytes([&](FILE* f) { return copy->save(f); }), record);
}
