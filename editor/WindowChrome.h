#pragma once

#include <cstdint>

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

void setWindowTitleForMode();

void createStatusBar();
void destroyStatusBar();
// Formats into the status bar's first part, cut to 255 characters; nothing without a status bar.
void setStatusText(const char* format, ...) __attribute__((format(printf, 1, 2)));

void createToolBar();
void destroyToolBar();
// A press of one of the tool bar's buttons (controls 1235 to 1243).
void toolBarCommand(int controlId);
void setToolButtonImage(int controlId, int iconId);

void setMenuCheck(int commandId, bool on);
void setMenuChecks3D();
// Flips the flag and its check mark; nothing when the window has no menu.
void toggleMenuFlag(int commandId, int32_t* flag);
void setLayerChecks2D(uint32_t layerBits);

// The modeless "One Moment" box of long operations.
void showProgressBox(const char* text);
void closeProgressBox();
