#pragma once

// A record that belongs to two doubly linked lists at once (A and B).
struct CObjectLink
{
    CObjectLink* nextA = nullptr;
    CObjectLink* previousA = nullptr;
    CObjectLink* nextB = nullptr;
    CObjectLink* previousB = nullptr;

    // Takes the record out of list A and, with a target, puts it right behind the target.
    static void moveAfterA(CObjectLink* record, CObjectLink* target);
    static void moveAfterB(CObjectLink* record, CObjectLink* target);
    static void detach(CObjectLink* record);
};
