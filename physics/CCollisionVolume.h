#pragma once

#include "core/CVector3.h"

#include <memory>
#include <vector>

class CObjectHeader;

// A node of an entity's tree of collision volumes; the base class is the group node.
// A volume owns the volumes grouped under it.
class CCollisionVolume
{
  public:
    static constexpr int GROUP_TYPE = 8;

    explicit CCollisionVolume(CObjectHeader* ownerObject);
    virtual ~CCollisionVolume() = default;
    CCollisionVolume(const CCollisionVolume&) = delete;
    CCollisionVolume& operator=(const CCollisionVolume&) = delete;

    virtual bool isStatic() const;
    virtual bool isOwnerAlive() const;
    virtual void computeSweptBounds();
    virtual void updateCentre();
    virtual bool collide(CCollisionVolume* other);
    virtual int getType() const;
    virtual bool testType0(CCollisionVolume* other);
    virtual bool testMovingBox(CCollisionVolume* other);
    virtual bool testOrientedBox(CCollisionVolume* other);
    virtual bool testType3(CCollisionVolume* other);
    virtual bool testSegment(CCollisionVolume* other);
    virtual bool testFixedBox(CCollisionVolume* other);
    virtual bool testSphere(CCollisionVolume* other);

    // Takes ownership of the child; a moving child makes this volume moving too.
    void addChild(std::unique_ptr<CCollisionVolume> child);
    // Sets the flag on every volume below this one, then on this one.
    void setStatic(bool flag);

    bool staticFlag = true;
    std::vector<std::unique_ptr<CCollisionVolume>> children;
    CCollisionVolume* parent = nullptr;
    CObjectHeader* owner = nullptr; // not counted
    CVector3 boundsMin{1e16f, 1e16f, 1e16f};
    CVector3 boundsMax{-1e16f, -1e16f, -1e16f};
};
