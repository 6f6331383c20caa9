/*
 * Provides the tree of collision volumes: groups that unite their children's bounds, the overlap
 * checks that reject pairs early, and a solver for a moving edge passing a point. addChild builds
 * a tree and merges flags and bounds upward by one level; update then refreshes a moving tree from
 * the leaves up, so a parent's bounds are taken only after its children's. The pair tests here
 * answer false, so a group collides with nothing by itself.
 */
#include "physics/CCollisionVolume.h"

#include "core/CEntity.h"
#include "core/CObjectHeader.h"
#include "physics/CContact.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>

CCollisionVolume::CCollisionVolume(CObjectHeader* ownerObject) : owner(ownerObject) {}

CCollisionVolume::~CCollisionVolume()
{
    // The table is gone once its world is destroyed, and volumes may outlive it.
    if (gContactTable != nullptr)
    {
        gContactTable->forgetVolume(this);
    }
}

bool CCollisionVolume::isStatic() const { return staticFlag; }

bool CCollisionVolume::isOwnerAlive() const { return owner != nullptr && owner->isAlive(); }

void CCollisionVolume::computeSweptBounds() {}

void CCollisionVolume::updateCentre() {}

void CCollisionVolume::update(int32_t stamp)
{
    updateStamp = stamp;
    contact = nullptr;
    if (isStatic() || children.empty())
    {
        return;
    }
    for (const auto& child : children)
    {
        child->update(stamp);
    }
    // Restarts from the first child: growBounds only widens, so keeping the old bounds would never
    // let the group shrink.
    boundsMin = children.front()->boundsMin;
    boundsMax = children.front()->boundsMax;
    for (const auto& child : children)
    {
        growBounds(*child);
    }
    updateCornerCells();
}

bool CCollisionVolume::collide(CCollisionVolume*) { return false; }

int CCollisionVolume::getType() const { return GROUP_TYPE; }

bool CCollisionVolume::testMovingBox(CCollisionVolume*) { return false; }

bool CCollisionVolume::testOrientedBox(CCollisionVolume*) { return false; }

bool CCollisionVolume::testSegmentVolume(CCollisionVolume*) { return false; }

bool CCollisionVolume::testSweptBox(CCollisionVolume*) { return false; }

bool CCollisionVolume::testBspVolume(CCollisionVolume*) { return false; }

bool CCollisionVolume::testBoxOverlap(CCollisionVolume*) { return false; }

// The child's flag and bounds are read once, here, so a subtree should be complete before it is
// attached.
void CCollisionVolume::addChild(std::unique_ptr<CCollisionVolume> child)
{
    child->parent = this;
    if (!child->isStatic())
    {
        staticFlag = false;
    }
    growBounds(*child);
    children.push_back(std::move(child));
    updateCornerCells();
}

// Visits a node before its children, with an explicit stack instead of recursion.
template <typename Visit> void CCollisionVolume::visitTree(Visit visit)
{
    std::vector<CCollisionVolume*> stack{this}; // grows with the tree
    while (!stack.empty())
    {
        CCollisionVolume* volume = stack.back();
        stack.pop_back();
        visit(*volume);
        for (const auto& child : volume->children)
        {
            stack.push_back(child.get());
        }
    }
}

void CCollisionVolume::setStatic(bool flag)
{
    visitTree([flag](CCollisionVolume& volume) { volume.staticFlag = flag; });
}

void CCollisionVolume::setPedestrian(bool flag)
{
    visitTree([flag](CCollisionVolume& volume) { volume.pedestrianFlag = flag; });
}

void CCollisionVolume::setBreakaway(bool flag)
{
    visitTree([flag](CCollisionVolume& volume) { volume.breakawayFlag = flag; });
}

void CCollisionVolume::updateCornerCells()
{
    if (gTerrain == nullptr)
    {
        std::fill(std::begin(cornerCells), std::end(cornerCells), OUTSIDE_INDEX);
        return;
    }
    cornerCells[0] = gTerrain->clusterIndexAt(boundsMin.x, boundsMin.z);
    cornerCells[1] = gTerrain->clusterIndexAt(boundsMax.x, boundsMin.z);
    cornerCells[2] = gTerrain->clusterIndexAt(boundsMin.x, boundsMax.z);
    cornerCells[3] = gTerrain->clusterIndexAt(boundsMax.x, boundsMax.z);
}

