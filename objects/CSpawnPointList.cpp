/*
 * Appends spawn points to the world's list, numbering them upwards.
 */
#include "objects/CSpawnPointList.h"

CSpawnPointList* gSpawnPointList = nullptr;

void CSpawnPointList::addSpawnPoint(const CMatrix43& transform, uint32_t kind)
{
    points.push_back({transform, nextIndex++, kind});
}
