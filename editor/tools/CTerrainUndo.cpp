#include "editor/tools/CTerrainUndo.h"

#include "terrain/CTerrain.h"

#include <algorithm>
#include <climits>

CTerrainUndo gTerrainUndo;

void CTerrainUndoGroup::restore(CTerrain* terrain)
{
    if (terrain == nullptr || records.empty())
    {
        return;
    }
    std::reverse(records.begin(), records.end());
    for (const CTerrainUndoRecord& record : records)
    {
        terrain->setHeightAt(record.x, record.z, record.height);
    }
    records.clear();
}

CTerrainUndo::CTerrainUndo() { groups.emplace_back(0); }

void CTerrainUndo::beginGroup()
{
    groups.emplace_back(counter);
    if (groups.front().id < counter - KEPT_STROKES)
    {
        groups.pop_front();
    }
}

void CTerrainUndo::record(float x, float z, float height)
{
    if (!groups.empty())
    {
        groups.back().addRecord(x, z, height);
    }
}

void CTerrainUndo::undo(CTerrain* terrain)
{
    if (groups.empty())
    {
        return;
    }
    groups.back().restore(terrain);
    groups.pop_back();
    if (terrain != nullptr)
    {
        terrain->refreshRect(-INT_MAX, -INT_MAX, INT_MAX, INT_MAX);
    }
}
