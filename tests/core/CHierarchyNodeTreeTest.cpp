/*
 * Tests work that runs over whole CHierarchyNode trees: damage, flags, bounds, drawing lists,
 * contacts, surface heights, animation and render meshes. The latter half checks bounding spheres
 * against plainSphere, a reference that visits every position, and compares bit for bit.
 * SphereForest supplies seeded random meshes and frames for it, and expectPlainSphere does the
 * comparison for one node. A sphere is compared only after computeBoundingSphere or buildFromFrame
 * has made it, and any change to frames or meshes needs another of those first.
 */
#include "../support/MeshFileWriter.h"
#include "ObjectTestSupport.h"
#include "core/CGameClock.h"
#include "core/CHierarchyNode.h"
#include "core/CRecordCursor.h"
#include "display/CMaterial.h"
#include "meshes/CIndexedMesh.h"
#include "meshes/CMeshFrameCache.h"
#include "meshes/MeshFileLoader.h"
#include "meshes/MeshFrame.h"
#include "objects/CLightFlare.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace
{
// root -> {a -> {a1}, b}
struct Tree
{
    // Member initialisers have made all four nodes before this body runs. b goes in before a,
    // since addChild links at the head.
    Tree()
    {
        root->addChild(b);
        root->addChild(a);
        a->addChild(a1);
    }
    // Frees the whole tree, because each child's first reference belongs to its parent.
    ~Tree() { root->release(); }

    CHierarchyNode* root = new CHierarchyNode("root");
    CHierarchyNode* a = new CHierarchyNode("a");
    CHierarchyNode* a1 = new CHierarchyNode("a1");
    CHierarchyNode* b = new CHierarchyNode("b");
};
} // namespace

TEST(CHierarchyNodeTree, TakesDamageWithoutGoingBelowMinusOne)
{
    // Reaching exactly 0 counts as spent: 7 - 7 ends at -1, as does 7 - 100. A negative amount
    // adds, so 7 - (-3) gives 10.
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
    // With the second argument false, the later siblings are hidden as well, but not the parent.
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
    // Corners of a cube from -1 to 1 lie sqrt(3) from its centre; the mesh's own sphereRadius wins
    // if it is larger.
    EXPECT_FLOAT_EQ(single->localRadius, std::max(std::sqrt(3.0f), cube->sphereRadius));
    single->release();

    Tree tree;
    CVector3 min;
    CVector3 max;
    EXPECT_FALSE(tree.root->computeBoundingBox(min, max));
    // With no mesh the call returns false and leaves min at its huge starting limit, so the result
    // must be checked before the box is used.
    EXPECT_EQ(min, (CVector3{1e16f, 1e16f, 1e16f}));
    tree.root->computeBoundingSphere();
    EXPECT_EQ(tree.root->localRadius, 0.0f);

    tree.a1->transform.setRow(3, {10.0f, 0.0f, 0.0f});
    tree.a1->setLodMesh(cube, 0);
    cube->release();
    ASSERT_TRUE(tree.root->computeBoundingBox(min, max));
    // The cube's -1 to 1 moved by 10 gives 9 to 11; the centre below is their middle and the
    // radius again sqrt(3).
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
    // Nodes without a mesh are left out, a and b here, but the flare counts as drawable.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].node, tree.root);
    EXPECT_EQ(records[1].node, tree.a1);
    EXPECT_EQ(records[1].world.row(3), (CVector3{101.0f, 5.0f, 0.0f}));
    EXPECT_EQ(records[2].node, flare);
    // Uses a's own transform, (0, 5, 0) plus (0, 0, 1); the base's 100 is not in it.
    EXPECT_EQ(tree.a->worldCentre, (CVector3{0.0f, 5.0f, 1.0f})); // no mesh: only its centre
    EXPECT_EQ(tree.root->countMeshNodes(), 2);
}

