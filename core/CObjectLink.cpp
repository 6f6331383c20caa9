/*
 * Moves a record into or out of two independent doubly linked lists through one shared routine,
 * which receives the pair of links to work on as member pointers. No head pointer is updated here.
 */
#include "core/CObjectLink.h"

namespace
{
void moveAfter(CObjectLink* record,
               CObjectLink* target,
               CObjectLink* CObjectLink::*next,
               CObjectLink* CObjectLink::*previous)
{
    CObjectLink* oldNext = record->*next;
    CObjectLink* oldPrevious = record->*previous;
    if (oldPrevious != nullptr)
    {
        oldPrevious->*next = oldNext;
    }
    if (oldNext != nullptr)
    {
        oldNext->*previous = oldPrevious;
    }
    if (target == nullptr)
    {
        record->*next = nullptr;
        record->*previous = nullptr;
        return;
    }
    // The target's successor is read after the unlinking, so a record already right behind the
    // target returns to the same place. The target must be a different record.
    record->*next = target->*next;
    record->*previous = target;
    target->*next = record;
    if (record->*next != nullptr)
    {
        (record->*next)->*previous = record;
    }
}
} // namespace

void CObjectLink::moveAfterA(CObjectLink* record, CObjectLink* target)
{
    moveAfter(record, target, &CObjectLink::nextA, &CObjectLink::previousA);
}

void CObjectLink::moveAfterB(CObjectLink* record, CObjectLink* target)
{
    moveAfter(record, target, &CObjectLink::nextB, &CObjectLink::previousB);
}

void CObjectLink::detach(CObjectLink* record)
{
    moveAfterA(record, nullptr);
    moveAfterB(record, nullptr);
}
