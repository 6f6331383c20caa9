/*
 * Builds the burning strip out of ground strips kept in one global list, and answers whether a
 * point lies in one of them. New strips enter at the head, so the search meets the newest first.
 */
#include "weapons/CFireTrail.h"

CListedObjectList* gFlameList = nullptr;

CFireTrail::CFireTrail(const CVector3& point, const CMatrix43& frame, CObjectHeader* fireOwner)
    : CGroundStrip(point, frame), owner(fireOwner)
{
    if (gFlameList != nullptr)
    {
        gFlameList->insertAfter(this, nullptr);
    }
}

CFireTrail* CFireTrail::extend(const CVector3& point, const CMatrix43& frame)
{
    if (isClosed())
    {
        // The new trail is made before the release, because it copies this trail's owner and the
        // release may destroy this object.
        auto* fresh = new CFireTrail(point, frame, owner.get());
        release();
        return fresh;
    }
    growTo(point, frame);
    return this;
}

bool isPointInFlames(const CVector3& point, CObjectHeader** owner)
{
    if (gFlameList != nullptr)
    {
        for (CLinkedObject* link = gFlameList->head; link != nullptr; link = link->next)
        {
            const auto* trail = static_cast<const CFireTrail*>(link);
            if (trail->containsPoint(point))
            {
                if (owner != nullptr)
                {
                    *owner = trail->owner.get();
                }
                return true;
            }
        }
    }
    if (owner != nullptr)
    {
        *owner = nullptr;
    }
    return false;
}