TEST(CHierarchyNodeTree, PushesApartAlongTheLineBetweenTheObjects)
{
    // (3, 0, 4) has length 5, which gives (0.6, 0, 0.8): the direction points from the other
    // object to the node.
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
    // Each root is pushed away from the other: first sits at x 0, second at x 1, so first goes
    // towards -x.
    EXPECT_NEAR(first.root->contact.direction.x, -0.99999988f, 1e-6);
    EXPECT_NEAR(second.root->contact.direction.x, 0.99999988f, 1e-6);
    // The two contacts refer to each other's root; clearing them lets both trees go and readies
    // the second check.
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
    CObjectHeader* walker = new CObjectHeader("walker");
    walker->setPosition({1.0f, 4.0f, 1.0f});
    // The floor spans -5 to 5 in x and z at a1's height 3, and the walker at (1, 4, 1) stands over
    // it.
    EXPECT_NEAR(tree.root->surfaceHeightTree(walker), 3.0f, 1e-5);
    // With a mesh on every part and none under the walker, no part answers.
    for (CHierarchyNode* node : {tree.root, tree.a, tree.b})
    {
        // A part without a mesh would answer with its own height, so every part needs one here. a1
        // has its floor already.
        node->setLodMesh(floor, 0);
    }
    floor->release();
    walker->setPosition({20.0f, 4.0f, 1.0f});
    // A huge negative height stands for no surface; x 20 is past the floor's edge at 5.
    EXPECT_LT(tree.root->surfaceHeightTree(walker), -1e15f);
    walker->release();
}

// A part without a mesh answers its surface query's 0.0 at its own height, so the highest of
// them is a floor under any walker.
TEST(CHierarchyNodeTree, MeshlessPartsOfferTheirOwnHeight)
{
    const struct
    {
        CVector3 walker;
        float height;
    } cases[] = {
        {{1.0f, 2.0f, 1.0f}, 1.0f},  // on a1's floor (world height 3 - 2)
        {{20.0f, 2.0f, 1.0f}, 0.5f}, // off it: b, the highest part without a mesh
    };
    for (const auto& c : cases)
    {
        Tree tree;
        CMesh* floor = makeMesh(floorAt(0.0f, -5.0f, -5.0f, 5.0f, 5.0f));
        tree.a1->setLodMesh(floor, 0);
        floor->release();
        tree.a->transform.setRow(3, {0.0f, -2.0f, 0.0f});
        tree.a1->transform.setRow(3, {0.0f, 3.0f, 0.0f});
        tree.b->transform.setRow(3, {0.0f, 0.5f, 0.0f});
        CObjectHeader* walker = new CObjectHeader("walker");
        walker->setPosition(c.walker);
        // Off the floor the candidates are root at 0, a at -2 and b at 0.5, so 0.5 wins; a1 has a
        // mesh and gives no height there.
        EXPECT_NEAR(tree.root->surfaceHeightTree(walker), c.height, 1e-5);
        walker->release();
    }
}

