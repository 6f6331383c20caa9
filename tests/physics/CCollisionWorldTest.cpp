/*
 * Checks how the collision world files volume trees, takes them out again and runs a pass over
 * them. Static trees go into the lists of the terrain cells they cover, moving trees stay in a
 * list of their own, and a pass brings the two together through the cells. The tests drive this
 * through addVolume, the two removal calls and runPass, then read the world's public fields. The
 * world keeps plain pointers to the trees, so each test takes a tree out before the tree or its
 * owner goes.
 */
#include "physics/CCollisionWorld.h"

#include "core/CEntity.h"
#include "core/CHierarchyNode.h"
#include "physics/CBoxVolumes.h"
#include "physics/CCollisionVolume.h"
#include "physics/CRigidBody.h"
#include "physics/CShapeVolumes.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

namespace
{

// A flat terrain with its collision world.
struct World
{
    // The world is given the terrain's address first and the flat clusters are made afterwards.
    // Since terrain is declared before world, it is also destroyed after it.
    World() : world(&terrain) { terrain.createFlat(); }

    // The cells whose static list holds the volume.
    std::set<int32_t> cellsHolding(CCollisionVolume* volume)
    {
        // A set makes the result independent of the search order, but a volume filed twice in one
        // cell shows up once. Only the indices listed below are searched, so a case that covers
        // other cells needs them added here.
        std::set<int32_t> cells;
        for (int32_t index : {0, 1, 2, 128, 129, 130, 256, OUTSIDE_INDEX})
        {
            CList<CCollisionVolume>* list = terrain.getCluster(index)->staticVolumes;
            // A cell may have no list at all. The list itself remembers how far the walk has come,
            // so next() needs no argument.
            for (CCollisionVolume* v = list != nullptr ? list->first() : nullptr; v != nullptr;
                 v = list->next())
            {
                if (v == volume)
                {
                    cells.insert(index);
                }
            }
        }
        return cells;
    }

    CTerrain terrain;
    CCollisionWorld world;
};

struct Owner
{
    // The new node starts with one reference, which the destructor gives back. A count of 2 in the
    // tests therefore means that the world holds the node as well.
    Owner() : node(new CHierarchyNode("owner")) {}
    ~Owner() { node->release(); }
    CHierarchyNode* node;
};

} // namespace

TEST(CCollisionWorld, FilesStaticTreesInEveryCellTheyCover)
{
    const struct
    {
        const char* name;
        CVector3 centre;
        float radius;
        // The expected cells fit clusters 32 units wide, numbered along x with 128 to a row of z.
        // A centre of (48, 48) gives 48 / 32 = 1 both ways, so 1 + 1 * 128 = 129. In the
        // four-cluster case x runs from 62 to 66 and z from 30 to 34: columns 1 and 2 in rows 0
        // and 1.
        std::set<int32_t> cells;
    } cases[] = {
        {"inside one cluster", {48.0f, 0.0f, 48.0f}, 4.0f, {129}},
        {"across a column edge", {32.0f, 0.0f, 16.0f}, 1.0f, {0, 1}},
        {"across four clusters", {64.0f, 0.0f, 32.0f}, 2.0f, {129, 130, 1, 2}},
        {"reaching beyond the grid", {2.0f, 0.0f, 2.0f}, 4.0f, {0, OUTSIDE_INDEX}},
        {"wholly beyond it", {-100.0f, 0.0f, 40.0f}, 4.0f, {OUTSIDE_INDEX}},
    };
    World world;
    gTerrain = &world.terrain;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared before the tree, so the tree is destroyed first and never outlives its node.
        Owner owner;
        CCollisionVolume root(owner.node);
        root.addChild(std::make_unique<CSphereVolume>(owner.node, c.centre, c.radius));
        world.world.addVolume(&root);
        EXPECT_EQ(owner.node->refCount(), 2);
        EXPECT_EQ(world.world.staticVolumes, std::vector<CCollisionVolume*>{&root});
        EXPECT_EQ(world.cellsHolding(&root), c.cells);

        world.world.removeStaticVolume(&root);
        EXPECT_EQ(owner.node->refCount(), 1);
        EXPECT_TRUE(world.world.staticVolumes.empty());
        EXPECT_TRUE(world.cellsHolding(&root).empty());
        world.world.removeStaticVolume(&root); // no longer registered: nothing happens
        EXPECT_EQ(owner.node->refCount(), 1);
    }
    // The terrain dies with the local world, so the global must not go on pointing at it.
    gTerrain = nullptr;
}

