#include "editor/map2d/FilterBitmap.h"

#include "editor/EditorWindow.h"
#include "editor/tools/CEditPath.h"
#include "tests/editor/map2d/Map2DFixture.h"
#include "tests/support/CTempFolder.h"

#include <fstream>
#include <iterator>

namespace
{

struct FilterBitmapTest : Map2DFixture
{
    CTempFolder folder;

    // A bitmap whose pixel in file order n has the blue byte n / width (its row from the bottom).
    std::string writeBitmap(const char* name, int width, int height, int bits, int compression)
    {
        std::vector<uint8_t> pixels;
        for (int row = 0; row < height; ++row)
        {
            for (int x = 0; x < width; ++x)
            {
                pixels.insert(pixels.end(), {static_cast<uint8_t>(row), 7, 9});
            }
        }
        std::vector<uint8_t> bytes = bitmapFileBytes(width, height, pixels);
        bytes[28] = static_cast<uint8_t>(bits);
        bytes[30] = static_cast<uint8_t>(compression);
        const std::string path = folder.path() + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    std::vector<uint8_t> read(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
};

} // namespace

TEST_F(FilterBitmapTest, RefusesBitmapsItCannotUse)
{
    const struct
    {
        int width, height, bits, compression;
    } cases[] = {{255, 300, 24, 0}, {256, 256, 8, 0}, {256, 256, 24, 1}};
    for (const auto& c : cases)
    {
        ui.clearMessageBoxes();
        const std::string path = writeBitmap("bad.bmp", c.width, c.height, c.bits, c.compression);
        EXPECT_FALSE(applyFilterBitmap(path, &terrain()));
        ASSERT_EQ(ui.messageBoxes().size(), 1u);
        EXPECT_EQ(ui.messageBoxes()[0].text,
                  "Bitmap needs to be a 24-bit uncompressed bitmap at least 256x256");
        EXPECT_EQ(ui.messageBoxes()[0].caption, "Filter Error");
        EXPECT_EQ(terrain().heightAt(512.0f, 512.0f), 0.0f);
    }
    // A file the filter could not read is named with the cause, not taken for a wrong format.
    ui.clearMessageBoxes();
    EXPECT_FALSE(applyFilterBitmap(folder.path() + "/missing.bmp", &terrain()));
    const std::string path = writeBitmap("short.bmp", 256, 256, 24, 0);
    std::filesystem::resize_file(path, 54 + 1000); // pixels cut short
    EXPECT_FALSE(applyFilterBitmap(path, &terrain()));
    ASSERT_EQ(ui.messageBoxes().size(), 2u);
    EXPECT_EQ(ui.messageBoxes()[0].text, "Can't open the filter bitmap " + folder / "missing.bmp");
    EXPECT_EQ(ui.messageBoxes()[1].text,
              "The filter bitmap " + path + " ends before its last row of pixels");
    EXPECT_EQ(terrain().heightAt(512.0f, 512.0f), 0.0f);
}

// Apply Filter with a bitmap chosen in a folder other than the data folder reads that file.
TEST_F(FilterBitmapTest, ApplyFilterReadsTheChosenFileWhereverItIs)
{
    const std::string path = writeBitmap("hills.bmp", 256, 256, 24, 0);
    ASSERT_NE(std::filesystem::current_path(), std::filesystem::path(folder.path()));
    ui.queueFile(path);
    ScriptedDialog range;
    range.texts = {{1008, "0"}, {1007, "256"}};
    ui.queueDialog(range);
    sendCommand(40077);
    EXPECT_TRUE(ui.messageBoxes().empty());
    EXPECT_FLOAT_EQ(terrain().heightAt(160.0f, 200.0f * 16), 55.0f);
}

TEST_F(FilterBitmapTest, SetsHeightsFromTheBlueBytes)
{
    const std::string path = writeBitmap("hills.bmp", 256, 256, 24, 0);
    ScriptedDialog range;
    range.texts = {{1008, "0"}, {1007, "256"}};
    ui.queueDialog(range);
    terrain().setHeightAt(160.0f, 0.0f, 3.0f);
    ASSERT_TRUE(applyFilterBitmap(path, &terrain()));
    // File row r (from the bottom) lands on sample row 255 - r; row z = 0 keeps its height.
    EXPECT_FLOAT_EQ(terrain().heightAt(160.0f, 255.0f * 16), 0.0f);
    EXPECT_FLOAT_EQ(terrain().heightAt(160.0f, 200.0f * 16), 55.0f);
    EXPECT_FLOAT_EQ(terrain().heightAt(160.0f, 16.0f), 254.0f);
    EXPECT_FLOAT_EQ(terrain().heightAt(160.0f, 0.0f), 3.0f);
    EXPECT_EQ(gFilterHeights.maximum, 256.0f);
}

// The arrows beside the two heights move one each, 1 m a click, never below 0; a maximum not
// above the minimum becomes the minimum plus 1; both are read as typed and written back.
TEST_F(FilterBitmapTest, TheArrowPairsMoveTheMinimumAndTheMaximum)
{
    const std::string path = writeBitmap("hills.bmp", 256, 256, 24, 0);
    const struct
    {
        std::vector<std::pair<int, int>> clicks;
        float minimum, maximum;
    } cases[] = {
        {{{1193, 1}, {1193, 1}}, 12.0f, 20.0f},
        {{{1005, -1}}, 10.0f, 19.0f},
        {{{1193, -1}, {1193, -1}}, 0.0f, 20.0f}, // typed 1: the second click stays at 0
        {{{1193, 1}}, 21.0f, 22.0f},             // typed 20 and 20.5: the maximum follows
    };
    const std::map<int, std::string> typed[] = {
        {{1008, "10"}, {1007, "20"}},
        {{1008, "10"}, {1007, "20"}},
        {{1008, "1"}, {1007, "20"}},
        {{1008, "20"}, {1007, "20.5"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        ScriptedDialog range;
        range.texts = typed[i];
        range.presses = cases[i].clicks;
        ui.queueDialog(range);
        ASSERT_TRUE(applyFilterBitmap(path, &terrain()));
        EXPECT_EQ(gFilterHeights.minimum, cases[i].minimum);
        EXPECT_EQ(gFilterHeights.maximum, cases[i].maximum);
    }
    char shown[16];
    std::snprintf(shown, sizeof shown, "%3.1f", 21.0);
    EXPECT_EQ(ui.dialogs().back().fields[0].text, shown);
}

TEST_F(FilterBitmapTest, ExportsTheHeightsAsAGreyBitmap)
{
    terrain().setHeightAt(16.0f, 16.0f * 255, 300.0f);
    terrain().setHeightAt(32.0f, 16.0f * 255, 77.9f);
    const std::string path = folder.path() + "/heights.bmp";
    ASSERT_TRUE(exportHeightBitmap(path, &terrain()));
    const std::vector<uint8_t> bytes = read(path);
    ASSERT_EQ(bytes.size(), 196662u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[2] | bytes[3] << 8 | bytes[4] << 16, 196662);
    EXPECT_EQ(bytes[10], 54);
    EXPECT_EQ(bytes[18] | bytes[19] << 8, 256);
    EXPECT_EQ(bytes[28], 24);
    EXPECT_EQ(bytes[38] | bytes[39] << 8, 2834);
    // The first row written is z = 255: 300 wraps to 44.
    EXPECT_EQ(bytes[54 + 3], 44);
    EXPECT_EQ(bytes[54 + 4], 44);
    EXPECT_EQ(bytes[54 + 6], 77);
    EXPECT_EQ(bytes[54], 0);
    // An export that cannot be written keeps the file that was there.
    EXPECT_FALSE(exportHeightBitmap(folder.path() + "/no-such-folder/heights.bmp", &terrain()));
}

TEST_F(FilterBitmapTest, ExportsRoadsAsWideWhiteLines)
{
    CurveList roads;
    auto straight = std::make_unique<CEditPath>(0xAAAAAA);
    straight->init();
    straight->appendPoint(CVector3{100.0f, 0.0f, 200.0f});
    straight->appendPoint(CVector3{400.0f, 0.0f, 200.0f});
    straight->roadType = -1; // an unknown type is two lanes wide: 10 x 10 stamps
    roads.push_back(std::move(straight));
    const std::string path = folder.path() + "/roads.bmp";
    ASSERT_TRUE(exportRoadBitmap(path, roads));
    const std::vector<uint8_t> bytes = read(path);
    ASSERT_EQ(bytes.size(), 3145782u);
    // Output row r from the top is file row 1023 - r; column k is world x 4 k.
    const auto at = [&](int row, int column)
    { return bytes[54 + (size_t(1023 - row) * 1024 + size_t(column)) * 3]; };
    EXPECT_EQ(at(50, 25), 0xFF);  // world (100, 200)
    EXPECT_EQ(at(50, 99), 0xFF);  // world (396, 200)
    EXPECT_EQ(at(49, 60), 0xFF);  // world z 196: inside the 10-unit width
    EXPECT_EQ(at(48, 60), 0x00);  // world z 192: outside
    EXPECT_EQ(at(50, 101), 0x00); // past the end
    EXPECT_EQ(at(200, 200), 0x00);
}
