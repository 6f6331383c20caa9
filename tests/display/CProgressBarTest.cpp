#include "display/CProgressBar.h"

#include "core/Crc32.h"
#include "display/CCameraView.h"
#include "display/CameraGlobals.h"
#include "platform/headless/SurfacePng.h"
#include "tests/display/DisplayTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// Plain-coloured pictures (red in the low byte): the halves grey and light grey (0x8430 once
// through a 5-5-5 texture), a white bar texture and a black glow, which adds nothing.
std::vector<std::pair<std::string, std::string>> loadingFiles()
{
    const auto plain = [](int size, uint32_t colour)
    { return makeTga(size, size, TgaOptions{}, [=](int, int) { return colour; }); };
    return {{"loadleft.tga", plain(256, 0xFF404040)},
            {"loadright.tga", plain(256, 0xFF808080)},
            {"loadbar.tga", plain(8, 0xFFFFFFFF)},
            {"loadglow.tga", plain(8, 0xFF000000)},
            {"other.tga", plain(8, 0xFF000000)}};
}

} // namespace

class CProgressBarTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        scene.start(loadingFiles());
        ASSERT_TRUE(scene.open640());
        view = CRef<CCameraView>::adopt(new CCameraView(&scene.display(), nullptr, 64000));
        view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1000.0f, 90.0f);
        gCameraView = view.get();
    }
    void TearDown() override { gCameraView = nullptr; }

    int framesShown() { return scene.platform.graphics().framesShown(); }

    DisplayScene scene;
    CRef<CCameraView> view;
};

TEST_F(CProgressBarTest, DrawsTheBarToItsTipOverThePictures)
{
    CProgressBar bar(*view, *scene.manager, 6000);
    bar.advance(3000); // tip x = 147 + 347 / 2 = 320.5
    const CSurface& frame = *scene.display().backSurface;
    const struct
    {
        int x;
        int y;
        uint32_t pixel;
    } probes[] = {
        {30, 240, 0x0000},  // the black ground
        {60, 112, 0x4208},  // the left half's top-left corner
        {59, 112, 0x0000},  // left of it
        {314, 366, 0x4208}, // its bottom-right corner
        {315, 240, 0x8430}, // the right half from x 315
        {569, 366, 0x8430}, // to 570
        {570, 240, 0x0000}, // beyond it
        {200, 367, 0x0000}, // below the pictures
        {147, 214, 0x661F}, // the bar over the left half: 0x404040 + 0x2380FF
        {146, 214, 0x4208}, // left of the bar
        {200, 218, 0x661F}, // its last row
        {200, 219, 0x4208}, // below it
        {200, 213, 0x4208}, // above it
        {316, 216, 0xA7FF}, // over the right half
        {319, 216, 0xA7FF}, // the tip's last pixel
        {320, 216, 0x8430}, // beyond the tip: its pixel centre lies on the edge
    };
    for (const auto& p : probes)
    {
        EXPECT_EQ(frame.pixel(p.x, p.y), p.pixel) << p.x << "," << p.y;
    }
    EXPECT_EQ(bar.lastDrawn, 3000);

    // Half brightness halves the colour of every quad; the textures stay as they are.
    bar.lastDrawn = 0;
    bar.draw(128);
    EXPECT_EQ(frame.pixel(100, 240), 0x2104u); // 0x404040 x 0x808080
    EXPECT_EQ(frame.pixel(200, 216), 0x3314u); // + the bar at half: (0x11, 0x40, 0x7F)
}

TEST_F(CProgressBarTest, RedrawsOnlyWhenTheBarMovesIntoAnotherSixtieth)
{
    CProgressBar fine(*view, *scene.manager, 60);
    int frames = framesShown();
    for (int i = 0; i < 3; ++i)
    {
        fine.advance(1);
        EXPECT_EQ(framesShown(), ++frames);
    }
    fine.advance(0);
    fine.advance(-5);
    EXPECT_EQ(fine.current, 3);
    EXPECT_EQ(framesShown(), frames);

    CProgressBar coarse(*view, *scene.manager, 6000);
    const struct
    {
        int32_t amount;
        int32_t current;
        bool redraws;
    } steps[] = {
        {50, 50, true},     // the first draw
        {30, 80, false},    // still in the first sixtieth (0 to 99)
        {30, 110, true},    // into the second
        {6000, 6000, true}, // at most the maximum
        {10, 6000, false},  // full: nothing moves
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.current);
        coarse.advance(step.amount);
        EXPECT_EQ(coarse.current, step.current);
        frames += step.redraws ? 1 : 0;
        EXPECT_EQ(framesShown(), frames);
    }
}

