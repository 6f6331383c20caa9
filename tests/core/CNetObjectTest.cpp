/*
 * Covers the pending event bits and type tags of a network object, and the contact event that
 * keeps a counted reference to the last object touched.
 */
#include "core/CNetObject.h"

#include <gtest/gtest.h>

TEST(CNetObject, CollectsPendingEventsUntilCleared)
{
    CNetObject* object = new CNetObject("net");
    // With false the bits are merged, 0x4 | 0x1 = 0x5; with true the old ones are dropped first,
    // so adding 0 with true empties the set.
    object->addNetEvents(0x0004, false);
    object->addNetEvents(0x0001, false);
    EXPECT_EQ(object->getNetEvents(), 0x0005);
    object->addNetEvents(0x0002, true);
    EXPECT_EQ(object->getNetEvents(), 0x0002);
    object->addNetEvents(0, true);
    EXPECT_EQ(object->getNetEvents(), 0);

    EXPECT_TRUE(object->isKindOf(typeTag("NETO")));
    EXPECT_TRUE(object->isKindOf(typeTag("HIER")));
    EXPECT_TRUE(object->isKindOf(typeTag("OBJC")));
    EXPECT_FALSE(object->isKindOf(typeTag("ENTY")));
    // The first character lands in the highest byte: N is 0x4E and O is 0x4F.
    EXPECT_EQ(typeTag("NETO"), 0x4E45544Fu);
    object->release();
}

TEST(CContactEvent, HoldsOneReferenceToTheLastObject)
{
    CObjectHeader* first = new CObjectHeader("first");
    CObjectHeader* second = new CObjectHeader("second");
    CContactEvent event;
    event.set(first, {1.0f, 0.0f, 0.0f}, {5.0f, 6.0f, 7.0f});
    EXPECT_EQ(first->refCount(), 2);
    first->release(); // the event holds its only reference now
    // The event holds the last reference to the object it is given again. Releasing the old one
    // before taking the new would destroy it.
    event.set(first, {0.0f, 1.0f, 0.0f}, {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(first->refCount(), 1);

    event.set(second, {0.0f, 0.0f, 1.0f}, {8.0f, 9.0f, 10.0f}); // first goes
    EXPECT_EQ(second->refCount(), 2);
    // A contact without an object still counts as active, and the earlier object is released.
    event.set(nullptr, {}, {4.0f, 4.0f, 4.0f});
    EXPECT_EQ(event.active, 1);
    EXPECT_EQ(event.other, nullptr);
    EXPECT_EQ(second->refCount(), 1);

    event.set(second, {0.0f, 0.0f, 1.0f}, {8.0f, 9.0f, 10.0f});
    event.clear();
    EXPECT_EQ(event.active, 0);
    EXPECT_EQ(event.other, nullptr);
    EXPECT_EQ(event.direction, (CVector3{}));
    // clear() resets the direction but leaves the last point in place.
    EXPECT_EQ(event.point, (CVector3{8.0f, 9.0f, 10.0f}));
    EXPECT_EQ(second->refCount(), 1);
    second->release();
}
