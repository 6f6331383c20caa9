/*
 * Drives a fire trail by hand and checks how it is laid, extended, closed and searched. With a
 * flame list set, a new trail joins it at the head and is counted twice, once for the list and
 * once for its creator. Extending hands back the trail to go on with, which may be a new one, so
 * the caller must keep the returned pointer. Point searches go through that same list and report
 * the owner of the trail that was hit.
 */
#include "weapons/CFireTrail.h"

#include "core/CHierarchyNode.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

namespace
{
// The dropper at the ground (no terrain: flat at 0), driving toward -z, its frame the identity.
constexpr float DROP_HEIGHT = 0.09f;

CVector3 at(float z) { return {0.0f, DROP_HEIGHT, z}; }

class FlameList : public ::testing::Test
{
  protected:
    // The constructor of a trail joins whatever list this global points at, so it has to be set
    // before a test makes its first trail.
    void SetUp() override { gFlameList = &flames; }
    // Runs before the fixture's members are destroyed, so the global never points at a dead list;
    // the test without a list relies on finding it null.
    void TearDown() override { gFlameList = nullptr; }

    // Declared before the list, hence destroyed after it: trails still listed at the end can let
    // go of their owner while the fixture's own reference lives.
    CRef<CHierarchyNode> owner = CRef<CHierarchyNode>::adopt(new CHierarchyNode("burner"));
    CListedObjectList flames;
    CMatrix43 frame;
};

// Gives the position of an end tile in the table, or 4 when the tile is not an end tile, so a
// result below 4 doubles as a membership test. Tile 15 gives row 1, whose middle tiles are 5 and
// 6.
int endRow(uint8_t tile)
{
    const uint8_t ends[4] = {11, 15, 0, 4};
    return static_cast<int>(std::find(std::begin(ends), std::end(ends), tile) - ends);
}
} // namespace

TEST_F(FlameList, ANewTrailLaysThreeSectionsAheadOfTheDropPoint)
{
    auto* trail = new CFireTrail(at(0.0f), frame, owner.get());
    EXPECT_EQ(trail->count, 3);
    EXPECT_FLOAT_EQ(trail->life, 15.0f);
    // The last section lies at the drop point and the others at steps of 1.9 toward +z. Three
    // sections enclose two quads, with centres halfway between them: (3.8 + 1.9) / 2 = 2.85 and
    // 0.95.
    const float z[3] = {3.8f, 1.9f, 0.0f};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(trail->sections[i][0], (CVector3{-1.7f, 0.09f, z[i]}));
        EXPECT_EQ(trail->sections[i][1], (CVector3{1.7f, 0.09f, z[i]}));
    }
    EXPECT_FLOAT_EQ(trail->centres[0].z, 2.85f);
    EXPECT_FLOAT_EQ(trail->centres[1].z, 0.95f);
    EXPECT_FLOAT_EQ(trail->centres[1].y, 0.09f);
    // The bounds have y 0 at both ends although the sections lie at 0.09, so they describe an
    // area, not a height range.
    EXPECT_EQ(trail->boundsMin, (CVector3{-1.7f, 0.0f, 0.0f}));
    EXPECT_EQ(trail->boundsMax, (CVector3{1.7f, 0.0f, 3.8f}));
    const uint8_t starts[4] = {8, 12, 3, 7};
    EXPECT_NE(std::find(std::begin(starts), std::end(starts), trail->tiles[0]), std::end(starts));
    EXPECT_LT(endRow(trail->tiles[1]), 4);
    // The list holds one reference, the creator the other; the owner gains one.
    EXPECT_EQ(flames.head, trail);
    EXPECT_EQ(flames.count, 1);
    EXPECT_EQ(trail->refCount(), 2);
    EXPECT_EQ(owner->refCount(), 2);
    // Gives up the creator's reference only; the list still holds its own.
    trail->release();
}

TEST_F(FlameList, ExtendingAddsASectionEveryOnePointNineUnits)
{
    CFireTrail* trail = new CFireTrail(at(0.0f), frame, owner.get());
    // 1.8 from the last section at z 0 is less than the 1.9 spacing, while 2.0 in the next call is
    // enough.
    EXPECT_EQ(trail->extend(at(-1.8f), frame), trail);
    EXPECT_EQ(trail->count, 3); // too near the last section: nothing added
    EXPECT_EQ(trail->extend(at(-2.0f), frame), trail);
    EXPECT_EQ(trail->count, 4);
    EXPECT_EQ(trail->sections[3][1], (CVector3{1.7f, 0.09f, -2.0f}));
    EXPECT_FLOAT_EQ(trail->centres[2].z, -1.0f);
    EXPECT_FLOAT_EQ(trail->boundsMin.z, -2.0f);
    for (int c = 4; c < CGroundStrip::MAX_SECTIONS; ++c)
    {
        // Section c lands at z = -2(c - 2), for instance -4 for c = 4. Each step is 2.0 long and
        // so clears the spacing, adding exactly one section per call.
        ASSERT_EQ(trail->extend(at(-2.0f * static_cast<float>(c - 2)), frame), trail);
        ASSERT_EQ(trail->count, c + 1);
        // The quad before the end takes a middle tile of the end tile's row.
        const uint8_t middle = trail->tiles[c - 2];
        EXPECT_TRUE(middle % 4 == 1 || middle % 4 == 2) << int(middle);
        EXPECT_EQ(middle / 4, endRow(trail->tiles[c - 1]));
    }
    // Full: the next extension starts a new trail at the drop point and lets the old one go to
    // the list.
    CFireTrail* next = trail->extend(at(-40.0f), frame);
    ASSERT_NE(next, trail);
    EXPECT_EQ(next->count, 3);
    EXPECT_EQ(next->sections[2][0].z, -40.0f);
    EXPECT_EQ(next->owner.get(), owner.get());
    EXPECT_EQ(flames.head, next);
    EXPECT_EQ(flames.tail, trail);
    EXPECT_EQ(flames.count, 2);
    EXPECT_EQ(trail->refCount(), 1);
    next->release();
}

