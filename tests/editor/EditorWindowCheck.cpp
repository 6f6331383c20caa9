// A manual check of the editor's SDL2 window, not a ctest test: starts the editor in the window,
// loads the sample mission through File > Load (Enter presses the file dialog's Open), does what
// the mode asks, keeps the frame shown some seconds later (3, or SECONDS) and closes the window
// half a second after that, writing the frame to the PNG file. Modes:
//   idle           nothing more (measure the process with top while it runs; force the window
//                  larger or smaller from outside, as a window manager would)
//   toolbar        the 2D map with the pointer over the tool bar's Elevation button
//   texture        the Texture brush, for its status line
//   fog            World > Fog & Light
//   turn           keypad 4 held from the fourth second: the camera turns all the time
//   place-esc      object mode loads the pine, F8 stands it in the terrain view and opens
//                  "Place Object"; Esc at the ninth second, with the dialog in front: it cancels
//                  and the view stays in 3D
//   place-enter    the same with Enter: it presses OK
//                  (in both, the close discards the placed pine without asking)
// Run it under a display, or under Xvfb:
//     xvfb-run -a build/release/bin/editor_window_check build/release/bin/groundsmith out.png idle
//     20
#include "editor/EditorGlobals.h"
#include "editor/EditorMain.h"
#include "editor/FileDialogs.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "platform/headless/SurfacePng.h"
#include "platform/sdl2/CSdlPlatform.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{

// A key goes down, and up again in a later frame (Dear ImGui misses a press that comes and goes
// between two of its frames).
Uint32 pushKeyEvent(Uint32 type, void* key)
{
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = static_cast<SDL_Keycode>(reinterpret_cast<intptr_t>(key));
    event.key.keysym.scancode = SDL_GetScancodeFromKey(event.key.keysym.sym);
    SDL_PushEvent(&event);
    return 0;
}

Uint32 pushKeyDown(Uint32, void* key) { return pushKeyEvent(SDL_KEYDOWN, key); }

Uint32 pushKeyUp(Uint32, void* key) { return pushKeyEvent(SDL_KEYUP, key); }

void pressKey(Uint32 at, SDL_Keycode key)
{
    SDL_AddTimer(at, pushKeyDown, reinterpret_cast<void*>(intptr_t(key)));
    SDL_AddTimer(at + 200, pushKeyUp, reinterpret_cast<void*>(intptr_t(key)));
}

Uint32 pushQuit(Uint32, void*)
{
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    return 0;
}

CSdlGraphics* gWindow = nullptr;

// The frame shown after the moment, before the editor closes its bars; an event of no meaning
// to the editor wakes an idle window so that it shows one.
Uint32 captureFrame(Uint32, void*)
{
    gWindow->captureNextFrame();
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
    return 0;
}

bool writeShot(CSdlGraphics& window, const char* path)
{
    if (window.capturedPixels().empty())
    {
        window.captureNextFrame();
        window.presentInterface();
    }
    CSurface shot(window.capturedWidth(), window.capturedHeight(), formatXrgb8888());
    for (int y = 0; y < shot.height(); ++y)
    {
        std::copy_n(
            window.capturedPixels().data() + static_cast<size_t>(y) * shot.width(), shot.width(),
            reinterpret_cast<uint32_t*>(shot.bits() + static_cast<size_t>(y) * shot.pitch()));
    }
    return writeSurfacePng(shot, path);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr,
                     "usage: editor_window_check EDITOR_PROGRAM OUTPUT.png MODE [SECONDS]\n");
        return 2;
    }
    const std::string mode = argv[3];
    CSdlPlatform platform;
    if (!platform.graphics().isOpen())
    {
        std::fprintf(stderr, "editor_window_check: no display for a window\n");
        return 1;
    }
    const std::filesystem::path program = std::filesystem::absolute(argv[1]);
    gMissionFileName = (program.parent_path() / "data" / "sample.msa").string();
    CPlatformScope scope(platform);
    CUserInterface& ui = platform.userInterface();
    SDL_Window* window = platform.graphics().window();
    gWindow = &platform.graphics();
    ui.postEvent({WindowEventKind::COMMAND, 40002});
    pressKey(3000, SDLK_RETURN);
    const int seconds = argc > 4 ? std::atoi(argv[4]) : 3;
    SDL_AddTimer(Uint32(3500 + seconds * 1000), captureFrame, nullptr);
    SDL_AddTimer(Uint32(4000 + seconds * 1000), pushQuit, nullptr);
    if (mode == "toolbar")
    {
        ui.postEvent({WindowEventKind::KEY_DOWN, VK_ESCAPE});
        SDL_WarpMouseInWindow(window, 40, 60);
    }
    else if (mode == "texture")
    {
        ui.postEvent({WindowEventKind::COMMAND, 40057});
    }
    else if (mode == "turn")
    {
        // Keypad 4 held from 4 s on: the camera turns in every frame.
        SDL_AddTimer(4000, pushKeyDown, reinterpret_cast<void*>(intptr_t(SDLK_KP_4)));
    }
    else if (mode == "fog")
    {
        ui.postEvent({WindowEventKind::COMMAND, 40051});
    }
    else if (mode == "place-esc" || mode == "place-enter")
    {
        // The object file dialog opens on the pine in the objects folder, and Enter opens it.
        // The pine placed changes the mission: at the close the editor discards it unasked.
        platform.userInterface().setUnattended(true);
        gObjectName = "pine.stf";
        FileDialogRequest objectDialog;
        objectDialog.title = "Choose Object to load";
        ui.rememberFileDialogFolder(objectDialog,
                                    (program.parent_path() / "data" / "objects" / "").string());
        ui.postEvent({WindowEventKind::KEY_DOWN, VK_F1 + 6});
        ui.postEvent({WindowEventKind::COMMAND, 40037});
        pressKey(6000, SDLK_RETURN);
        ui.postEvent({WindowEventKind::KEY_DOWN, VK_F1 + 6});
        ui.postEvent({WindowEventKind::KEY_DOWN, VK_F1 + 7});
        pressKey(9000, mode == "place-esc" ? SDLK_ESCAPE : SDLK_RETURN);
    }
    runEditor({argv[1], 0});
    return writeShot(platform.graphics(), argv[2]) ? 0 : 1;
}
