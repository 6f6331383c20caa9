#include "editor/tools/CTerrainUndo.h"

#include "terrain/CCluster.h"
#include "terrain/CHeightCluster.h"
#include "terrain/CTerrain.h"

#include <array>
#include <gtest/gtest.h>
#include <tuple>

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

// Stored values put back also give the cluster back what its heights decide: the under-water
// flag, the steep marks and the bounds.
TEST_F(CTerrainUndoTest, StoredValuesPutBackRestoreWhatTheHeightsGive)
{
    auto* cluster =
        static_cast<CHeightCluster*>(terrain->getCluster(terrain->clusterIndexAt(80, 80)));
    const auto state = [&]
    {
        return std::tuple(std::to_array(cluster->quadrantFlags),
                          cluster->flags & CLUSTER_UNDER_WATER, cluster->boundCentre,
                          cluster->boundRadius);
    };
    // A new terrain's clusters have the bounds they were made with: a write gives the true ones.
    terrain->setHeightAt(80.0f, 80.0f, terrain->heightAt(80.0f, 80.0f));
    const auto before = state();
    undo.beginGroup();
    CTerrainGridSnapshot snapshot;
    snapshot.take(*terrain, 64, 64, 96, 96);
    terrain->setHeightAt(80.0f, 80.0f, 60.0f); // a spike: steep all round
    terrain->setHeightAt(64.0f, 64.0f, 0.0f);  // a corner down to the water
    undo.recordChanges(*terrain, snapshot);
    undo.endGroup();
    ASSERT_NE(std::get<0>(state()), std::get<0>(before));
    ASSERT_NE(std::get<1>(state()), std::get<1>(before));
    ASSERT_NE(std::get<3>(state()), std::get<3>(before));
    undo.undo(terrain);
    EXPECT_EQ(state(), before);
}
