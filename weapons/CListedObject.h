#pragma once

#include "core/CNamedObject.h"

#include <cstdint>

// The fire trails and oil slicks keep themselves in intrusive lists: a named object with next
// and previous links that leaves its neighbours when destroyed.
using CListedObject = CLinkedObject;

// The header of such a list. It holds one reference of each object in it and releases them
// when it goes; nothing else takes objects out.
struct CListedObjectList
{
    CListedObjectList() = default;
    CListedObjectList(const CListedObjectList&) = delete;
    CListedObjectList& operator=(const CListedObjectList&) = delete;
    ~CListedObjectList() { clear(); }

    // Adds a reference to the object and links it after `after`, or at the head when that is
    // null; a new last object becomes the tail.
    void insertAfter(CListedObject* object, CListedObject* after);
    // Releases every object's reference; objects held elsewhere live on, unlinked from those
    // that go.
    void clear();

    CListedObject* head = nullptr;
    CListedObject* tail = nullptr;
    int32_t count = 0;
};
