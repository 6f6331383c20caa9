/*
 * Keeps contacts and volumes linked both ways while the table owns the contacts. add registers a
 * contact and displaces the older ones of either volume; destroy unlinks it from its volumes and
 * has the table delete it. forgetVolume blanks a dying volume's entries, which is why volume
 * pointers are checked for null here.
 */
#include "physics/CContact.h"

#include "physics/CCollisionVolume.h"

CContactTable* gContactTable = nullptr;

CContact::CContact(CCollisionVolume* a,
                   CCollisionVolume* b,
                   float fraction,
                   std::unique_ptr<CContactPoint> point)
    : timeFraction(fraction), volumeA(a), volumeB(b), contactPoint(std::move(point))
{
}

void CContact::destroy()
{
    for (CCollisionVolume* volume : {volumeA, volumeB})
    {
        // A newer contact may already have taken the volume's link, and that link must survive.
        if (volume != nullptr && volume->contact == this)
        {
            volume->contact = nullptr;
        }
    }
    if (gContactTable != nullptr && tableIndex >= 0)
    {
        // Deletes this contact, so no member may be touched afterwards.
        gContactTable->remove(this);
    }
}

CContactTable::~CContactTable()
{
    while (count > 0)
    {
        CContact* last = entries[count - 1];
        for (CCollisionVolume* volume : {last->volumeA, last->volumeB})
        {
            if (volume != nullptr && volume->contact == last)
            {
                volume->contact = nullptr;
            }
        }
        remove(last);
    }
}

CContact* CContactTable::add(std::unique_ptr<CContact> contact)
{
    if (count >= CAPACITY)
    {
        ++dropped;
        return nullptr;
    }
    CContact* added = contact.release();
    entries[count] = added;
    ++count;
    added->tableIndex = count - 1;
    for (CCollisionVolume* volume : {added->volumeA, added->volumeB})
    {
        if (volume == nullptr)
        {
            continue;
        }
        // The new contact is already in the table, so this swap-remove may move it: added at index
        // 3, with the old one at 1, it ends at 1. If both volumes shared the old contact,
        // destroying it clears both links.
        if (volume->contact != nullptr && volume->contact != added)
        {
            volume->contact->destroy();
        }
        volume->contact = added;
    }
    return added;
}

void CContactTable::remove(CContact* contact)
{
    const int32_t index = contact->tableIndex;
    if (index < 0 || index >= count || entries[index] != contact)
    {
        return;
    }
    const int32_t last = count - 1;
    if (index != last)
    {
        entries[index] = entries[last];
        entries[index]->tableIndex = index;
    }
    entries[last] = nullptr;
    count = last;
    // The table owns what it registered.
    std::unique_ptr<CContact> owned(contact);
}

void CContactTable::forgetVolume(const CCollisionVolume* volume)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (entries[i]->volumeA == volume)
        {
            entries[i]->volumeA = nullptr;
        }
        if (entries[i]->volumeB == volume)
        {
            entries[i]->volumeB = nullptr;
        }
    }
}
