#include "ai/DebugOverlay.h"

#include "ai/CAIMesh.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/ai/StripMesh.h"
#include "tests/core/ResourceFolder.h"

#include <cstdio>
#include <gtest/gtest.h>

TEST(DebugOverlayItem, SaveAndLoadRestoreThePointsWidthVisibilityAndColourButNotTheName)
{
    for (const bool text : {false, true})
    {
        SCOPED_TRACE(text);
        DebugOverlayItem item;
        item.first = {1.5f, 2.0f, -3.0f};
        item.second = {40.0f, 0.25f, 7.0f};
        item.halfWidth = 0.75f;
        item.visible = 1;
        item.alpha = 65; // the text form writes colour bytes as characters: no white space
        item.red = 250;
        item.green = 128;
        item.blue = 33;
        FILE* file = std::tmpfile();
        ASSERT_TRUE(item.save(file, text));
        std::rewind(file);
        DebugOverlayItem copy;
        ASSERT_TRUE(copy.load(file, text));
        EXPECT_EQ(copy.first, item.first);
        EXPECT_EQ(copy.second, item.second);
        EXPECT_EQ(copy.halfWidth, 0.75f);
        EXPECT_EQ(copy.visible, 1);
        EXPECT_EQ((std::vector<int>{copy.alpha, copy.red, copy.green, copy.blue}),
                  (std::vector<int>{65, 250, 128, 33}));
        EXPECT_STREQ(copy.name(), "");
        // A truncated record fails and leaves the item as it was.
        std::rewind(file);
        DebugOverlayItem fresh;
        std::fclose(file);
        file = std::tmpfile();
        std::fputs(text ? "1.0 2.0" : "", file);
        std::rewind(file);
        EXPECT_FALSE(fresh.load(file, text));
        EXPECT_EQ(fresh.halfWidth, 0.2f);
        std::fclose(file);
    }
}

TEST(DebugOverlayList, DropsTheItemsWhoseOwnersLetThemDieAtTheHeadAndTheTail)
{
    auto* list = new DebugOverlayList();
    std::vector<CRef<DebugOverlayItem>> owned;
    for (int i = 0; i < 4; ++i)
    {
        owned.push_back(CRef<DebugOverlayItem>::adopt(new DebugOverlayItem()));
        list->push(owned.back().get()); // newest first
    }
    owned[0]->kill(); // the tail
    owned[3]->kill(); // the head
    list->draw(CMatrix43(), nullptr);
    EXPECT_EQ(list->items(), (std::vector<DebugOverlayItem*>{owned[2].get(), owned[1].get()}));
    EXPECT_EQ(owned[0]->refCount(), 1); // the list gave its reference back
    list->release();
}

TEST(DebugOverlayList, AnAIMeshShowsOneItemAndTakesItAwayWhenItGoes)
{
    CResourceFolder folder;
    folder.write("strip.aim", StripMesh(2).bytes());
    folder.start();
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    gDebugOverlays = new DebugOverlayList();
    ASSERT_TRUE(loadAIMesh("strip.aim"));
    ASSERT_EQ(gDebugOverlays->items().size(), 1u);
    EXPECT_EQ(gDebugOverlays->items()[0], gAIMesh->overlay.get());
    EXPECT_EQ(gAIMesh->overlay->visible, 1);
    unloadAIMesh();
    EXPECT_TRUE(gDebugOverlays->items().empty());
    gDebugOverlays->release();
    gDebugOverlays = nullptr;
}
