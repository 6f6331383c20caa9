#pragma once

#include <cstdint>

class CMissionWorld;

// The chrome around the 640 x 480 drawing area: the status bar, the title naming the mode, the
// tool bar of 2D terrain mode and the menus' check marks, all on the platform's main window.

// Menus, by resource id.
constexpr int MENU_TERRAIN_3D = 109;
constexpr int MENU_OBJECT = 128;
constexpr int MENU_TERRAIN_2D = 140;

// Commands of the main window that other code sends.
constexpr int CMD_LOAD_MISSION = 40002;
constexpr int CMD_SAVE_MISSION = 57603;

constexpr int STATUS_TEXT_SIZE = 256; // characters kept of a status text, terminator included

// Makes the editor's three menus known to the window.
void defineEditorMenus();

// Names object mode, else the terrain view's 2D or 3D mode.
void setWindowTitleForMode(bool objectMode);

void createStatusBar();
void destroyStatusBar();
// Formats into the status bar's first part, cut to 255 characters; nothing without a status bar.
void setStatusText(const char* format, ...) __attribute__((format(printf, 1, 2)));

void createToolBar();
void destroyToolBar();
// What a press of one of the tool bar's buttons (controls 1235 to 1243) does: the window command
// it sends, or else the 2D layer bit it switches; both 0 for another control.
struct ToolBarPress
{
    int command = 0;
    uint32_t layer = 0;
};
ToolBarPress toolBarPress(int controlId);
void setToolButtonImage(int controlId, int iconId);

void setMenuCheck(int commandId, bool on);
// The world's flags are checked when there is a world.
void setMenuChecks3D(const CMissionWorld* world);
// Flips the flag and its check mark; nothing when the window has no menu.
void toggleMenuFlag(int commandId, int32_t* flag);
void setLayerChecks2D(uint32_t layerBits);

// The modeless "One Moment" box of long operations.
void showProgressBox(const char* text);
void closeProgressBox();
