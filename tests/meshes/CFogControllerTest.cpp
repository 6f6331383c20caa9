/*
 * Checks how a fog controller folds its keys into a table of fog bytes indexed by view depth,
 * where 255 is clear and 0 is full fog. Keys are added with a level, and the table reflects them
 * after update() has run. Other tests follow the key list itself: its order by level, the
 * references it holds and the frame in which a retired key leaves.
 */
#include "meshes/CFogController.h"

#include "core/CList.h"
#include "core/WorldGlobals.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{

struct FogKeySpec
{
    int32_t level;
    float start, end, intensity;
};

// The table entry of view depth z.
uint8_t entryAt(const CFogController& fog, int z) { return fog.fogTable[z + 50]; }

// Adds the keys in the order given and updates once, since the tests read the finished table. The
// local reference to each key ends with its loop pass, so the controller's own reference keeps the
// key alive.
CRef<CFogController> foldedFog(const std::vector<FogKeySpec>& keys)
{
    CRef<CFogController> fog = CRef<CFogController>::adopt(new CFogController);
    for (const FogKeySpec& spec : keys)
    {
        CRef<CFogKey> key = CRef<CFogKey>::adopt(new CFogKey);
        key->setColour(0.5f, 0.25f, 1.0f);
        key->setRange(spec.start, spec.end, spec.intensity);
        fog->addKey(key.get(), spec.level);
    }
    fog->update(0.02f);
    return fog;
}

