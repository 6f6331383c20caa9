#include "display/CFont.h"

#include "core/Crc32.h"
#include "display/CCameraView.h"
#include "display/CameraGlobals.h"
#include "platform/headless/SurfacePng.h"
#include "tests/display/DisplayTestSupport.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>

namespace
{

constexpr float HALF_TEXEL = 1.0f / 512.0f;

constexpr uint32_t RED = 0xF800; // the cells' colours on the 5-6-5 screen
constexpr uint32_t GREEN = 0x07E0;
constexpr uint32_t BLUE = 0x001F;
constexpr uint32_t WHITE = 0xFFFF;

// Cell colours (red in the low byte) of the test font's 256 x 256 texture, 16 x 16 texels per
// character; every other cell is transparent.
const std::map<int, uint32_t> CELL_COLOURS = {
    {'A', 0xFF0000FF}, {'B', 0xFF00FF00}, {'\\', 0xFFFF0000}, {'W', 0xFFFFFFFF}};

uint32_t cellTexel(int x, int y)
{
    const auto found = CELL_COLOURS.find((y / 16) * 16 + x / 16);
    return found != CELL_COLOURS.end() ? found->second : 0x00000000;
}

GlyphMetrics cellGlyph(int code, float advance)
{
    const float u = static_cast<float>(code % 16) / 16.0f;
    const float v = static_cast<float>(code / 16) / 16.0f;
    return {0.0f, 8.0f, advance, u, v, u + 1.0f / 16.0f, v + 1.0f / 16.0f};
}

// The count, then the records: every code advances 8 pixels, the space 4, 'W' 20 and code 1
// nothing.
std::string metFile(uint32_t count, uint32_t records)
{
    std::string out;
    putLe(out, count, 4);
    for (uint32_t code = 0; code < records; ++code)
    {
        const float advance = code == ' ' ? 4.0f : code == 'W' ? 20.0f : code == 1 ? 0.0f : 8.0f;
        const GlyphMetrics g = cellGlyph(static_cast<int>(code), advance);
        for (const float f :
             {g.xOffset, g.yOffset, g.advance, g.uLeft, g.vTop, g.uRight, g.vBottom})
        {
            putLe(out, std::bit_cast<uint32_t>(f), 4);
        }
    }
    return out;
}

} // namespace

// A display of the given size with a camera view over it, and the test font's files.
class CFontTest : public ::testing::Test
{
  protected:
    void open(uint32_t width, uint32_t height, const std::string& met = metFile(256, 256))
    {
        std::vector<std::pair<std::string, std::string>> files = {
            {"font.tga", makeTga(256, 256, TgaOptions{}, cellTexel)}};
        if (!met.empty())
        {
            files.push_back({"font.met", met});
        }
        open(width, height, files, 8);
    }

    void open(uint32_t width,
              uint32_t height,
              const std::vector<std::pair<std::string, std::string>>& files,
              int cell)
    {
        TearDown();
        scene = std::make_unique<DisplayScene>();
        scene->platform.graphics().setScreen({1920, 1200}, formatRgb565());
        scene->start(files);
        const int mode = scene->mode3D(width, height);
        ASSERT_GE(mode, 0);
        ASSERT_TRUE(scene->display().create(static_cast<uint32_t>(mode), DISPLAY_3D));
        view = CRef<CCameraView>::adopt(new CCameraView(&scene->display(), nullptr, 64000));
        view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1000.0f, 90.0f);
        gCameraView = view.get();
        font = CRef<CFont>::adopt(new CFont("font.tga", cell, cell, 256));
        scene->manager->uploadDirtyTextures();
    }

    void TearDown() override
    {
        gCameraView = nullptr;
        font.reset();
        view.reset();
        scene.reset();
    }

    struct Cell
    {
        int left;
        int top;
        uint32_t colour;
    };
    // Presents, then compares every pixel of the rectangle: 8 x 8 glyph cells where listed,
    // black elsewhere.
    void expectCells(int left, int top, int right, int bottom, const std::vector<Cell>& cells)
    {
        scene->manager->presentAll();
        const CSurface& frame = *scene->display().backSurface;
        for (int y = top; y < bottom; ++y)
        {
            for (int x = left; x < right; ++x)
            {
                uint32_t expected = 0;
                for (const Cell& c : cells)
                {
                    if (x >= c.left && x < c.left + 8 && y >= c.top && y < c.top + 8)
                    {
                        expected = c.colour;
                    }
                }
                ASSERT_EQ(frame.pixel(x, y), expected) << x << "," << y;
            }
        }
    }

    const std::vector<RecordedMessageBox>& boxes()
    {
        return scene->platform.userInterface().messageBoxes();
    }

    std::unique_ptr<DisplayScene> scene;
    CRef<CCameraView> view;
    CRef<CFont> font;
};

