#pragma once

#include "core/CHierarchyNode.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CMesh;

constexpr int COLLAPSE_GROUPS = 6;
constexpr uint8_t COLLAPSE_LANDED = 0xFF;

// The vertices of one piece that lie above 1.0 and how they fall: a flat piece (shape 4) in six
// groups, two halves of three rows, that start in turn from the one nearest the last hit and
// slide towards the middle; any other shape as one group.
struct CollapsePieceRecord
{
    // Bounds in the order min x, min z, min y, max x, max z, max y.
    using Box = float[6];

    CMesh* mesh = nullptr;          // the piece's own clone, not counted
    std::vector<uint32_t> vertices; // indices into the mesh's positions
    std::vector<uint8_t> groups;    // 0 .. 5, or COLLAPSE_LANDED
    Box bounds = {1000.0f, 1000.0f, 1000.0f, -1000.0f, -1000.0f, -1000.0f};
    Box rowBoxes[3][3] = {}; // per row: the whole row, its left half, its right half
    int32_t shape = 1;       // 1 small block, 2 wall along x, 4 flat, 8 tower
    bool tall = false;
    float groupStart[COLLAPSE_GROUPS] = {};
    CVector3 groupVelocity[COLLAPSE_GROUPS];

    void add(CMesh& pieceMesh, uint32_t index);
    void classify();
    // Rows, group velocities and start times of a flat piece hit at p (piece coordinates).
    void split(const CVector3& p);
    void moveVertices(float dt, float elapsed);
};

// What a destroyed structure leaves: loose copies of its meshes that sink to the ground, slump
// and darken from 0.7 grey to black over 3 seconds.
class CCollapseEffect : public CHierarchyNode
{
  public:
    static constexpr int32_t RECORD_TAG = 34;
    static constexpr float DARKEN_SECONDS = 3.0f;
    static constexpr float REPLAY_STEP = 0.1f; // seconds per step when a save is replayed

    CCollapseEffect(CHierarchyNode* structure, const CVector3& impact);
    // An empty collapse for a load to fill: the structure is built again from its file.
    explicit CCollapseEffect(const char* structureFileName);
    ~CCollapseEffect() override;

    // Copies the structure's mesh nodes into a chain of pieces, files the effect with the
    // terrain and the world's update list.
    void setUp(CHierarchyNode* structure, const CVector3& impact);
    void startCollapse(const CVector3& impact);
    void update(float dt) override;
    void draw(const CMatrix43& objectToWorld, CView* view) override;
    // The tag, the time since the collapse began and the node; a load checks the tag, builds
    // the structure again from the node's name and replays the collapse up to that time in
    // steps of REPLAY_STEP. The node's name holds 16 characters, so the collapse of a structure
    // whose file name is longer is refused with a message and nothing is written.
    bool save(FILE* stream) override;
    bool load(FILE* stream) override;

    int32_t pieceCount = 0;
    CHierarchyNode* firstPiece = nullptr; // counted; the chain runs through next siblings
    std::vector<CollapsePieceRecord> records;
    float elapsed = 0.0f;
    bool finished = false;
    CVector3 impactPoint;
    std::string structureFile; // the structure's object file name, whole

  private:
    void releasePieces();
};