TEST(CFogController, TableByDepth)
{
    // Halfway through 10..110 the byte is 255 * 0.5 = 127, rounded down. A level 3 key adds to
    // level 0: at depth 60 that is 0.5 + 0.5, full fog. A level 2 key displaces level 0 in either
    // adding order: at depth 15 its 0.15 alone gives 216. With start 100 beyond end 10, depth 50
    // is still clear because it lies before the start.
    const struct
    {
        std::vector<FogKeySpec> keys;
        std::vector<std::pair<int, uint8_t>> entries; // depth, fog byte
    } cases[] = {
        {{}, {{-50, 255}, {0, 255}, {349, 255}}},
        {{{0, 10, 110, 1.0f}}, {{-50, 255}, {10, 255}, {60, 127}, {110, 0}, {349, 0}}},
        {{{0, 10, 110, 0.5f}}, {{200, 127}, {10, 255}}},
        {{{0, 10, 110, 1.0f}, {3, 0, 10, 0.5f}}, {{5, 191}, {60, 0}, {200, 0}}},
        {{{2, 0, 100, 1.0f}, {0, 10, 20, 1.0f}}, {{50, 127}, {15, 216}}},
        {{{0, 10, 20, 1.0f}, {2, 0, 100, 1.0f}}, {{50, 127}}},
        // Ranges that give no number are no fog; a negative sum is no fog either.
        {{{0, NAN, 100, 1.0f}}, {{-50, 255}, {50, 255}, {349, 0}}},
        {{{0, 10, NAN, 1.0f}}, {{5, 255}, {50, 255}}},
        {{{0, 10, INFINITY, 1.0f}}, {{5, 255}, {50, 255}, {349, 255}}},
        {{{0, 10, 110, INFINITY}}, {{5, 255}, {50, 255}}},
        {{{0, 100, 10, 1.0f}}, {{-50, 255}, {50, 255}, {200, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keys.size());
        CRef<CFogController> fog = foldedFog(c.keys);
        for (const auto& [depth, expected] : c.entries)
        {
            EXPECT_EQ(entryAt(*fog, depth), expected) << "depth " << depth;
        }
    }
}

TEST(CFogController, LastKeyOfAllGivesTheColour)
{
    CRef<CFogController> fog = CRef<CFogController>::adopt(new CFogController);
    CRef<CFogKey> high = CRef<CFogKey>::adopt(new CFogKey);
    high->setColour(1.0f, 0.0f, 0.0f);
    high->setRange(0, 10, 1);
    CRef<CFogKey> low = CRef<CFogKey>::adopt(new CFogKey);
    low->setColour(0.0f, 1.0f, 0.0f);
    low->setRange(0, 20, 1);
    fog->addKey(high.get(), 2);
    // Added last but with the lower level, so the red key of level 2 must still supply the colour
    // and range.
    fog->addKey(low.get(), 0);
    fog->update(0.0f);
    EXPECT_EQ(fog->primary.packedColour, 0x00FF0000u);
    EXPECT_FLOAT_EQ(fog->primary.end, 10.0f);
}

TEST(CFogController, ReplacedKeysLeaveOnlyTheNewOneOfTheirLevel)
{
    CRef<CFogController> fog = CRef<CFogController>::adopt(new CFogController);
    std::vector<CRef<CFogKey>> made;
    for (const int32_t level : {0, 1, 1, 2})
    {
        made.push_back(CRef<CFogKey>::adopt(new CFogKey));
        fog->addKey(made.back().get(), level);
    }
    made.push_back(CRef<CFogKey>::adopt(new CFogKey));
    // Both level 1 keys go, and the new key takes their place between levels 0 and 2.
    fog->replaceKeys(made.back().get(), 1);
    ASSERT_EQ(fog->keys.size(), 3u);
    EXPECT_EQ(fog->keys[0].get(), made[0].get());
    EXPECT_EQ(fog->keys[1].get(), made[4].get());
    EXPECT_EQ(fog->keys[2].get(), made[3].get());
    EXPECT_EQ(made[1]->refCount(), 1); // the controller let go of the replaced keys
    EXPECT_EQ(made[2]->refCount(), 1);
    EXPECT_EQ(made[4]->refCount(), 2);
    // The key passed in is also the one being removed, so it must survive the removal and keep a
    // count of 2: one from the test, one from the controller.
    fog->replaceKeys(made[4].get(), 1); // a key in place of itself stays, once
    ASSERT_EQ(fog->keys.size(), 3u);
    EXPECT_EQ(fog->keys[1].get(), made[4].get());
    EXPECT_EQ(made[4]->refCount(), 2);
    fog->replaceKeys(made[4].get(), 2); // moved to another level, it leaves its old place
    ASSERT_EQ(fog->keys.size(), 2u);
    EXPECT_EQ(fog->keys[0].get(), made[0].get());
    EXPECT_EQ(fog->keys[1].get(), made[4].get());
    EXPECT_EQ(made[4]->level, 2);
}

TEST(CFogController, RetiredKeyIsAppliedOnceMore)
{
    CRef<CFogController> fog = foldedFog({{0, 10, 110, 1.0f}});
    ASSERT_EQ(fog->keys.size(), 1u);
    fog->keys[0]->retire();
    // The retired key leaves the list during this update but still shapes its table; the following
    // update builds a clear one.
    fog->update(0.0f);
    EXPECT_TRUE(fog->keys.empty());
    EXPECT_EQ(entryAt(*fog, 200), 0); // applied in that frame
    fog->update(0.0f);
    EXPECT_EQ(entryAt(*fog, 200), 255);
}

TEST(CFogController, JoinsTheUpdateList)
{
    CList<CObjectHeader> updates;
    // The constructor joins whatever list this global points to. It is reset at once because the
    // list is a local of this test.
    gUpdateList = &updates;
    auto* fog = new CFogController;
    gUpdateList = nullptr;
    EXPECT_EQ(updates.first(), fog);
    EXPECT_EQ(fog->release(), 1); // the list's reference remains
    fog->release();
}

TEST(CFogSetting, PacksTheColourRoundingDown)
{
    CFogSetting setting;
    setting.setColour(1.0f, 0.5f, 0.999f);
    // 0.5 * 255 = 127.5 becomes 7F and 0.999 * 255 = 254.7 becomes FE; the top byte stays 0.
    EXPECT_EQ(setting.packedColour, 0x00FF7FFEu);
}

} // namespace
