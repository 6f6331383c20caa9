#include "editor/tools/CTerrainUndo.h"

#include "terrain/CTerrain.h"

#include <gtest/gtest.h>

namespace
{

struct CTerrainUndoTest : testing::Test
{
    CTerrain* terrain = new CTerrain();
    CTerrainUndo undo;

    void SetUp() override { terrain->reset(); }
    void TearDown() override { terrain->release(); }

    // One stroke as a brush makes it: the old height recorded, then the new one set.
    void stroke(float x, float z, float height)
    {
        undo.beginGroup();
        undo.record(x, z, terrain->heightAt(x, z));
        terrain->setHeightAt(x, z, height);
        undo.endGroup();
    }
};

} // namespace

TEST_F(CTerrainUndoTest, KeepsTheLastSeventeenStrokes)
{
    for (int i = 1; i <= 20; ++i)
    {
        stroke(64.0f, 64.0f, float(i));
    }
    EXPECT_EQ(undo.groupCount(), 17u);
    for (int i = 0; i < 17; ++i)
    {
        undo.undo(terrain);
    }
    EXPECT_EQ(terrain->heightAt(64.0f, 64.0f), 3.0f); // as stroke 3 left it, before stroke 4
    undo.undo(terrain);
    EXPECT_EQ(undo.groupCount(), 0u);
    EXPECT_EQ(terrain->heightAt(64.0f, 64.0f), 3.0f);
}

TEST_F(CTerrainUndoTest, RestoresTheHeightFromBeforeTheStroke)
{
    const float before = terrain->heightAt(32.0f, 48.0f);
    undo.beginGroup();
    for (const float height : {5.0f, 9.0f, 12.0f})
    {
        undo.record(32.0f, 48.0f, terrain->heightAt(32.0f, 48.0f));
        terrain->setHeightAt(32.0f, 48.0f, height);
    }
    undo.endGroup();
    // A record after the stroke ended still joins it.
    undo.record(160.0f, 48.0f, terrain->heightAt(160.0f, 48.0f));
    terrain->setHeightAt(160.0f, 48.0f, 7.0f);
    stroke(32.0f, 48.0f, 20.0f);

    undo.undo(terrain);
    EXPECT_EQ(terrain->heightAt(32.0f, 48.0f), 12.0f);
    undo.undo(terrain);
    EXPECT_EQ(terrain->heightAt(32.0f, 48.0f), before);
    EXPECT_EQ(terrain->heightAt(160.0f, 48.0f), before);
    EXPECT_EQ(undo.groupCount(), 1u); // the group made with the stack
}
