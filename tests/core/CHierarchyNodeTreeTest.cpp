#include "../support/MeshFileWriter.h"
#include "ObjectTestSupport.h"
#include "core/CGameClock.h"
#include "core/CHierarchyNode.h"
#include "core/CRecordCursor.h"
#include "display/CMaterial.h"
#include "meshes/CIndexedMesh.h"
#include "meshes/MeshFileLoader.h"
#include "objects/CLightFlare.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// root -> {a -> {a1}, b}
struct Tree
{
    Tree()
    {
        root->addChild(b);
        root->addChild(a);
        a->addChild(a1);
    }
    ~Tree() { root->release(); }

    CHierarchyNode* root = new CHierarchyNode("root");
    CHierarchyNode* a = new CHierarchyNode("a");
    CHierarchyNode* a1 = new CHierarchyNode("a1");
    CHierarchyNode* b = new CHierarchyNode("b");
};
} // namespace

TEST(CHierarchyNodeTree, TakesDamageWithoutGoingBelowMinusOne)
{
    const struct
    {
        int32_t before;
        int32_t amount;
        int32_t after;
    } cases[] = {{12, 5, 7}, {7, 7, -1}, {7, 100, -1}, {7, -3, 10}};
    for (const auto& c : cases)
    {
        CHierarchyNode* node = new CHierarchyNode("n");
        node->hitPoints = c.before;
        node->takeDamage(c.amount);
        EXPECT_EQ(node->hitPoints, c.after) << c.before << " - " << c.amount;
        node->release();
    }
}

TEST(CHierarchyNodeTree, HidesAndMarksSubtrees)
{
    Tree tree;
    tree.a->setHidden(true, true);
    EXPECT_TRUE(tree.a->isHidden());
    EXPECT_TRUE(tree.a1->isHidden());
    EXPECT_FALSE(tree.b->isHidden());
    tree.a->setHidden(true, false);
    EXPECT_TRUE(tree.b->isHidden());
    EXPECT_FALSE(tree.root->isHidden());

    tree.a->setMarked(true);
    EXPECT_TRUE(tree.a->isMarked());
    EXPECT_TRUE(tree.a1->isMarked());
    EXPECT_FALSE(tree.b->isMarked());
    tree.root->setMarked(true);
    EXPECT_TRUE(tree.b->isMarked());
}

