#include "ObjectTestFiles.h"
#include "meshes/CLight.h"
#include "objects/CLightFlare.h"
#include "vehicles/CCar.h"

#include <cmath>
#include <gtest/gtest.h>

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
        ASSERT_NE(made->beaconHolders[i], nullptr);
        ASSERT_NE(made->beaconFlares[i], nullptr);
        ASSERT_NE(made->beaconBeams[i], nullptr);
    }
    EXPECT_EQ(made->beaconBeams[0]->baseRed, 128.0f);
    EXPECT_EQ(made->beaconBeams[1]->baseBlue, 128.0f);
    EXPECT_EQ(made->beaconBeams[1]->baseGreen, 64.0f);

    made->engine.sirenOn = 1;
    made->beaconAngle = 6.0f;
    made->updateLights(false, 0.1f); // 6.785 wraps to 0.505
    const float angle = 6.785f - 6.28f;
    EXPECT_NEAR(made->beaconAngle, angle, 1e-5f);
    const CMatrix43& red = made->beaconHolders[0]->transform;
    const CMatrix43& blue = made->beaconHolders[1]->transform;
    EXPECT_NEAR(red.m[0][0], std::cos(angle), 1e-5f);
    EXPECT_NEAR(red.m[0][2], -std::sin(angle), 1e-5f);
    EXPECT_NEAR(red.m[2][0], std::sin(angle), 1e-5f);
    EXPECT_NEAR(blue.m[0][0], -std::cos(angle), 1e-5f);
    EXPECT_NEAR(blue.m[2][2], -std::cos(angle), 1e-5f);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(made->beaconBeams[i]->enabled);
        EXPECT_EQ(made->beaconFlares[i]->on, 1);
    }

    const struct
    {
        uint8_t siren;
        bool killed;
    } dark[] = {{0, false}, {1, true}};
    for (const auto& c : dark)
    {
        made->engine.sirenOn = c.siren;
        made->stateFlags =
            c.killed ? made->stateFlags | CEntity::KILLED : made->stateFlags & ~CEntity::KILLED;
        made->updateLights(false, 0.1f);
        EXPECT_NEAR(made->beaconAngle, angle, 1e-5f) << int(c.siren); // it stands still
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_FALSE(made->beaconBeams[i]->enabled);
            EXPECT_EQ(made->beaconFlares[i]->on, 0);
        }
    }
}
} // namespace