TEST_F(CProgressBarTest, ABudgetCapsWhatAdvancesAddInAll)
{
    CProgressBar bar(*view, *scene.manager, 6000, 100);
    bar.advance(70);
    bar.advance(70);
    EXPECT_EQ(bar.current, 100);
    EXPECT_EQ(bar.budget, 0);
    const int frames = framesShown();
    bar.advance(70);
    EXPECT_EQ(bar.current, 100);
    EXPECT_EQ(framesShown(), frames);
}

TEST_F(CProgressBarTest, AnInstalledBarMovesWithTheTextureUploads)
{
    scene.manager->uploadDirtyTextures();       // none yet: the bar's own pictures load below
    CProgressBar bar(*view, *scene.manager, 0); // a maximum of 0 is taken as 1
    EXPECT_EQ(bar.maximum, 1);
    CProgressBar loading(*view, *scene.manager, 10000);
    EXPECT_GE(scene.manager->findTexture("other.tga", TEXTURE_LOAD, 0), 0);
    {
        const CProgressBarScope installed(loading);
        EXPECT_EQ(gProgressBar, &loading);
        scene.manager->uploadDirtyTextures(); // five textures: 1000 each
        EXPECT_EQ(loading.current, 5000);
    }
    EXPECT_EQ(gProgressBar, nullptr);
    EXPECT_EQ(bar.current, 0);
}

TEST_F(CProgressBarTest, ALoadingScreenFillsWithTheLoadersStepsThenTheUploads)
{
    scene.manager->uploadDirtyTextures();
    const int frames = framesShown();
    {
        CLoadingScreen screen;
        ASSERT_NE(screen.bar(), nullptr);
        EXPECT_EQ(gProgressBar, screen.bar());
        screen.step(3000);
        screen.step(3000);
        EXPECT_EQ(screen.bar()->current, 5000); // the loader's half at most
        scene.manager->findTexture("other.tga", TEXTURE_LOAD, 0);
    } // five textures to upload: 1000 each
    EXPECT_EQ(gProgressBar, nullptr);
    EXPECT_EQ(framesShown(), frames + 7);

    gCameraView = nullptr;
    CLoadingScreen none; // no camera view: nothing to show, nothing installed
    EXPECT_EQ(none.bar(), nullptr);
    none.step(100);
    EXPECT_EQ(gProgressBar, nullptr);
}

// The loading screen with the sample data's pictures, half full. After a deliberate change of the
// pictures or of the bar's drawing, run with GS_WRITE_FRAME=1 to rewrite loading_reference.png
// beside this file, look at it, and store the hash it prints.
TEST_F(CProgressBarTest, SampleDataLoadingScreen)
{
    for (const char* name :
         {LOADING_LEFT_PICTURE, LOADING_RIGHT_PICTURE, LOADING_BAR_TEXTURE, LOADING_GLOW_TEXTURE})
    {
        std::filesystem::copy_file(std::string(GS_TEST_SOURCE_DIR) + "/../data/" + name, name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    CProgressBar bar(*view, *scene.manager, 100);
    bar.advance(50);
    const CSurface& frame = *scene.display().backSurface;
    const uint32_t crc = crc32(frame.bits(), frame.pitch() * frame.height());
    if (std::getenv("GS_WRITE_FRAME") != nullptr)
    {
        ASSERT_TRUE(writeSurfacePng(frame, GS_TEST_SOURCE_DIR "/display/loading_reference.png"));
        std::printf("loading frame crc 0x%08X\n", crc);
    }
    EXPECT_EQ(crc, 0x5AFCDE09u);
}