TEST(CHierarchyNodeTree, AnimatesNodesFromTheirFramesControllers)
{
    // A loaded file: ROOT -> {arm (animated) -> {hand}, base}, as binary and as text.
    std::vector<TestMeshObject> objects{frameObject("ROOT", -1, -1, 1), frameObject("arm", 0, 3, 2),
                                        frameObject("hand", 1, -1, -1),
                                        frameObject("base", 0, -1, -1)};
    // Two keys of a time and x, y, z each: the origin at time 0 and x 4 at time 2. Time 1 is
    // therefore x 2, and time 1.5 is x 3.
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
        // No time passes, so the pose comes from the time just set and the rate of 0.5 has no
        // effect.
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

namespace
{

// The sphere as first computed, every position of every mesh of the subtree taken in turn: the
// computed spheres must match it bit for bit.
void plainSphere(CHierarchyNode& node, CVector3& centre, float& radius)
{
    // Starts at the children: the matrices lead into the node's own space, and its own transform
    // plays no part in the local sphere.
    std::vector<std::pair<const CMesh*, CMatrix43>> below;
    const auto collect = [&](auto& self, CHierarchyNode* first, const CMatrix43& above) -> void
    {
        for (CHierarchyNode* n = first; n != nullptr; n = n->nextSibling)
        {
            CMatrix43 matrix;
            matrixMultiply(matrix, n->transform, above);
            if (n->getBaseMesh() != nullptr)
            {
                below.emplace_back(n->getBaseMesh(), matrix);
            }
            self(self, n->firstChild, matrix);
        }
    };
    collect(collect, node.firstChild, CMatrix43());
    CVector3 low(1e10f, 1e10f, 1e10f);
    CVector3 high(-1e10f, -1e10f, -1e10f);
    const auto extend = [&](const CVector3& p)
    {
        // The argument order matters: std::min and std::max return their first argument when the
        // second is NaN, so such a coordinate leaves the limit unchanged.
        low = CVector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = CVector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    };
    // An own mesh counts even when it has no positions, while meshes below need at least one.
    bool found = node.meshSlots[0] != nullptr;
    if (found)
    {
        // Overwrites the starting limits, so this has to run before the meshes below extend them.
        node.meshSlots[0]->getBounds(low, high);
    }
    for (const auto& [mesh, matrix] : below)
    {
        if (!mesh->positions.empty())
        {
            found = true;
            CVector3 meshLow;
            CVector3 meshHigh;
            mesh->getBounds(meshLow, meshHigh);
            // Only the low and high corners pass through the matrix, not all eight. A mirrored
            // frame can swap them, so each one may move either limit. The centre depends on this
            // choice, so the tested code has to make the same one.
            extend(meshLow.transformPoint(matrix));
            extend(meshHigh.transformPoint(matrix));
        }
    }
    centre = CVector3(0.0f, 0.0f, 0.0f);
    if (found)
    {
        centre = vectorAdd(low, high);
        centre.scale(0.5f);
    }
    float r2 = 0.0f;
    if (node.meshSlots[0] != nullptr)
    {
        for (const CVector3& v : node.meshSlots[0]->positions)
        {
            const CVector3 d = vectorSubtract(v, centre);
            // Squared distances save a root per position. A NaN distance loses the comparison and
            // is ignored; one past the float range becomes infinity and wins.
            r2 = std::max(r2, d.dot(d));
        }
        // The mesh's own radius is taken as if measured from centre, and only for the node's own
        // mesh; those below count by position alone.
        r2 = std::max(r2, node.meshSlots[0]->sphereRadius * node.meshSlots[0]->sphereRadius);
    }
    for (const auto& [mesh, matrix] : below)
    {
        for (const CVector3& v : mesh->positions)
        {
            const CVector3 d = vectorSubtract(v.transformPoint(matrix), centre);
            r2 = std::max(r2, d.dot(d));
        }
    }
    radius = std::sqrt(r2);
}

// Bits tell -0.0 from 0.0 and let identical NaNs match, neither of which a float comparison does.
uint32_t bitsOf(float value) { return std::bit_cast<uint32_t>(value); }

void expectPlainSphere(CHierarchyNode& node)
{
    CVector3 centre;
    float radius = 0.0f;
    plainSphere(node, centre, radius);
    SCOPED_TRACE(node.name());
    EXPECT_EQ(bitsOf(node.localCentre.x), bitsOf(centre.x));
    EXPECT_EQ(bitsOf(node.localCentre.y), bitsOf(centre.y));
    EXPECT_EQ(bitsOf(node.localCentre.z), bitsOf(centre.z));
    EXPECT_EQ(bitsOf(node.localRadius), bitsOf(radius));
}

// Trees of every shape the spheres meet: meshes far out below small parents and large parents
// over small children, rotated, scaled and mirrored frames, shared and empty meshes, nodes
// without a mesh, positions at zero of either sign, huge, tiny and not a number.
struct SphereForest
{
    // mt19937 gives a fixed sequence for a seed, so a failure can be repeated from the seed in the
    // trace.
    explicit SphereForest(uint32_t seed) : random(seed)
    {
        // Zero of either sign, tiny values, of which -1e-38 is below the normal float range, one
        // whose square overflows, and NaN.
        const float specials[] = {0.0f, -0.0f, 1e-30f, -1e-38f, 3e30f, std::nanf("")};
        for (int i = 0; i < 12; ++i)
        {
            CMesh* mesh = new CMesh();
            const int count = i == 0 ? 0 : int(random() % 40) + 1;
            const float size = std::ldexp(1.0f, int(random() % 16) - 8);
            for (int p = 0; p < count; ++p)
            {
                mesh->positions.push_back({size * unit(), size * unit(), size * unit()});
            }
            // The last three meshes get one odd y and one odd x, which may fall on the same
            // position.
            if (i >= 9 && count > 0)
            {
                mesh->positions[random() % count].y = specials[random() % 6];
                mesh->positions[random() % count].x = specials[random() % 6];
            }
            // Runs after the odd values are in, so that sphereRadius belongs to the final
            // positions.
            mesh->computeBoundingSphere();
            meshes.push_back(mesh);
        }
    }
    ~SphereForest()
    {
        for (CMesh* mesh : meshes)
        {
            mesh->release();
        }
    }

    // From -1 to 1 in steps of 0.001. The cast to int comes before the subtraction, which would
    // wrap in unsigned arithmetic.
    float unit() { return float(int(random() % 2001) - 1000) / 1000.0f; }

    CMatrix43 frame()
    {
        CMatrix43 matrix;
        // The last two vectors can be neither zero nor parallel: y is at most as large as z in the
        // first and at least 1.5 times z in the second.
        matrix.setFrame({unit() * 50.0f, unit() * 50.0f, unit() * 50.0f},
                        {unit(), unit(), unit() + 2.0f}, {unit(), 1.5f, unit()});
        // A size from 1/4 to 4, negative about one time in four, which mirrors the frame.
        const float scale = std::ldexp(1.0f, int(random() % 5) - 2) * (random() % 4 ? 1 : -1);
        for (int i = 0; i < 3; ++i)
        {
            // Rows 0 to 2 hold the axes; row 3, the translation, is not scaled.
            matrix.setRow(i, vectorScale(scale, matrix.row(i)));
        }
        return matrix;
    }

    CMesh* someMesh() { return random() % 5 == 0 ? nullptr : meshes[random() % meshes.size()]; }

    // A tree of up to depth levels below root, every node listed.
    void grow(CHierarchyNode* node, int depth, std::vector<CHierarchyNode*>& nodes)
    {
        nodes.push_back(node);
        node->transform = frame();
        node->setLodMesh(someMesh(), 0);
        // At most three children each, so depth 4 gives up to 1 + 3 + 9 + 27 + 81 = 121 nodes.
        const int children = depth > 0 ? int(random() % 4) : 0;
        for (int i = 0; i < children; ++i)
        {
            char name[16];
            std::snprintf(name, sizeof name, "n%zu", nodes.size());
            auto* child = new CHierarchyNode(name);
            node->addChild(child);
            grow(child, depth - 1, nodes);
        }
    }

    std::mt19937 random;
    // Each pointer stands for one reference that the destructor releases, so a forest must not be
    // copied.
    std::vector<CMesh*> meshes;
};

} // namespace

TEST(CHierarchyNodeTree, SpheresMatchTheFullWalkOfEveryPositionBitForBit)
{
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        SCOPED_TRACE(seed);
        SphereForest forest(seed);
        CHierarchyNode* root = new CHierarchyNode("root");
        std::vector<CHierarchyNode*> nodes;
        forest.grow(root, 4, nodes);
        for (CHierarchyNode* node : nodes)
        {
            // Parents come first in the list, so a parent is checked before the spheres below it
            // are made anew.
            node->computeBoundingSphere();
            expectPlainSphere(*node);
        }
        root->release();
    }
}

