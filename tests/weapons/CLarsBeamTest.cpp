/*
 * Steps a beam by hand through its life of about eight seconds and checks its phase, width, rings,
 * sparks and damage on the way. A new beam enters the world's update and draw lists, which own it,
 * and the rings it makes are found again in that update list, while its sparks are counted in the
 * effect manager. Several tests set the phase to STRIKE directly to skip the two seconds before
 * it, then take one long step to show that nothing is lost, repeated or overdone when a frame is
 * slow.
 */
#include "weapons/CLarsBeam.h"

#include "WeaponTestSupport.h"
#include "display/CMaterial.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "objects/CPedestrian.h"
#include "sound/CSoundManager.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CShockwave.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// The world's update and draw lists and an effect manager for the sparks.
class LarsBeamWorld : public ::testing::Test
{
  protected:
    void SetUp() override { gEffectManager = &effects; }
    // Runs before the members are destroyed. They go in reverse order, effects before world, so
    // beams that the lists still hold outlive the manager and the global must be null by then.
    void TearDown() override
    {
        gEffectManager = nullptr;
        CSoundManager::releaseSound(sound);
    }

    CLarsBeam* beam(CObjectHeader* owner = nullptr)
    {
        auto* made = new CLarsBeam(CVector3{10.0f, 2.0f, 20.0f}, owner, 500.0f, sound);
        // The constructor has already entered the beam in the lists; without that, this release
        // would free it and the returned pointer would dangle.
        made->release(); // the world's lists keep it
        return made;
    }

    // The rings in the update list, oldest first.
    std::vector<CShockwave*> waves()
    {
        std::vector<CShockwave*> found;
        for (CObjectHeader* item = world->updates.first(); item != nullptr;
             item = world->updates.next())
        {
            // The tag check is what makes the static_cast valid, since the list also holds the
            // beam itself.
            if (item->isKindOf(CShockwave::TAG))
            {
                found.push_back(static_cast<CShockwave*>(item));
            }
        }
        return found;
    }

    // Held by pointer so that a test can destroy the world, and the beams with it, before the
    // fixture ends.
    std::unique_ptr<CTestWorldLists> world = std::make_unique<CTestWorldLists>();
    CEffectManager effects{256};
    CSoundInstance* sound = CSoundManager::createSound("wlarfirc.wav", nullptr, 12, 6, 8, 2);
};
} // namespace

