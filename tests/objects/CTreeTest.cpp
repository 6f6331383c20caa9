/*
 * Covers the kinds of tree that object files can name, the transform that activation leaves, and
 * the chains in which CTreeManager holds trees. Each chain joins trees of one kind through their
 * own nextTree pointers, so a tree that is destroyed has to be unlinked from its neighbours. The
 * treeManager pointer leads back to the holder and must be null once the manager has let go or
 * ended.
 */
#include "objects/CTree.h"

#include "ObjectTestFiles.h"
#include "objects/CTreeManager.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr float PI = 3.14159265f;

class TreeFiles : public CObjectFiles
{
  protected:
    CRef<CTree> tree(const char* tag)
    {
        // The same two files are written for each kind, so the tag alone decides which class is
        // built.
        files({{"tree.stf", objectFile(tag, "tree.six", "")},
               {"tree.six", meshWithFrames({{"trunk", -1, 0.5f}})}});
        return load<CTree>("tree.stf");
    }
};
} // namespace

TEST_F(TreeFiles, EachKindIsBuiltByItsOwnTag)
{
    const struct
    {
        const char* tag;
        uint32_t kind;
    } cases[] = {
        {"Tree_Object", CTree::TAG},
        {"Aspen_Tree_Object", CAspenTree::TAG},
        {"Pine_Tree_Object", CPineTree::TAG},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tag);
        CRef<CTree> t = tree(c.tag);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->getTreeKind(), c.kind);
        EXPECT_TRUE(t->isKindOf(c.kind));
        EXPECT_TRUE(t->isKindOf(CTree::TAG));
        EXPECT_TRUE(t->isKindOf(CEntity::TAG));
        EXPECT_FALSE(t->isKindOf(typeTag("STRU")));
    }
    EXPECT_FALSE(tree("Pine_Tree_Object")->isKindOf(CAspenTree::TAG));
}

// Activation turns a tree to one of seven headings, upright and unscaled where it stands.
TEST_F(TreeFiles, TurnsToOneOfSevenHeadings)
{
    // The sector is the heading in sevenths of a turn, rounded down: pi/2 gives 1.75 and so 1, pi
    // gives 3.5 and so 3, 3 pi/2 gives 5.25 and so 5.
    const struct
    {
        CVector3 forward;
        int32_t sector;
    } cases[] = {
        {{0.0f, 0.0f, 1.0f}, 0},
        {{-1.0f, 0.0f, 0.0f}, 1}, // h = pi/2
        {{0.0f, 0.0f, -1.0f}, 3}, // h = pi
        {{1.0f, 0.0f, 0.0f}, 5},  // h = 3 pi/2
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sector);
        CRef<CTree> t = tree("Tree_Object");
        ASSERT_TRUE(t);
        t->transform.setFrame(CVector3(7.0f, 2.0f, -3.0f), c.forward, CVector3(0.0f, 1.0f, 0.0f));
        t->activate();
        EXPECT_EQ(t->headingSector, c.sector);
        // The new angle runs from the x axis towards z and is offset by 15 degrees. Sector 0
        // therefore ends facing about (0.966, 0, 0.259), not the z axis it started from.
        const float a = float(c.sector) * 2.0f * PI / 7.0f + PI / 12.0f;
        EXPECT_NEAR(t->transform.m[2][0], std::cos(a), 1e-5f);
        EXPECT_NEAR(t->transform.m[2][1], 0.0f, 1e-6f);
        EXPECT_NEAR(t->transform.m[2][2], std::sin(a), 1e-5f);
        EXPECT_EQ(t->transform.row(3), CVector3(7.0f, 2.0f, -3.0f));
        EXPECT_FALSE(t->collisionTree); // no collision world in the editor
    }
}

TEST_F(TreeFiles, ComesOutOfActivationUprightAndUnscaled)
{
    CRef<CTree> t = tree("Tree_Object");
    ASSERT_TRUE(t);
    CMatrix43 tilted;
    tilted.setEuler(0.3f, 0.4f, 0.2f, CVector3(1.0f, 2.0f, 3.0f));
    // Only the three axis rows are scaled. Row 3 is the position, which activation must hand back
    // unchanged.
    for (int row = 0; row < 3; ++row)
    {
        for (float& value : tilted.m[row])
        {
            value *= 3.0f;
        }
    }
    t->transform = tilted;
    t->activate();
    EXPECT_NEAR(t->transform.m[1][1], 1.0f, 1e-5f);
    EXPECT_NEAR(t->transform.row(2).length(), 1.0f, 1e-5f);
    EXPECT_NEAR(t->transform.row(0).length(), 1.0f, 1e-5f);
    EXPECT_EQ(t->transform.row(3), CVector3(1.0f, 2.0f, 3.0f));
}