// Built from frames, every node's sphere is made once the whole tree stands.
TEST(CHierarchyNodeTree, BuiltTreesHoldThePlainSphereOnEveryNode)
{
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE(seed);
        SphereForest forest(seed);
        const int count = 30;
        // Sized once: the links below point at elements, so the vector must not grow.
        std::vector<MeshFrame> frames(count);
        for (int i = 0; i < count; ++i)
        {
            std::snprintf(frames[i].name, sizeof(frames[i].name), "f%d", i);
            frames[i].transform = forest.frame();
            frames[i].mesh = CRef<CMesh>(forest.someMesh());
            if (i > 0) // under an earlier frame, as its first child or its last one's sibling
            {
                // An earlier index as parent rules out loops and makes frame 0 the root.
                MeshFrame* parent = &frames[forest.random() % i];
                // Holds the address of a link, so an empty firstChild and the end of a sibling
                // chain are filled the same way.
                MeshFrame** link = &parent->firstChild;
                while (*link != nullptr)
                {
                    link = &(*link)->nextSibling;
                }
                *link = &frames[i];
            }
        }
        CHierarchyNode* root = new CHierarchyNode("root");
        root->buildFromFrame(&frames[0], true);
        const std::vector<CHierarchyNode*> nodes = root->collectSubtree(nullptr);
        EXPECT_EQ(nodes.size(), size_t(count));
        for (CHierarchyNode* node : nodes)
        {
            expectPlainSphere(*node);
            // Only the node's own transform is applied here, not the parents'.
            EXPECT_EQ(node->worldCentre, node->localCentre.transformPoint(node->transform));
        }
        root->release();
    }
}