TEST(CCollisionWorld, KeepsMovingTreesOutOfTheCellsAndDefersTheirRemoval)
{
    World world;
    Owner owner;
    // Row 3 of a transform is the position. The box spans 47 to 49 in x and z, which keeps it
    // inside cell 129.
    owner.node->transform.setRow(3, {48.0f, 0.0f, 48.0f});
    CCollisionVolume root(owner.node);
    root.addChild(std::make_unique<CMovingBoxVolume>(owner.node, CVector3{1.0f, 1.0f, 1.0f},
                                                     CVector3{-1.0f, -1.0f, -1.0f}));
    world.world.addVolume(&root);
    EXPECT_EQ(world.world.movingVolumes, std::vector<CCollisionVolume*>{&root});
    EXPECT_TRUE(world.cellsHolding(&root).empty());
    EXPECT_EQ(owner.node->refCount(), 2);

    world.world.removeMovingVolume(&root); // never updated: no cell is recorded
    EXPECT_EQ(world.world.deferredCellCount, 0);
    EXPECT_EQ(owner.node->refCount(), 1);

    world.world.addVolume(&root);
    root.update(0);
    // Set by hand to act as a removal asked for in the middle of a pass: the tree is only noted in
    // pendingRemovals and stays in movingVolumes, so the list does not change under the running
    // pass.
    world.world.passRunning = true;
    world.world.removeMovingVolume(&root);
    EXPECT_EQ(world.world.pendingRemovals, std::vector<CCollisionVolume*>{&root});
    EXPECT_EQ(world.world.movingVolumes.size(), 1u);
    world.world.passRunning = false;
    world.world.removeMovingVolume(&root);
    EXPECT_TRUE(world.world.movingVolumes.empty());
    // The removal records the cell that update() found for the tree. The count is asserted because
    // the next line reads the entry.
    ASSERT_EQ(world.world.deferredCellCount, 1);
    EXPECT_EQ(world.world.deferredCells[0], 129);
    EXPECT_EQ(owner.node->refCount(), 1);

    // A full record of cells takes no more: the cell is counted, not written past the end.
    world.world.addVolume(&root);
    root.update(1);
    // The record is made to look full by its count alone. The tree must still leave the world and
    // its owner must still be released.
    world.world.deferredCellCount = CCollisionWorld::MAX_DEFERRED_CELLS;
    world.world.removeMovingVolume(&root);
    EXPECT_EQ(world.world.deferredCellCount, CCollisionWorld::MAX_DEFERRED_CELLS);
    EXPECT_EQ(world.world.droppedDeferredCells, 1);
    EXPECT_TRUE(world.world.movingVolumes.empty());
    EXPECT_EQ(owner.node->refCount(), 1);
}

TEST(CCollisionWorld, APassResolvesOverlappingMovingBoxesAndDefersRemovals)
{
    World w;
    // Two cubes half a unit deep in each other, closing at 2 along x, and one far away.
    const struct
    {
        float x;
        float vx;
    } placed[] = {{0.0f, 1.0f}, {1.5f, -1.0f}, {40.0f, 0.0f}};
    std::vector<CEntity*> owners;
    for (const auto& p : placed)
    {
        auto* owner = new CEntity("cube.stf", nullptr, 0);
        owner->transform.setRow(3, {p.x, 5.0f, 0.0f});
        owner->setRigidBody(new CRigidBody(1000.0f, owner->transform));
        owner->rigidBody->setVelocity({p.vx, 0.0f, 0.0f});
        owner->rigidBody->savePreviousState();
        owner->collisionTree =
            std::make_unique<CMovingBoxVolume>(owner, CVector3{1, 1, 1}, CVector3{-1, -1, -1});
        w.world.addVolume(owner->collisionTree.get());
        owners.push_back(owner);
    }
    // Only one pair of the three boxes touches, so the pass reports one contact, and nothing of it
    // stays in the table.
    EXPECT_EQ(w.world.runPass(0), 1);
    EXPECT_EQ(gContactTable->count, 0);
    CVector3 v;
    EXPECT_LT(owners[0]->rigidBody->getVelocity(v).x, 0.0f);
    EXPECT_GT(owners[1]->rigidBody->getVelocity(v).x, 0.0f);
    EXPECT_EQ(owners[2]->rigidBody->getVelocity(v).x, 0.0f);
    EXPECT_FALSE(w.world.passRunning);
    for (CEntity* owner : owners)
    {
        // The tree leaves the world while the test's own reference still keeps the owner, and with
        // it the tree, alive.
        w.world.removeMovingVolume(owner->collisionTree.get());
        owner->release();
    }
    EXPECT_TRUE(w.world.movingVolumes.empty());
}

TEST(CCollisionWorld, APassMeetsStaticTreesThroughTheCellsTheMovingTreeCovers)
{
    World w;
    Owner wall;
    Owner distant;
    // A wall across the cell boundary at x = 32, filed in two cells; a box far off in another.
    wall.node->transform.setRow(3, {32.0f, 5.0f, 4.0f});
    CFixedBoxVolume across(wall.node, {2, 2, 2}, {-2, -2, -2});
    distant.node->transform.setRow(3, {200.0f, 5.0f, 200.0f});
    CFixedBoxVolume far(distant.node, {2, 2, 2}, {-2, -2, -2});
    w.world.addVolume(&across);
    w.world.addVolume(&far);
    // The wall spans x = 30 to 34 and z = 2 to 6, so it lies in columns 0 and 1 of row 0.
    ASSERT_EQ(w.cellsHolding(&across), (std::set<int32_t>{0, 1}));
    // A cube running into the wall: met once, though the wall lies in two of its cells.
    auto* car = new CEntity("cube.stf", nullptr, 0);
    car->transform.setRow(3, {31.0f, 5.0f, 4.0f});
    car->setRigidBody(new CRigidBody(1000.0f, car->transform));
    car->rigidBody->setVelocity({30.0f, 0.0f, 0.0f});
    car->rigidBody->savePreviousState();
    car->collisionTree =
        std::make_unique<CMovingBoxVolume>(car, CVector3{1, 1, 1}, CVector3{-1, -1, -1});
    w.world.addVolume(car->collisionTree.get());
    EXPECT_EQ(w.world.runPass(0), 1);
    // Moved away from the wall, next to the distant box's cells but not into them: nothing.
    car->transform.setRow(3, {150.0f, 5.0f, 150.0f});
    // The entity and its body each hold a position, so both are moved. Saving the state afterwards
    // makes the previous position the new one too, not the one at the wall.
    car->rigidBody->setPosition({150.0f, 5.0f, 150.0f});
    car->rigidBody->savePreviousState();
    EXPECT_EQ(w.world.runPass(1), 0);
    w.world.removeMovingVolume(car->collisionTree.get());
    w.world.removeStaticVolume(&across);
    w.world.removeStaticVolume(&far);
    car->release();
}
