#pragma once

// The working folder and world globals that object files need when fuzzed through loadObject: a
// mesh file "tank.six" and a chassis file "chassis.txt" the inputs may name.
#include "core/CEntity.h"
#include "core/CNameRegistry.h"
#include "core/CObjectBuilder.h"
#include "core/CRecord.h"
#include "core/ResourceFiles.h"
#include "objects/CSpawnPointList.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CTerrain.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/MeshFileWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

inline void writeFile(const std::string& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary) << bytes;
}

struct CFuzzWorld
{
    CFuzzWorld()
    {
        folder.cd();
        std::vector<TestMeshObject> objects;
        objects.push_back(frameObject("ROOT", -1, -1, 1));
        objects.push_back(frameObject("frm-H_LOD1", 0, 3, 2));
        objects.push_back(frameObject("H_LGTC1", 1, -1, -1));
        objects.push_back(frameObject("frm-H_HULK", 0, -1, -1));
        const float low[3] = {-1.0f, 0.0f, -1.0f};
        const float high[3] = {1.0f, 1.0f, 1.0f};
        CMeshFileWriter::addBox(objects[2], low, high);
        writeFile("tank.six", CMeshFileWriter(true).write({TestMaterial()}, objects));
        writeFile("chassis.txt", "Entity_Data { Damages { P = 5\n } }\n");
        gPlatform = &platform;
        initFileSystem(nullptr);
        gNameRegistry = &registry;
        gWorldObjects = new CEntityList();
        gTerrain = &terrain;
        gSpawnPointList = &spawns;
    }

    ~CFuzzWorld()
    {
        gWorldObjects->release();
        shutdownFileSystem();
    }

    CTempFolder folder; // the last member to go
    CHeadlessPlatform platform;
    CNameRegistry registry;
    CTerrain terrain;
    CSpawnPointList spawns;
};

// Writes the bytes as "fuzz.stf" in the fuzz world and loads them as an object.
inline void loadFuzzedObject(const uint8_t* data, size_t size)
{
    static CFuzzWorld world;
    writeFile("fuzz.stf", std::string(reinterpret_cast<const char*>(data), size));
    purgeRecord("fuzz.stf");
    CObjectHeader* object = loadObject("fuzz.stf");
    if (object != nullptr)
    {
        object->release();
    }
    world.platform.userInterface().clearMessageBoxes();
    world.spawns.points.clear();
}