bool CCollisionVolume::boundsOverlap(const CCollisionVolume& other) const
{
    // Strict comparisons let boxes that share only a face overlap, while the inverted unset bounds
    // (min 1e16, max -1e16) overlap nothing.
    return !(other.boundsMax.x < boundsMin.x || other.boundsMin.x > boundsMax.x ||
             other.boundsMax.z < boundsMin.z || other.boundsMin.z > boundsMax.z ||
             other.boundsMax.y < boundsMin.y || other.boundsMin.y > boundsMax.y);
}

bool CCollisionVolume::hasNoEarlierContact(float fraction) const
{
    // A tie passes: with a current contact at 0.5, a new one at 0.5 is accepted and one at 0.6 is
    // not.
    return contact == nullptr || !(contact->timeFraction < fraction);
}

bool CCollisionVolume::spheresOverlap(const CCollisionVolume& other) const
{
    const float reach = other.radius + radius;
    const CVector3 d = vectorSubtract(other.currentCentre, currentCentre);
    return reach * reach >= d.dot(d);
}

CEntity* CCollisionVolume::ownerEntity() const
{
    return owner != nullptr && owner->isKindOf(CEntity::TAG) ? static_cast<CEntity*>(owner)
                                                             : nullptr;
}

void CCollisionVolume::setBoundsAroundCentre()
{
    const CVector3 r{radius, radius, radius};
    boundsMin = vectorSubtract(currentCentre, r);
    boundsMax = vectorAdd(currentCentre, r);
}

void CCollisionVolume::growBounds(const CCollisionVolume& child)
{
    boundsMin =
        CVector3(std::min(boundsMin.x, child.boundsMin.x), std::min(boundsMin.y, child.boundsMin.y),
                 std::min(boundsMin.z, child.boundsMin.z));
    boundsMax =
        CVector3(std::max(boundsMax.x, child.boundsMax.x), std::max(boundsMax.y, child.boundsMax.y),
                 std::max(boundsMax.z, child.boundsMax.z));
}

namespace
{
float cross2(const CVector3& a, const CVector3& b) { return a.x * b.y - a.y * b.x; }

bool inUnit(float t) { return t >= 0.0f && t <= 1.0f; }
} // namespace

bool solveSweptEdgePoint(
    CVector3 p0, CVector3 p1, CVector3 p2, CVector3 p3, CVector3 q, float& t, float& s, float& z)
{
    // With A's offset from q at h + t*m and the edge vector at e + t*f, q lies on the edge's line
    // in x-y when their cross product is zero. Expanding that gives a*t^2 + b*t + c = 0 with the
    // three coefficients below.
    const CVector3 m = vectorSubtract(p1, p0);
    const CVector3 e = vectorSubtract(p2, p0);
    const CVector3 f = vectorSubtract(vectorSubtract(p3, p2), m);
    const CVector3 h = vectorSubtract(p0, q);
    const float a = cross2(f, m);
    const float b = cross2(e, m) + cross2(f, h);
    const float c = cross2(e, h);
    float root = 0.0f;
    // A nearly zero a, as when the edge moves without turning, leaves b*t + c = 0, and dividing by
    // a would blow up. With b = 4 and c = -1 the root is 0.25.
    if (a * a < 0.005f)
    {
        // The cross product hardly changes with t, so there is no single moment to give.
        if (b * b < 2e-5f)
        {
            return false;
        }
        root = -c / b;
        if (!inUnit(root))
        {
            return false;
        }
    }
    else
    {
        const float discriminant = b * b - 4.0f * a * c;
        if (discriminant < 0.0f)
        {
            return false;
        }
        const float r = std::sqrt(discriminant);
        const float t1 = (-b + r) * 0.5f / a;
        const float t2 = (-b - r) * 0.5f / a;
        if (inUnit(t1))
        {
            root = t1;
        }
        else if (inUnit(t2))
        {
            root = t2;
        }
        else
        {
            return false;
        }
    }
    const CVector3 d = vectorAdd(e, vectorScale(root, f));
    // Measured along whichever axis the edge spans; an edge of no extent has no position on it.
    const float span = d.x * d.x < 0.001f ? d.y : d.x;
    if (span == 0.0f)
    {
        return false;
    }
    // A's offset from q on the axis chosen for span: at -1 with a span of 4, q is a quarter of the
    // way from A to B, so s is 0.25.
    const float along = d.x * d.x < 0.001f ? m.y * root + h.y : m.x * root + h.x;
    const float fraction = -along / span;
    t = root;
    // Not limited to [0, 1]: outside it q is on the edge's line but past an end, and the caller
    // has to tell.
    s = fraction;
    z = ((p3.z - p2.z) * root + p2.z) * fraction +
        ((p1.z - p0.z) * root + p0.z) * (1.0f - fraction);
    return true;
}
