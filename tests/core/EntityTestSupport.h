#pragma once

#include "../support/CTempFolder.h"
#include "../support/MeshFileWriter.h"
#include "core/CEntity.h"
#include "core/CNameRegistry.h"
#include "core/CObjectBuilder.h"
#include "core/ResourceFiles.h"
#include "platform/headless/CHeadlessPlatform.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Builds a bare entity from the object file's data block; the flag word of the file's first line
// is not looked at.
class CTestEntityBuilder : public CObjectBuilder
{
  public:
    explicit CTestEntityBuilder(const char* builderTag, uint32_t entityFlag = 0)
        : CObjectBuilder(builderTag), flag(entityFlag)
    {
    }

    CObjectHeader* build(const char* path, CRecordCursor* cursor) override
    {
        CEntity* entity = new CEntity(path, cursor, flag);
        if (!entity->isAlive())
        {
            entity->release();
            return nullptr;
        }
        return entity;
    }

    uint32_t flag;
};

// A working directory of our own files with the file system, a name registry, the entity list and
// the headless platform in place for one test.
class CEntityFiles : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder.cd();
        gNameRegistry = &registry;
        gWorldObjects = new CEntityList();
    }

    void TearDown() override
    {
        gWorldObjects->release();
        gWorldObjects = nullptr;
        gNameRegistry = nullptr;
        shutdownFileSystem();
    }

    // Writes the files, then starts the file system over the folder.
    void files(const std::vector<std::pair<std::string, std::string>>& contents)
    {
        for (const auto& [name, bytes] : contents)
        {
            folder.write(name, bytes);
        }
        initFileSystem(nullptr);
    }

    std::vector<std::string> boxTexts()
    {
        std::vector<std::string> texts;
        for (const RecordedMessageBox& box : platform.userInterface().messageBoxes())
        {
            texts.push_back(box.caption + ": " + box.text);
        }
        return texts;
    }

    // The texts of the boxes captioned "Loader problem", for tests whose other files are missing.
    std::vector<std::string> loaderProblems()
    {
        std::vector<std::string> texts;
        for (const RecordedMessageBox& box : platform.userInterface().messageBoxes())
        {
            if (box.caption == "Loader problem")
            {
                texts.push_back(box.text);
            }
        }
        return texts;
    }

    CTempFolder folder;
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    CNameRegistry registry;
};

// The mesh file of a tank: ROOT -> {frm-H_LOD1 -> {hull -> {turret}, H_LGTC1}, frm-H_HULK ->
// {wreck}, frm-H_COLL}, as text.
inline std::string tankMeshFile()
{
    std::vector<TestMeshObject> objects(8);
    objects[0] = frameObject("ROOT", -1, -1, 1);
    objects[1] = frameObject("frm-H_LOD1", 0, 5, 2);
    objects[2] = frameObject("hull", 1, 4, 3);
    objects[3] = frameObject("turret", 2, -1, -1, 1.0f);
    objects[4] = frameObject("H_LGTC1", 1, -1, -1, 2.0f);
    objects[5] = frameObject("frm-H_HULK", 0, 7, 6);
    objects[6] = frameObject("wreck", 5, -1, -1);
    objects[7] = frameObject("frm-H_COLL", 0, -1, -1);
    const float low[3] = {-1.0f, 0.0f, -2.0f};
    const float high[3] = {1.0f, 1.0f, 2.0f};
    CMeshFileWriter::addBox(objects[2], low, high);
    CMeshFileWriter::addBox(objects[3], low, high);
    CMeshFileWriter::addBox(objects[6], low, high);
    CMeshFileWriter::addBox(objects[4], low, high); // the lamp, painted
    TestMaterial paint;
    paint.diffuse[0] = 0.5f;
    return CMeshFileWriter(true).write({paint}, objects);
}
