/*
 * Chains strip pieces into an oil trail; each new piece links itself into the global list that the
 * point test walks.
 */
#include "weapons/COilSlick.h"

CListedObjectList* gSlickList = nullptr;

COilSlick::COilSlick(const CVector3& point, const CMatrix43& frame) : CGroundStrip(point, frame)
{
    if (gSlickList != nullptr)
    {
        gSlickList->insertAfter(this, nullptr);
    }
}

COilSlick* COilSlick::extend(const CVector3& point, const CMatrix43& frame)
{
    if (isClosed())
    {
        auto* fresh = new COilSlick(point, frame);
        // Without a list this may be the last reference, so no member is touched after it.
        release();
        return fresh;
    }
    growTo(point, frame);
    return this;
}

bool isPointOnSlick(const CVector3& point)
{
    if (gSlickList == nullptr)
    {
        return false;
    }
    for (CLinkedObject* link = gSlickList->head; link != nullptr; link = link->next)
    {
        if (static_cast<const COilSlick*>(link)->containsPoint(point))
        {
            return true;
        }
    }
    return false;
}
