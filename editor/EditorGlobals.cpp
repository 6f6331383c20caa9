/*
 * Defines the state shared by the editor's window procedure, frames, menus and dialogs, with its
 * starting values. These apply once per process: a later run starts from what the last one left,
 * except where start-up or shutdown sets a value again, as for the mouse position.
 */
#include "editor/EditorGlobals.h"

#include "terrain/CTerrain.h"

uint32_t gTerrainViewMode = TERRAIN_MODE_3D;
CTerrainEditorView* gTerrainView = nullptr;
CObjectEditorView* gObjectView = nullptr;
CEditorView* gCurrentView = nullptr;

uint8_t gAppActive = 0;
int32_t gMouseX = -1;
int32_t gMouseY = -1;
int32_t gMouseOffsetX = 0;
int32_t gMouseOffsetY = 0;
uint32_t gMouseButtons = 0;
uint32_t gMouseButtonsLatched = 0;

int32_t gShowObjects = 1;
int32_t gShowCursorObject = 1;
int32_t gShowLightSources = 0;
int32_t gShowSpawnPoints = 1;
int32_t gShowObjectOrigins = 0;
int32_t gShowPaths = 0;
int32_t gLightsAsCircles = 0;
int32_t gOverlapRoadsWhenSnapping = 1;
int32_t gMissionHasAIMesh = 0;
int32_t gShowAIMeshNode = 0;
uint8_t gSnapToGround = 1;
float gCursorHeight = 10.0f;

std::unique_ptr<ClusterClipboard> gClusterClipboard;

uint8_t gModelessDialogOpen = 0;

std::string gMissionFileName = "test.msa";
std::string gAIMeshFileName = "test.aim";

std::string gProgramFolder;
// Reset at the start of runEditor, so it counts one run only.
int gFailedCommands = 0;
