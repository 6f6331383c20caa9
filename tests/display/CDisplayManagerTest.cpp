/*
 * Checks the texture table: loading by name from a folder, lookup, upload to an open display,
 * restoring lost surfaces, and pixel operations between textures. The fixture starts a manager
 * over a folder of prepared images, and a texture is known afterwards by its index in the table.
 * Changed pixels travel in two steps, since a texture is first marked dirty and
 * uploadDirtyTextures later copies it to the device surface. Pixels may be freed after an upload,
 * in which case a later restore reads the file again.
 */
#include "display/CDisplayManager.h"

#include "core/CGameConfig.h"
#include "tests/display/DisplayTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{

// One colour at every position, for images where the size matters and the content does not.
uint32_t grey(int, int) { return 0xFF808080u; }

// File names and their bytes. WALL.TGA is asked for in lower case, glass.tga has one column of
// half alpha so that it needs a different format from wall.tga, and the file named where sends
// both image kinds to the art folder as well.
std::vector<std::pair<std::string, std::string>> textureFiles()
{
    return {
        {"road.bmp", makeBmp(64, 64)},
        {"WALL.TGA", makeTga(16, 16, {32, true, true, false, ""}, pictureRgba)},
        {"glass.tga", makeTga(8, 8, {32, false, false, false, ""},
                              [](int x, int) { return x == 0 ? 0x80FFFFFFu : 0xFFFFFFFFu; })},
        {"small.bmp", makeBmp(4, 4)},
        {"big.bmp", makeBmp(512, 512, grey)},
        {"odd.bmp", makeBmp(96, 96, grey)},
        {"wide.bmp", makeBmp(128, 64, grey)},
        {"min.bmp", makeBmp(8, 8, grey)},
        {"max.bmp", makeBmp(256, 256, grey)},
        {"photo.jpg", "not an image"},
        {"broken.tga", "TRUEVISION"},
        {"where", "tga=art\nbmp=art\n"},
        {"art/keep.bmp", makeBmp(8, 8, grey)},
    };
}

class DisplayManager : public ::testing::Test
{
  protected:
    DisplayManager()
    {
        // The global must point at the config before the scene starts. Members are constructed
        // before this body runs, so the config already exists.
        gGameConfig = &config;
        scene.start(textureFiles());
    }
    ~DisplayManager() override { gGameConfig = nullptr; }

    // Does not check the index, so a failed lookup's -1 must be caught before calling this.
    CTexture& texture(int index) { return *scene.manager->textures[index]; }

    CGameConfig config;
    DisplayScene scene;
};

} // namespace

TEST_F(DisplayManager, LoadsOnlySquarePowerOfTwoImagesOfKnownKinds)
{
    CDisplayManager& manager = *scene.manager;
    // The size limits are 8 and 256, both included. 4 and 512 fall outside them, 96 is no power of
    // two and 128 x 64 is not square. The other refusals come from the name or the content: an
    // unknown or cut-off extension, a name of 17 characters, a path out of the folder, a missing
    // file and unreadable bytes.
    const struct
    {
        const char* name;
        bool loads;
        int formatIndex;
    } cases[] = {
        {"road.bmp", true, 1},     {"wall.tga", true, 2},
        {"glass.tga", true, 3},    {"min.bmp", true, 1},
        {"max.bmp", true, 1},      {"small.bmp", false, 0},
        {"big.bmp", false, 0},     {"odd.bmp", false, 0},
        {"wide.bmp", false, 0},    {"photo.jpg", false, 0},
        {"broken.tga", false, 0},  {"missing.bmp", false, 0},
        {"a.tg", false, 0},        {"sixteen_chars.bmp", false, 0},
        {"../road.bmp", false, 0},
    };
    int count = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int index = manager.loadTexture(c.name, 0, 0);
        // A refused image must not use up a slot, so successful loads get consecutive indices.
        EXPECT_EQ(index, c.loads ? count : -1);
        if (c.loads)
        {
            EXPECT_EQ(texture(index).formatIndex, c.formatIndex);
            ++count;
        }
    }
    EXPECT_EQ(manager.textureCount, count);
}

