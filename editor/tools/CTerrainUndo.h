#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

class CTerrain;

// The height of one terrain sample before a change, at the integer world position the edit used.
// A record with a cluster index instead holds the raw grid value of one cluster's sample that the
// seam stitching of a refresh changed: a point shared by two clusters has a sample in each, and a
// world position reaches only one of them.
struct CTerrainUndoRecord
{
    float x;
    float z;
    float height;
    int32_t cluster = -1; // the cluster of a grid record, -1 for a world record
    int16_t column = 0;
    int16_t row = 0;
};

// The grid samples of the clusters that an edit of a world rectangle and its refresh can reach:
// the refresh stitches the clusters one beyond the rectangle, each stitch also the neighbours on
// its +x and +z sides. Taking it again reuses its storage.
struct CTerrainGridSnapshot
{
    void take(const CTerrain& terrain, int x0, int z0, int x1, int z1);

    int x0 = 0, z0 = 0, x1 = 0, z1 = 0; // the world rectangle
    int left = 0, top = 0, right = -1, bottom = -1;
    std::vector<uint8_t> gridSizes; // per cluster, row by row
    std::vector<uint16_t> values;   // per cluster, its grid row by row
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
    // Records the old value of every grid sample that differs from the snapshot, so an undo puts
    // each one back exactly, also those the seam stitching of a refresh changed.
    void recordChanges(const CTerrain& terrain, const CTerrainGridSnapshot& before);
    // True when some grid sample differs from the snapshot.
    static bool hasChanges(const CTerrain& terrain, const CTerrainGridSnapshot& before);
    // Restores and drops the newest group, then refreshes the whole terrain.
    void undo(CTerrain* terrain);

    // Starts again as at construction: one empty group and the count at 0, so the strokes that
    // follow are pruned as those of a new run (emptying the list but keeping the count would
    // prune one group too many of the first seventeen).
    void reset() { *this = CTerrainUndo(); }

    size_t groupCount() const { return groups.size(); }

    std::list<CTerrainUndoGroup> groups; // oldest first
    int32_t counter = 0;
};

extern CTerrainUndo gTerrainUndo;
