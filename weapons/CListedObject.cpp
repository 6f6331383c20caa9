/*
 * Splices objects into a doubly linked list and empties it by walking the links while releasing.
 */
#include "weapons/CListedObject.h"

void CListedObjectList::insertAfter(CListedObject* object, CListedObject* after)
{
    object->addRef();
    CLinkedObject* following = after != nullptr ? after->next : head;
    object->previous = after;
    object->next = following;
    if (after != nullptr)
    {
        after->next = object;
    }
    else
    {
        head = object;
    }
    if (following != nullptr)
    {
        following->previous = object;
    }
    else
    {
        tail = object;
    }
    ++count;
}

void CListedObjectList::clear()
{
    CLinkedObject* object = head;
    // The header is emptied before the first release, so code run by a destructor meets an empty
    // list, not a half-released one.
    head = nullptr;
    tail = nullptr;
    count = 0;
    while (object != nullptr)
    {
        CLinkedObject* following = object->next;
        object->release(); // a destroyed object unlinks itself from `following`
        object = following;
    }
}
