/*
 * Checks how nearby effects are told about an object, and how link records keep their place in two
 * lists at once. The notification walks gProximityList, which the test points at a local list and
 * clears again before that list goes away. An effect may rebuild the list while it is being told,
 * and the effects behind it must still be reached. The link tests check both neighbours after each
 * move, since a record is joined in both directions.
 */
#include "core/ProximityList.h"

#include "core/CList.h"
#include "core/CObjectHeader.h"
#include "core/CObjectLink.h"
#include "weapons/CAttachedEffect.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// Counts what it is told; a burning-out effect leaves the list on its first notification.
class CCountingEffect : public CAttachedEffect
{
  public:
    CCountingEffect(uint32_t effectKind, float effectRadius, bool leaves)
        : CAttachedEffect(effectKind, nullptr, effectRadius), leavesList(leaves)
    {
    }

    void onTouched(CHierarchyNode* object) override
    {
        told.push_back(object);
        if (leavesList)
        {
            // Rebuild the list without this effect, and drop the list's hold on it.
            std::vector<CAttachedEffect*> others;
            // This walk uses the list's own first and next while the notification is still under
            // way, so the notification cannot rely on the list's current position staying put.
            for (CAttachedEffect* e = gProximityList->first(); e != nullptr;
                 e = gProximityList->next())
            {
                if (e != this)
                {
                    others.push_back(e);
                }
            }
            gProximityList->removeAll();
            for (CAttachedEffect* e : others)
            {
                gProximityList->append(e);
            }
            release();
        }
    }

    bool leavesList;
    std::vector<CHierarchyNode*> told;
};
} // namespace

