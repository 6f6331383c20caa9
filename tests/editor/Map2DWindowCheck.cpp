// A manual check of the 2D map in the SDL2 window, not a ctest test: starts the editor in the
// window, switches to the 2D map, turns the texture and grid layers on, selects a cluster under
// the held mouse, opens a modeless dialog (water, or the command given), runs a few frames and
// writes what the window showed last to the PNG file named on the command line. With "brush" in
// place of the command, the last frame shows the "Brush Kind" window of a paint tool (the
// editor closes its own tool's window when it shuts down). Run it under a display, or under Xvfb:
//     xvfb-run -a build/release/bin/map2d_window_check build/release/bin/groundsmith map2d.png
#include "editor/EditorMain.h"
#include "editor/tools/CHeightTools2D.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "platform/headless/SurfacePng.h"
#include "platform/sdl2/CSdlPlatform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "usage: map2d_window_check EDITOR_PROGRAM OUTPUT.png [COMMAND]\n");
        return 2;
    }
    CSdlPlatform platform;
    if (!platform.graphics().isOpen())
    {
        std::fprintf(stderr, "map2d_window_check: no display for a window\n");
        return 1;
    }
    int result = 1;
    {
        CPlatformScope scope(platform);
        CUserInterface& ui = platform.userInterface();
        ui.postEvent({WindowEventKind::KEY_DOWN, VK_ESCAPE});
        ui.postEvent({WindowEventKind::COMMAND, 144});   // texture layer, with the grid
        ui.postEvent({WindowEventKind::COMMAND, 40087}); // select clusters
        ui.postEvent({WindowEventKind::MOUSE_MOVE, 0, 200, 150, MOUSE_LEFT_FLAG});
        ui.postEvent({WindowEventKind::LBUTTON_DOWN, 0, 200, 150});
        const bool brush = argc == 4 && std::strcmp(argv[3], "brush") == 0;
        ui.postEvent({WindowEventKind::COMMAND, argc == 4 ? std::atoi(argv[3]) : 40052});
        runEditor({argv[1], 20});
        const std::unique_ptr<CPaintTool> tool(brush ? new CPaintTool(nullptr, 4) : nullptr);
        if (brush)
        {
            ui.postEvent({WindowEventKind::DIALOG_BUTTON, 1026, BRUSH_KIND_WINDOW});
            WindowEvent event;
            while (ui.peekEvent(event))
            {
                CBrushKindTool2D::dialogProc(event);
            }
        }
        CSdlGraphics& window = platform.graphics();
        window.captureNextFrame();
        window.presentInterface();
        CSurface shot(window.capturedWidth(), window.capturedHeight(), formatXrgb8888());
        for (int y = 0; y < shot.height(); ++y)
        {
            std::copy_n(
                window.capturedPixels().data() + static_cast<size_t>(y) * shot.width(),
                shot.width(),
                reinterpret_cast<uint32_t*>(shot.bits() + static_cast<size_t>(y) * shot.pitch()));
        }
        result = writeSurfacePng(shot, argv[2]) ? 0 : 1;
    }
    return result;
}
