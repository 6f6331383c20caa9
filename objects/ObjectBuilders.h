#pragma once

#include "core/CObjectBuilder.h"

struct CRecordCursor;

// The builder of one object class: constructs the object from its file and hands it over with
// one reference, or gives null when the object came out of its constructor dead.
template <typename T> class CKindBuilder : public CObjectBuilder
{
  public:
    using CObjectBuilder::CObjectBuilder;

    CObjectHeader* build(const char* path, CRecordCursor* cursor) override
    {
        T* object = new T(path, cursor); // null when the object heap refuses
        if (object == nullptr)
        {
            return nullptr;
        }
        if (!object->isAlive())
        {
            object->release();
            return nullptr;
        }
        return object;
    }
};
