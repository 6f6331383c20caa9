#include "weapons/CFlareAttachedEffect.h"

#include "weapons/CIRMissile.h"

#include <cmath>

CFlareAttachedEffect::CFlareAttachedEffect(const CVector3* position, float effectRadius)
    : CAttachedEffect(KIND_FLAME, effectRadius)
{
    transform.setRow(3, position != nullptr ? *position : CVector3{});
}

bool CFlareAttachedEffect::isKindOf(uint32_t tag) const
{
    return tag == TAG || CAttachedEffect::isKindOf(tag);
}

void CFlareAttachedEffect::onNearby(CHierarchyNode* object)
{
    auto* missile = dynamic_cast<CIRMissile*>(object);
    if (missile == nullptr || !object->isKindOf(CIRMissile::TAG))
    {
        return;
    }
    const CVector3 missileAt = missile->getWorldTransform(nullptr).row(3);
    const CVector3 d = vectorSubtract(transform.row(3), missileAt);
    const float q = d.dot(d);
    // A missile reaching the flare it chases, or passing close by while it chases something else,
    // ends here.
    if (missile->getTarget() != nullptr)
    {
        if (q < BURST_DISTANCE_SQUARED)
        {
            missile->expire();
        }
        if (missile->getTarget() == this || q < BURST_DISTANCE_SQUARED)
        {
            return;
        }
    }
    // A missile on the flare itself has no line to turn along.
    if (q <= 0.0f)
    {
        return;
    }
    const CVector3 toFlare = vectorScale(1.0f / std::sqrt(q), d);
    if (missile->getWorldTransform(nullptr).row(2).dot(toFlare) >= LURE_COSINE)
    {
        missile->setTarget(this);
    }
}