TEST(CTreeManager, ChainsTreesOfOneKindNewestFirst)
{
    CTreeManager manager("TreeManager");
    // The trees are declared after the manager, so they are destroyed before it and leave their
    // chains while it still exists.
    CAspenTree first(nullptr, nullptr);
    CPineTree pine(nullptr, nullptr);
    CAspenTree second(nullptr, nullptr);
    manager.addTree(&first);
    manager.addTree(&pine);
    manager.addTree(&second);
    EXPECT_EQ(manager.treeCount(), 3);
    // Chains keep the order in which their kinds first arrived: the aspens stay at 0 although the
    // second one came after the pine.
    ASSERT_EQ(manager.chains().size(), 2u);
    EXPECT_EQ(manager.chains()[0], &second);
    EXPECT_EQ(second.nextTree, &first);
    EXPECT_EQ(first.nextTree, nullptr);
    EXPECT_EQ(manager.chains()[1], &pine);
    EXPECT_STREQ(manager.name(), "TreeManager");
}

namespace
{
// Each chain from its head, in order.
std::vector<std::vector<const CTree*>> chainsOf(const CTreeManager& manager)
{
    std::vector<std::vector<const CTree*>> chains;
    for (const CTree* head : manager.chains())
    {
        chains.emplace_back();
        for (const CTree* tree = head; tree != nullptr; tree = tree->nextTree)
        {
            chains.back().push_back(tree);
        }
    }
    return chains;
}
} // namespace

// A tree destroyed while the manager holds it leaves its chain, wherever it stands there; the
// next tree of its kind then joins the chain that is left.
TEST(CTreeManager, ATreeDestroyedWhileHeldLeavesItsChain)
{
    using Chains =
        std::vector<std::vector<int>>; // indices into the trees, each chain from its head
    // Tree 1 is the head of the aspen chain and tree 0 its tail. Tree 2 is the only pine, so its
    // whole chain goes and a single one is left.
    const struct
    {
        int destroyed; // 0 and 1: the aspens, older first; 2: the pine
        Chains left;
    } cases[] = {
        {1, {{0}, {2}}},
        {0, {{1}, {2}}},
        {2, {{1, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.destroyed);
        CTreeManager manager("TreeManager");
        std::vector<CTree*> trees = {new CAspenTree(nullptr, nullptr),
                                     new CAspenTree(nullptr, nullptr),
                                     new CPineTree(nullptr, nullptr)};
        for (CTree* tree : trees)
        {
            manager.addTree(tree);
        }
        // Drops the one reference made by new. The manager takes none of its own, so the tree is
        // destroyed here while still in its chain.
        trees[size_t(c.destroyed)]->release();
        // The indices are turned into pointers after the release; none of them names the destroyed
        // tree.
        std::vector<std::vector<const CTree*>> expected;
        for (const std::vector<int>& chain : c.left)
        {
            expected.emplace_back();
            for (int index : chain)
            {
                expected.back().push_back(trees[size_t(index)]);
            }
        }
        EXPECT_EQ(manager.treeCount(), 2);
        EXPECT_EQ(chainsOf(manager), expected);

        CTree* later = new CAspenTree(nullptr, nullptr);
        manager.addTree(later);
        EXPECT_EQ(manager.treeCount(), 3);
        EXPECT_EQ(manager.chains()[0], later);
        // The aspens are chain 0 in each case, so the newcomer must point at whichever aspen
        // headed that chain before.
        EXPECT_EQ(later->nextTree, expected[0][0]);
        later->release();
        // The pointer to the destroyed tree is taken out, so the loop releases only the two
        // survivors.
        trees.erase(trees.begin() + c.destroyed);
        for (CTree* tree : trees)
        {
            tree->release();
        }
        EXPECT_EQ(manager.treeCount(), 0);
        EXPECT_TRUE(manager.chains().empty());
    }
}

// Trees outlive the manager that let them go, and a tree added twice stands in its chain once.
TEST(CTreeManager, LetsGoOfTheTreesItHolds)
{
    CRef<CTree> aspen = CRef<CTree>::adopt(new CAspenTree(nullptr, nullptr));
    CRef<CTree> pine = CRef<CTree>::adopt(new CPineTree(nullptr, nullptr));
    {
        CTreeManager manager("TreeManager");
        manager.addTree(aspen.get());
        // The second call must change nothing. A tree linked to itself would also keep chainsOf
        // from ever ending.
        manager.addTree(aspen.get());
        manager.addTree(pine.get());
        EXPECT_EQ(manager.treeCount(), 2);
        EXPECT_EQ(chainsOf(manager),
                  (std::vector<std::vector<const CTree*>>{{aspen.get()}, {pine.get()}}));
        manager.clear();
        EXPECT_EQ(manager.treeCount(), 0);
        EXPECT_EQ(aspen->treeManager, nullptr);
        // The pine is held again when the manager goes out of scope, so this time its destructor,
        // not clear, has to reset the tree's pointers.
        manager.addTree(pine.get());
    }
    EXPECT_EQ(pine->treeManager, nullptr);
    EXPECT_EQ(pine->nextTree, nullptr);
}
