/*
 * Pins down object lifetime: counted references, the handles that hold them, the name kept and the
 * links between neighbours. Destruction is observed from outside the object, through a counter on
 * the test's stack or through the pointers left in its neighbours.
 */
#include "core/CRefCounted.h"

#include "core/CNamedObject.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

// Counts its own destructions.
class CTracked : public CNamedObject
{
  public:
    CTracked(const char* name, int& destroyed) : CNamedObject(name), m_destroyed(destroyed) {}
    ~CTracked() override { ++m_destroyed; }

  private:
    // Written from the destructor, so the counter must outlive the object.
    int& m_destroyed;
};

} // namespace

TEST(CRefCounted, TheLastReleaseDestroys)
{
    int destroyed = 0;
    auto* object = new CTracked("tank", destroyed);
    object->addRef();
    object->addRef();
    // A new object already counts one reference: 1 + 2 added = 3, so this release leaves 2.
    EXPECT_EQ(object->release(), 2);
    EXPECT_EQ(object->release(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->release(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(CRefCounted, HandlesAddAndReleaseTheirReferences)
{
    int destroyed = 0;
    {
        // adopt takes over the creation reference without adding one; copying a handle or building
        // one from a raw pointer adds its own, hence 3 below.
        CRef<CTracked> owner = CRef<CTracked>::adopt(new CTracked("tank", destroyed));
        {
            CRef<CTracked> copy = owner;
            CRef<CTracked> borrowed(owner.get());
            EXPECT_EQ(owner->refCount(), 3);
        }
        EXPECT_EQ(owner->refCount(), 1);
        // Moving hands the reference over: the count stays 1 and the source becomes empty.
        CRef<CTracked> moved = std::move(owner);
        EXPECT_FALSE(owner);
        EXPECT_EQ(moved->refCount(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(CNamedObject, KeepsAtMostSixteenCharactersOfItsName)
{
    const struct
    {
        const char* given;
        const char* kept;
    } cases[] = {
        {nullptr, ""},
        {"", ""},
        {"tank", "tank"},
        {"exactly_16_chars", "exactly_16_chars"},
        {"a_name_of_twenty_chars", "a_name_of_twenty"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kept);
        int destroyed = 0;
        CRef<CTracked> object = CRef<CTracked>::adopt(new CTracked(c.given, destroyed));
        // Wrapping in std::string compares characters, not pointers.
        EXPECT_EQ(std::string(object->name()), c.kept);
    }
}

TEST(CLinkedObject, LeavesItsChainWhenDestroyed)
{
    CLinkedObject* first = new CLinkedObject("first");
    CLinkedObject* middle = new CLinkedObject("middle");
    CLinkedObject* last = new CLinkedObject("last");
    first->next = middle;
    middle->previous = first;
    middle->next = last;
    last->previous = middle;

    // Drops the sole reference; the destructor joins both neighbours.
    middle->release();
    EXPECT_EQ(first->next, last);
    EXPECT_EQ(last->previous, first);
    first->release();
    EXPECT_EQ(last->previous, nullptr);
    last->release();
}