TEST_F(LarsBeamWorld, StandsElevenPointsTallOnItsStrikePoint)
{
    CLarsBeam* b = beam();
    EXPECT_EQ(b->pointCount, 11);
    EXPECT_EQ(b->tail, 0);
    // Tail and head are both inclusive: 0 to 10 is eleven points. The top one lies 300 above the
    // strike point, 2 + 300 = 302.
    EXPECT_EQ(b->head, 10);
    EXPECT_EQ(b->points[10].position, (CVector3{10.0f, 302.0f, 20.0f}));
    EXPECT_EQ(b->points[3].direction, (CVector3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(b->points[3].u, 3.0f);
    EXPECT_EQ(b->phase, CLarsBeam::WARM_UP);
    EXPECT_EQ(b->width, 1.0f);
    EXPECT_EQ(b->attacker, nullptr);
    EXPECT_EQ(world->draws.first(), b);
    EXPECT_EQ(b->getMaterial(), gLarsBeamMaterial);
    EXPECT_EQ(sound->refCount(), 2); // the beam holds the uplink's sound
}

TEST_F(LarsBeamWorld, WarmsUpSwellsStrikesNarrowsAndGoesOutAfterEightSeconds)
{
    CLarsBeam* b = beam();
    // Widening and narrowing are each sampled halfway, where the width is (0.5 + 8) / 2 = 4.25.
    // The times must rise from row to row, because the beam and the step count carry over.
    const struct
    {
        float time; // seconds since the beam was made, after the step
        int32_t phase;
        float width;
        int waves;
        bool damaged;
    } checks[] = {
        {0.5f, CLarsBeam::WARM_UP, 0.5f, 0, false}, {1.5f, CLarsBeam::WIDENING, 4.25f, 0, false},
        {2.25f, CLarsBeam::STRIKE, 8.0f, 1, false}, {3.25f, CLarsBeam::STRIKE, 8.0f, 3, false},
        {3.75f, CLarsBeam::STRIKE, 8.0f, 3, true},  {6.5f, CLarsBeam::NARROWING, 4.25f, 3, true},
        {7.5f, CLarsBeam::FADING, 0.5f, 3, true},
    };
    const float dt = 0.0625f; // exact in binary: the phases end on whole steps
    int steps = 0;
    for (const auto& c : checks)
    {
        SCOPED_TRACE(c.time);
        // The half step of slack keeps the comparison off the exact boundary: for 0.5 the limit is
        // 0.46875, which gives 8 steps of 0.0625.
        while (static_cast<float>(steps) * dt < c.time - dt / 2.0f)
        {
            b->update(dt);
            ++steps;
        }
        EXPECT_EQ(b->phase, c.phase);
        EXPECT_NEAR(b->width, c.width, 0.01f);
        EXPECT_NEAR(b->points[0].halfWidth, c.width / 2.0f, 0.01f);
        EXPECT_EQ(static_cast<int>(waves().size()), c.waves);
        EXPECT_EQ(b->damageDealt, c.damaged);
        EXPECT_TRUE(b->isAlive());
    }
    // Ends one step beyond eight seconds, at step 129 (8.0625).
    for (; static_cast<float>(steps) * dt < 8.0f + dt / 2.0f; ++steps)
    {
        b->update(dt);
    }
    EXPECT_FALSE(b->isAlive());
    EXPECT_EQ(b->phase, CLarsBeam::IDLE);
}

TEST_F(LarsBeamWorld, OneLongStepAtTheStrikeMakesAllThreeRingsCaughtUp)
{
    CLarsBeam* b = beam();
    b->phase = CLarsBeam::STRIKE;
    // The rings are due 0, 0.5 and 1.0 s into the strike, so a step of 1.2 makes them 1.2, 0.7 and
    // 0.2 late. Each has that much taken off its drop timer; the first is left with about 0.133.
    b->update(1.2f);
    const std::vector<CShockwave*> rings = waves();
    ASSERT_EQ(rings.size(), 3u);
    const float late[3] = {1.2f, 0.7f, 0.2f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(rings[static_cast<size_t>(i)]->kind, CShockwave::UPLINK);
        EXPECT_NEAR(rings[static_cast<size_t>(i)]->dropTimer, 1.3333334f - late[i], 1e-5f) << i;
    }
    b->update(1.0f);
    EXPECT_EQ(waves().size(), 3u); // never more than three
}

TEST_F(LarsBeamWorld, TheAreaDamageFallsOnceEvenWhenOneStepSpansTheStrike)
{
    CLarsBeam* b = beam();
    b->phase = CLarsBeam::STRIKE;
    // The strike lasts four seconds, so this one step passes both the moment of damage and the end
    // of the phase. The damage must not be skipped because the phase has moved on.
    b->update(4.5f);
    EXPECT_TRUE(b->damageDealt);
    EXPECT_EQ(b->phase, CLarsBeam::NARROWING);
}

TEST_F(LarsBeamWorld, ALongFrameThrowsAboutOneSecondOfSparks)
{
    CLarsBeam* b = beam();
    b->phase = CLarsBeam::STRIKE;
    const int before = effects.activeList.count;
    b->update(3.0f);
    EXPECT_NEAR(effects.activeList.count - before, 20, 1); // 1.0 s at 20 a second, not 3.0 s
}

TEST_F(LarsBeamWorld, TheDamageIsTheDriversOrTheVehiclesOwn)
{
    CRef<CCombatVehicle> car =
        CRef<CCombatVehicle>::adopt(new CCombatVehicle("car.vdf", nullptr, 0));
    // Nobody drives this car, so the vehicle itself counts as the attacker.
    EXPECT_EQ(beam(car.get())->attacker, car.get());
}

TEST_F(LarsBeamWorld, BeamsShareOneMaterialWhileAnyLives)
{
    CLarsBeam* first = beam();
    CLarsBeam* second = beam();
    EXPECT_EQ(first->getMaterial(), second->getMaterial());
    // One reference for each beam; the global pointer holds none of its own, which lets the last
    // beam take the material with it.
    EXPECT_EQ(gLarsBeamMaterial->refCount(), 2);
    // Both beam pointers dangle from here on.
    world.reset(); // the lists let the beams go
    EXPECT_EQ(gLarsBeamMaterial, nullptr);
}
