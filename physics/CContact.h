#pragma once

#include "physics/CContactPoint.h"

#include <cstdint>
#include <memory>

class CCollisionVolume;
class CEntity;

// Two volumes found touching: volumeA is the one whose test found the contact, volumeB the one
// it touched (may be none). A registered contact lives in the contact table and is each
// volume's current contact until it is destroyed or a newer one replaces it.
class CContact
{
  public:
    CContact(CCollisionVolume* a,
             CCollisionVolume* b,
             float fraction,
             std::unique_ptr<CContactPoint> point);
    CContact(const CContact&) = delete;
    CContact& operator=(const CContact&) = delete;

    // The collision response between the volumes' owners: both bodies rewound to the contact's
    // moment, the impulse applied to both, the impact's damage split between them, the feedback
    // jolt, the collision sound and the sparks.
    void resolve();
    // Unlinks a registered contact from its volumes and the table, and deletes it.
    void destroy();

    float timeFraction;
    CCollisionVolume* volumeA;
    CCollisionVolume* volumeB;
    int32_t tableIndex = -1; // -1 while not registered
    std::unique_ptr<CContactPoint> contactPoint;

  private:
    // Both parties move: the impact's damage is split between them by weight.
    void splitShares(
        CEntity* a, CEntity* b, float massA, float massB, float& shareA, float& shareB) const;
};

// The registered contacts, at most 400, in no particular order.
class CContactTable
{
  public:
    static constexpr int32_t CAPACITY = 400;

    CContactTable() = default;
    CContactTable(const CContactTable&) = delete;
    CContactTable& operator=(const CContactTable&) = delete;
    ~CContactTable();

    // Takes the contact and makes it the current contact of both its volumes, destroying the
    // ones they had. A full table keeps nothing: the contact is deleted, counted in dropped and
    // null returned.
    CContact* add(std::unique_ptr<CContact> contact);
    // Swap-removes the contact (the last entry takes its place) and deletes it.
    void remove(CContact* contact);
    // Forgets a volume that is being deleted, so no contact points at it afterwards.
    void forgetVolume(const CCollisionVolume* volume);

    CContact* entries[CAPACITY] = {};
    int32_t count = 0;
    int32_t dropped = 0;
};

// Made and freed by the collision world; null without one.
extern CContactTable* gContactTable;
