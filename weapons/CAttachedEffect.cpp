#include "weapons/CAttachedEffect.h"

CAttachedEffect::CAttachedEffect(uint32_t effectKind, float effectRadius)
    : CHierarchyNode(nullptr, nullptr), kind(effectKind), radius(effectRadius)
{
}

bool CAttachedEffect::isKindOf(uint32_t tag) const
{
    return tag == TAG || CHierarchyNode::isKindOf(tag);
}

void CAttachedEffect::onNearby(CHierarchyNode*) {}

bool CAttachedEffect::isInRange(const CVector3& point, float extraRadius) const
{
    const float r = extraRadius != 0.0f ? radius + extraRadius : radius;
    const CVector3 d =
        vectorSubtract(point, CVector3(transform.m[3][0], transform.m[3][1], transform.m[3][2]));
    return d.dot(d) <= r * r;
}
