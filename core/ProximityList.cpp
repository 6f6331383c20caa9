/*
 * Walks the shared effect list in two stages: it first gathers the effects with a reference held
 * on each, then tests and tells them, and gives the references back last.
 */
#include "core/ProximityList.h"

#include "core/CList.h"
#include "weapons/CAttachedEffect.h"

#include <vector>

CList<CAttachedEffect>* gProximityList = nullptr;

void notifyNearbyObjects(CHierarchyNode* source, uint32_t kindMask)
{
    const CMatrix43 world = source->getWorldTransform(nullptr);
    const CVector3 p(world.m[3][0], world.m[3][1], world.m[3][2]);
    if (gProximityList == nullptr)
    {
        return;
    }
    std::vector<CAttachedEffect*> snapshot;
    // The list itself holds the walk's position, so no onTouched, which might walk it too, runs in
    // here.
    for (CAttachedEffect* effect = gProximityList->first(); effect != nullptr;
         effect = gProximityList->next())
    {
        effect->addRef(); // kept alive while the walk may still reach it
        snapshot.push_back(effect);
    }
    for (CAttachedEffect* effect : snapshot)
    {
        if (effect->isAlive() && (effect->kind & kindMask) != 0 && effect->isInRange(p, 0.0f))
        {
            effect->onTouched(source);
        }
    }
    for (CAttachedEffect* effect : snapshot)
    {
        effect->release();
    }
}
