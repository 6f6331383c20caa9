/*
 * Builds small cars from generated vehicle, mesh and texture files and checks the lamps the loader
 * hangs on their named frames. One fixture yields a car with two roof beacons, whose turning and
 * switching are followed through direct calls to updateLights. The other yields a car with head,
 * tail and reverse lamps and first points the terrain and display manager globals at its own
 * members, so a test has to load its car after SetUp and drop it before the fixture goes.
 */
#include "ObjectTestFiles.h"
#include "core/WorldGlobals.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "meshes/CLight.h"
#include "objects/CLightFlare.h"
#include "terrain/CTerrain.h"
#include "tests/display/DisplayTestSupport.h"
#include "vehicles/CCar.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// A body with the red and blue beacon frames on its roof.
class CarBeacons : public CObjectFiles
{
  protected:
    CRef<CCar> car()
    {
        files({{"siren.vdf", objectFile("Vehicle_Object", "siren.six", "Vehicle_Data {\n}\n")},
               {"siren.six", meshWithFrames({{"frm-H_LOD1"},
                                             {"BDY", 0, 1.0f},
                                             {"CLGTR", 1, 0.0f, 2.0f},
                                             {"CLGTB", 1, 0.0f, 2.0f}})}});
        return load<CCar>("siren.vdf");
    }
};

TEST_F(CarBeacons, TurnOppositeEachOtherWhileTheSirenSounds)
{
    CRef<CCar> made = car();
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->hasBeacons);
    for (int i = 0; i < 2; ++i)
    {
        // These are fatal checks because the code below dereferences holders, flares and beams
        // without testing them again.
        ASSERT_NE(made->beaconHolders[i], nullptr);
        ASSERT_NE(made->beaconFlares[i], nullptr);
        ASSERT_NE(made->beaconBeams[i], nullptr);
    }
    // Index 0 is the red beacon and index 1 the blue one, whose colour also has a green share.
    EXPECT_EQ(made->beaconBeams[0]->baseRed, 128.0f);
    EXPECT_EQ(made->beaconBeams[1]->baseBlue, 128.0f);
    EXPECT_EQ(made->beaconBeams[1]->baseGreen, 64.0f);

    made->engine.sirenOn = 1;
    // Starting just under a full turn makes a single step cross the wrap: 0.1 s adds 0.785, which
    // is 7.85 radians a second. The wrap subtracts 6.28, not the exact 2 pi; the exact value would
    // give about 0.502 and miss the 1e-5 tolerance.
    made->beaconAngle = 6.0f;
    made->updateLights(false, 0.1f); // 6.785 wraps to 0.505
    const float angle = 6.785f - 6.28f;
    EXPECT_NEAR(made->beaconAngle, angle, 1e-5f);
    const CMatrix43& red = made->beaconHolders[0]->transform;
    const CMatrix43& blue = made->beaconHolders[1]->transform;
    EXPECT_NEAR(red.m[0][0], std::cos(angle), 1e-5f);
    EXPECT_NEAR(red.m[0][2], -std::sin(angle), 1e-5f);
    EXPECT_NEAR(red.m[2][0], std::sin(angle), 1e-5f);
    // Blue stands half a turn from red, so its cosine terms have the opposite sign: about -0.875
    // where red has 0.875.
    EXPECT_NEAR(blue.m[0][0], -std::cos(angle), 1e-5f);
    EXPECT_NEAR(blue.m[2][2], -std::cos(angle), 1e-5f);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(made->beaconBeams[i]->enabled);
        EXPECT_EQ(made->beaconFlares[i]->on, 1);
    }

    // Either condition alone darkens the beacons: a silent siren on a live car, or a killed car
    // whose siren is still on.
    const struct
    {
        uint8_t siren;
        bool killed;
    } dark[] = {{0, false}, {1, true}};
    for (const auto& c : dark)
    {
        made->engine.sirenOn = c.siren;
        // Only the KILLED bit changes; the other state flags keep their values.
        made->stateFlags =
            c.killed ? made->stateFlags | CEntity::KILLED : made->stateFlags & ~CEntity::KILLED;
        made->updateLights(false, 0.1f);
        // A beacon that kept turning would stand near 1.29 after the first of these steps.
        EXPECT_NEAR(made->beaconAngle, angle, 1e-5f) << int(c.siren); // it stands still
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_FALSE(made->beaconBeams[i]->enabled);
            EXPECT_EQ(made->beaconFlares[i]->on, 0);
        }
    }
}
} // namespace