TEST_F(FlameList, AnAgeingTrailClosesBelowTenSecondsOfLife)
{
    CFireTrail* trail = new CFireTrail(at(0.0f), frame, nullptr);
    // Exactly 10 still extends; the limit is exclusive.
    trail->life = 10.0f;
    EXPECT_EQ(trail->extend(at(-2.0f), frame), trail);
    trail->life = 9.99f;
    // The point equals that of the last section, where spacing alone would add nothing and return
    // the same trail. A new trail comes back all the same, so age decides before distance.
    CFireTrail* next = trail->extend(at(-2.0f), frame);
    EXPECT_NE(next, trail);
    EXPECT_EQ(trail->count, 4);
    next->release();
}

TEST_F(FlameList, APointIsInTheFlamesWithinOnePointFiveOfAQuadCentre)
{
    CFireTrail* trail = new CFireTrail(at(0.0f), frame, owner.get());
    // The first quad's centre, at z 2.85, more than 1.5 from the other centre at 0.95, so the
    // sideways cases depend on this quad alone.
    const float c0 = trail->centres[0].z;
    const struct
    {
        CVector3 point;
        bool inside;
    } cases[] = {
        {{0.0f, 0.09f, c0}, true},      {{1.5f, 0.09f, c0}, false}, // exactly 1.5 from the centre
        {{1.499f, 0.09f, c0}, true},                                //
        {{0.0f, 0.09f, 0.0f}, true},                                // on the bounds' edge
        {{0.0f, 0.09f, -0.01f}, false}, // near a centre but outside the bounds
        {{0.0f, 5.0f, c0}, false},      // above the strip
        {{0.0f, 1.5f, c0}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.y << " " << c.point.z);
        EXPECT_EQ(trail->containsPoint(c.point), c.inside);
        CObjectHeader* found = nullptr;
        EXPECT_EQ(isPointInFlames(c.point, &found), c.inside);
        EXPECT_EQ(found, c.inside ? owner.get() : nullptr);
    }
    trail->release();
}

TEST_F(FlameList, TheNewestOfOverlappingTrailsNamesTheOwner)
{
    CRef<CHierarchyNode> second = CRef<CHierarchyNode>::adopt(new CHierarchyNode("second"));
    CRef<CFireTrail> older = CRef<CFireTrail>::adopt(new CFireTrail(at(0.0f), frame, owner.get()));
    // Starts 0.5 further on, so this trail covers z 0.5 to 4.3 and the older one 0 to 3.8.
    CRef<CFireTrail> newer = CRef<CFireTrail>::adopt(new CFireTrail(at(0.5f), frame, second.get()));
    CObjectHeader* found = nullptr;
    // The older trail's centre at 0.95 is closer to z 1.0 than the newer one's at 1.45, yet the
    // newer owner is named: list order decides, not distance.
    EXPECT_TRUE(isPointInFlames(at(1.0f), &found));
    EXPECT_EQ(found, second.get());
    // z 0.2 lies before the newer trail's bounds, so the search must go on to the older one. A
    // null owner pointer is accepted.
    EXPECT_TRUE(isPointInFlames(at(0.2f), nullptr));
}

TEST(FlamesWithoutAList, NothingBurnsAndTheOwnerIsCleared)
{
    ASSERT_EQ(gFlameList, nullptr);
    CRef<CHierarchyNode> owner = CRef<CHierarchyNode>::adopt(new CHierarchyNode("burner"));
    CRef<CFireTrail> trail =
        CRef<CFireTrail>::adopt(new CFireTrail(at(0.0f), CMatrix43(), owner.get()));
    EXPECT_EQ(trail->refCount(), 1); // only the creator's: there is no list to join
    // Starts non-null to show that a miss overwrites the caller's pointer instead of leaving it
    // alone.
    CObjectHeader* found = owner.get();
    EXPECT_FALSE(isPointInFlames(at(1.0f), &found));
    EXPECT_EQ(found, nullptr);
}
