#pragma once

#include "core/CMatrix43.h"

#include <cstdint>
#include <vector>

struct CSpawnPoint
{
    CMatrix43 transform;
    uint32_t index = 0;
    uint32_t kind = 0;
};

// The spawn points that placed objects carry in their meshes; the last added is current.
class CSpawnPointList
{
  public:
    void addSpawnPoint(const CMatrix43& transform, uint32_t kind);
    const CSpawnPoint* current() const { return points.empty() ? nullptr : &points.back(); }

    std::vector<CSpawnPoint> points;
    uint32_t nextIndex = 0;
};

extern CSpawnPointList* gSpawnPointList; // the current world's list
