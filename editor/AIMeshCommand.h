#pragma once

#include "core/CList.h"

#include <vector>

class CHierarchyNode;
class CObjectHeader;
class CTerrainEditorView;

// The placed objects whose footprints the build cuts out of the mesh, in object-list order.
std::vector<const CHierarchyNode*> meshObstacles(CPtrList<CObjectHeader>& objects);

// Builds the AI mesh of the view's map around the user entity and writes it to path (a temporary
// renamed over the file, so a failed build leaves the previous file whole). True when written.
bool buildAIMesh(const char* path, CTerrainEditorView* view);

// Command 40202: asks for the file name, builds, and loads the written mesh.
void buildAndSaveAIMesh();