TEST_F(DisplayManager, FindsTexturesByNameWithoutRegardToCase)
{
    CDisplayManager& manager = *scene.manager;
    EXPECT_EQ(manager.findTexture("road.bmp", 0, 0), -1); // without the load flag, nothing loads
    EXPECT_EQ(manager.textureCount, 0);
    const int road = manager.findTexture("ROAD.BMP", TEXTURE_LOAD, 0);
    ASSERT_EQ(road, 0);
    // The stored name is in lower case although the request was in capitals.
    EXPECT_STREQ(texture(road).name, "road.bmp");
    EXPECT_EQ(manager.findTexture("ROAD.Bmp", 0, 0), road);
    // The whole name, no more and no less.
    for (const char* other : {"road.bm", "road.bmpx", "", "road.bmp ", "oad.bmp"})
    {
        SCOPED_TRACE(other);
        EXPECT_EQ(manager.findTexture(other, 0, 0), -1);
        EXPECT_EQ(manager.findTextureInGroup(other, 0, 0, 0), -1);
    }

    texture(road).owner = 0x1234; // claimed by one vehicle's paint job
    // Once a texture has an owner, a plain lookup passes it by and a group lookup finds it only
    // under that same owner.
    EXPECT_EQ(manager.findTexture("road.bmp", 0, 0), -1);
    EXPECT_EQ(manager.findTextureInGroup("road.bmp", 0x1234, 0, 0), road);
    EXPECT_EQ(manager.findTextureInGroup("road.bmp", 0x9999, 0, 0), -1);
    // The claimed texture does not match, so the load flag brings in a second texture of the same
    // name in slot 1.
    EXPECT_EQ(manager.findTexture("road.bmp", TEXTURE_LOAD, 0), 1);
}