// Positions are taken four at a time with the rest one by one: the farthest one, one that is
// not a number and one that squares past the float range count the same in every place.
TEST(CHierarchyNodeTree, SpheresCountEveryPlaceOfTheFarthestPosition)
{
    // 90 outreaches the others, which stay within 1 on each axis. 2e19 squared is 4e38, past the
    // float limit of about 3.4e38, and becomes infinity.
    const CVector3 odd[] = {{90.0f, -3.0f, 7.0f},
                            {std::nanf(""), 1.0f, 2.0f},
                            {1.0f, 2e19f, -1.0f},
                            {-0.0f, 0.0f, -0.0f}};
    SphereForest forest(7);
    // Up to 9 covers no full group of four, one and two, with every remainder from 0 to 3.
    for (int count = 1; count <= 9; ++count)
    {
        for (int place = 0; place < count; ++place)
        {
            for (const CVector3& special : odd)
            {
                SCOPED_TRACE(testing::Message() << count << " " << place << " " << special.x);
                CMesh* mesh = new CMesh();
                for (int i = 0; i < count; ++i)
                {
                    mesh->positions.push_back(
                        i == place ? special
                                   : CVector3{forest.unit(), forest.unit(), forest.unit()});
                }
                CHierarchyNode* root = new CHierarchyNode("root");
                CHierarchyNode* child = new CHierarchyNode("child");
                root->addChild(child);
                root->setLodMesh(mesh, 0);  // taken as it stands
                child->setLodMesh(mesh, 0); // taken through the child's frame
                child->transform = forest.frame();
                root->computeBoundingSphere();
                expectPlainSphere(*root);
                child->computeBoundingSphere();
                expectPlainSphere(*child);
                root->release();
                mesh->release();
            }
        }
    }
}