// The reach is the effect's radius plus the second argument, with the limit included: from x = 1 a
// radius of 3 reaches 4, and 2 more reaches 6.
TEST(CAttachedEffect, MeasuresItsRangeFromItsPosition)
{
    CAttachedEffect* effect = new CAttachedEffect(CAttachedEffect::KIND_FLAME, nullptr, 3.0f);
    effect->transform.setRow(3, {1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(effect->isInRange({4.0f, 0.0f, 0.0f}, 0.0f));
    EXPECT_FALSE(effect->isInRange({4.1f, 0.0f, 0.0f}, 0.0f));
    EXPECT_TRUE(effect->isInRange({6.0f, 0.0f, 0.0f}, 2.0f));
    EXPECT_FALSE(effect->isInRange({6.1f, 0.0f, 0.0f}, 2.0f));
    effect->release();
}

TEST(ProximityList, TellsEffectsOfTheKindWhoseSphereHoldsTheObject)
{
    CList<CAttachedEffect> list;
    gProximityList = &list;
    CCountingEffect* paint = new CCountingEffect(CAttachedEffect::KIND_PAINT, 5.0f, false);
    CCountingEffect* flame = new CCountingEffect(CAttachedEffect::KIND_FLAME, 5.0f, true);
    CCountingEffect* farFlame = new CCountingEffect(CAttachedEffect::KIND_FLAME, 5.0f, false);
    CCountingEffect* lastFlame = new CCountingEffect(CAttachedEffect::KIND_FLAME, 5.0f, false);
    farFlame->transform.setRow(3, {50.0f, 0.0f, 0.0f});
    for (CAttachedEffect* effect :
         {static_cast<CAttachedEffect*>(paint), static_cast<CAttachedEffect*>(flame),
          static_cast<CAttachedEffect*>(farFlame), static_cast<CAttachedEffect*>(lastFlame)})
    {
        list.append(effect);
    }
    // The body has no offset of its own, so it takes its place at x = 1 from the car. That is
    // within 5 of the effects at the origin but 49 from the far flame. The effects are told of the
    // body that was passed, not of its parent.
    CHierarchyNode* car = new CHierarchyNode("car");
    CHierarchyNode* body = new CHierarchyNode("body");
    car->addChild(body);
    car->transform.setRow(3, {1.0f, 0.0f, 0.0f});

    // The flame effect leaves the list while it is told; the walk still reaches the last one.
    flame->addRef();
    notifyNearbyObjects(body, CAttachedEffect::KIND_FLAME);
    EXPECT_TRUE(paint->told.empty());
    EXPECT_EQ(flame->told, std::vector<CHierarchyNode*>{body});
    EXPECT_TRUE(farFlame->told.empty());
    EXPECT_EQ(lastFlame->told, std::vector<CHierarchyNode*>{body});
    // The reference added before the call is the one left. Without it, the release in onTouched
    // would destroy the effect before its record could be checked.
    EXPECT_EQ(flame->refCount(), 1);
    flame->release();

    // Kinds are bits and can be combined: paint is told for the first time here, and the last
    // flame for the second.
    notifyNearbyObjects(body, CAttachedEffect::KIND_PAINT | CAttachedEffect::KIND_FLAME);
    EXPECT_EQ(paint->told.size(), 1u);
    EXPECT_EQ(lastFlame->told.size(), 2u);
    for (CAttachedEffect* effect = list.first(); effect != nullptr; effect = list.next())
    {
        effect->release();
    }
    list.removeAll();
    notifyNearbyObjects(body, ~0u); // an empty list tells nobody
    gProximityList = nullptr;
    car->release();
}

// List A and list B run through the same records independently. moveAfterA and moveAfterB take the
// record to place first and its new predecessor second, and detach takes a record out of both
// lists.
TEST(CObjectLink, MovesRecordsWithinTwoListsAtOnce)
{
    CObjectLink a;
    CObjectLink b;
    CObjectLink c;
    CObjectLink x;
    CObjectLink::moveAfterA(&b, &a);
    CObjectLink::moveAfterA(&c, &b); // a, b, c
    CObjectLink::moveAfterA(&x, &a); // a, x, b, c
    EXPECT_EQ(a.nextA, &x);
    EXPECT_EQ(x.previousA, &a);
    EXPECT_EQ(x.nextA, &b);
    EXPECT_EQ(b.previousA, &x);

    CObjectLink::moveAfterB(&x, &c); // list B: c, x
    EXPECT_EQ(c.nextB, &x);
    EXPECT_EQ(x.previousB, &c);

    CObjectLink::detach(&x);
    EXPECT_EQ(a.nextA, &b);
    EXPECT_EQ(b.previousA, &a);
    EXPECT_EQ(c.nextB, nullptr);
    EXPECT_EQ(x.nextA, nullptr);
    EXPECT_EQ(x.previousB, nullptr);
    CObjectLink::detach(&x); // in no list: nothing changes
    EXPECT_EQ(a.nextA, &b);
}

TEST(CObjectLink, ObjectsGiveBackTheirLightChainsWhenTheirMeshChanges)
{
    CObjectHeader* object = new CObjectHeader("lit.stf");
    CObjectLink lightA; // records owned by their lights
    CObjectLink lightB;
    CObjectLink other;
    object->lightLists.push_back(std::make_unique<CObjectLink>());
    CObjectLink* head = object->lightLists[0].get();
    // The object's record heads list B, which now runs head, lightA, lightB.
    CObjectLink::moveAfterB(&lightA, head);
    CObjectLink::moveAfterB(&lightB, &lightA);
    CObjectLink::moveAfterA(head, &other); // the head also sits in a list A
    // Changing the mesh destroys the object's head records, while the light records live on. The
    // whole chain therefore has to be taken apart: the link from lightA to lightB goes too, and so
    // does the head's place in list A, or other would point at a destroyed record.
    object->setLodMesh(nullptr, 0);
    EXPECT_TRUE(object->lightLists.empty());
    EXPECT_EQ(lightA.previousB, nullptr);
    EXPECT_EQ(lightA.nextB, nullptr);
    EXPECT_EQ(lightB.previousB, nullptr);
    EXPECT_EQ(other.nextA, nullptr);
    object->release();
}
