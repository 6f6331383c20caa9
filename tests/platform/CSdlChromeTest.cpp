// The SDL2 window's chrome on SDL's dummy video driver (no display needed): Enter and Esc press
// a dialog's OK and Cancel, the picture scales into a window of another size, and a window that
// showed the same picture with no event since may idle.
#include "platform/CSurface.h"
#include "platform/SurfaceFormat.h"
#include "platform/sdl2/CSdlGraphics.h"
#include "platform/sdl2/CSdlUserInterface.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{

Uint32 pushKey(Uint32 type, SDL_Scancode scancode)
{
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    SDL_PushEvent(&event);
    return 0;
}

SDL_Scancode gKey = SDL_SCANCODE_RETURN;

// Dear ImGui sees a key only when it is down in one of its frames and up in a later one.
Uint32 keyDown(Uint32, void*) { return pushKey(SDL_KEYDOWN, gKey); }
Uint32 keyUp(Uint32, void*) { return pushKey(SDL_KEYUP, gKey); }

struct CSdlChromeTest : testing::Test
{
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

    void SetUp() override
    {
        ASSERT_TRUE(graphics.isOpen());
        ui.attach(graphics);
    }

    // Runs the dialog with the key pressed while it is open.
    bool runWithKey(DialogDescription& dialog, SDL_Scancode key)
    {
        gKey = key;
        const SDL_TimerID down = SDL_AddTimer(150, keyDown, nullptr);
        const SDL_TimerID up = SDL_AddTimer(300, keyUp, nullptr);
        const bool ok = ui.runDialog(dialog);
        SDL_RemoveTimer(down);
        SDL_RemoveTimer(up);
        return ok;
    }

    CSdlGraphics graphics;
    CSdlUserInterface ui;
};

} // namespace

TEST_F(CSdlChromeTest, EnterAndEscPressOkAndCancel)
{
    DialogDescription dialog;
    dialog.title = "Settings";
    bool validated = false;
    dialog.addEdit(1007, "Name", "typed").validator = [&](DialogField&)
    { return validated = true; };
    EXPECT_TRUE(runWithKey(dialog, SDL_SCANCODE_RETURN));
    EXPECT_TRUE(validated); // Enter is OK: the validators ran
    EXPECT_EQ(dialog.text(1007, 31), "typed");
    validated = false;
    EXPECT_FALSE(runWithKey(dialog, SDL_SCANCODE_ESCAPE));
    EXPECT_FALSE(validated);
    EXPECT_TRUE(runWithKey(dialog, SDL_SCANCODE_KP_ENTER));
}

