#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CEditorView;
class CTerrainEditorView;
class CObjectEditorView;
struct ClusterClipboard;

// The editor's base title, also the caption of its message boxes.
constexpr const char* EDITOR_TITLE = "Quorvantle Groundsmith *BETA* v0.9";

// Terrain mode: bit 0 set is 3D terrain mode, clear is 2D terrain mode. Object mode runs with
// the bit set.
constexpr uint32_t TERRAIN_MODE_3D = 1;
extern uint32_t gTerrainViewMode;

extern CTerrainEditorView* gTerrainView;
extern CObjectEditorView* gObjectView;
extern CEditorView* gCurrentView; // the view whose frame runs in 3D and object mode

// Set by the window procedure, polled by the frames.
extern uint8_t gAppActive;
extern int32_t gMouseX; // client pixels of the last move, -1 before the first
extern int32_t gMouseY;
extern int32_t gMouseOffsetX; // x - 320 and 240 - y of a move, 0 after any other event
extern int32_t gMouseOffsetY;
constexpr uint32_t MOUSE_BUTTON_LEFT = 1;
constexpr uint32_t MOUSE_BUTTON_RIGHT = 2;
constexpr uint32_t MOUSE_KEY_PLUS = 4;
constexpr uint32_t MOUSE_KEY_MINUS = 8;
constexpr uint32_t MOUSE_MOVED = 16; // moved since the last button change
extern uint32_t gMouseButtons;
extern uint32_t gMouseButtonsLatched;

// Option flags of the 3D terrain menu, toggled with their check marks; "Terrain Textures" is the
// terrain's own gTerrainTexturesOption, read where the ground is drawn.
extern int32_t gShowObjects;
extern int32_t gShowCursorObject;
extern int32_t gShowLightSources;
extern int32_t gShowSpawnPoints;
extern int32_t gShowObjectOrigins;
extern int32_t gShowPaths;
extern int32_t gLightsAsCircles;
extern int32_t gOverlapRoadsWhenSnapping;
extern int32_t gMissionHasAIMesh;
extern int32_t gShowAIMeshNode;
extern uint8_t gSnapToGround;
extern float gCursorHeight;

// The terrain clusters last cut or copied; replacing it frees the old one.
extern std::unique_ptr<ClusterClipboard> gClusterClipboard;

// 1 while one of the modeless editor dialogs is open.
extern uint8_t gModelessDialogOpen;

// The names the mission and AI-mesh dialogs start from.
extern std::string gMissionFileName;
extern std::string gAIMeshFileName;

// The folder of the program file, where the script compiler sits beside it.
extern std::string gProgramFolder;

// The commands of this run that failed (a mission that did not load or save, a script that did
// not compile): a batch run ends with a failure when there was any.
extern int gFailedCommands;