TEST_F(CFontTest, LoadAdjustsTheMetricsToTheTextureAndTheScreen)
{
    // Widths scale by width / 640, heights by height / 480; cell sizes are truncated.
    const struct
    {
        uint32_t width;
        uint32_t height;
        float sx;
        float sy;
        int cellWidth;
        int cellHeight;
    } cases[] = {{640, 480, 1.0f, 1.0f, 8, 8}, {1280, 1024, 2.0f, 1024.0f / 480.0f, 16, 17}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        open(c.width, c.height);
        EXPECT_EQ(font->glyphCount, 256u);
        EXPECT_EQ(font->cellWidth, c.cellWidth);
        EXPECT_EQ(font->cellHeight, c.cellHeight);
        EXPECT_EQ(font->material->textures[MATERIAL_BASE_SLOT], 0);
        // 'W' is limited to 15 pixels, then narrowed by 2: 13 for a file value of 20.
        EXPECT_FLOAT_EQ(font->glyphs['W'].advance, 13.0f * c.sx);
        EXPECT_FLOAT_EQ(font->glyphs['A'].advance, 8.0f * c.sx);
        EXPECT_FLOAT_EQ(font->glyphs['A'].yOffset, 8.0f * c.sy);
        const GlyphMetrics file = cellGlyph('A', 8.0f);
        EXPECT_FLOAT_EQ(font->glyphs['A'].uLeft, file.uLeft);
        EXPECT_FLOAT_EQ(font->glyphs['A'].vTop, file.vTop + HALF_TEXEL);
        EXPECT_FLOAT_EQ(font->glyphs['A'].uRight, file.uRight - HALF_TEXEL);
        EXPECT_FLOAT_EQ(font->glyphs['A'].vBottom, file.vBottom);
    }
}

