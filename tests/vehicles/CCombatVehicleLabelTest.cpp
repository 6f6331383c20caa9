/*
 * Draws a car into a 640 x 480 back surface and finds its label by colour, so the test sees what
 * reaches the screen and not just the text chosen. SetUp builds the display, then the camera view
 * on it, then the font and text files. For each case the frame is wiped, a car is loaded and given
 * its state, and drawnLabel returns the box around the green pixels, whose width tells the number
 * of characters.
 */
#include "DrivenCarFiles.h"
#include "core/CGameConfig.h"
#include "core/TextTable.h"
#include "core/WorldGlobals.h"
#include "display/CCameraView.h"
#include "display/CDisplayManager.h"
#include "display/CameraGlobals.h"
#include "tests/display/DisplayTestSupport.h"

#include <bit>
#include <gtest/gtest.h>

namespace
{
// The label font: every character a solid white 16 x 16 cell.
std::string labelFontMetrics()
{
    std::string out;
    // The file starts with the number of characters, followed by seven floats for each: a zero,
    // the cell's width and height, and the two corners of its texture area.
    putLe(out, 256, 4);
    for (int code = 0; code < 256; ++code)
    {
        // The characters fill a 16 x 16 grid row by row: code 65 sits in column 1 of row 4, so u
        // is 0.0625 and v is 0.25.
        const float u = float(code % 16) / 16.0f;
        const float v = float(code / 16) / 16.0f;
        for (const float f : {0.0f, 16.0f, 16.0f, u, v, u + 1.0f / 16.0f, v + 1.0f / 16.0f})
        {
            putLe(out, std::bit_cast<uint32_t>(f), 4);
        }
    }
    return out;
}

uint32_t white(int, int) { return 0xFFFFFFFFu; }

// Starts inside out, so the first pixel found sets all four sides and an untouched box counts as
// empty. The sides are inclusive, so a width is right - left + 1.
struct Box
{
    int left = 640, top = 480, right = -1, bottom = -1;
    bool empty() const { return right < left; }
};

// A car 20 units ahead of a camera at the origin, drawn into a 640 x 480 display with the label
// font of the actors.
class VehicleLabel : public DrivenCar
{
  protected:
    void SetUp() override
    {
        DrivenCar::SetUp();
        // The 5-6-5 format matters: drawnLabel picks out the green bits with masks made for it.
        platform.graphics().setScreen({1920, 1200}, formatRgb565());
        manager = std::make_unique<CDisplayManager>(platform.graphics());
        gDisplayManager = manager.get();
        CDisplay& display = *manager->displays[0];
        uint32_t mode = 0;
        // The expected rows and columns hold for 640 x 480 only, so the mode is searched by size
        // and not taken by a fixed index.
        while (mode < display.mode3DCount &&
               !(display.modes3D[mode].width == 640 && display.modes3D[mode].height == 480))
        {
            ++mode;
        }
        ASSERT_TRUE(display.create(mode, DISPLAY_3D));
        view = CRef<CCameraView>::adopt(new CCameraView(&display, nullptr, 64000));
        view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1000.0f, 90.0f);
        view->setCameraTransform(CMatrix43{});
        gCameraView = view.get();
        files({{"font.tga", makeTga(256, 256, TgaOptions{}, white)},
               {"font.met", labelFontMetrics()},
               {"simtext.txt", "63:Shielded\n"}});
        loadSimText("simtext.txt");
    }
    void TearDown() override
    {
        freeSimText();
        gViewedObject = nullptr;
        gGameConfig = nullptr;
        gCameraView = nullptr;
        // The view was built on one of the manager's displays, so it goes before the manager.
        view.reset();
        gDisplayManager = nullptr;
        DrivenCar::TearDown();
        manager.reset();
    }

    // The frame of the car drawn once; the box of the label's green (team 0) pixels.
    Box drawnLabel(CCar& car)
    {
        manager->uploadDirtyTextures();
        car.draw(car.transform, view.get());
        manager->presentAll();
        const CSurface& frame = *manager->displays[0]->backSurface;
        Box box;
        for (int y = 0; y < 480; ++y)
        {
            for (int x = 0; x < 640; ++x)
            {
                const uint32_t p = frame.pixel(x, y);
                // Accepts a pixel with some green and no red or blue at all: 0x07E0 counts, while
                // white (0xFFFF) and the black background do not.
                if ((p & 0xF81F) == 0 && (p & 0x07E0) != 0)
                {
                    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                           std::max(box.bottom, y)};
                }
            }
        }
        return box;
    }

    std::unique_ptr<CDisplayManager> manager;
    CRef<CCameraView> view;
    CGameConfig config;
};
} // namespace

TEST_F(VehicleLabel, ShowsTheDriversNameOverTheViewedOrShieldedVehicleInANetworkedGame)
{
    const struct
    {
        bool network;
        bool viewed;
        bool shielded;
        bool killed;
        const char* label;
        int glyphs; // 0: no label
    } cases[] = {
        {true, true, false, false, "Vic", 3},
        {false, true, false, false, "Vic", 0}, // the editor's case: never networked
        {true, false, false, false, "Vic", 0},
        {true, false, true, false, "", 8}, // "Shielded" stands in for the name
        {true, true, false, true, "Vic", 0},
        {true, true, false, false, "", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.label) + (c.network ? " network" : "") +
                     (c.viewed ? " viewed" : "") + (c.shielded ? " shielded" : "") +
                     (c.killed ? " killed" : ""));
        // Without this the label of the previous case would still be in the frame and be found
        // again.
        manager->displays[0]->backSurface->fill(nullptr, 0);
        files(drivencar::drivenCarFiles(false));
        CRef<CCar> car = load<CCar>("drive.vdf");
        ASSERT_TRUE(car);
        // With no font loaded nothing would be drawn, and the cases that expect no label would
        // pass for the wrong reason.
        ASSERT_NE(CActor::gLabelFont, nullptr);
        car->transform.setRow(3, CVector3(0.0f, 0.0f, 20.0f));
        car->setDriverLabel(c.label);
        car->invulnerable = c.shielded ? 1 : 0;
        car->stateFlags |= c.killed ? CEntity::KILLED : 0u;
        config.networkGame = c.network;
        gGameConfig = &config;
        gViewedObject = c.viewed ? car.get() : nullptr;
        const Box box = drawnLabel(*car);
        if (c.glyphs == 0)
        {
            EXPECT_TRUE(box.empty());
            continue;
        }
        // "Vic" must be 15 * 2 + 16 = 46 pixels wide and "Shielded" 15 * 7 + 16 = 121.
        ASSERT_FALSE(box.empty());
        // 16-pixel cells 15 apart (the font's advance limit), about centred over the car and
        // wholly above its roof (y 1.4 at the nearest edge, 18 units away: row 215).
        EXPECT_EQ(box.right - box.left + 1, 15 * (c.glyphs - 1) + 16);
        // The right side is inclusive, so the 1 is added to get the true middle, which should be
        // near half of 640.
        EXPECT_NEAR((box.left + box.right + 1) / 2.0f, 320.0f, 2.0f);
        EXPECT_EQ(box.bottom - box.top + 1, 16);
        EXPECT_LT(box.bottom, 215);
        EXPECT_GT(box.top, 150);
    }
}
