#pragma once

#include "core/CMatrix43.h"
#include "physics/CCollisionVolume.h"

// A static box in a frame of its own. Its eight world corners keep a fixed order, which every
// pair test relies on (x, y, z from the max or min corner):
// 0 max max max, 1 max max min, 2 max min max, 3 min max max,
// 4 max min min, 5 min max min, 6 min min max, 7 min min min.
class COrientedBoxVolume : public CCollisionVolume
{
  public:
    static constexpr int TYPE = 2;
    static constexpr int CORNER_COUNT = 8;
    // A centre that jumps further than this (squared) in one update is placed, not swept.
    static constexpr float MAX_SWEEP_SQUARED = 400.0f;

    COrientedBoxVolume(CObjectHeader* ownerObject,
                       const CVector3& maxBoxCorner,
                       const CVector3& minBoxCorner,
                       const CMatrix43& transform);
    int getType() const override;
    // Bounds of the centre's sphere over its move from the previous centre.
    void computeSweptBounds() override;
    void updateCentre() override;
    virtual void updateWorldCorners();
    const CVector3* getCorners() const { return worldCorners; }
    CVector3 halfExtents() const;
    // The box's frame in the world: its owner's transform for a moving box.
    virtual const CMatrix43& worldFrame() const { return boxTransform; }

    CVector3 maxCorner;
    CVector3 minCorner;
    CMatrix43 boxTransform; // box frame to world; the identity for a moving box
    CVector3 worldCorners[CORNER_COUNT];

  protected:
    // For the moving box, which is placed only by its first update.
    COrientedBoxVolume(CObjectHeader* ownerObject,
                       const CVector3& maxBoxCorner,
                       const CVector3& minBoxCorner);
    // The centre placed by frame, swept from the last centre unless it jumped too far.
    void moveCentre(const CMatrix43& frame);
    void placeCorners(CVector3* out, const CMatrix43& frame) const;
};

// A box that follows its owner's transform; it also keeps its corners at the start of the step,
// from the owner's rigid body.
class CMovingBoxVolume : public COrientedBoxVolume
{
  public:
    static constexpr int TYPE = 1;

    CMovingBoxVolume(CObjectHeader* ownerObject,
                     const CVector3& maxBoxCorner,
                     const CVector3& minBoxCorner);
    int getType() const override;
    // Also gives the owner's world bounding sphere the volume's centre and radius.
    void updateCentre() override;
    void update(int32_t stamp) override;
    // Without an owner's rigid body the start corners are the corners now.
    void updateWorldCorners() override;
    const CMatrix43& worldFrame() const override;
    const CVector3* getStartCorners() const { return startCorners; }
    // The owner's frame at the start of the step: its body's previous transform moved back from
    // the body to the owner's origin; false without an owner's rigid body.
    bool getStartFrame(CMatrix43& out) const;

    // Chooses the pair test by the other volume's type: overlap clipping for a moving box, the
    // swept test for an oriented box, the edge sweep for a segment, the edge probe for geometry
    // and the sphere test for fixed boxes and spheres.
    bool collide(CCollisionVolume* other) override;
    // Another moving box overlapping this one now: registers one contact between them (not
    // resolved), the point the mean of the edges' crossings with the other box's faces.
    bool testBoxOverlap(CCollisionVolume* other) override;
    // Bounding spheres touching: the other's owner is told; no contact is made.
    bool testMovingBox(CCollisionVolume* other) override;
    // The box's edges against the meshes of the other's owner; the hits, grouped by normal,
    // become contacts (or impulses handed to a breakaway owner).
    bool testOrientedBox(CCollisionVolume* other) override;
    // The same against a volume of detailed geometry in world space.
    bool testBspVolume(CCollisionVolume* other) override;
    // A static segment crossed by one of the box's edges during the step: resolves the contact,
    // or hands the impulse to a breakaway owner.
    bool testSegmentVolume(CCollisionVolume* other) override;
    // Another box first touched during the step (a corner on a face or an edge on an edge):
    // resolves the contact when this box approaches it.
    bool testSweptBox(CCollisionVolume* other) override;

    CVector3 startCorners[CORNER_COUNT];
    bool collidedThisUpdate = false;
};
