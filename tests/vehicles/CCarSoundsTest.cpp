/*
 * Checks what makes a car's damaged brakes and sliding wheels heard. The brake test asks a static
 * function about bare levels. The other two take a car from the fixture, write wheel and surface
 * state straight into its fields, run an update and read back the result; the sound test also sets
 * the global viewed object and clears it at the end.
 */
#include "DrivenCarFiles.h"
#include "core/WorldGlobals.h"
#include "sound/CSurfaceSoundTable.h"
#include "terrain/CSurfaceQualityTable.h"

#include <gtest/gtest.h>

TEST(CCar, DamagedBrakesSoundLouderTheWorseTheyAre)
{
    // Levels outside 0 to 3, on either side, give the same 40 as level 3.
    const struct
    {
        int32_t level, volume;
    } cases[] = {{0, 100}, {1, 80}, {2, 60}, {3, 40}, {4, 40}, {-1, 40}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(CCar::brakeDamageVolume(c.level), c.volume) << c.level;
    }
}

TEST_F(DrivenCar, SkidsWhenTwoGroundedWheelsSlideAtSpeed)
{
    CRef<CCar> made = car();
    ASSERT_TRUE(made);
    const struct
    {
        float speed;
        int sliding, airborne;
        uint8_t skidding;
    } cases[] = {{5.0f, 2, 0, 1}, {5.0f, 1, 0, 0}, {0.5f, 4, 0, 0}, {5.0f, 2, 2, 0}};
    for (const auto& c : cases)
    {
        made->rigidBody->speed = c.speed;
        // Both counts run from wheel 0, so in the last case the two sliding wheels are also the
        // two airborne ones and no grounded wheel slides.
        for (int i = 0; i < 4; ++i)
        {
            // Decided in this step already: the frame's skid decision keeps it.
            made->wheels[i]->skidding = i < c.sliding ? 1 : 0;
            made->wheels[i]->skidLatch = 1;
            made->wheels[i]->airborne = i < c.airborne ? 1 : 0;
        }
        made->updateWheelEffects();
        EXPECT_EQ(made->skidding, c.skidding) << c.speed << " " << c.sliding << " " << c.airborne;
    }
}

TEST_F(DrivenCar, TheSkidSoundFollowsTheSurfaceUnderTheViewedCar)
{
    CRef<CCar> made = car();
    ASSERT_TRUE(made);
    CSurfaceSound gravel("gravel");
    std::snprintf(gravel.addEvent("Skid").sound.soundName, CSoundDescriptor::NAME_LENGTH + 1,
                  "skidgrav.wav");
    CSurfaceSound tarmac("tarmac");
    SurfaceQuality ground;
    ground.surfaceSound = &gravel;
    made->wheels[1]->surface = &ground;
    made->skidding = 1;
    made->updateDrivingSounds();
    EXPECT_EQ(made->skidSound, nullptr); // only the viewed car is heard

    gViewedObject = made.get();
    made->updateDrivingSounds();
    EXPECT_EQ(made->skidSoundSet, &gravel);
    const CSoundInstance* first = made->skidSound;
    ASSERT_NE(first, nullptr);
    made->updateDrivingSounds();
    EXPECT_EQ(made->skidSound, first); // the same surface keeps its sound
    // The surface object stays the same and just its sound set changes, which must be enough to
    // switch.
    ground.surfaceSound = &tarmac;
    made->updateDrivingSounds();
    EXPECT_EQ(made->skidSoundSet, &tarmac);
    gViewedObject = nullptr;
}
