/*
 * Checks the growth, drift, fade and end of a magma blob, and how it gets its mesh. The fixture
 * runs game time on a fixed step, so a test moves the frame count and passes the matching time to
 * update() together. A blob that finds its mesh joins the update list, which then holds a
 * reference besides the creator's.
 */
#include "effects/CMagma.h"

#include "core/CGameClock.h"
#include "core/CList.h"
#include "core/CNameRegistry.h"
#include "core/ResourceFiles.h"
#include "core/WorldGlobals.h"
#include "meshes/CMesh.h"
#include "meshes/CQuickMesh.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{

// Game time runs in frames of 0.05 s; files come from the sample data folder.
class CMagmaTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        start = std::filesystem::current_path();
        std::filesystem::current_path(GS_DATA_DIR);
        initFileSystem(nullptr);
        gGameClock.fixedStep = 0.05;
        gGameClock.frameCount = 100;
        gNameRegistry = &registry;
        gUpdateList = &updates;
    }
    void TearDown() override
    {
        // The list's references are released one by one before it is emptied, while the registry
        // and the file system are still up.
        for (CObjectHeader* o = updates.first(); o != nullptr; o = updates.next())
        {
            o->release();
        }
        updates.removeAll();
        gUpdateList = nullptr;
        gNameRegistry = nullptr;
        gGameClock.fixedStep = 0.0;
        gGameClock.frameCount = 0;
        shutdownFileSystem();
        std::filesystem::current_path(start);
    }

    std::filesystem::path start;
    CNameRegistry registry;
    CList<CObjectHeader> updates;
};

} // namespace

TEST_F(CMagmaTest, GrowsFlatDriftsAndEndsAfterItsLife)
{
    auto* blob = new CMagma({1.0f, 2.0f, 3.0f}, {10.0f, 0.0f, 0.0f}, 0.0f);
    ASSERT_NE(blob->getCurrentMesh(), nullptr);
    EXPECT_EQ(updates.first(), blob);
    EXPECT_TRUE(blob->getCurrentMesh()->quickMeshes[0]->isKindOf(MAGMA_QUICK_MESH_TAG));
    blob->update(0.05f); // the first world update after the constructor's own is skipped
    EXPECT_FLOAT_EQ(blob->growth, 0.03f);
    EXPECT_FLOAT_EQ(blob->blobPosition.x, 1.0f);
    gGameClock.frameCount += 2; // 0.1 s later
    blob->update(0.1f);
    // Growth runs at 120 a second: 0.1 s adds 12 to the 0.03 that the skipped update left alone.
    EXPECT_FLOAT_EQ(blob->growth, 0.03f + 12.0f);
    EXPECT_FLOAT_EQ(blob->blobPosition.x, 1.8f); // 80 percent of the velocity
    // The fade falls in a straight line from 0.8 over a life of 0.55 s: at 0.1 s it is 0.818 x 0.8
    // = 0.655.
    EXPECT_NEAR(blob->fadeAlpha, (1.0f - 0.1f / 0.55f) * 0.8f, 1e-5f);
    gGameClock.frameCount += 10; // 0.6 s after its birth
    blob->update(0.5f);
    EXPECT_FALSE(blob->isAlive());
    blob->release();
}

TEST_F(CMagmaTest, AnOldBlobEndsAtOnceAndOneWithoutItsMeshJoinsNothing)
{
    // The third argument is an age to start from; 0.6 s is already past the life of 0.55 s.
    auto* old = new CMagma({}, {}, 0.6f);
    EXPECT_FALSE(old->isAlive());
    old->release();
    // Even a blob that is dead from the start has joined the list, so the list's reference has to
    // be given back here.
    updates.first()->release();
    updates.removeAll();
    // The registered mesh is already converted; a second blob shares it.
    auto* second = new CMagma({}, {}, 0.0f);
    EXPECT_TRUE(second->getCurrentMesh()->quickMeshes[0]->isKindOf(MAGMA_QUICK_MESH_TAG));
    second->release();

    shutdownFileSystem(); // nothing can be found any more
    // With the files shut and a registry that knows no mesh, both ways to the mesh are closed to
    // the next blob.
    CNameRegistry empty;
    gNameRegistry = &empty;
    updates.first()->release();
    updates.removeAll();
    auto* lost = new CMagma({}, {}, 0.0f);
    EXPECT_EQ(lost->getCurrentMesh(), nullptr);
    EXPECT_EQ(updates.first(), nullptr);
    EXPECT_EQ(lost->refCount(), 1);
    lost->release();
}