// A tree built again from the same frames takes the spheres kept from the first build only while
// nothing they were made from has changed: each change below comes between two builds, and both
// trees keep the plain sphere on every node.
TEST(CHierarchyNodeTree, TreesBuiltAgainHoldThePlainSphereAfterAnyChange)
{
    const struct
    {
        const char* change;
        // Captureless lambdas convert to this plain function pointer; frames are changed in place
        // so that the second build meets the same objects.
        void (*apply)(std::vector<MeshFrame>& frames, CMesh& shared);
    } cases[] = {
        {"nothing", [](std::vector<MeshFrame>&, CMesh&) {}},
        {"a frame moved",
         [](std::vector<MeshFrame>& frames, CMesh&) { frames[3].transform.m[3][1] += 2.0f; }},
        {"a position moved",
         [](std::vector<MeshFrame>&, CMesh& shared) { shared.positions[1].x += 40.0f; }},
        {"a mesh scaled", [](std::vector<MeshFrame>&, CMesh& shared) { shared.scale(3.0f); }},
        {"a position added",
         [](std::vector<MeshFrame>&, CMesh& shared) {
             shared.positions.push_back({0.0f, 90.0f, 0.0f});
         }},
        {"a mesh sphere grown",
         [](std::vector<MeshFrame>&, CMesh& shared) { shared.sphereRadius *= 10.0f; }},
        {"a frame's mesh dropped",
         [](std::vector<MeshFrame>& frames, CMesh&) { frames[5].mesh.reset(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.change);
        SphereForest forest(11);
        // Six of the twelve frames use this mesh: 1, 4, 7 and 10 by the first branch, 3 and 11
        // because 1 + i % 8 is 4. It needs two positions or more, since one change writes
        // positions[1].
        CMesh* shared = forest.meshes[4];
        const int count = 12;
        std::vector<MeshFrame> frames(count);
        for (int i = 0; i < count; ++i)
        {
            std::snprintf(frames[i].name, sizeof(frames[i].name), "f%d", i);
            frames[i].transform = forest.frame();
            frames[i].mesh = CRef<CMesh>(i % 3 == 1 ? shared : forest.meshes[1 + i % 8]);
            if (i > 0)
            {
                // A binary tree: frame 5 goes under frame 2. Linking at the head puts later frames
                // first.
                MeshFrame* parent = &frames[(i - 1) / 2];
                frames[i].nextSibling = parent->firstChild;
                parent->firstChild = &frames[i];
            }
        }
        const auto expectPlainSpheres = [count](CHierarchyNode& root)
        {
            const std::vector<CHierarchyNode*> nodes = root.collectSubtree(nullptr);
            EXPECT_EQ(nodes.size(), size_t(count));
            for (CHierarchyNode* node : nodes)
            {
                expectPlainSphere(*node);
            }
        };
        CHierarchyNode* first = new CHierarchyNode("first");
        first->buildFromFrame(&frames[0], true);
        expectPlainSpheres(*first);
        // first stays alive across the change but is not checked again; only new builds must show
        // it.
        c.apply(frames, *shared);
        CHierarchyNode* second = new CHierarchyNode("second");
        second->buildFromFrame(&frames[0], true);
        expectPlainSpheres(*second);
        // A sphere set on one tree's node is that node's own.
        second->firstChild->setBoundingSphere(1.0f, 2.0f, 3.0f, 4.0f);
        CHierarchyNode* third = new CHierarchyNode("third");
        third->buildFromFrame(&frames[0], true);
        // The sphere just set on second must not reach this tree through what the frames keep.
        expectPlainSpheres(*third);
        third->release();
        first->release();
        second->release();
    }
}

// Copies of frames share what is kept of the trees built from them, and each copy has meshes of
// its own: a change to one copy's mesh shows in the spheres of that copy's trees only.
TEST(CHierarchyNodeTree, TreesBuiltFromCopiesOfFramesHoldThePlainSphere)
{
    SphereForest forest(5);
    const int count = 10;
    std::vector<MeshFrame> frames(count);
    for (int i = 0; i < count; ++i)
    {
        std::snprintf(frames[i].name, sizeof(frames[i].name), "f%d", i);
        frames[i].transform = forest.frame();
        // Frames 0 and 8 share a mesh, as do 1 and 9; those of 4 and 7, changed below, are used
        // once.
        frames[i].mesh = CRef<CMesh>(forest.meshes[1 + i % 8]);
        if (i > 0)
        {
            MeshFrame* parent = &frames[(i - 1) / 3];
            frames[i].nextSibling = parent->firstChild;
            parent->firstChild = &frames[i];
        }
    }
    const std::vector<MeshFrame> first = CMeshFrameCache::copyFrames(frames, {}, {});
    const std::vector<MeshFrame> second = CMeshFrameCache::copyFrames(frames, {}, {});
    const struct
    {
        // Each change is followed by builds from other sets: after second moves, first must stay
        // as it was, and second must still show the change when built again.
        const std::vector<MeshFrame>* built;
        int moved; // index of a frame whose mesh gets a far position first, -1 for none
    } steps[] = {{&frames, -1}, {&first, -1}, {&second, 4}, {&first, -1},
                 {&second, -1}, {&frames, 7}, {&first, -1}, {&frames, -1}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(testing::Message()
                     << (step.built == &frames ? "frames" : "a copy") << " " << step.moved);
        if (step.moved >= 0)
        {
            (*step.built)[size_t(step.moved)].mesh->positions.push_back({0.0f, 300.0f, 0.0f});
        }
        CHierarchyNode* root = new CHierarchyNode("root");
        root->buildFromFrame(&(*step.built)[0], true);
        const std::vector<CHierarchyNode*> nodes = root->collectSubtree(nullptr);
        EXPECT_EQ(nodes.size(), size_t(count));
        for (CHierarchyNode* node : nodes)
        {
            expectPlainSphere(*node);
        }
        root->release();
    }
}
