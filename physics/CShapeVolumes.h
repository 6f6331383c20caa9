#pragma once

#include "physics/CCollisionVolume.h"

// A static segment between two world points.
class CSegmentVolume : public CCollisionVolume
{
  public:
    static constexpr int TYPE = 4;

    CSegmentVolume(CObjectHeader* ownerObject, const CVector3& a, const CVector3& b);
    int getType() const override;

    CVector3 endA;
    CVector3 endB;
};

// A static box given in its owner's frame, placed once by the owner's transform at
// construction; it is bounded by its sphere.
class CFixedBoxVolume : public CCollisionVolume
{
  public:
    static constexpr int TYPE = 5;

    CFixedBoxVolume(CObjectHeader* ownerObject,
                    const CVector3& maxCorner,
                    const CVector3& minCorner);
    int getType() const override;
};

// A static sphere about a world point.
class CSphereVolume : public CCollisionVolume
{
  public:
    static constexpr int TYPE = 6;

    CSphereVolume(CObjectHeader* ownerObject, const CVector3& centre, float sphereRadius);
    int getType() const override;
};
