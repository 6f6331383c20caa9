#pragma once

class CTerrainEditorView;

// Builds the AI mesh of the view's map around the user entity and writes it to path (a temporary
// renamed over the file, so a failed build leaves the previous file whole). True when written.
bool buildAIMesh(const char* path, CTerrainEditorView* view);

// Command 40202: asks for the file name, builds, and loads the written mesh.
void buildAndSaveAIMesh();
