#pragma once

#include "../core/EntityTestSupport.h"
#include "../core/ObjectTestSupport.h"
#include "core/CObjectBuilder.h"
#include "objects/CSpawnPointList.h"
#include "terrain/CMapWallSet.h"
#include "terrain/CTerrain.h"

#include <string>
#include <vector>

// One frame of a test mesh: its name, its parent's index (-1 for a child of ROOT), and an
// optional box of half-size `box` raised `y` above its parent.
struct TestFrame
{
    const char* name;
    int parent = -1;
    float box = 0.0f;
    float y = 0.0f;
};

// A text mesh file: ROOT and the frames below it, children in the order given.
inline std::string meshWithFrames(const std::vector<TestFrame>& frames)
{
    std::vector<TestMeshObject> objects(frames.size() + 1);
    objects[0] = frameObject("ROOT", -1, -1, -1);
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const int self = int(i) + 1;
        const int parent = frames[i].parent + 1; // ROOT is object 0
        objects[self] = frameObject(frames[i].name, int16_t(parent), -1, -1, frames[i].y);
        if (frames[i].box > 0.0f)
        {
            const float h = frames[i].box;
            const float low[3] = {-h, 0.0f, -h};
            const float high[3] = {h, 2.0f * h, h};
            CMeshFileWriter::addBox(objects[self], low, high);
        }
        // Append to the parent's child chain.
        int16_t* link = &objects[parent].child;
        while (*link != -1)
        {
            link = &objects[*link].sibling;
        }
        *link = int16_t(self);
    }
    return CMeshFileWriter(true).write({TestMaterial()}, objects);
}

// An object file of the builder tag whose entity uses mesh, with the class block text after it.
inline std::string objectFile(const char* tag, const char* mesh, const std::string& blocks)
{
    return std::string(tag) + "\nEntity_Data {\n  Geometry_Files {\n    Files = 1\n    \"" + mesh +
           "\" 0\n  }\n}\n" + blocks;
}

// Makes the terrain flat with one square map wall over 1000..1100 in x and z, and the world's
// terrain; its edge 0 lies along z = 1000, its edge 1 along x = 1000.
inline void makeWalledTerrain(CTerrain& terrain)
{
    terrain.createFlat();
    const CVector3 corners[] = {{1000, 0, 1000}, {1000, 0, 1100}, {1100, 0, 1100}, {1100, 0, 1000}};
    terrain.mapWalls->addWall(corners, 4);
    terrain.mapWalls->buildCellIndex(&terrain);
    gTerrain = &terrain;
}

// The object files of a test in a folder of their own, with the world globals the objects need.
class CObjectFiles : public CEntityFiles
{
  protected:
    void SetUp() override
    {
        CEntityFiles::SetUp();
        gSpawnPointList = &spawns;
    }
    void TearDown() override
    {
        gSpawnPointList = nullptr;
        CEntityFiles::TearDown();
    }

    // The object built from the file by its builder tag, as the class T; null otherwise.
    template <typename T> CRef<T> load(const char* path)
    {
        CObjectHeader* object = loadObject(path);
        if (object != nullptr && !object->isKindOf(T::TAG))
        {
            object->release();
            return {};
        }
        return CRef<T>::adopt(static_cast<T*>(object));
    }

    CSpawnPointList spawns;
};

// A save written to a temporary stream and read back into a second object.
template <typename T> bool roundTrip(T& from, T& to)
{
    FILE* file = std::tmpfile();
    const bool saved = from.save(file);
    std::rewind(file);
    const bool loaded = to.load(file);
    std::fclose(file);
    return saved && loaded;
}
