#pragma once

#include "core/CObjectHeader.h"
#include "core/CRefCounted.h"
#include "weapons/CGroundStrip.h"

// A piece of the burning strip that the fire dropper lays: a ground strip in the flame list,
// with the object whose fire it is.
class CFireTrail : public CGroundStrip
{
  public:
    // Joins the head of gFlameList (which takes a reference) when the list exists; the owner
    // may be null and gains a reference.
    CFireTrail(const CVector3& point, const CMatrix43& frame, CObjectHeader* owner);

    // The trail the caller goes on with. A closed trail starts a new one at the point and gives
    // up the caller's reference (the list keeps it); otherwise it may grow by a section.
    CFireTrail* extend(const CVector3& point, const CMatrix43& frame);

    CRef<CObjectHeader> owner;
};

// Every fire trail, newest first; made by a running game, null in the editor.
extern CListedObjectList* gFlameList;

// Whether the point lies in a fire trail of gFlameList; owner (when given) receives the owner of
// the newest such trail, or null.
bool isPointInFlames(const CVector3& point, CObjectHeader** owner);
