#pragma once

#include "core/CVector3.h"

#include <cstdint>

class CObjectHeader;

// The last push-away request a collision between two object trees left on a node.
class CContactEvent
{
  public:
    CContactEvent() = default;
    virtual ~CContactEvent() = default; // the owner clears the event before it goes
    CContactEvent(const CContactEvent&) = delete;
    CContactEvent& operator=(const CContactEvent&) = delete;

    void set(CObjectHeader* object, const CVector3& towardOwner, const CVector3& at);
    void clear();

    int32_t active = 0;
    CObjectHeader* other = nullptr; // counted
    CVector3 direction;             // unit, from the other object toward the owner
    CVector3 point;                 // the other object's position when set
};
