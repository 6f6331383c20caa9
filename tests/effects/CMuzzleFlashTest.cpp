/*
 * Checks when a muzzle flash is lit and what its light and roll look like. The flash hangs on its
 * gun only while shown, so its parent, its light and its shown flag have to change together. Time
 * is the global frame count, which the tests set by hand and put back to 0 at the end.
 */
#include "effects/CMuzzleFlash.h"

#include "core/CGameClock.h"
#include "meshes/CLight.h"

#include <gtest/gtest.h>

namespace
{

// Runs frames 1 .. n of a gun that fires in the frames listed; the flash's state after each.
std::string flashPattern(const std::vector<bool>& firing)
{
    auto* gun = new CHierarchyNode(nullptr, "gun");
    auto* flash = new CMuzzleFlash("no_such_flash.six", gun);
    std::string pattern;
    for (size_t i = 0; i < firing.size(); ++i)
    {
        gGameClock.frameCount = static_cast<uint32_t>(100 + i);
        // The update comes before the shot, as in the game's frame. Under continuous fire, frame 2
        // therefore puts the flash out and its shot does not relight it; frame 3 does, which gives
        // "*.*".
        if (flash->shown)
        {
            flash->update(0.016f); // as part of the gun's hierarchy update
        }
        if (firing[i])
        {
            flash->show(true);
        }
        EXPECT_EQ(flash->shown, flash->parent == gun);
        EXPECT_EQ(flash->shown, flash->flashLight->enabled);
        pattern += flash->shown ? '*' : '.';
    }
    flash->show(false);
    // Hiding the flash makes the gun give up its reference, leaving the creator's alone.
    EXPECT_EQ(flash->refCount(), 1);
    flash->release();
    gun->release();
    gGameClock.frameCount = 0;
    return pattern;
}

} // namespace

TEST(CMuzzleFlash, LightsInFiringFramesAndFlickersUnderContinuousFire)
{
    const struct
    {
        std::vector<bool> firing;
        const char* pattern;
    } cases[] = {
        {{true, false, false}, "*.."},
        {{true, true, true, true, true}, "*.*.*"},
        {{true, false, true, false, true}, "*.*.*"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(flashPattern(c.firing), c.pattern);
    }
}

TEST(CMuzzleFlash, TheLightIsAnOrangeSpotAndTheRollChangesAtEachSwitchOn)
{
    auto* gun = new CHierarchyNode(nullptr, "gun");
    auto* flash = new CMuzzleFlash("no_such_flash.six", gun);
    EXPECT_FLOAT_EQ(flash->flashLight->range, CMuzzleFlash::LIGHT_RANGE);
    EXPECT_FLOAT_EQ(flash->flashLight->baseGreen, 192.0f);
    gGameClock.frameCount = 10;
    flash->show(true);
    const CVector3 first = flash->transform.row(0);
    gGameClock.frameCount = 12;
    // Puts the flash out first, so that the next show() is a new switch-on and picks a new roll,
    // seen in row 0 of the transform.
    flash->update(0.0f);
    flash->show(true);
    EXPECT_NE(flash->transform.row(0), first);
    flash->show(false);
    flash->release();
    gun->release();
    gGameClock.frameCount = 0;
}