TEST_F(DisplayManager, FindsATextureThatCameAfterItWasMissing)
{
    CDisplayManager& manager = *scene.manager;
    // The rows vary how a file arrives: under the requested name, in capitals, in the art folder,
    // or renamed from one folder into the other.
    const struct
    {
        const char* name;
        const char* written;   // the file made after the misses
        const char* movedFrom; // made there first, then renamed into place
    } cases[] = {
        {"late.tga", "late.tga", nullptr},
        {"later.bmp", "LATER.BMP", nullptr},
        {"deep.tga", "art/deep.tga", nullptr},
        {"moved.bmp", "moved.bmp", "art/moved.tmp"},
        {"movedup.tga", "art/movedup.tga", "movedup.tmp"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(manager.findTexture(c.name, TEXTURE_LOAD, 0), -1);
        // Asking twice lets the manager answer from a remembered miss. That memory must be dropped
        // once a folder changes, or the lookup after the write would still fail.
        EXPECT_EQ(manager.findTexture(c.name, TEXTURE_LOAD, 0), -1); // asked again, still missing
        const std::string bytes = std::string(c.name).ends_with(".tga")
                                      ? makeTga(16, 16, {32, true, true, false, ""}, pictureRgba)
                                      : makeBmp(32, 32, grey);
        if (c.movedFrom != nullptr)
        {
            scene.folder().write(c.movedFrom, bytes);
            // A rename keeps the file's own modification time, so the folder listing is what shows
            // that something arrived.
            std::filesystem::rename(scene.folder() / c.movedFrom, scene.folder() / c.written);
        }
        else
        {
            scene.folder().write(c.written, bytes);
        }
        const int index = manager.findTexture(c.name, TEXTURE_LOAD, 0);
        ASSERT_GE(index, 0);
        EXPECT_STREQ(texture(index).name, c.name);
        // The two kinds are written in different sizes, so the width also shows that the right
        // file was read.
        EXPECT_EQ(texture(index).width, std::string(c.name).ends_with(".tga") ? 16 : 32);
    }
}

TEST_F(DisplayManager, TriesAgainATextureWhoseFileWasThereButNotTaken)
{
    CDisplayManager& manager = *scene.manager;
    // Rewritten in place: the folders' listings do not change, so only a record that was found
    // nowhere may be taken as missing until they do.
    for (const char* name : {"broken.tga", "odd.bmp", "small.bmp"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(manager.findTexture(name, TEXTURE_LOAD, 0), -1);
        EXPECT_EQ(manager.findTexture(name, TEXTURE_LOAD, 0), -1);
        scene.folder().write(name, std::string(name).ends_with(".tga")
                                       ? makeTga(8, 8, {32, false, false, false, ""}, pictureRgba)
                                       : makeBmp(64, 64, grey));
        // Every test here that rewrites an existing file makes this call between the write and the
        // next load.
        purgeRecord(name);
        const int index = manager.findTexture(name, TEXTURE_LOAD, 0);
        ASSERT_GE(index, 0);
        EXPECT_EQ(texture(index).width, std::string(name).ends_with(".tga") ? 8 : 64);
    }
}

TEST_F(DisplayManager, UploadsIntoEachDisplaysSurfaceWithMipLevels)
{
    // A display must be open first, because the device textures belong to it.
    ASSERT_TRUE(scene.open640());
    CDisplayManager& manager = *scene.manager;
    const int wall = manager.loadTexture("wall.tga", TEXTURE_LOAD | TEXTURE_MIPMAPPED, 0);
    ASSERT_EQ(wall, 0);
    EXPECT_EQ(texture(wall).pixels, nullptr); // uploaded at once and freed
    const CDeviceTexture& device = *scene.display().deviceTextures[wall];
    // The image is 16 x 16 and levels stop at 8, which leaves 16 and 8.
    EXPECT_EQ(device.levelCount, 2);
    const uint32_t rgba = pictureRgba(5, 3);
    // The picture's red is in the lowest byte, while 1-5-5-5 keeps red in the highest colour
    // field. The channels therefore swap ends as each loses its low three bits.
    const uint32_t expected = 0x8000 | (((rgba & 0xFF) >> 3) << 10) |
                              (((rgba >> 8) & 0xFF) >> 3) << 5 | (((rgba >> 16) & 0xFF) >> 3);
    EXPECT_EQ(device.surface->pixel(5, 3), expected); // 1-5-5-5, the one-bit-alpha format
    EXPECT_NE(device.surface->nextLevel()->pixel(2, 1), 0u);

    // With its pixels kept, the texture is only marked dirty, and the surface stays zero until
    // uploadDirtyTextures runs.
    const int road = manager.loadTexture("road.bmp", TEXTURE_KEEP_PIXELS, 0);
    ASSERT_EQ(road, 1);
    EXPECT_NE(texture(road).pixels, nullptr);
    EXPECT_EQ(scene.display().deviceTextures[road]->surface->pixel(0, 0), 0u); // not yet
    manager.uploadDirtyTextures();
    EXPECT_EQ(scene.display().deviceTextures[road]->readPixel565(0, 0), 0x0020u);
    // An empty dirty range has its low end above its high end, so walking from low to high visits
    // nothing.
    EXPECT_EQ(manager.dirtyHigh, -1);
    EXPECT_EQ(manager.dirtyLow, MAX_TEXTURES);
}

TEST_F(DisplayManager, UploadsOnlyTheDirtyRectangle)
{
    ASSERT_TRUE(scene.open640());
    CDisplayManager& manager = *scene.manager;
    const int road = manager.loadTexture("road.bmp", TEXTURE_KEEP_PIXELS, 0);
    // Clears the mark left by loading, so the rectangle below starts from a clean state.
    manager.uploadDirtyTextures();
    CSurface& surface = *scene.display().deviceTextures[road]->surface;
    const uint32_t before = surface.pixel(20, 20);
    const uint8_t white[4] = {255, 255, 255, 255};
    // Filling changes the pixels in memory without marking them. That is why the surface keeps its
    // old value at (20, 20), outside the marked rectangle.
    texture(road).fill(white);
    // The rectangle would reach 70, but it is cut to the 64-pixel texture, leaving 64 - 60 = 4.
    manager.markTextureDirty(road, 60, 60, 10, 10);
    EXPECT_EQ(texture(road).dirtyX, 60);
    EXPECT_EQ(texture(road).dirtyWidth, 4);
    manager.uploadDirtyTextures();
    EXPECT_EQ(surface.pixel(61, 62), 0xFFFFu);
    EXPECT_EQ(surface.pixel(20, 20), before);

    manager.markTextureDirty(road, 60, 60, 10, 10);
    // The earlier mark is still pending, and the two lie in opposite corners, so the box around
    // both is the whole texture.
    manager.markTextureDirty(road, 0, 0, 2, 2);
    EXPECT_EQ(std::vector<int>({texture(road).dirtyX, texture(road).dirtyY,
                                texture(road).dirtyWidth, texture(road).dirtyHeight}),
              std::vector<int>({0, 0, 64, 64}));
}

TEST_F(DisplayManager, RestoresLostTextureSurfacesFromTheFile)
{
    ASSERT_TRUE(scene.open640());
    CDisplayManager& manager = *scene.manager;
    const int road = manager.loadTexture("road.bmp", 0, 0);
    CSurface& surface = *scene.display().deviceTextures[road]->surface;
    const uint32_t loaded = surface.pixel(7, 9);
    // The pixel must not be zero to begin with, or the later check for an emptied surface would
    // prove nothing.
    ASSERT_NE(loaded, 0u);
    scene.display().primarySurface->lose();
    surface.lose();
    manager.presentAll(); // restores, and marks the texture for the next upload
    EXPECT_FALSE(surface.isLost());
    // Restoring gives the surface back without its content, so it reads zero until the next
    // upload.
    EXPECT_EQ(surface.pixel(7, 9), 0u);
    manager.uploadDirtyTextures(); // reads the file again: the pixels were freed
    EXPECT_EQ(surface.pixel(7, 9), loaded);
}

TEST_F(DisplayManager, RefusesAReloadThatChangedSize)
{
    CDisplayManager& manager = *scene.manager;
    const int road = manager.loadTexture("road.bmp", TEXTURE_KEEP_PIXELS, 0);
    const uint8_t red[4] = {255, 0, 0, 255};
    // A marker colour: red reads 255 as long as the old pixels are in place, while the file's grey
    // would read 0x80.
    texture(road).fill(red);
    scene.folder().write("road.bmp", makeBmp(32, 32, grey));
    purgeRecord("road.bmp");
    // The file is now 32 x 32, so the reload is refused and both the size and the old pixels stay.
    manager.reloadTexturePixels(road, TEXTURE_KEEP_PIXELS);
    EXPECT_EQ(texture(road).width, 64);
    EXPECT_EQ(texture(road).pixels[0], 255);

    scene.folder().write("road.bmp", makeBmp(64, 64, grey));
    purgeRecord("road.bmp");
    manager.reloadTexturePixels(road, TEXTURE_KEEP_PIXELS);
    EXPECT_EQ(texture(road).pixels[0], 0x80);
}

TEST_F(DisplayManager, ListsLoadedTexturesWhenAsked)
{
    CDisplayManager& manager = *scene.manager;
    // Set after the manager has started, so the flag is consulted when a texture loads. Lines
    // follow load order, with four spaces and a tab after the name whatever its length.
    config.textureLog = true;
    manager.loadTexture("road.bmp", 0, 0);
    manager.loadTexture("min.bmp", 0, 0);
    EXPECT_EQ(scene.folder().read("Textures.txt"), "road.bmp    \t64x64\nmin.bmp    \t8x8\n");
}

// A texture made in memory may have any name that fits; reading its file again must not take an
// extension from a name too short to hold one.
TEST_F(DisplayManager, ReloadsNothingForANameWithoutAnExtension)
{
    CDisplayManager& manager = *scene.manager;
    for (const char* name : {"", "a", "ab", "tga"})
    {
        // The buffer is handed over to the manager by addTexture. Its fill of 7 shows afterwards
        // that the reload left the pixels alone.
        uint8_t* pixels = allocTextureRgba(8 * 8 * 4);
        std::fill(pixels, pixels + 8 * 8 * 4, uint8_t(7));
        const int index = manager.addTexture(name, 8, 8, pixels, 3, false, 0, false);
        ASSERT_GE(index, 0) << '"' << name << '"';
        manager.reloadTexturePixels(index, TEXTURE_KEEP_PIXELS);
        EXPECT_EQ(texture(index).width, 8);
        ASSERT_NE(texture(index).pixels, nullptr);
        EXPECT_EQ(texture(index).pixels[0], 7) << '"' << name << '"';
    }
}

TEST_F(DisplayManager, CombinesTexturesByMode)
{
    CDisplayManager& manager = *scene.manager;
    const int source =
        manager.addTexture("s.tga", 8, 8, allocTextureRgba(8 * 8 * 4), 3, false, 0, false);
    const int destination =
        manager.addTexture("d.tga", 8, 8, allocTextureRgba(8 * 8 * 4), 3, false, 0, false);
    // Average halves each byte before adding, so 3 and 3 give 1 + 1 = 2 and 255 with 255 gives
    // 254. Subtract clears the low bits first, so 101 less 10 gives 100 - 10 = 90, and 7 less 0
    // gives 6. A source whose colour is all zero is skipped, which leaves 101 as it was.
    const struct
    {
        int mode;
        uint8_t s[4];
        uint8_t d[4];
        // In the overlay row, 200 + 100 - 128 is 172, while the other two sums fall below zero and
        // come out as 0. Adding alpha copies the colour and stops at 255, since 200 + 100 would
        // overflow a byte; a destination already at 255 is not touched. An unknown mode changes
        // nothing.
        uint8_t result[4];
    } cases[] = {
        {BLIT_COPY, {1, 2, 3, 4}, {9, 9, 9, 9}, {1, 2, 3, 4}},
        {BLIT_COPY_OPAQUE, {1, 2, 3, 0}, {9, 9, 9, 9}, {9, 9, 9, 9}},
        {BLIT_AVERAGE, {3, 5, 255, 0}, {3, 7, 255, 9}, {2, 5, 254, 4}},
        {BLIT_OVERLAY, {200, 100, 10, 128}, {100, 10, 10, 128}, {172, 0, 0, 64}},
        {BLIT_OVERLAY_TOO, {200, 100, 10, 128}, {100, 10, 10, 129}, {100, 10, 10, 129}},
        {BLIT_SUBTRACT, {10, 0, 0, 0}, {101, 50, 7, 200}, {90, 50, 6, 200}},
        {BLIT_SUBTRACT, {0, 0, 0, 0}, {101, 50, 7, 200}, {101, 50, 7, 200}},
        {BLIT_ADD_ALPHA, {1, 2, 3, 200}, {9, 9, 9, 100}, {1, 2, 3, 255}},
        {BLIT_ADD_ALPHA, {1, 2, 3, 200}, {9, 9, 9, 255}, {9, 9, 9, 255}},
        {7, {1, 2, 3, 4}, {9, 9, 9, 9}, {9, 9, 9, 9}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Both textures are refilled for each case, because the previous copy wrote into the
        // destination.
        manager.fillTexture(source, c.s);
        manager.fillTexture(destination, c.d);
        manager.copyTextureRect(source, destination, 0, 0, c.mode);
        EXPECT_EQ(
            std::vector<uint8_t>(texture(destination).pixels, texture(destination).pixels + 4),
            std::vector<uint8_t>(c.result, c.result + 4));
    }

    const uint8_t alpha[4][4] = {{0, 0, 0, 80}, {0, 0, 0, 200}};
    manager.fillTexture(destination, alpha[0]);
    // Fading subtracts from alpha and stops at zero: 80 - 100 gives 0, and 200 - 100 gives 100.
    manager.fadeTextureAlpha(destination, 100);
    EXPECT_EQ(texture(destination).pixels[3], 0);
    manager.fillTexture(destination, alpha[1]);
    manager.fadeTextureAlpha(destination, 100);
    EXPECT_EQ(texture(destination).pixels[3], 100);
}

TEST_F(DisplayManager, CutsCopiesToTheDestination)
{
    CDisplayManager& manager = *scene.manager;
    uint8_t* wide = allocTextureRgba(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            // Red holds the column number, so a copied pixel tells which source column it came
            // from.
            wide[(y * 16 + x) * 4] = static_cast<uint8_t>(x);
        }
    }
    const int source = manager.addTexture("src.tga", 16, 16, wide, 1, false, 0, false);
    const int destination =
        manager.addTexture("dst.tga", 16, 16, allocTextureRgba(16 * 16 * 4), 1, false, 0, false);
    const uint8_t clear[4] = {99, 0, 0, 0};
    manager.fillTexture(destination, clear);
    // Moved eight pixels left, source columns 8 to 15 land on 0 to 7. Columns from 8 on are not
    // covered and keep the 99.
    manager.copyTextureRect(source, destination, -8, 0, BLIT_COPY);
    EXPECT_EQ(texture(destination).pixels[0], 8); // its right half at the left edge
    EXPECT_EQ(texture(destination).pixels[7 * 4], 15);
    EXPECT_EQ(texture(destination).pixels[8 * 4], 99);
    manager.fillTexture(destination, clear);
    // Moved by its full width, the source no longer overlaps the destination, so nothing is
    // written. A source index of -1 is ignored in the same way.
    manager.copyTextureRect(source, destination, -16, 0, BLIT_COPY);
    EXPECT_EQ(texture(destination).pixels[0], 99);
    manager.copyTextureRect(-1, destination, 0, 0, BLIT_COPY);
    EXPECT_EQ(texture(destination).pixels[0], 99);
}

TEST_F(DisplayManager, AddsOnlyTexturesThatFitTheTable)
{
    CDisplayManager& manager = *scene.manager;
    // addTexture owns the pixels even when it refuses them, so the heap must return to this count.
    // Freeing them again in the caller would be a double free.
    const uint32_t blocks = gTextureRgbaHeap.blockCount();
    const struct
    {
        const char* name;
        // The refusals have three causes: 12 is no power of two, the second name is too long at 18
        // characters, and 4 is below the minimum of 8.
        int size;
    } refused[] = {{"odd.tga", 12}, {"wide_name_here.tga", 16}, {"tiny.tga", 4}};
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.name);
        uint8_t* pixels = allocTextureRgba(static_cast<size_t>(c.size) * c.size * 4);
        EXPECT_EQ(manager.addTexture(c.name, c.size, c.size, pixels, 1, false, 0, false), -1);
    }
    EXPECT_EQ(gTextureRgbaHeap.blockCount(), blocks); // the refused pixels were freed
    EXPECT_EQ(manager.textureCount, 0);
}
