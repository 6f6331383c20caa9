/*
 * Checks the debug overlay from a single item up to its use by the AI mesh: saving and loading,
 * the list that holds the items, and the drawing of a ribbon. Ownership runs through all of it.
 * The list keeps a reference on what is pushed and gives it back once the item has been killed and
 * the list is drawn, and an item does the same with its texture. The mesh case works through the
 * global list, which must exist before the mesh is loaded and is taken down again at the end.
 */
#include "ai/DebugOverlay.h"

#include "ai/CAIMesh.h"
#include "display/CCameraView.h"
#include "display/CDisplayManager.h"
#include "display/CTexture.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/ai/StripMesh.h"
#include "tests/core/ResourceFolder.h"
#include "tests/display/DisplayTestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

TEST(DebugOverlayItem, SaveAndLoadRestoreThePointsWidthVisibilityAndColourButNotTheName)
{
    for (const bool text : {false, true})
    {
        SCOPED_TRACE(text);
        DebugOverlayItem item;
        // These values are exact in binary and short in decimal, so they can be compared for
        // equality even after the text form.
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
        // A stream that was written must be repositioned before it is read, and the record starts
        // at the beginning.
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
        // The text record breaks off after two numbers, and the binary one has no bytes at all.
        std::fputs(text ? "1.0 2.0" : "", file);
        std::rewind(file);
        EXPECT_FALSE(fresh.load(file, text));
        // 0.2 is the width a new item starts with, so the failed load has not touched it.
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
        // The list now runs 3, 2, 1, 0, which makes item 0 the tail and item 3 the head.
        list->push(owned.back().get()); // newest first
    }
    owned[0]->kill(); // the tail
    owned[3]->kill(); // the head
    // Killing only marks an item; it is this pass over the list that takes it out. The local
    // references keep all four items alive, so the pointers compared below stay valid.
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
    // Loading the mesh adds its overlay to this global list, so the list has to be there first.
    gDebugOverlays = new DebugOverlayList();
    ASSERT_TRUE(loadAIMesh("strip.aim"));
    ASSERT_EQ(gDebugOverlays->items().size(), 1u);
    EXPECT_EQ(gDebugOverlays->items()[0], gAIMesh->overlay.get());
    EXPECT_EQ(gAIMesh->overlay->visible, 1);
    unloadAIMesh();
    EXPECT_TRUE(gDebugOverlays->items().empty());
    gDebugOverlays->release();
    // The global is cleared along with the release, so that later tests do not find a pointer to a
    // list that is gone.
    gDebugOverlays = nullptr;
}

namespace
{

// A camera view that notes every render state it is given, with its texture.
class CStateLogView : public CCameraView
{
  public:
    using CCameraView::CCameraView;
    void setRenderState(int32_t state, int32_t texture, int32_t unused, int32_t level) override
    {
        states.emplace_back(state, texture);
        // Passes the call on, so the view still draws as usual and fills the vertex pool that the
        // test reads.
        CCameraView::setRenderState(state, texture, unused, level);
    }
    std::vector<std::pair<int32_t, int32_t>> states;
};

} // namespace

// With a texture the ribbon is drawn in state 13 with it, the texture running from A (1, 0) to
// D (1, 1); the item holds a reference on the texture while it has it. Without one, state 3.
TEST(DebugOverlayItem, ATexturedRibbonDrawsWithItsTextureAlongIt)
{
    DisplayScene scene;
    scene.start({{"glow.bmp", makeBmp(8, 8)}});
    ASSERT_TRUE(scene.open640());
    const int texture = scene.manager->findTexture("glow.bmp", TEXTURE_LOAD, 0);
    ASSERT_GE(texture, 0);
    CTexture* image = scene.manager->texture(texture);
    // Reference counts are compared with this baseline, as the manager may hold references of its
    // own.
    const int32_t references = image->refCount();
    auto view = CRef<CStateLogView>::adopt(new CStateLogView(&scene.display(), nullptr, 64000));
    view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1000.0f, 90.0f);
    view->setCameraTransform(CMatrix43{});
    auto item = CRef<DebugOverlayItem>::adopt(new DebugOverlayItem);
    item->first = {-1.0f, 0.0f, 10.0f};
    item->second = {1.0f, 0.0f, 10.0f};

    item->setTexture(texture);
    EXPECT_EQ(image->refCount(), references + 1);
    item->visible = 1;
    item->draw(*view);
    ASSERT_EQ(view->states.size(), 1u);
    EXPECT_EQ(view->states[0], std::make_pair(13, texture));
    // The corners in the order A, B, C, D: u falls to 0 at B and C, while v is 0 for the first two
    // and 1 for the last two.
    const TexCoord expected[4] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ((*view->vertexPool)[k].texCoords[0].u, expected[k].u);
        EXPECT_EQ((*view->vertexPool)[k].texCoords[0].v, expected[k].v);
    }
    // Drawing uses up the visible flag, so an item has to be marked again for each frame it should
    // show in.
    EXPECT_EQ(item->visible, 0);

    item->setTexture(-1);
    EXPECT_EQ(image->refCount(), references);
    // The flag is 0 by now and a render state is still set: draw() itself does not look at
    // visible.
    item->draw(*view);
    ASSERT_EQ(view->states.size(), 2u);
    EXPECT_EQ(view->states[1], std::make_pair(3, -1));

    item->setTexture(texture);
    item.reset(); // the item gives its reference back as it goes
    EXPECT_EQ(image->refCount(), references);
    // The view was built on the scene's display, so it goes while the scene still exists.
    view.reset();
}
