/*
 * Keeps a counted reference to the other object of a contact from set until the next set or clear.
 */
#include "core/CContactEvent.h"

#include "core/CObjectHeader.h"

void CContactEvent::set(CObjectHeader* object, const CVector3& towardOwner, const CVector3& at)
{
    active = 1;
    // Counted before the old one is released, in case both are the same object.
    if (object != nullptr)
    {
        object->addRef();
    }
    if (other != nullptr)
    {
        other->release();
    }
    other = object;
    direction = towardOwner;
    point = at;
}

void CContactEvent::clear()
{
    active = 0;
    if (other != nullptr)
    {
        other->release();
        other = nullptr;
    }
    direction = CVector3(0.0f, 0.0f, 0.0f);
}