namespace
{
uint32_t lampPixel(int, int) { return 0xFFFFFFFFu; }

// A body with both head, tail and reverse lamp frames, on a terrain (whose light lists the head
// lamps join) and with a display manager that holds the lamp textures.
class CarLamps : public CObjectFiles
{
  protected:
    void SetUp() override
    {
        CObjectFiles::SetUp();
        terrain.createFlat();
        gTerrain = &terrain;
        manager = std::make_unique<CDisplayManager>(platform.graphics());
        gDisplayManager = manager.get();
    }
    void TearDown() override
    {
        // The globals hold plain pointers to members of this fixture, so they are cleared before
        // those members are destroyed.
        gDisplayManager = nullptr;
        gTerrain = nullptr;
        CObjectFiles::TearDown();
    }
    CRef<CCar> car()
    {
        // All four textures have the same pixels, so a test can tell them apart only by their
        // index in the display manager.
        files({{"lamps.vdf", objectFile("Vehicle_Object", "lamps.six", "Vehicle_Data {\n}\n")},
               {"lamps.six", meshWithFrames({{"frm-H_LOD1"},
                                             {"BDY", 0, 1.0f},
                                             {"HLGTL", 1, 0.0f, 0.8f},
                                             {"HLGTR", 1, 0.0f, 0.8f},
                                             {"TLGTL", 1, 0.0f, 0.8f},
                                             {"TLGTR", 1, 0.0f, 0.8f},
                                             {"RLGTL", 1, 0.0f, 0.8f},
                                             {"RLGTR", 1, 0.0f, 0.8f}})},
               {"lfhhead.tga", makeTga(8, 8, TgaOptions(), lampPixel)},
               {"lffwhite.tga", makeTga(8, 8, TgaOptions(), lampPixel)},
               {"lfhtail.tga", makeTga(8, 8, TgaOptions(), lampPixel)},
               {"lfhbrake.tga", makeTga(8, 8, TgaOptions(), lampPixel)}});
        return load<CCar>("lamps.vdf");
    }
    int32_t textureOf(const CLightFlare* flare) const
    {
        // The flare must have a glow material; reverse flares have none and are compared with null
        // directly.
        return flare->glowMaterial->textures[MATERIAL_BASE_SLOT];
    }

    CTerrain terrain;
    std::unique_ptr<CDisplayManager> manager;
};
} // namespace

// Each head lamp frame holds a head light of its own; the tail flares glow with "lfhtail.tga",
// the brake flares with "lfhbrake.tga", the head flares with "lfhhead.tga"; the reverse flares
// have no glow.
TEST_F(CarLamps, EachLampFrameGetsItsOwnLightAndGlow)
{
    CRef<CCar> made = car();
    ASSERT_TRUE(made);
    const int32_t head = manager->findTexture("lfhhead.tga", 0, 0);
    const int32_t tail = manager->findTexture("lfhtail.tga", 0, 0);
    const int32_t brake = manager->findTexture("lfhbrake.tga", 0, 0);
    // A negative index is ruled out first, so a failed lookup can't pass for a match in the
    // comparisons below.
    ASSERT_GE(head, 0);
    ASSERT_GE(tail, 0);
    ASSERT_GE(brake, 0);
    for (int side = 0; side < 2; ++side)
    {
        SCOPED_TRACE(side);
        ASSERT_NE(made->headlights[side], nullptr);
        ASSERT_NE(made->headlightFlares[side], nullptr);
        ASSERT_NE(made->tailFlares[side], nullptr);
        ASSERT_NE(made->brakeFlares[side], nullptr);
        ASSERT_NE(made->reverseFlares[side], nullptr);
        EXPECT_EQ(textureOf(made->headlightFlares[side]), head);
        EXPECT_EQ(textureOf(made->tailFlares[side]), tail);
        EXPECT_EQ(textureOf(made->brakeFlares[side]), brake);
        EXPECT_EQ(made->reverseFlares[side]->glowMaterial, nullptr);
    }
    // One light shared by both frames would pass the null checks above, so the pointers are
    // compared too.
    EXPECT_NE(made->headlights[0], made->headlights[1]);
    gViewedObject = made.get();
    made->engine.running = 1;
    made->setLightsOn(true, false);
    EXPECT_TRUE(made->headlights[0]->enabled);
    EXPECT_TRUE(made->headlights[1]->enabled);
    // The car is released when the test returns, so the global must not keep pointing at it. The
    // expectations above are non-fatal, so this line is reached even when they fail.
    gViewedObject = nullptr;
}
