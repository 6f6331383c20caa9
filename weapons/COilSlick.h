#pragma once

#include "weapons/CGroundStrip.h"

// A piece of the oil trail that the oil dropper lays: a ground strip in the slick list. A car on
// it rides its back wheels on the oil surface for a while.
class COilSlick : public CGroundStrip
{
  public:
    // Joins the head of gSlickList (which takes a reference) when the list exists.
    COilSlick(const CVector3& point, const CMatrix43& frame);

    // The slick the caller goes on with. A closed slick starts a new one at the point and gives
    // up the caller's reference (the list keeps it); otherwise it may grow by a section.
    COilSlick* extend(const CVector3& point, const CMatrix43& frame);
};

// Every oil slick, newest first; made by a running game, null in the editor.
extern CListedObjectList* gSlickList;

// Whether the point lies on an oil slick of gSlickList.
bool isPointOnSlick(const CVector3& point);
