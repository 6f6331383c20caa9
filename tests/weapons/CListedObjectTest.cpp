/*
 * Checks a doubly linked list that holds a counted reference to each object in it. Objects are
 * inserted at the head or after a given one, and the order helper reads the chain forwards while
 * checking each link back, so one string comparison covers both directions. Destruction counts and
 * reference counts then show that clearing or destroying the list gives up its own references and
 * no others.
 */
#include "weapons/CListedObject.h"

#include "core/CRefCounted.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
std::string order(const CListedObjectList& list)
{
    std::string names;
    for (const CLinkedObject* link = list.head; link != nullptr; link = link->next)
    {
        names += link->name();
        // The last object has no successor to point back at it, so the list's tail must be that
        // object instead.
        const CLinkedObject* back = link->next != nullptr ? link->next->previous : list.tail;
        EXPECT_EQ(back, link) << "broken back link after " << link->name();
    }
    return names;
}
} // namespace

TEST(CListedObjectList, InsertsAtTheHeadOrAfterAnObjectAndKeepsTheTail)
{
    CListedObjectList list;
    CRef<CListedObject> a = CRef<CListedObject>::adopt(new CListedObject("a"));
    CRef<CListedObject> b = CRef<CListedObject>::adopt(new CListedObject("b"));
    CRef<CListedObject> c = CRef<CListedObject>::adopt(new CListedObject("c"));
    CRef<CListedObject> d = CRef<CListedObject>::adopt(new CListedObject("d"));
    // The order grows as a, ab, cab, cadb. Inserting after the tail moves the tail to b; the later
    // insertions at the head and in the middle leave it there.
    list.insertAfter(a.get(), nullptr);
    list.insertAfter(b.get(), a.get());
    list.insertAfter(c.get(), nullptr);
    list.insertAfter(d.get(), a.get());
    EXPECT_EQ(order(list), "cadb");
    EXPECT_EQ(list.tail, b.get());
    EXPECT_EQ(list.count, 4);
    // One reference is the test's own and one is the list's.
    EXPECT_EQ(a->refCount(), 2);

    // Clearing gives back the list's references; the objects held elsewhere survive.
    list.clear();
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(a->refCount(), 1);
}

TEST(CListedObjectList, ReleasesWhatItHoldsWhenItGoes)
{
    struct Counted : CListedObject
    {
        explicit Counted(int& gone) : CListedObject("counted"), destroyed(gone) {}
        ~Counted() override { ++destroyed; }
        int& destroyed;
    };
    // Declared before the objects that refer to it, because the kept one still adds to it when it
    // is destroyed at the end of the test.
    int destroyed = 0;
    CRef<CListedObject> kept = CRef<CListedObject>::adopt(new Counted(destroyed));
    {
        CListedObjectList list;
        for (int i = 0; i < 3; ++i)
        {
            CListedObject* object = new Counted(destroyed);
            list.insertAfter(object, nullptr);
            object->release(); // the list's reference is the only one left
        }
        list.insertAfter(kept.get(), list.tail);
    }
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(kept->refCount(), 1);
    // The object before it is gone, so a link left in place would point at freed memory.
    EXPECT_EQ(kept->previous, nullptr); // its neighbours unlinked themselves
}
