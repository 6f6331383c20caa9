#include "vehicles/CWheel.h"

CWheel::CWheel(CCar* owner, int32_t positionCode)
    : CHierarchyNode("wheel"), car(owner), code(positionCode)
{
}

bool CWheel::isKindOf(uint32_t tag) const { return tag == TAG || CHierarchyNode::isKindOf(tag); }

void CWheel::setParameters(
    float staticLoad, float spring, float tyreFriction, float skid, float rate, float brake)
{
    load = staticLoad;
    springLength = spring;
    friction = tyreFriction;
    skidFriction = skid;
    relaxation = rate;
    brakeTorque = brake;
}
