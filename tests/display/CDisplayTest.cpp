/*
 * Runs CDisplay and CDisplayManager against a headless graphics platform, from probing drivers and
 * modes through opening a display to presenting frames. Most tests start a DisplayScene, open its
 * 640 x 480 mode and then read pixels, rectangles or device states back. The driver tests build
 * the platform by hand, because the drivers must be in place before the display or manager that
 * probes them is constructed. TriangleView supplies something visible to draw, and its colour
 * tells whether a frame has reached the back or the primary surface.
 */
#include "display/CDisplay.h"

#include "tests/display/DisplayTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// A view that draws one full-screen-wide triangle when flushed.
class TriangleView : public CView
{
  public:
    explicit TriangleView(CDisplay& target) : m_display(target) {}

    // Covers the upper left half of a 640 x 480 frame, with the diagonal from (640, 0) to (0,
    // 480). The pixel (10, 10) lies inside and (630, 470) outside, which the present tests rely
    // on.
    void flush() override
    {
        TLVertex v[3];
        v[0].sx = 0;
        v[0].sy = 0;
        v[1].sx = 640;
        v[1].sy = 0;
        v[2].sx = 0;
        v[2].sy = 480;
        for (TLVertex& vertex : v)
        {
            vertex.sz = 0.5f;
            // Alpha, red, green, blue: full red and green 128. On a 5-6-5 surface red becomes 31
            // and green 128 / 4 = 32, giving 0xF800 + 0x0400 = 0xFC00.
            vertex.diffuse = 0xFFFF8000;
        }
        // Selecting the second argument takes the vertex colour alone, so the result does not
        // depend on a texture.
        m_display.device->setTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        m_display.device->drawPrimitive(D3DPT_TRIANGLELIST, v, 3);
        CView::flush();
    }

  private:
    // Only a reference: the display has to outlive the view.
    CDisplay& m_display;
};

// Each text ends in a semicolon, so one string comparison checks the number, the order and the
// wording of the modes.
std::string modeTexts(const std::vector<DisplayMode>& modes)
{
    std::string out;
    for (const DisplayMode& m : modes)
    {
        out += std::string(m.text) + ";";
    }
    return out;
}

} // namespace

TEST(CDisplay, ProbesTheHeadlessCardsModesAndChip)
{
    DisplayScene scene;
    scene.start();
    ASSERT_EQ(scene.manager->displayCount, 1);
    const CDisplay& display = scene.display();
    EXPECT_EQ(modeTexts(display.modes3D),
              "1280 x 1024 x 16;1024 x 768 x 16;800 x 600 x 16;640 x 480 x 16;");
    EXPECT_EQ(display.modeCount, 8u);
    EXPECT_STREQ(display.modes[0].text, "1280 x 1024 x 32");
    EXPECT_EQ(display.chipsetCode, 5);
    EXPECT_STREQ(display.driverDescription, "3Dfx Voodoo3");
    EXPECT_TRUE(display.canAlphaGouraud);
    EXPECT_EQ(display.bestMipFilter, D3DTFP_LINEAR);
    EXPECT_FALSE(display.fullScreenOnly);
    EXPECT_EQ(display.getFullScreenMode(3)->width, 640u);
    // The index counts within the four 3D modes, not the eight modes of the card, so 3 is the last
    // valid one. 0xFFFFFFFF is -1 passed as unsigned and must also give null.
    EXPECT_EQ(display.getFullScreenMode(4), nullptr);
    EXPECT_EQ(display.getFullScreenMode(0xFFFFFFFF), nullptr);
}

// The code depends on vendor and device together: vendor 0x121A gives 1 and sets the flag for
// device 0x0001, but gives 0 without the flag for device 0x0004.
TEST(CDisplay, KnowsTheChipsets)
{
    const struct
    {
        uint32_t vendor;
        uint32_t device;
        int32_t code;
        bool clears;
    } cases[] = {
        {0x102B, 0x0520, 22, false}, {0x10DE, 0x0027, 0, false}, {0x10DE, 0x00FF, 8, false},
        {0x121A, 0x0004, 0, false},  {0x121A, 0x0001, 1, true},  {0x12D2, 0x0019, 6, true},
        {0x102B, 0x051F, 20, false},
    };
    for (const auto& c : cases)
    {
        // Reset for each row, so a true from the row before cannot carry over.
        bool clears = false;
        EXPECT_EQ(chipsetCodeOf(c.vendor, c.device, clears), c.code) << c.vendor << ":" << c.device;
        EXPECT_EQ(clears, c.clears);
    }
}

