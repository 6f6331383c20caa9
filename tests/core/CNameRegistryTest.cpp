/*
 * Exercises a registry that finds objects by name, by id and by walking them in order, and that
 * shares ownership through reference counts. A successful registration adds one reference, which
 * the registry drops when it is destroyed, while a refused one leaves the count alone. The
 * counting object reports its destruction through an outside integer, so the tests can tell when
 * the last reference went.
 */
#include "core/CNameRegistry.h"

#include <gtest/gtest.h>

namespace
{

// Counts its destructions so the tests can see who holds references.
class CCountedThing : public CRefCounted
{
  public:
    explicit CCountedThing(int& destroyed) : m_destroyed(destroyed) {}
    ~CCountedThing() override { ++m_destroyed; }

  private:
    // Refers to the test's own counter, which must outlive the object. The tests declare the
    // counter before the registry, so it is still there when the registry's destructor releases
    // the last reference.
    int& m_destroyed;
};

} // namespace

TEST(CNameRegistry, WalksObjectsInRegistrationOrder)
{
    int destroyed = 0;
    CNameRegistry registry;
    EXPECT_EQ(registry.first(), nullptr);
    EXPECT_EQ(registry.findById(0), nullptr);

    // adopt takes over the reference that new created instead of adding one, so the object dies
    // once both this handle and the registry have let go.
    const CRef<CCountedThing> a = CRef<CCountedThing>::adopt(new CCountedThing(destroyed));
    const CRef<CCountedThing> b = CRef<CCountedThing>::adopt(new CCountedThing(destroyed));
    ASSERT_TRUE(registry.registerObject(a.get(), "TANK.SIX"));
    ASSERT_TRUE(registry.registerObject(b.get(), "tank.six")); // case matters
    EXPECT_EQ(registry.first(), a.get());
    // next() carries on from where first() began, so the walk's position is kept in the registry
    // and the order of these calls matters.
    EXPECT_EQ(registry.next(), b.get());
    EXPECT_EQ(registry.next(), nullptr);
    // Ids count from zero in order of registration.
    EXPECT_EQ(registry.findById(1), b.get());
    EXPECT_EQ(registry.findByName("TANK.SIX"), a.get());
    EXPECT_EQ(registry.findByName("tank.six"), b.get());
    EXPECT_EQ(registry.findByName("Tank.six"), nullptr);
}

TEST(CNameRegistry, RefusedRegistrationTakesNoReference)
{
    int destroyed = 0;
    CNameRegistry registry;
    CCountedThing* first = new CCountedThing(destroyed);
    CCountedThing* second = new CCountedThing(destroyed);
    ASSERT_TRUE(registry.registerObject(first, "gun.six"));
    // One reference from new and one from the registry.
    EXPECT_EQ(first->refCount(), 2);
    EXPECT_FALSE(registry.registerObject(second, "gun.six"));
    EXPECT_EQ(second->refCount(), 1);
    EXPECT_EQ(registry.count(), 1u);
    EXPECT_EQ(registry.findByName("gun.six"), first);
    EXPECT_EQ(second->release(), 0); // the creator's reference was the only one
    EXPECT_EQ(destroyed, 1);
    // The creator lets go here; the remaining reference is the registry's and goes with it at the
    // end of the test.
    EXPECT_EQ(first->release(), 1);
}

TEST(CNameRegistry, KeysOnTheWholeName)
{
    int destroyed = 0;
    CNameRegistry registry;
    // Names alike in their first 16 characters are told apart.
    const char* names[] = {"long_mesh_name_number_one.six", "long_mesh_name_number_two.six",
                           "exactly16chars.x", "exactly16chars.y"};
    std::vector<CRef<CCountedThing>> things;
    for (const char* name : names)
    {
        things.push_back(CRef<CCountedThing>::adopt(new CCountedThing(destroyed)));
        ASSERT_TRUE(registry.registerObject(things.back().get(), name)) << name;
    }
    for (size_t i = 0; i < things.size(); ++i)
    {
        EXPECT_EQ(registry.findByName(names[i]), things[i].get()) << names[i];
        EXPECT_EQ(registry.findById(static_cast<uint32_t>(i)), things[i].get());
    }
    // This is exactly the 16-character start shared by the first two names, and a prefix must not
    // match.
    EXPECT_EQ(registry.findByName("long_mesh_name_n"), nullptr);
}

TEST(CNameRegistry, HoldsItsReferenceUntilDestroyed)
{
    int destroyed = 0;
    auto registry = std::make_unique<CNameRegistry>();
    CCountedThing* thing = new CCountedThing(destroyed);
    ASSERT_TRUE(registry->registerObject(thing, "wheel.six"));
    // The raw pointer stays usable after this release because the registry still holds a
    // reference; after reset() it dangles.
    EXPECT_EQ(thing->release(), 1);
    EXPECT_EQ(destroyed, 0);
    registry.reset();
    EXPECT_EQ(destroyed, 1);
}
