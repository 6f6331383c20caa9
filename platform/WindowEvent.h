#pragma once

#include <cstdint>

// What the window system hands the program's window procedure, in Win32's terms.
enum class WindowEventKind
{
    QUIT,         // the quit message: ends the main loop, never dispatched
    CREATE,       // the window was created
    DESTROY,      // the window is being destroyed
    CLOSE,        // the user asks to close the window (its close box); the program may refuse
    ACTIVATE_APP, // code: 1 active, 0 inactive
    KEY_DOWN,     // code: the virtual-key code
    KEY_UP,
    MOUSE_MOVE, // x, y client pixels; buttons: the held-button flags below
    LBUTTON_DOWN,
    LBUTTON_UP,
    RBUTTON_DOWN,
    RBUTTON_UP,
    COMMAND,       // code: the command id of a menu item, tool button or accelerator
    SIZE,          // x, y: the new client size
    DIALOG_ARROW,  // x: a modeless dialog's template; code: its arrow control; y: +1 up, -1 down
    DIALOG_DONE,   // x: a modeless dialog's template: its Done button was pressed
    DIALOG_BUTTON, // x: a modeless dialog's template; code: the button pressed
    DIALOG_RAMP,   // x: a modeless dialog's template; code: its ramp; y: the row pressed or
                   // dragged over, 0 the top
    OTHER,         // any other message: the pointer left the window, or a menu, a bar or a dialog
                   // took the key or the pointer's move or click
};

// The held-button flags of a mouse-move event (MK_LBUTTON, MK_RBUTTON).
constexpr uint32_t MOUSE_LEFT_FLAG = 0x0001;
constexpr uint32_t MOUSE_RIGHT_FLAG = 0x0002;

// Virtual-key codes the editor reacts to.
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_F1 = 0x70; // F2 .. F12 follow
constexpr int VK_F12 = 0x7B;

struct WindowEvent
{
    WindowEventKind kind = WindowEventKind::QUIT;
    int code = 0;
    int x = 0;
    int y = 0;
    uint32_t buttons = 0;
};