TEST_F(CFontTest, ReadsOnlyAWholeMetricsFileOfAtMost256Glyphs)
{
    const struct
    {
        std::string met;
        uint32_t glyphCount;
        const char* message; // null: nothing reported
    } cases[] = {
        {metFile(100, 100), 100, nullptr},
        {"", 0, nullptr}, // no file: every glyph zero, silently
        {metFile(257, 257), 0, "font.met: glyph count 257 (at most 256)"},
        {metFile(10, 9), 0, "font.met: 10 glyph records need 284 bytes, found 256"},
        {std::string("\x01\x00", 2), 0, "font.met: glyph count missing (at most 256)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.glyphCount);
        open(640, 480, c.met);
        EXPECT_EQ(font->glyphCount, c.glyphCount);
        const bool read = c.glyphCount > 0;
        EXPECT_FLOAT_EQ(font->glyphs['A'].advance, read ? 8.0f : 0.0f);
        EXPECT_FLOAT_EQ(font->glyphs['W'].advance, read ? 13.0f : -2.0f);
        EXPECT_FLOAT_EQ(font->glyphs[200].advance, 0.0f);
        EXPECT_FLOAT_EQ(font->glyphs[200].vTop, HALF_TEXEL);
        ASSERT_EQ(boxes().size(), c.message != nullptr ? 1u : 0u);
        if (c.message != nullptr)
        {
            EXPECT_EQ(boxes()[0].text, c.message);
            EXPECT_EQ(boxes()[0].caption, "CFont");
        }
    }
}

// A font made again from the same metrics bytes, texture size and screen equals one read afresh;
// changing one font leaves the next alone; new bytes of the same length or another screen are
// read afresh.
TEST_F(CFontTest, AFontMadeAgainEqualsAFreshReadUntilItsInputsChange)
{
    const auto sameFont = [](const CFont& a, const CFont& b)
    {
        EXPECT_EQ(a.glyphCount, b.glyphCount);
        EXPECT_EQ(a.cellWidth, b.cellWidth);
        EXPECT_EQ(a.cellHeight, b.cellHeight);
        EXPECT_EQ(a.material->textures[MATERIAL_BASE_SLOT],
                  b.material->textures[MATERIAL_BASE_SLOT]);
        EXPECT_EQ(std::memcmp(a.glyphs, b.glyphs, sizeof a.glyphs), 0);
    };
    const std::string met = metFile(256, 256);
    open(640, 480, metFile(200, 200));
    open(640, 480, met); // read afresh: another file was made last
    {
        const CRef<CFont> fresh = font;
        const CRef<CFont> again = CRef<CFont>::adopt(new CFont("font.tga", 8, 8, 256));
        sameFont(*again, *fresh);
        EXPECT_NE(again->material.get(), fresh->material.get());
        again->glyphs['A'].advance = 99.0f;
        again->glyphCount = 3;
        sameFont(*CRef<CFont>::adopt(new CFont("font.tga", 8, 8, 256)), *fresh);
        // Other sizes scale as a fresh read does.
        const CRef<CFont> wider = CRef<CFont>::adopt(new CFont("font.tga", 8, 8, 128));
        EXPECT_FLOAT_EQ(wider->glyphs['A'].vTop, cellGlyph('A', 8.0f).vTop + 2.0f * HALF_TEXEL);
    }
    open(1280, 1024, met);
    EXPECT_FLOAT_EQ(font->glyphs['A'].advance, 16.0f);
    EXPECT_EQ(font->cellWidth, 16);
    // 'A' advances 6 in bytes of the same length.
    std::string changed = met;
    const uint32_t six = std::bit_cast<uint32_t>(6.0f);
    for (int i = 0; i < 4; ++i)
    {
        changed[4 + 28 * 'A' + 8 + i] = static_cast<char>(six >> (8 * i));
    }
    open(640, 480, changed);
    EXPECT_FLOAT_EQ(font->glyphs['A'].advance, 6.0f);
    EXPECT_FLOAT_EQ(font->glyphs['B'].advance, 8.0f);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(CFontTest, MeasuresEveryLineWithTabsAndEscapes)
{
    open(640, 480);
    // 'A' advances 8, the space 4 (a tab 32), 'W' 13.
    const struct
    {
        const char* text;
        float scale;
        std::vector<float> widths;
    } cases[] = {
        {"", 1.0f, {0.0f}},
        {"AB\nAAA", 1.0f, {16.0f, 24.0f}},
        {"AB\\nAAA", 1.0f, {16.0f, 24.0f}},
        {"A\tA", 1.0f, {48.0f}},
        {"A\\tA", 2.0f, {96.0f}},
        {"\\A\\\\", 1.0f, {16.0f}}, // a backslash shows only the next character
        {"AW\\", 1.0f, {21.0f}},    // a trailing backslash counts nothing
        {"A\n\nA\n", 0.5f, {4.0f, 0.0f, 4.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<float> widths;
        int lines = 0;
        const float widest = font->measureText(c.text, c.scale, &widths, &lines);
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(lines, static_cast<int>(c.widths.size()));
        EXPECT_FLOAT_EQ(widest, *std::max_element(c.widths.begin(), c.widths.end()));
        EXPECT_FLOAT_EQ(font->measureText(c.text, c.scale), widest);
    }
    // No line limit: a thousand lines are all measured.
    std::string tall;
    for (int i = 0; i < 1000; ++i)
    {
        tall += i == 999 ? "AAAA" : "A\n";
    }
    int lines = 0;
    EXPECT_FLOAT_EQ(font->measureText(tall.c_str(), 1.0f, nullptr, &lines), 32.0f);
    EXPECT_EQ(lines, 1000);
}

TEST_F(CFontTest, TextHeightCountsOnlyNewlineCharacters)
{
    open(640, 480);
    EXPECT_FLOAT_EQ(font->textHeight("AB", 1.0f), 8.0f);
    EXPECT_FLOAT_EQ(font->textHeight("A\nB\n", 2.0f), 48.0f);
    EXPECT_FLOAT_EQ(font->textHeight("A\\nB", 1.0f), 8.0f);
    EXPECT_FLOAT_EQ(font->textHeight(nullptr, 1.0f), 8.0f);
}

TEST_F(CFontTest, DrawsEachGlyphAsACellAlongThePen)
{
    open(640, 480);
    // The pen starts a cell above y and each glyph's bottom lies its y offset (8) below the pen:
    // the first line covers rows 92 to 99. A newline goes down 12 rows and to the next offset.
    const float offsets[] = {0.0f, 4.0f};
    font->drawText(*view, 100.0f, 100.0f, 0xFFFFFFFF, 1.0f, 1.0f, 14, offsets,
                   "A\\B\\\\A\n\\W\\tA\n\tB");
    expectCells(90, 80, 200, 130,
                {{100, 92, RED},
                 {108, 92, GREEN},
                 {116, 92, BLUE},
                 {124, 92, RED},
                 {104, 104, WHITE},   // second line at offset 4; 'W' advances 13
                 {149, 104, RED},     // after the escaped tab: 8 spaces of 4
                 {132, 116, GREEN}}); // no third offset: the line starts at x, then a tab
}

TEST_F(CFontTest, ScalesTheCellAndThePen)
{
    open(640, 480);
    font->drawText(*view, 100.0f, 100.0f, 0xFFFFFFFF, 0.5f, 0.5f, 14, {}, "AB");
    font->drawText(*view, 100.0f, 140.0f, 0xFFFFFFFF, 2.0f, 1.0f, 14, {}, "B");
    scene->manager->presentAll();
    const CSurface& frame = *scene->display().backSurface;
    // Half size: 4 x 4 cells from (100, 96), the second 4 to the right.
    EXPECT_EQ(frame.pixel(101, 97), RED);
    EXPECT_EQ(frame.pixel(105, 99), GREEN);
    EXPECT_EQ(frame.pixel(101, 95), 0u);
    EXPECT_EQ(frame.pixel(108, 97), 0u);
    // Twice as wide, as high: 16 x 8.
    EXPECT_EQ(frame.pixel(115, 135), GREEN);
    EXPECT_EQ(frame.pixel(116, 135), 0u);
}

TEST_F(CFontTest, DropsAGlyphNearerThanTheNearPlaneOnlyWhenDepthSorted)
{
    open(640, 480);
    const float nearPen[3] = {100.0f, 92.0f, 0.4f}; // the view's near value is 0.5
    const float farPen[3] = {120.0f, 92.0f, 2.0f};
    font->drawGlyph(*view, nearPen, 0xFFFFFFFF, 1.0f, 1.0f, 0, font->glyphs['A']);
    font->drawGlyph(*view, farPen, 0xFFFFFFFF, 1.0f, 1.0f, 0, font->glyphs['B']);
    expectCells(90, 80, 140, 110, {{120, 92, GREEN}});
    font->drawGlyph(*view, nearPen, 0xFFFFFFFF, 1.0f, 1.0f, 3, font->glyphs['A']);
    expectCells(90, 80, 140, 110, {{100, 92, RED}});
    font->drawTextAtDepth(*view, 100.0f, 100.0f, 0xFFFFFFFF, 1.0f, 1.0f, 0.25f, {}, "A");
    font->drawTextAtDepth(*view, 120.0f, 100.0f, 0xFFFFFFFF, 1.0f, 1.0f, 5.0f, {}, "B");
    expectCells(90, 80, 140, 110, {{120, 92, GREEN}});
}

TEST_F(CFontTest, PrintfCutsItsTextAt2047Characters)
{
    open(640, 480);
    // Code 1 advances nothing; its quads lie left of the screen and are clipped away. The
    // text's 2047th character is the 'A' at the start of the second line.
    const std::string text = std::string(2045, '\x01') + "\nAB";
    const float offsets[] = {0.0f, 200.0f};
    font->printf(*view, -100.0f, 100.0f, 0xFFFFFFFF, 1.0f, 14, offsets, "%s", text.c_str());
    font->printfAtDepth(*view, 100.0f, 130.0f, 0xFFFFFFFF, 1.0f, 1.0f, {}, "%c%d", 'B', 7);
    expectCells(90, 80, 130, 130, {{100, 104, RED}, {100, 122, GREEN}});
}

// The label font of the sample data. After a deliberate change of the font or of text drawing,
// run with GS_WRITE_FRAME=1 to rewrite font_reference.png beside this file, look at it, and
// store the hash it prints.
TEST_F(CFontTest, SampleDataFontDrawsReadableLabels)
{
    const auto dataFile = [](const char* name)
    {
        std::ifstream in(std::string(GS_TEST_SOURCE_DIR) + "/../data/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    open(640, 480, {{"font.tga", dataFile("font.tga")}, {"font.met", dataFile("font.met")}}, 16);
    ASSERT_EQ(font->glyphCount, 256u);
    EXPECT_FLOAT_EQ(font->measureText("W", 1.0f), 13.0f);
    font->printf(*view, 20.0f, 40.0f, 0xFFFFFFFF, 1.0f, 14, {}, "%s",
                 "The quick brown fox jumps over the lazy dog.\n0123456789 !?#%&()[]{}");
    font->printf(*view, 20.0f, 100.0f, 0xFF00FF00, 1.0f, 14, {}, "%d", 1234);
    font->printf(*view, 20.0f, 150.0f, 0xFFFFC040, 2.0f, 14, {}, "%s", "groundsmith");
    font->printf(*view, 20.0f, 180.0f, 0xFFFF4040, 0.5f, 14, {}, "%s", "Half size: tab\there");
    scene->manager->presentAll();
    const CSurface& frame = *scene->display().backSurface;
    const uint32_t crc = crc32(frame.bits(), frame.pitch() * frame.height());
    if (std::getenv("GS_WRITE_FRAME") != nullptr)
    {
        ASSERT_TRUE(writeSurfacePng(frame, GS_TEST_SOURCE_DIR "/display/font_reference.png"));
        std::printf("font frame crc 0x%08X\n", crc);
    }
    EXPECT_EQ(crc, 0x0287E703u);
}
