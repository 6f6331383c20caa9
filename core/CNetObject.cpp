/*
 * Adds to the hierarchy node a type tag and event bits that accumulate until a call clears them.
 */
#include "core/CNetObject.h"

CNetObject::CNetObject(const char* objectName) : CHierarchyNode(objectName) {}

bool CNetObject::isKindOf(uint32_t tag) const
{
    return tag == TAG || CHierarchyNode::isKindOf(tag);
}

void CNetObject::addNetEvents(uint16_t bits, bool clearFirst)
{
    if (clearFirst)
    {
        pendingEvents = 0;
    }
    pendingEvents |= bits;
}