TEST(CHierarchyNodeTree, BoundsTheMeshesOfTheWholeTree)
{
    CHierarchyNode* single = new CHierarchyNode("cube");
    CMesh* cube = makeCube(1.0f);
    single->setLodMesh(cube, 0); // computes the sphere
    EXPECT_EQ(single->localCentre, (CVector3{0.0f, 0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(single->localRadius, std::max(std::sqrt(3.0f), cube->sphereRadius));
    single->release();

    Tree tree;
    CVector3 min;
    CVector3 max;
    EXPECT_FALSE(tree.root->computeBoundingBox(min, max));
    EXPECT_EQ(min, (CVector3{1e16f, 1e16f, 1e16f}));
    tree.root->computeBoundingSphere();
    EXPECT_EQ(tree.root->localRadius, 0.0f);

    tree.a1->transform.setRow(3, {10.0f, 0.0f, 0.0f});
    tree.a1->setLodMesh(cube, 0);
    cube->release();
    ASSERT_TRUE(tree.root->computeBoundingBox(min, max));
    EXPECT_EQ(min, (CVector3{9.0f, -1.0f, -1.0f}));
    EXPECT_EQ(max, (CVector3{11.0f, 1.0f, 1.0f}));
    tree.root->computeBoundingSphere();
    EXPECT_EQ(tree.root->localCentre, (CVector3{10.0f, 0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(tree.root->localRadius, std::sqrt(3.0f));
}

TEST(CHierarchyNodeTree, CollectsDrawableNodesWithChainedMatrices)
{
    Tree tree;
    CMesh* mesh = makeCube(1.0f);
    tree.root->setLodMesh(mesh, 0);
    tree.a1->setLodMesh(mesh, 0);
    mesh->release();
    CLightFlare* flare = new CLightFlare(nullptr, nullptr, 0);
    tree.b->addChild(flare);
    tree.a->transform.setRow(3, {0.0f, 5.0f, 0.0f});
    tree.a1->transform.setRow(3, {1.0f, 0.0f, 0.0f});
    tree.a->localCentre = {0.0f, 0.0f, 1.0f};

    CMatrix43 base;
    base.setRow(3, {100.0f, 0.0f, 0.0f});
    const std::vector<NodeDrawRecord> records = tree.root->collectRenderNodes(base);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].node, tree.root);
    EXPECT_EQ(records[1].node, tree.a1);
    EXPECT_EQ(records[1].world.row(3), (CVector3{101.0f, 5.0f, 0.0f}));
    EXPECT_EQ(records[2].node, flare);
    EXPECT_EQ(tree.a->worldCentre, (CVector3{0.0f, 5.0f, 1.0f})); // no mesh: only its centre
    EXPECT_EQ(tree.root->countMeshNodes(), 2);
}

TEST(CHierarchyNodeTree, PushesApartAlongTheLineBetweenTheObjects)
{
    const struct
    {
        CVector3 own;
        CVector3 other;
        CVector3 direction;
    } cases[] = {
        {{3.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 0.0f}, {0.6f, 0.0f, 0.8f}},
        // At the same place there is no line: the push goes straight up, never NaN.
        {{2.0f, 2.0f, 2.0f}, {2.0f, 2.0f, 2.0f}, {0.0f, 1.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        CHierarchyNode* node = new CHierarchyNode("node");
        CHierarchyNode* other = new CHierarchyNode("other");
        node->transform.setRow(3, c.own);
        other->transform.setRow(3, c.other);
        node->pushAwayFrom(other);
        EXPECT_EQ(node->contact.active, 1);
        EXPECT_EQ(node->contact.other, other);
        EXPECT_NEAR(node->contact.direction.x, c.direction.x, 1e-6);
        EXPECT_NEAR(node->contact.direction.y, c.direction.y, 1e-6);
        EXPECT_NEAR(node->contact.direction.z, c.direction.z, 1e-6);
        EXPECT_EQ(node->contact.point, c.other);
        node->release();
        EXPECT_EQ(other->refCount(), 1); // the event let go of it
        other->release();
    }
}

TEST(CHierarchyNodeTree, StopsAtTheFirstCollidingPair)
{
    Tree first;
    Tree second;
    CMesh* mesh = makeCube(1.0f);
    first.a1->setLodMesh(mesh, 0);
    second.b->setLodMesh(mesh, 0);
    mesh->release();
    second.root->transform.setRow(3, {1.0f, 0.0f, 0.0f});
    second.b->worldCentre = {1.0f, 0.0f, 0.0f};

    float t = 0.0f;
    EXPECT_TRUE(first.root->collideMovingTree(second.root, t, false));
    EXPECT_EQ(first.a1->collided, 1);
    EXPECT_EQ(second.b->collided, 1);
    EXPECT_EQ(first.root->contact.other, second.root);
    EXPECT_EQ(second.root->contact.other, first.root);
    EXPECT_NEAR(first.root->contact.direction.x, -0.99999988f, 1e-6);
    EXPECT_NEAR(second.root->contact.direction.x, 0.99999988f, 1e-6);
    first.root->contact.clear();
    second.root->contact.clear();

    // Far apart, nothing collides.
    second.root->transform.setRow(3, {100.0f, 0.0f, 0.0f});
    second.b->worldCentre = {100.0f, 0.0f, 0.0f};
    EXPECT_FALSE(first.root->collideMovingTree(second.root, t, false));
}

TEST(CHierarchyNodeTree, FindsTheHighestWalkablePartUnderAnotherObject)
{
    Tree tree;
    CMesh* floor = makeMesh(floorAt(0.0f, -5.0f, -5.0f, 5.0f, 5.0f));
    tree.a1->setLodMesh(floor, 0);
    tree.a1->transform.setRow(3, {0.0f, 3.0f, 0.0f});
    floor->release();
    CObjectHeader* walker = new CObjectHeader("walker");
    walker->setPosition({1.0f, 4.0f, 1.0f});
    EXPECT_NEAR(tree.root->surfaceHeightTree(walker), 3.0f, 1e-5);
    walker->setPosition({20.0f, 4.0f, 1.0f});
    EXPECT_LT(tree.root->surfaceHeightTree(walker), -1e15f);
    walker->release();
}

TEST(CHierarchyNodeTree, AnimatesNodesFromTheirFramesControllers)
{
    // A loaded file: ROOT -> {arm (animated) -> {hand}, base}, as binary and as text.
    std::vector<TestMeshObject> objects{frameObject("ROOT", -1, -1, 1), frameObject("arm", 0, 3, 2),
                                        frameObject("hand", 1, -1, -1),
                                        frameObject("base", 0, -1, -1)};
    objects[1].moves = {0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 4.0f, 0.0f, 0.0f};
    for (bool text : {false, true})
    {
        SCOPED_TRACE(text);
        const std::string bytes = CMeshFileWriter(text).write({TestMaterial()}, objects);
        CRecordCursor cursor(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        std::vector<MeshFrame> frames = parseMeshFrames(cursor, text, "arm.six", "arm.six");
        ASSERT_EQ(frames.size(), 4u);
        ASSERT_TRUE(frames[1].mesh->animController);
        EXPECT_EQ(frames[1].mesh->animController->target, nullptr); // the mesh's template

        CHierarchyNode* root = new CHierarchyNode("ROOT");
        root->buildFromFrame(&frames[0], true);
        CHierarchyNode* arm = root->firstChild;
        ASSERT_TRUE(arm->animController);
        EXPECT_EQ(arm->firstChild->animController.get(), nullptr);
        EXPECT_EQ(arm->nextSibling->animController.get(), nullptr);

        ++gGameClock.frameCount;
        root->update(1.0f);
        EXPECT_FLOAT_EQ(arm->transform.row(3).x, 2.0f);
        root->setAnimRate(0.5f, true); // reaches the arm through the root without a controller
        EXPECT_EQ(arm->animController->rate, 0.5f);
        root->setAnimTime(1.5f, true);
        ++gGameClock.frameCount;
        root->update(0.0f);
        EXPECT_FLOAT_EQ(arm->transform.row(3).x, 3.0f);
        root->release();
    }
}

TEST(CHierarchyNodeTree, BuildsRenderMeshesForEveryNodeWithAMesh)
{
    Tree tree;
    CMesh* mesh = makeMesh(floorAt(0.0f, 0.0f, 0.0f, 1.0f, 1.0f));
    tree.a1->setLodMesh(mesh, 0);
    tree.b->setLodMesh(mesh, 0);
    mesh->release();
    tree.root->buildRenderMesh();
    EXPECT_FALSE(tree.root->renderMesh);
    ASSERT_TRUE(tree.a1->renderMesh);
    EXPECT_EQ(tree.a1->renderMesh->faces.size(), 2u);
    EXPECT_EQ(tree.a1->renderMesh->positions.size(), 4u); // the shared corners welded
    EXPECT_TRUE(tree.b->renderMesh);
}
