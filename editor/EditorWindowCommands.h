#pragma once

#include "editor/CommandSink.h"

#include <string>

class CMaterial;

// The commands and keys of the main window that work on the 2D map, its tools, the world dialogs
// and the terrain utilities. Each answers true when it handled the command or key; the window
// commands they want done go to send.
bool handleMapCommand(int commandId, const CommandSink& send);
bool handleMapKey(int virtualKey, const CommandSink& send);

// The first material of the terrain whose texture has that name (case matters), else a new one
// of that texture appended to the terrain's materials. Borrowed from the terrain.
CMaterial* findOrMakeTerrainMaterial(const std::string& textureName);