// Each row alters a fresh copy of the software driver in one respect. Without 3D or TL vertices no
// 3D mode is listed; without an alpha texture format or a z format the modes are listed but
// opening fails.
TEST(CDisplay, OpensTheDriversItCanAndRefusesTheRest)
{
    const struct
    {
        const char* name;
        void (*change)(GraphicsDriver&);
        uint32_t mode3DCount;
        bool opens;
        bool exclusive;
        // Expected red masks of pixel format slots 1 to 3. Normally they are 5-6-5, 1-5-5-5 and
        // 4-4-4-4; if the driver offers a single alpha format, all three slots fall back to it.
        uint32_t textureRedMasks[3];
    } cases[] = {
        {"as shipped", [](GraphicsDriver&) {}, 4, true, false, {0xF800, 0x7C00, 0x0F00}},
        {"no 3D", [](GraphicsDriver& d) { d.caps = 0; }, 0, false, false, {}},
        {"no TL vertices",
         [](GraphicsDriver& d) { d.devices[1].hardware.devCaps = 0; },
         0,
         false,
         false,
         {}},
        {"full screen only",
         [](GraphicsDriver& d) { d.caps2 = 0; },
         4,
         true,
         true,
         {0xF800, 0x7C00, 0x0F00}},
        {"one-bit alpha only",
         [](GraphicsDriver& d) { d.textureFormats = {formatArgb1555()}; },
         4,
         true,
         false,
         {0x7C00, 0x7C00, 0x7C00}},
        {"multi-bit alpha only",
         [](GraphicsDriver& d) { d.textureFormats = {formatArgb4444()}; },
         4,
         true,
         false,
         {0x0F00, 0x0F00, 0x0F00}},
        {"no alpha textures",
         [](GraphicsDriver& d) { d.textureFormats = {formatRgb565()}; },
         4,
         false,
         false,
         {}},
        {"no z format",
         [](GraphicsDriver& d) { d.zBufferFormats = {formatRgb565()}; },
         4,
         false,
         false,
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CHeadlessPlatform platform;
        CPlatformScope scope(platform);
        GraphicsDriver driver = softwareDriver();
        c.change(driver);
        platform.graphics().setDrivers({driver});
        // The global must point at this platform before the display is constructed. It is cleared
        // at the end of the round because the platform is local to the loop body.
        gDisplayWindow = &platform.graphics();
        CDisplay display(nullptr);
        EXPECT_EQ(display.mode3DCount, c.mode3DCount);
        // Index 3 is the last of the four 3D modes; with an empty list, 0 is already out of range.
        const bool opened = display.create(c.mode3DCount == 0 ? 0 : 3, DISPLAY_3D);
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(display.isCreated, c.opens);
        EXPECT_EQ(display.device != nullptr, c.opens);
        EXPECT_EQ(display.primarySurface != nullptr, c.opens);
        // A refused driver has no formats to compare, and its row leaves the masks at zero.
        if (opened)
        {
            EXPECT_EQ(platform.graphics().exclusive(), c.exclusive);
            for (int slot = 1; slot <= 3; ++slot)
            {
                EXPECT_EQ(display.pixelFormats[slot].format.redMask, c.textureRedMasks[slot - 1]);
            }
        }
        gDisplayWindow = nullptr;
    }
}

TEST(CDisplay, AWindowedModeIsCentredAndMustFitTheScreen)
{
    DisplayScene scene;
    scene.start();
    CDisplay& display = scene.display();
    ASSERT_TRUE(scene.open640());
    const SurfaceRect window = scene.platform.graphics().windowRect();
    // The screen is 1024 x 768, so the margins are (1024 - 640) / 2 = 192 and (768 - 480) / 2 =
    // 144.
    EXPECT_EQ(window.left, 192);
    EXPECT_EQ(window.top, 144);
    EXPECT_EQ(window.right - window.left, 640);
    EXPECT_EQ(window.bottom - window.top, 480);
    EXPECT_EQ(display.stateFlags, DISPLAY_STATE_DEVICE | DISPLAY_STATE_ZBUFFER);

    // Opening a mode larger than the screen on a display that is already open fails and also takes
    // down the old state: the back surface and the root view are gone afterwards.
    EXPECT_FALSE(display.create(static_cast<uint32_t>(scene.mode3D(1280, 1024)), DISPLAY_3D));
    EXPECT_FALSE(display.isCreated);
    EXPECT_EQ(display.backSurface, nullptr);
    EXPECT_EQ(display.rootView.get(), nullptr);
    display.present(); // a failed display shows nothing and touches nothing
    EXPECT_EQ(display.createDeviceTexture(0, 8, 8, 1, false, 0, false), nullptr);
}

// Showing comes before drawing, so whatever a view draws reaches the screen one present later.
TEST(CDisplay, PresentShowsTheBackSurfaceThenClearsItAndDrawsTheViews)
{
    DisplayScene scene;
    scene.start();
    CDisplay& display = scene.display();
    ASSERT_TRUE(scene.open640());
    // Frames are counted from here, so any shown while opening do not matter.
    const int shown = scene.platform.graphics().framesShown();
    EXPECT_EQ(display.primarySurface->pixel(10, 10), 0u);

    (new TriangleView(display))->attachTo(display.rootView.get());
    display.present(); // shows the empty frame, then draws the view into the back surface
    EXPECT_EQ(display.primarySurface->pixel(10, 10), 0u);
    EXPECT_EQ(display.backSurface->pixel(10, 10), 0xFC00u);
    display.present(); // shows the triangle
    EXPECT_EQ(display.primarySurface->pixel(10, 10), 0xFC00u);
    EXPECT_EQ(display.primarySurface->pixel(630, 470), 0u);
    EXPECT_EQ(scene.platform.graphics().framesShown(), shown + 2);
}

TEST(CDisplay, DrawsInTheFormatOfA555Desktop)
{
    DisplayScene scene;
    // The desktop format has to be set before the scene starts and the display opens, since
    // pixelFormats[0] follows it.
    scene.platform.graphics().setScreen({1024, 768}, formatRgb555());
    scene.start();
    CDisplay& display = scene.display();
    ASSERT_TRUE(scene.open640());
    EXPECT_EQ(display.pixelFormats[0].greenBits, 5u);
    (new TriangleView(display))->attachTo(display.rootView.get());
    display.present();
    display.present();
    // Red 31 gives 0x7C00, and green 128 / 8 = 16 gives 0x0200.
    EXPECT_EQ(display.primarySurface->pixel(10, 10), 0x7E00u); // (255, 128, 0) in 5-5-5
}

// The first present restores the surfaces and draws the view again; the second shows that drawing,
// which proves the back surface usable too. The empty message box list means that a loss is
// handled without telling the user.
TEST(CDisplay, RestoresLostSurfacesAtTheNextPresent)
{
    DisplayScene scene;
    scene.start();
    CDisplay& display = scene.display();
    ASSERT_TRUE(scene.open640());
    (new TriangleView(display))->attachTo(display.rootView.get());
    display.primarySurface->lose();
    display.backSurface->lose();
    display.zBufferSurface->lose();
    display.present();
    EXPECT_FALSE(display.primarySurface->isLost());
    EXPECT_FALSE(display.zBufferSurface->isLost());
    display.present();
    EXPECT_EQ(display.primarySurface->pixel(10, 10), 0xFC00u);
    EXPECT_TRUE(scene.platform.userInterface().messageBoxes().empty());
}

// Mip mapping switched off wins over trilinear, and trilinear gets no better filter than
// bestMipFilter allows. Magnification stays linear in each case.
TEST(CDisplay, SetsTextureFilteringOnEveryBlendStage)
{
    const struct
    {
        bool mipMapping;
        bool trilinear;
        uint32_t bestMipFilter;
        uint32_t expected;
    } cases[] = {
        {false, true, D3DTFP_LINEAR, D3DTFP_NONE},
        {true, false, D3DTFP_LINEAR, D3DTFP_POINT},
        {true, true, D3DTFP_LINEAR, D3DTFP_LINEAR},
        {true, true, D3DTFP_POINT, D3DTFP_POINT},
    };
    DisplayScene scene;
    scene.start();
    CDisplay& display = scene.display();
    ASSERT_TRUE(scene.open640());
    for (const auto& c : cases)
    {
        display.bestMipFilter = c.bestMipFilter;
        display.setTextureFiltering(c.mipMapping, c.trilinear);
        EXPECT_EQ(display.mipFilter, c.expected);
        for (uint32_t stage = 0; stage < display.maxBlendStages; ++stage)
        {
            EXPECT_EQ(display.device->textureStageState(stage, D3DTSS_MIPFILTER), c.expected);
            EXPECT_EQ(display.device->textureStageState(stage, D3DTSS_MAGFILTER), D3DTFG_LINEAR);
        }
    }
}

// Driver 2 has no 3D and is skipped without taking a place, so the eight kept are 0, 1 and 3 to 8,
// while 9 and 10 no longer fit. The first GUID byte identifies each driver; the primary one is
// stored with a null GUID.
TEST(CDisplayManager, KeepsTheFirstEightDriversWithA3DMode)
{
    CHeadlessPlatform platform;
    CPlatformScope scope(platform);
    std::vector<GraphicsDriver> drivers;
    for (int i = 0; i < 11; ++i)
    {
        GraphicsDriver driver = softwareDriver();
        driver.primary = i == 0;
        driver.guid[0] = static_cast<uint8_t>(i);
        driver.deviceId = static_cast<uint32_t>(0x100 + i);
        if (i == 2)
        {
            driver.caps = 0; // no 3D: not kept
        }
        drivers.push_back(driver);
    }
    platform.graphics().setDrivers(drivers);
    CDisplayManager manager(platform.graphics());
    ASSERT_EQ(manager.displayCount, 8);
    EXPECT_EQ(manager.displays[0]->driverGuid, nullptr);
    EXPECT_EQ((*manager.displays[1]->driverGuid)[0], 1);
    EXPECT_EQ((*manager.displays[2]->driverGuid)[0], 3);
    EXPECT_EQ((*manager.displays[7]->driverGuid)[0], 8);
}
