#pragma once

#include "ai/CAIMesh.h"
#include "ai/build/AIMeshBuilder.h"
#include "terrain/CTerrain.h"
#include "tests/core/ResourceFolder.h"

#include <gtest/gtest.h>
#include <string>

// Closes off the ground inside the square [low, high] in x and z with a ring of 300-unit heights
// (every 16 units along its sides), builds the AI mesh from start inside it and loads it from the
// folder as the current mesh.
inline void
loadRingMesh(CTerrain& terrain, CResourceFolder& folder, int low, int high, const CVector3& start)
{
    for (int v = low; v <= high; v += 16)
    {
        for (int edge : {low, high})
        {
            terrain.setHeightAt(float(v), float(edge), 300.0f);
            terrain.setHeightAt(float(edge), float(v), 300.0f);
        }
    }
    const AIMeshBuildResult built =
        buildAIMeshFile(&terrain, start, {}, [](const std::string&) { return false; });
    ASSERT_TRUE(built.ok);
    ASSERT_FALSE(built.leaked);
    folder.write("ring.aim", std::string(built.file.begin(), built.file.end()));
    folder.start();
    ASSERT_TRUE(loadAIMesh("ring.aim"));
}
