#pragma once

#include "core/CVector3.h"

#include <cstdint>
#include <memory>
#include <vector>

class CContact;
class CEntity;
class CObjectHeader;

// A node of an object's tree of collision volumes; the base class is the group node, whose
// bounds are the union of its children's. A volume owns the volumes grouped under it.
class CCollisionVolume
{
  public:
    static constexpr int GROUP_TYPE = 8;
    static constexpr float UNSET_CENTRE = 3.33992e18f;
    static constexpr float UNSET_BOUND = 1e16f;

    explicit CCollisionVolume(CObjectHeader* ownerObject);
    // Deletes the tree below; a registered contact that names the volume forgets it.
    virtual ~CCollisionVolume();
    CCollisionVolume(const CCollisionVolume&) = delete;
    CCollisionVolume& operator=(const CCollisionVolume&) = delete;

    virtual bool isStatic() const;
    virtual bool isOwnerAlive() const;
    virtual void computeSweptBounds();
    virtual void updateCentre();
    // Stamps the volume and drops its contact; a moving group updates its children and takes
    // the union of their bounds.
    virtual void update(int32_t stamp);
    virtual bool collide(CCollisionVolume* other);
    virtual int getType() const;
    virtual bool testMovingBox(CCollisionVolume* other);
    virtual bool testOrientedBox(CCollisionVolume* other);
    virtual bool testSegmentVolume(CCollisionVolume* other);
    virtual bool testSweptBox(CCollisionVolume* other);
    virtual bool testBspVolume(CCollisionVolume* other);
    virtual bool testBoxOverlap(CCollisionVolume* other);

    // Takes ownership of the child; a moving child makes this volume moving too.
    void addChild(std::unique_ptr<CCollisionVolume> child);
    // Sets the flag on every volume below this one, then on this one.
    void setStatic(bool flag);
    // Sets the pedestrian or breakaway flag over the whole tree.
    void setPedestrian(bool flag);
    void setBreakaway(bool flag);
    // The terrain cells of the bounds' corners (min x, min z), (max x, min z), (min x, max z),
    // (max x, max z); all the outside cell while there is no terrain.
    void updateCornerCells();
    // Touching bounds and touching spheres overlap.
    bool boundsOverlap(const CCollisionVolume& other) const;
    bool spheresOverlap(const CCollisionVolume& other) const;
    // True without a current contact or when the current one is not earlier than fraction.
    bool hasNoEarlierContact(float fraction) const;
    // The owner when it is an entity, else null.
    CEntity* ownerEntity() const;

    CVector3 previousCentre{UNSET_CENTRE, UNSET_CENTRE, UNSET_CENTRE};
    CVector3 currentCentre{UNSET_CENTRE, UNSET_CENTRE, UNSET_CENTRE};
    int32_t updateStamp = -1; // -1 before the first update
    bool staticFlag = true;
    bool pedestrianFlag = false;
    bool breakawayFlag = false;
    CVector3 localCentre; // in the box frame for boxes, a world point otherwise
    float radius = 0.0f;
    CVector3 boundsMin{UNSET_BOUND, UNSET_BOUND, UNSET_BOUND};
    CVector3 boundsMax{-UNSET_BOUND, -UNSET_BOUND, -UNSET_BOUND};
    int32_t cornerCells[4] = {};
    CContact* contact = nullptr; // the current contact, owned by the contact table
    std::vector<std::unique_ptr<CCollisionVolume>> children;
    CCollisionVolume* parent = nullptr;
    CObjectHeader* owner = nullptr; // not counted

  protected:
    // Bounds of the centre plus and minus the radius.
    void setBoundsAroundCentre();

  private:
    void growBounds(const CCollisionVolume& child);
    template <typename Visit> void visitTree(Visit visit);
};

// The parameter t in [0, 1] at which an edge whose ends move linearly (end A from p0 to p1, end
// B from p2 to p3) passes over q in x-y, with the fraction s along the edge and the edge's z
// there; false when it never does.
bool solveSweptEdgePoint(
    CVector3 p0, CVector3 p1, CVector3 p2, CVector3 p3, CVector3 q, float& t, float& s, float& z);
