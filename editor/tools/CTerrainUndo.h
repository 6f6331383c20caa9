#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

class CTerrain;

// The height of one terrain sample before a change, at the integer world position the edit used.
struct CTerrainUndoRecord
{
    float x;
    float z;
    float height;
};

// The old heights of one stroke, in the order they were recorded.
class CTerrainUndoGroup
{
  public:
    explicit CTerrainUndoGroup(int32_t groupId) : id(groupId) {}

    void addRecord(float x, float z, float height) { records.push_back({x, z, height}); }
    // Writes the heights back newest first, so a sample changed several times ends as it was
    // before the stroke, and drops the records.
    void restore(CTerrain* terrain);
    int32_t getId() const { return id; }

    int32_t id;
    std::vector<CTerrainUndoRecord> records;
};

// The editor's one undo stack of terrain heights, grouped by stroke; it holds the stroke being
// made and the 16 before it.
class CTerrainUndo
{
  public:
    static constexpr int32_t KEPT_STROKES = 15; // a group older than counter - 15 is pruned

    CTerrainUndo();

    // A stroke starts: a new group, and at most the oldest one goes.
    void beginGroup();
    // A stroke ends; later records still join its group until the next begins.
    void endGroup() { ++counter; }
    // Call with the sample's height just before changing it. Dropped when every group has
    // been undone and no stroke has begun since.
    void record(float x, float z, float height);
    // Restores and drops the newest group, then refreshes the whole terrain.
    void undo(CTerrain* terrain);

    size_t groupCount() const { return groups.size(); }

    std::list<CTerrainUndoGroup> groups; // oldest first
    int32_t counter = 0;
};

extern CTerrainUndo gTerrainUndo;
