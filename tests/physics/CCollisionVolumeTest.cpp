#include "physics/CCollisionVolume.h"

#include "core/CHierarchyNode.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// A root with two group children, each with two leaves: seven volumes.
std::unique_ptr<CCollisionVolume> makeTree(CObjectHeader* owner,
                                           std::vector<CCollisionVolume*>& all)
{
    auto root = std::make_unique<CCollisionVolume>(owner);
    all.push_back(root.get());
    for (int g = 0; g < 2; ++g)
    {
        auto group = std::make_unique<CCollisionVolume>(owner);
        all.push_back(group.get());
        for (int leaf = 0; leaf < 2; ++leaf)
        {
            auto volume = std::make_unique<CCollisionVolume>(owner);
            all.push_back(volume.get());
            group->addChild(std::move(volume));
        }
        root->addChild(std::move(group));
    }
    return root;
}
} // namespace

TEST(CCollisionVolume, SetsTheStaticFlagOverTheWholeTree)
{
    CHierarchyNode* owner = new CHierarchyNode("owner");
    std::vector<CCollisionVolume*> all;
    auto root = makeTree(owner, all);
    ASSERT_EQ(all.size(), 7u);
    root->setStatic(false);
    for (const CCollisionVolume* volume : all)
    {
        EXPECT_FALSE(volume->isStatic());
    }
    root->setStatic(true);
    for (const CCollisionVolume* volume : all)
    {
        EXPECT_TRUE(volume->isStatic());
    }
    all[1]->setStatic(false); // a group and its leaves only
    EXPECT_TRUE(root->isStatic());
    EXPECT_FALSE(all[2]->isStatic());
    EXPECT_TRUE(all[4]->isStatic());

    // A moving child makes its new parent moving.
    auto moving = std::make_unique<CCollisionVolume>(owner);
    moving->setStatic(false);
    root->addChild(std::move(moving));
    EXPECT_FALSE(root->isStatic());
    EXPECT_EQ(root->children.back()->parent, root.get());
    owner->release();
}

TEST(CCollisionVolume, AnswersForItsOwnerAndNeverCollidesAsAGroup)
{
    CHierarchyNode* owner = new CHierarchyNode("owner");
    CCollisionVolume group(owner);
    CCollisionVolume other(owner);
    EXPECT_TRUE(group.isOwnerAlive());
    owner->die();
    EXPECT_FALSE(group.isOwnerAlive());
    EXPECT_EQ(group.getType(), CCollisionVolume::GROUP_TYPE);
    EXPECT_FALSE(group.collide(&other));
    EXPECT_FALSE(group.testType0(&other));
    EXPECT_FALSE(group.testMovingBox(&other));
    EXPECT_FALSE(group.testOrientedBox(&other));
    EXPECT_FALSE(group.testType3(&other));
    EXPECT_FALSE(group.testSegment(&other));
    EXPECT_FALSE(group.testFixedBox(&other));
    EXPECT_FALSE(group.testSphere(&other));
    owner->release();
}
