/*
 * Keeps a marker sphere that other objects find through the shared proximity list, and gives
 * decoys their pull on guided missiles. Joining and leaving the list are paired through the
 * reference count, while the stepping, saving and touch hooks do nothing here.
 */
#include "weapons/CAttachedEffect.h"

#include "core/CList.h"
#include "core/ProximityList.h"
#include "weapons/CGuidedMissile.h"

#include <cmath>

CAttachedEffect::CAttachedEffect(uint32_t effectKind, const CVector3* position, float effectRadius)
    : CHierarchyNode(nullptr, nullptr), kind(effectKind), radius(effectRadius)
{
    transform.setRow(3, position != nullptr ? *position : CVector3{});
}

bool CAttachedEffect::isKindOf(uint32_t tag) const
{
    return tag == TAG || CHierarchyNode::isKindOf(tag);
}

void CAttachedEffect::update(float) {}

bool CAttachedEffect::load(FILE*) { return true; }

bool CAttachedEffect::save(FILE*) { return true; }

void CAttachedEffect::onTouched(CHierarchyNode*) {}

bool CAttachedEffect::reservedQueryA() { return false; }

bool CAttachedEffect::reservedQueryB(int, int) { return false; }

bool CAttachedEffect::reservedQueryC() { return false; }

bool CAttachedEffect::isInRange(const CVector3& point, float extraRadius) const
{
    // The test compares squares and includes the rim: radius 5 with extraRadius 3 accepts a point
    // 8 away, as 64 <= 64.
    const float r = extraRadius != 0.0f ? radius + extraRadius : radius;
    const CVector3 d = vectorSubtract(point, transform.row(3));
    return d.dot(d) <= r * r;
}

void CAttachedEffect::joinProximityList()
{
    if (gProximityList != nullptr)
    {
        addRef();
        gProximityList->append(this);
    }
}

void CAttachedEffect::leaveProximityList()
{
    bool listed = false;
    if (gProximityList != nullptr)
    {
        gProximityList->remove(this, &listed);
    }
    // The reference goes back only if the marker was really in the list, so leaving without having
    // joined doesn't take the maker's reference.
    if (listed)
    {
        release();
    }
}

void CAttachedEffect::lureMissile(CGuidedMissile& missile)
{
    const CVector3 d = vectorSubtract(transform.row(3), missile.getWorldTransform(nullptr).row(3));
    const float q = d.dot(d);
    if (missile.getTarget() != nullptr)
    {
        // The limit is a squared distance, so a chasing missile ends within 8 units. One without a
        // target skips this block and can only be turned.
        if (q < BURST_DISTANCE_SQUARED)
        {
            missile.expire();
        }
        if (missile.getTarget() == this || q < BURST_DISTANCE_SQUARED)
        {
            return;
        }
    }
    // A missile on the decoy itself has no line to turn along.
    if (q <= 0.0f)
    {
        return;
    }
    const CVector3 toDecoy = vectorScale(1.0f / std::sqrt(q), d);
    // A cosine of -0.3 is about 107 degrees, so a missile flying somewhat away from the decoy is
    // still caught.
    if (missile.getWorldTransform(nullptr).row(2).dot(toDecoy) >= LURE_COSINE)
    {
        missile.setTarget(this);
    }
}
