/*
 * Checks the bookkeeping between contacts, the volumes they join and the global contact table. The
 * table owns the contacts, and volumes and contacts point at each other, so each removal has to
 * clear the other side. Each test keeps a collision world alive while it works through
 * gContactTable, and starts from an empty table.
 */
#include "physics/CContact.h"

#include "physics/CCollisionVolume.h"
#include "physics/CCollisionWorld.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// Returns a plain pointer to a contact the table owns, or null when the table is full. The contact
// point is left null, as these contacts are never resolved.
CContact* registerContact(CCollisionVolume* a, CCollisionVolume* b)
{
    return gContactTable->add(std::make_unique<CContact>(a, b, 0.0f, nullptr));
}
} // namespace

TEST(CContact, ANewerContactOfAVolumeDestroysTheOlder)
{
    CCollisionWorld world(nullptr);
    CCollisionVolume a(nullptr);
    CCollisionVolume b(nullptr);
    CCollisionVolume c(nullptr);
    CContact* first = registerContact(&a, &b);
    EXPECT_EQ(b.contact, first);
    // Volume a can have one contact only, so this destroys the first. From here on the pointer
    // first is dangling and must not be followed.
    CContact* second = registerContact(&a, &c);
    EXPECT_EQ(gContactTable->count, 1);
    EXPECT_EQ(b.contact, nullptr);
    EXPECT_EQ(a.contact, second);
    EXPECT_EQ(c.contact, second);
    EXPECT_EQ(second->tableIndex, 0);
    second->destroy();
    EXPECT_EQ(gContactTable->count, 0);
    EXPECT_EQ(a.contact, nullptr);
}

TEST(CContact, SwapRemovesFromTheTableAndStopsAtItsCapacity)
{
    CCollisionWorld world(nullptr);
    CCollisionVolume volumes[3] = {CCollisionVolume(nullptr), CCollisionVolume(nullptr),
                                   CCollisionVolume(nullptr)};
    CContact* contacts[3];
    for (int i = 0; i < 3; ++i)
    {
        contacts[i] = registerContact(&volumes[i], nullptr);
    }
    contacts[0]->destroy();
    ASSERT_EQ(gContactTable->count, 2);
    // The last entry fills the gap: contact 2 moves from index 2 to 0 and has its tableIndex
    // corrected, while contact 1 stays where it was.
    EXPECT_EQ(gContactTable->entries[0], contacts[2]);
    EXPECT_EQ(contacts[2]->tableIndex, 0);
    EXPECT_EQ(gContactTable->entries[1], contacts[1]);

    for (int i = gContactTable->count; i < CContactTable::CAPACITY; ++i)
    {
        // Contacts without volumes push no other contact out, so the table really fills up.
        ASSERT_NE(registerContact(nullptr, nullptr), nullptr);
    }
    CCollisionVolume extra(nullptr);
    EXPECT_EQ(registerContact(&extra, nullptr), nullptr);
    EXPECT_EQ(gContactTable->count, CContactTable::CAPACITY);
    EXPECT_EQ(gContactTable->dropped, 1);
    // A refused contact must leave no pointer to itself in the volume.
    EXPECT_EQ(extra.contact, nullptr);
}

TEST(CContact, ForgetsAVolumeThatIsDeleted)
{
    CCollisionWorld world(nullptr);
    CCollisionVolume kept(nullptr);
    CContact* contact = nullptr;
    {
        CCollisionVolume gone(nullptr);
        contact = registerContact(&kept, &gone);
        // Once its own field is empty, the volume cannot find the contact through it, yet its
        // destruction must still clear volumeB.
        gone.update(0); // drops the field, the contact stays registered
    }
    EXPECT_EQ(contact->volumeB, nullptr);
    contact->destroy(); // touches only the volume still there
    EXPECT_EQ(kept.contact, nullptr);
    EXPECT_EQ(gContactTable->count, 0);
}
