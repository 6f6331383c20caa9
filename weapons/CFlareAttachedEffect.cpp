/*
 * Lets a flare's heat act on IR missiles alone: an object that touches the sphere reaches
 * lureMissile only if both its class and its tag say so.
 */
#include "weapons/CFlareAttachedEffect.h"

#include "weapons/CIRMissile.h"

CFlareAttachedEffect::CFlareAttachedEffect(const CVector3* position, float effectRadius)
    : CAttachedEffect(KIND_FLAME, position, effectRadius)
{
}

bool CFlareAttachedEffect::isKindOf(uint32_t tag) const
{
    return tag == TAG || CAttachedEffect::isKindOf(tag);
}

void CFlareAttachedEffect::onTouched(CHierarchyNode* object)
{
    auto* missile = dynamic_cast<CIRMissile*>(object);
    if (missile != nullptr && object->isKindOf(CIRMissile::TAG))
    {
        lureMissile(*missile);
    }
}
