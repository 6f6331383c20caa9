/*
 * Checks an effect marker as a passive object that is placed once, passes no update on, saves
 * nothing and is touched through the proximity list. The second test joins a counting subclass to
 * that global list, announces a source with a kind mask and counts the touches, so distance, mask
 * and the reference held by the list are checked together.
 */
#include "weapons/CAttachedEffect.h"

#include "core/CList.h"
#include "core/ProximityList.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace
{
// A node that counts its updates.
class CCountingChild : public CHierarchyNode
{
  public:
    CCountingChild() : CHierarchyNode("child") {}
    void update(float dt) override
    {
        ++updates;
        CHierarchyNode::update(dt);
    }
    int updates = 0;
};

// Counts the sources it is told about.
class CCountingMarker : public CAttachedEffect
{
  public:
    CCountingMarker(uint32_t effectKind, const CVector3* at, float effectRadius)
        : CAttachedEffect(effectKind, at, effectRadius)
    {
    }
    void onTouched(CHierarchyNode*) override { ++touches; }
    int touches = 0;
};
} // namespace

TEST(CAttachedEffect, IsAPlacedMarkerThatNeitherStepsNorSaves)
{
    const CVector3 at{1.0f, 2.0f, 3.0f};
    CRef<CAttachedEffect> marker =
        CRef<CAttachedEffect>::adopt(new CAttachedEffect(CAttachedEffect::KIND_PAINT, &at, 2.0f));
    EXPECT_EQ(marker->refCount(), 1);
    EXPECT_EQ(marker->transform.row(3), at);
    EXPECT_FLOAT_EQ(marker->radius, 2.0f);
    for (const uint32_t tag : {typeTag("AFXX"), typeTag("HIER"), typeTag("OBJC")})
    {
        EXPECT_TRUE(marker->isKindOf(tag)) << tag;
    }
    EXPECT_FALSE(marker->isKindOf(typeTag("ENTY")));
    auto* child = new CCountingChild();
    marker->addChild(child);
    marker->update(0.1f);
    // The update stops at the marker and is not handed down to its child.
    EXPECT_EQ(child->updates, 0);
    FILE* stream = std::tmpfile();
    EXPECT_TRUE(marker->save(stream));
    // Position 0 means that save reported success without writing a byte; load must likewise
    // succeed on the empty stream.
    EXPECT_EQ(std::ftell(stream), 0);
    EXPECT_TRUE(marker->load(stream));
    std::fclose(stream);
    EXPECT_FALSE(marker->reservedQueryA());
    EXPECT_FALSE(marker->reservedQueryB(1, 2));
    EXPECT_FALSE(marker->reservedQueryC());
    CRef<CAttachedEffect> unplaced =
        CRef<CAttachedEffect>::adopt(new CAttachedEffect(CAttachedEffect::KIND_PAINT, nullptr, 1));
    EXPECT_EQ(unplaced->transform.row(3), CVector3{});
}

// A marker at (1, 0, 0) of radius r; the source at (x, 0, 0) asking for the mask.
TEST(CAttachedEffect, IsTouchedBySourcesInsideItsSphereAskingForItsKind)
{
    const struct
    {
        // The edge counts as inside: a source at x 4 is 4 - 1 = 3 away from the marker, equal to
        // the radius, and touches.
        float radius;
        float x;
        // Matched by bits: 0x4c and 0x08 both contain 0x08 and touch, while 0x12 lacks it and does
        // not, even at the marker's centre.
        uint32_t mask;
        int touches;
    } cases[] = {
        {3.0f, 4.0f, 0x4c, 1},  // exactly on the sphere
        {3.0f, 4.01f, 0x4c, 0}, // just outside
        {3.0f, 1.0f, 0x12, 0},  // a kind not asked for
        {0.0f, 1.0f, 0x08, 1},  // a point marker, touched only at its place
        {0.0f, 1.01f, 0x08, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        CList<CAttachedEffect> list;
        gProximityList = &list;
        const CVector3 at{1.0f, 0.0f, 0.0f};
        auto* marker = new CCountingMarker(CAttachedEffect::KIND_PAINT, &at, c.radius);
        marker->joinProximityList();
        // One reference from construction, one held by the list.
        EXPECT_EQ(marker->refCount(), 2);
        CRef<CHierarchyNode> source = CRef<CHierarchyNode>::adopt(new CHierarchyNode("car"));
        source->transform.setRow(3, {c.x, 0.0f, 0.0f});
        notifyNearbyObjects(source.get(), c.mask);
        EXPECT_EQ(marker->touches, c.touches);
        // Leaves while the global still points at the list. The marker then has just its
        // construction reference, which the release below gives up.
        marker->leaveProximityList();
        EXPECT_TRUE(list.isEmpty());
        EXPECT_EQ(marker->refCount(), 1);
        marker->release();
        gProximityList = nullptr;
    }
}