TEST_F(CSdlChromeTest, ThePictureScalesIntoTheWindow)
{
    CSurface picture(640, 480, formatRgb565());
    graphics.showPrimary(picture);
    int x = 0;
    int y = 0;
    graphics.windowToPicture(320, 240, x, y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    SDL_SetWindowSize(graphics.window(), 1280, 960);
    graphics.showPrimary(picture);
    graphics.windowToPicture(640, 480, x, y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    graphics.windowToPicture(-2, 0, x, y); // left of the picture stays negative
    EXPECT_LT(x, 0);
    SDL_SetWindowSize(graphics.window(), 1280, 480); // wider than its shape: centred
    graphics.showPrimary(picture);
    graphics.windowToPicture(320, 0, x, y);
    EXPECT_EQ(x, 0);
    graphics.windowToPicture(959, 479, x, y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);
}

TEST_F(CSdlChromeTest, AWindowShowingOnePictureWithNoEventMayIdle)
{
    CSurface picture(640, 480, formatRgb565());
    WindowEvent event;
    const auto pass = [&]
    {
        graphics.showPrimary(picture);
        while (ui.peekEvent(event))
        {
        }
    };
    pass();
    EXPECT_FALSE(ui.mayIdle());
    pass();
    pass();
    EXPECT_TRUE(ui.mayIdle()); // the same picture, no event: nothing can change it
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_F1;
    SDL_PushEvent(&key);
    EXPECT_TRUE(ui.waitForEvent(1000));
    pass();
    EXPECT_FALSE(ui.mayIdle()); // an event: the next frames draw
    pass();
    pass();
    EXPECT_TRUE(ui.mayIdle());
    picture.fill(nullptr, 0x1234);
    pass();
    EXPECT_FALSE(ui.mayIdle()); // the picture changed in the last frame
    pass();
    EXPECT_TRUE(ui.mayIdle());
}

// A hidden or minimised window may always idle and shows nothing: its wait ends at an event.
TEST_F(CSdlChromeTest, AHiddenWindowIdles)
{
    CSurface picture(640, 480, formatRgb565());
    graphics.showPrimary(picture);
    EXPECT_FALSE(ui.mayIdle());
    SDL_HideWindow(graphics.window());
    EXPECT_TRUE(graphics.isHidden());
    EXPECT_TRUE(ui.mayIdle());
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
    EXPECT_TRUE(ui.waitForEvent(10));
    SDL_ShowWindow(graphics.window());
    EXPECT_FALSE(graphics.isHidden());
}

// Every event of the window reaches the program as a message, also one that has no meaning of
// its own there: the pointer leaving the window ends its last move. Events of the program's own
// (a timer's) are not the window's.
TEST_F(CSdlChromeTest, EveryEventOfTheWindowIsAMessage)
{
    CSurface picture(640, 480, formatRgb565());
    graphics.showPrimary(picture);
    WindowEvent message;
    while (ui.peekEvent(message))
    {
    }
    const Uint32 window = SDL_GetWindowID(graphics.window());
    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    leave.window.windowID = window;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    SDL_Event exposed = leave;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_Event middle{};
    middle.type = SDL_MOUSEBUTTONDOWN;
    middle.button.windowID = window;
    middle.button.button = SDL_BUTTON_MIDDLE;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = window;
    wheel.wheel.y = 1;
    SDL_Event timer{};
    timer.type = SDL_USEREVENT;
    for (SDL_Event* event : {&leave, &timer, &exposed, &middle, &wheel})
    {
        SDL_PushEvent(event);
    }
    std::vector<WindowEventKind> kinds;
    while (ui.peekEvent(message))
    {
        kinds.push_back(message.kind);
    }
    EXPECT_EQ(kinds, std::vector<WindowEventKind>(4, WindowEventKind::OTHER));
}

// The status bar shows a line the same whatever lines it showed before: a line too long for the
// bar, drawn smaller to fit, leaves the font's size as it was for the next.
TEST_F(CSdlChromeTest, AShortStatusLineLooksTheSameAfterALongOne)
{
    CSurface picture(640, 480, formatRgb565());
    graphics.showPrimary(picture);
    ui.setStatusBar(true);
    // The status bar's pixels, at the window's bottom, of a frame that shows the line.
    const auto statusBarWith = [&](const std::string& text)
    {
        ui.setStatusText(text);
        graphics.captureNextFrame();
        SDL_Event wake{};
        wake.type = SDL_USEREVENT; // a pass with an event draws the chrome
        SDL_PushEvent(&wake);
        WindowEvent message;
        while (ui.peekEvent(message))
        {
        }
        const std::vector<uint32_t>& pixels = graphics.capturedPixels();
        const size_t rows = 24 * size_t(graphics.capturedWidth());
        EXPECT_GE(pixels.size(), rows);
        return std::vector<uint32_t>(pixels.end() - std::ptrdiff_t(rows), pixels.end());
    };
    const std::string line = "Elevation - Speed: 0.500000       X: 10.000000  Z: 10.000000";
    statusBarWith(line); // the bar's first frame sets its window up
    const std::vector<uint32_t> before = statusBarWith(line);
    EXPECT_TRUE(statusBarWith(line) == before);
    statusBarWith("Texture - hg44sa1.bmp, Single Cell, Auto-Flipping       X: 4063.000000  Z: "
                  "4063.000000, Height = 1000.000000, and more besides = 12345678");
    EXPECT_TRUE(statusBarWith(line) == before);
}
