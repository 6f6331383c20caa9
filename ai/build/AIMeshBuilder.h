#pragma once

#include "ai/build/CAIMeshGraph.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What one AI-mesh build gives the editor.
struct AIMeshBuildResult
{
    bool ok = false;
    std::vector<uint8_t> file;        // the whole ".aim" when ok
    bool leaked = false;              // the flood reached the map border
    std::vector<CVector3> leakPath;   // whole-unit region centres from the leak to the start
    std::vector<std::string> notices; // regions left out of the mesh, one line each
};

// Told the text of each stage as it starts, and null when the build ends.
using AIMeshStage = std::function<void(const char* text)>;

// The stages in the platform's modeless "One Moment" box, as the editor's other long operations
// show theirs: each stage's box replaces the last one, and null closes it. Nothing without a
// platform.
void showAIMeshStage(const char* text);

class CHierarchyNode;

// Builds the navigation mesh of the terrain around start: the obstacles' footprints are cut into
// the terrain graph (each obstacle placed by its own transform), which is cleaned, flooded
// from the start cell and ear-clipped, and the triangles are written as a version-2 AI-mesh file.
// After a leak only the chain of regions from the leak back to the start is kept.
AIMeshBuildResult buildAIMeshFile(const CTerrain* terrain,
                                  const CVector3& start,
                                  const std::vector<const CHierarchyNode*>& obstacles,
                                  const AIMeshAskStop& askStop,
                                  const AIMeshStage& stage = showAIMeshStage);

// The file bytes of the triangles of list (those of three corners), in cluster order.
std::vector<uint8_t> writeAIMeshFile(const CAIMeshGraph& graph,
                                     const std::vector<AIMeshRegion>& list,
                                     const std::vector<uint8_t>& keep,
                                     const AILinkTable& links);
