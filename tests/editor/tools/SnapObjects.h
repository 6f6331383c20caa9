#pragma once

#include "core/CEntity.h"
#include "meshes/CMeshFile.h"
#include "tests/core/ResourceFolder.h"
#include "tests/support/MeshFileWriter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

struct SnapFrame
{
    const char* name;
    float x; // offset from the object
    float z;
};

// World objects for the 2D map's object layer and road snapping, in a world object list of their
// own: each with a mesh of frames below its root, translated only, and turned about y so that
// its forward axis is the one given.
class CSnapObjects
{
  public:
    CSnapObjects()
    {
        gWorldObjects = new CEntityList();
        m_folder.start();
    }
    CSnapObjects(const CSnapObjects&) = delete;
    CSnapObjects& operator=(const CSnapObjects&) = delete;
    ~CSnapObjects()
    {
        for (CEntity* object : m_objects)
        {
            object->release();
        }
        gWorldObjects->release();
        gWorldObjects = nullptr;
    }

    CEntity& add(const char* fileName,
                 const std::vector<SnapFrame>& frames,
                 CVector3 position,
                 float radius,
                 CVector3 forward = {0, 0, 1})
    {
        std::vector<TestMeshObject> mesh{frameObject("ROOT", -1, -1, frames.empty() ? -1 : 1)};
        for (size_t i = 0; i < frames.size(); ++i)
        {
            const int16_t next = i + 1 < frames.size() ? int16_t(i + 2) : int16_t(-1);
            TestMeshObject frame = frameObject(frames[i].name, 0, next, -1);
            frame.translation[0] = frames[i].x;
            frame.translation[2] = frames[i].z;
            mesh.push_back(frame);
        }
        const std::string name = "mesh" + std::to_string(m_objects.size()) + ".sbx";
        m_folder.write(name, CMeshFileWriter(false).write({}, mesh));
        auto* object = new CEntity(fileName, nullptr, 0);
        object->geometry = CMeshFile::load(name);
        EXPECT_TRUE(object->geometry);
        object->transform.setRow(0, {forward.z, 0, -forward.x}); // right = up x forward
        object->transform.setRow(2, forward);
        object->transform.setRow(3, position);
        object->worldRadius = radius;
        m_objects.push_back(object);
        return *object;
    }

  private:
    CResourceFolder m_folder;
    std::vector<CEntity*> m_objects;
};
