/*
 * Exercises the behaviour that collision volumes share: the static flag and bounds of a tree, the
 * overlap tests, and the solver for a moving edge. Flags set on a volume pass down to its
 * children, while adding a moving child changes its parent. Updating a moving group updates the
 * children first-hand and encloses their results, so bounds are read after update(). The expected
 * numbers are small enough to check by hand.
 */
#include "physics/CCollisionVolume.h"

#include "core/CHierarchyNode.h"
#include "physics/CBoxVolumes.h"
#include "physics/CContact.h"
#include "physics/CShapeVolumes.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// A root with two group children, each with two leaves: seven volumes.
std::unique_ptr<CCollisionVolume> makeTree(CObjectHeader* owner,
                                           std::vector<CCollisionVolume*>& all)
{
    // Volumes are recorded parent first: index 0 is the root, 1 and 4 are the groups, 2 and 3 the
    // leaves of the first, 5 and 6 those of the second. The tests rely on these indices.
    auto root = std::make_unique<CCollisionVolume>(owner);
    all.push_back(root.get());
    for (int g = 0; g < 2; ++g)
    {
        auto group = std::make_unique<CCollisionVolume>(owner);
        all.push_back(group.get());
        for (int leaf = 0; leaf < 2; ++leaf)
        {
            auto volume = std::make_unique<CCollisionVolume>(owner);
            // The raw pointer is taken before the move empties the unique_ptr. It stays good
            // afterwards because the volume itself doesn't move, but only as long as the returned
            // root lives.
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
    // Guards the fixed indices used below.
    ASSERT_EQ(all.size(), 7u);
    root->setStatic(false);
    for (const CCollisionVolume* volume : all)
    {
        EXPECT_FALSE(volume->isStatic());
    }
    // Setting the flag back shows that it works in both directions and leaves the tree static for
    // the next step.
    root->setStatic(true);
    for (const CCollisionVolume* volume : all)
    {
        EXPECT_TRUE(volume->isStatic());
    }
    all[1]->setStatic(false); // a group and its leaves only
    EXPECT_TRUE(root->isStatic());
    EXPECT_FALSE(all[2]->isStatic());
    // Index 4 is the other group, which must not be touched by a change to its sibling.
    EXPECT_TRUE(all[4]->isStatic());

    // A moving child makes its new parent moving.
    auto moving = std::make_unique<CCollisionVolume>(owner);
    moving->setStatic(false);
    root->addChild(std::move(moving));
    // The root was static until now, so the change can only have come from addChild().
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
    // The owner is only marked dead and not yet released, so the volume can still ask it.
    owner->die();
    EXPECT_FALSE(group.isOwnerAlive());
    EXPECT_EQ(group.getType(), CCollisionVolume::GROUP_TYPE);
    // A plain volume has no shape of its own, so each pair test answers false even against another
    // volume of the same owner.
    EXPECT_FALSE(group.collide(&other));
    EXPECT_FALSE(group.testMovingBox(&other));
    EXPECT_FALSE(group.testOrientedBox(&other));
    EXPECT_FALSE(group.testSegmentVolume(&other));
    EXPECT_FALSE(group.testSweptBox(&other));
    EXPECT_FALSE(group.testBspVolume(&other));
    EXPECT_FALSE(group.testBoxOverlap(&other));
    owner->release();
}

// All spheres have radius 1, so the limit is a distance of 2 along an axis for the bounds and a
// distance of 2 between centres for the spheres. Exactly 2 counts as touching and 2.5 is apart. At
// (1.9, 1.9, 0) each axis is within 2, but the centres are about 2.69 apart, so only the bounds
// overlap.
TEST(CCollisionVolume, OverlapsWhenBoundsOrSpheresOnlyTouch)
{
    const struct
    {
        const char* name;
        CVector3 centre;
        float radius;
        bool bounds;
        bool spheres;
    } cases[] = {
        {"sharing a face", {2.0f, 0.0f, 0.0f}, 1.0f, true, true},
        {"apart in x", {2.5f, 0.0f, 0.0f}, 1.0f, false, false},
        {"apart in z", {0.0f, 0.0f, -2.5f}, 1.0f, false, false},
        {"apart in y", {0.0f, 2.5f, 0.0f}, 1.0f, false, false},
        {"corners of the bounds only", {1.9f, 1.9f, 0.0f}, 1.0f, true, false},
    };
    const CSphereVolume centre(nullptr, {0.0f, 0.0f, 0.0f}, 1.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CSphereVolume other(nullptr, c.centre, c.radius);
        EXPECT_EQ(centre.boundsOverlap(other), c.bounds);
        // The bounds test must give the same answer from either side.
        EXPECT_EQ(other.boundsOverlap(centre), c.bounds);
        EXPECT_EQ(centre.spheresOverlap(other), c.spheres);
    }
}

TEST(CCollisionVolume, BoundsItsShapesAndAMovingGroupByTheUnionOfItsChildren)
{
    // The ends are given with mixed larger and smaller coordinates, so the bounds have to be
    // sorted per axis.
    const CSegmentVolume segment(nullptr, {4.0f, -1.0f, 2.0f}, {0.0f, 3.0f, 2.0f});
    EXPECT_EQ(segment.boundsMin, (CVector3{0.0f, -1.0f, 2.0f}));
    EXPECT_EQ(segment.boundsMax, (CVector3{4.0f, 3.0f, 2.0f}));
    EXPECT_EQ(segment.localCentre, (CVector3{2.0f, 1.0f, 2.0f}));
    EXPECT_EQ(segment.currentCentre, (CVector3{4.0f, -1.0f, 2.0f})); // the first end
    // Half the segment's length: the ends differ by (4, -4, 0), and half of that is (2, -2, 0), of
    // length sqrt(8).
    EXPECT_FLOAT_EQ(segment.radius, std::sqrt(8.0f));

    CHierarchyNode* owner = new CHierarchyNode("owner");
    owner->transform.setRow(3, {10.0f, 0.0f, 0.0f});
    const CFixedBoxVolume fixed(owner, {3.0f, 4.0f, 2.0f}, {-3.0f, -4.0f, 0.0f});
    // The limits have their middle at (0, 0, 1), which the owner's position shifts to x = 10. The
    // half sides 3, 4 and 1 give the radius sqrt(9 + 16 + 1) = sqrt(26).
    EXPECT_EQ(fixed.currentCentre, (CVector3{10.0f, 0.0f, 1.0f}));
    EXPECT_FLOAT_EQ(fixed.radius, std::sqrt(26.0f));

    CCollisionVolume group(owner);
    group.addChild(std::make_unique<CMovingBoxVolume>(owner, CVector3{1.0f, 1.0f, 1.0f},
                                                      CVector3{-1.0f, -1.0f, -1.0f}));
    group.addChild(std::make_unique<CSphereVolume>(owner, CVector3{10.0f, 5.0f, 0.0f}, 1.0f));
    // The moving box makes the group moving, as its bounds must then be rebuilt on update.
    EXPECT_FALSE(group.isStatic());
    CContact unregistered(&group, nullptr, 0.0f, nullptr);
    // A contact left from before, set by hand so that its removal by update() can be seen.
    group.contact = &unregistered;
    group.update(7);
    EXPECT_EQ(group.updateStamp, 7);
    EXPECT_EQ(group.contact, nullptr);
    EXPECT_EQ(group.children[0]->updateStamp, 7);
    // The box's radius, sqrt(3), sets both x limits around the owner at 10 and the lower y limit.
    // The sphere at y = 5 with radius 1 reaches higher, to 6, and sets the upper one.
    const float r = std::sqrt(3.0f);
    EXPECT_FLOAT_EQ(group.boundsMin.x, 10.0f - r);
    EXPECT_FLOAT_EQ(group.boundsMin.y, -r);
    EXPECT_FLOAT_EQ(group.boundsMax.y, 6.0f);
    EXPECT_FLOAT_EQ(group.boundsMax.x, 10.0f + r);
    owner->release();
}

// One end of the edge moves from p0 to p1 and the other from p2 to p3 as t goes from 0 to 1. The
// solver looks in x and y for the moment the edge passes q, and returns that t, the fraction s
// along the edge and the height z there.
TEST(CCollisionVolume, SolvesWhereASweptEdgePassesOverAPoint)
{
    // In the first case the ends at t = 0.5 are (0, -1, 2) and (0, 1, 4), so y = 0.5 lies at s =
    // 1.5 / 2 = 0.75 and z = 2 + 0.75 * 2 = 3.5. An edge that doesn't move has no single time of
    // crossing and is refused. Reaching x = 3 would need t = 2, past the end of the step. In the
    // last case the edge lines up at t = 0, where both ends coincide and s has no meaning.
    const struct
    {
        const char* name;
        CVector3 p0, p1, p2, p3, q;
        bool found;
        float t, s, z;
    } cases[] = {
        // The edge x = -1..1 as t runs, y from -1 (height 2) to 1 (height 4).
        {"crossed half way",
         {-1.0f, -1.0f, 2.0f},
         {1.0f, -1.0f, 2.0f},
         {-1.0f, 1.0f, 4.0f},
         {1.0f, 1.0f, 4.0f},
         {0.0f, 0.5f, 0.0f},
         true,
         0.5f,
         0.75f,
         3.5f},
        {"fixed edge through the point",
         {0.0f, -1.0f, 0.0f},
         {0.0f, -1.0f, 0.0f},
         {0.0f, 1.0f, 0.0f},
         {0.0f, 1.0f, 0.0f},
         {0.0f, 0.0f, 0.0f},
         false,
         0.0f,
         0.0f,
         0.0f},
        {"passing beside it",
         {-1.0f, -1.0f, 2.0f},
         {1.0f, -1.0f, 2.0f},
         {-1.0f, 1.0f, 4.0f},
         {1.0f, 1.0f, 4.0f},
         {3.0f, 0.0f, 0.0f},
         false,
         0.0f,
         0.0f,
         0.0f},
        {"an edge of no length at the answer",
         {0.0f, 0.0f, 0.0f},
         {1.0f, 0.0f, 0.0f},
         {0.0f, 0.0f, 0.0f},
         {1.0f, 2.0f, 0.0f},
         {-1.0f, 0.0f, 0.0f},
         false,
         0.0f,
         0.0f,
         0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        float t = -1.0f;
        float s = -1.0f;
        float z = -1.0f;
        ASSERT_EQ(solveSweptEdgePoint(c.p0, c.p1, c.p2, c.p3, c.q, t, s, z), c.found);
        // The three results are compared only after a hit; what they hold after a miss is left
        // open.
        if (c.found)
        {
            EXPECT_FLOAT_EQ(t, c.t);
            EXPECT_FLOAT_EQ(s, c.s);
            EXPECT_FLOAT_EQ(z, c.z);
        }
    }
}
