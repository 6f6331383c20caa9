/*
 * Replaces a structure by mesh pieces that sink into the ground while their upper vertices slump
 * and their materials darken. setUp builds a chain of pieces from the structure's mesh nodes, and
 * startCollapse makes a record for each piece with vertices above the slump line, sorted by
 * proportions and, for one shape, split into six groups. Each update sinks the pieces, moves the
 * recorded vertices and rebuilds the meshes, so the records and the pieces must stay in step.
 * Saving keeps the elapsed time rather than the vertices; loading sets the collapse up again and
 * replays it.
 */
#include "effects/CCollapseEffect.h"

#include "core/ArchiveStream.h"
#include "core/CEntity.h"
#include "core/CGameConfig.h"
#include "core/CList.h"
#include "core/CObjectBuilder.h"
#include "core/CRandom.h"
#include "core/WorldGlobals.h"
#include "display/CMaterial.h"
#include "effects/EffectGlobals.h"
#include "meshes/CMesh.h"
#include "platform/CPlatform.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

constexpr float SLUMP_LINE = 1.0f;   // vertices above this height fall
constexpr float SINK_SHARE = 0.8f;   // of gravity: how fast a piece sinks to the ground
constexpr float FALL_SHARE = 0.5f;   // of gravity: the groups' fall
constexpr float GROUP_DELAY = 0.75f; // seconds per row or column away from the hit group

// Indexes the record's bounds and the row boxes alike. Height comes third in each half, after x
// and z.
enum BoxField
{
    MIN_X,
    MIN_Z,
    MIN_Y,
    MAX_X,
    MAX_Z,
    MAX_Y
};

// About -1 to 1, so signedUnit() * 0.1f + 0.2f gives roughly 0.1 to 0.3.
float signedUnit() { return static_cast<float>(randomSigned16()) / 32767.0f; }

void copyBox(float (&to)[6], const float (&from)[6]) { std::copy(from, from + 6, to); }

// Both edges count, so a vertex on a shared border lies in two boxes and split settles it by
// taking the first.
bool holds(const float (&box)[6], float x, float z)
{
    return x >= box[MIN_X] && x <= box[MAX_X] && z >= box[MIN_Z] && z <= box[MAX_Z];
}

} // namespace

void CollapsePieceRecord::add(CMesh& pieceMesh, uint32_t index)
{
    mesh = &pieceMesh;
    const CVector3& p = pieceMesh.positions[index];
    // vertices and groups run in parallel: entry i of one belongs to entry i of the other. A
    // record that is never split keeps all its vertices in group 0.
    vertices.push_back(index);
    groups.push_back(0);
    bounds[MIN_X] = std::min(bounds[MIN_X], p.x);
    bounds[MIN_Z] = std::min(bounds[MIN_Z], p.z);
    bounds[MIN_Y] = std::min(bounds[MIN_Y], p.y);
    bounds[MAX_X] = std::max(bounds[MAX_X], p.x);
    bounds[MAX_Z] = std::max(bounds[MAX_Z], p.z);
    bounds[MAX_Y] = std::max(bounds[MAX_Y], p.y);
}

// Chooses the shape from the ratios of height to width and depth; startCollapse splits only shape
// 4. A box 20 wide, 30 deep and 6 high has ratios 0.3 and 0.2 and becomes shape 4, while one 4 by
// 4 by 4 becomes shape 1. The order matters: a small block slightly higher than wide and deep
// would also pass the test for shape 8.
void CollapsePieceRecord::classify()
{
    const float dx = bounds[MAX_X] - bounds[MIN_X];
    const float dz = bounds[MAX_Z] - bounds[MIN_Z];
    const float h = bounds[MAX_Y] - bounds[MIN_Y];
    const float rx = h / dx;
    const float rz = h / dz;
    if (rx > 0.88f && rx <= 1.25f && dx < 5.0f && h < 5.0f && dz < 5.0f)
    {
        shape = 1;
    }
    else if (rx > 1.0f && rz > 1.0f)
    {
        shape = 8;
    }
    else
    {
        shape = rz >= 1.0f ? 2 : 4;
    }
    tall = h > 10.0f;
}

// Cuts the box into three rows along z and two halves along x, giving six groups numbered 2 * row
// + half, where half 0 is the low x side. The impact p must be in the same coordinates as the
// bounds, since the group whose centre is nearest to it starts first.
void CollapsePieceRecord::split(const CVector3& p)
{
    const float midX = bounds[MIN_X] + (bounds[MAX_X] - bounds[MIN_X]) / 2.0f;
    const float rowDepth = (bounds[MAX_Z] - bounds[MIN_Z]) / 3.0f;
    const float rowSign[3] = {1.0f, 0.0f, -1.0f}; // the outer rows slide in along z
    int nearest = 0;
    float nearestDistance = 1e30f;
    for (int row = 0; row < 3; ++row)
    {
        // Box 0 is the whole row; 1 and 2 are its halves, hence the + 1 wherever a half is looked
        // up.
        Box& whole = rowBoxes[row][0];
        copyBox(whole, bounds);
        whole[MIN_Z] = bounds[MIN_Z] + rowDepth * static_cast<float>(row);
        whole[MAX_Z] = whole[MIN_Z] + rowDepth;
        copyBox(rowBoxes[row][1], whole);
        rowBoxes[row][1][MAX_X] = midX;
        copyBox(rowBoxes[row][2], whole);
        rowBoxes[row][2][MIN_X] = midX;
        const float a = (signedUnit() * 0.1f + 0.2f) * (midX - bounds[MIN_X]);
        const float b = (signedUnit() * 0.1f + 0.2f) * rowDepth;
        // The low half slides towards +x and the high half towards -x, so the two close in on the
        // middle.
        groupVelocity[2 * row] = {a, 0.0f, rowSign[row] * b};
        groupVelocity[2 * row + 1] = {-a, 0.0f, rowSign[row] * b};
        for (int half = 0; half < 2; ++half)
        {
            const Box& box = rowBoxes[row][half + 1];
            const float cx = (box[MIN_X] + box[MAX_X]) / 2.0f - p.x;
            const float cz = (box[MIN_Z] + box[MAX_Z]) / 2.0f - p.z;
            if (cx * cx + cz * cz < nearestDistance)
            {
                nearestDistance = cx * cx + cz * cz;
                nearest = 2 * row + half;
            }
        }
    }
    for (int j = 0; j < COLLAPSE_GROUPS; ++j)
    {
        // Counts columns and rows from the nearest group. If that is group 0, group 1 waits 0.75
        // seconds and group 5, one column and two rows away, waits 2.25.
        const float delay = GROUP_DELAY * static_cast<float>(std::abs(j % 2 - nearest % 2) +
                                                             std::abs(j / 2 - nearest / 2));
        groupStart[j] = delay;
        // Groups that start later slide faster: a delay of 0 divides the speed by 3, a delay of
        // 2.25 by 0.75. As 2.25 is the longest delay for six groups, the divisor stays positive;
        // more rows or a larger GROUP_DELAY could bring it to zero.
        groupVelocity[j].x *= 1.0f / (3.0f - delay);
        groupVelocity[j].z *= 1.0f / (3.0f - delay);
    }
    for (size_t v = 0; v < vertices.size(); ++v)
    {
        const CVector3& q = mesh->positions[vertices[v]];
        // Group 0 also takes a vertex that rounding leaves just outside all six boxes.
        groups[v] = 0;
        for (int cell = 0; cell < COLLAPSE_GROUPS; ++cell)
        {
            if (holds(rowBoxes[cell / 2][cell % 2 + 1], q.x, q.z))
            {
                groups[v] = static_cast<uint8_t>(cell);
                break;
            }
        }
    }
}

// A vertex of a started group falls to a floor drawn afresh each time and lands there; one that
// landed never moves again. A group that has not started slides only while above the floor.
void CollapsePieceRecord::moveVertices(float dt, float elapsed)
{
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const uint8_t g = groups[i];
        // Skips landed vertices, which relies on COLLAPSE_LANDED being no valid group number.
        if (g >= COLLAPSE_GROUPS)
        {
            continue;
        }
        CVector3& v = mesh->positions[vertices[i]];
        // Tall pieces come to rest between about 2.07 and 7.67, others between 1.07 and 2.67. The
        // spread leaves a ragged edge, and both ranges lie above SLUMP_LINE.
        const float floor = tall ? signedUnit() * 2.8f + 4.87f : signedUnit() * 0.8f + 1.87f;
        const bool started = groupStart[g] <= elapsed;
        const CVector3& velocity = groupVelocity[g];
        float dy = 0.0f;
        if (started && v.y > floor)
        {
            dy = velocity.y * dt;
            v.y += dy;
        }
        if (v.y > floor)
        {
            v.x += velocity.x * dt;
            v.z += velocity.z * dt;
        }
        else if (started)
        {
            // The share of the step taken before the floor was reached.
            const float s = dy != 0.0f ? (floor - v.y) / dy : 0.0f;
            v.x += velocity.x * dt * s;
            v.z += velocity.z * dt * s;
            v.y = floor;
            groups[i] = COLLAPSE_LANDED;
        }
    }
}

CCollapseEffect::CCollapseEffect(CHierarchyNode* structure, const CVector3& impact)
    : CHierarchyNode(nullptr, structure->name())
{
    const auto* entity = dynamic_cast<const CEntity*>(structure);
    structureFile = entity != nullptr && entity->fileName ? entity->fileName.get() : name();
    setUp(structure, impact);
}

CCollapseEffect::CCollapseEffect(const char* structureFileName)
    : CHierarchyNode(nullptr, structureFileName),
      structureFile(structureFileName != nullptr ? structureFileName : "")
{
}

CCollapseEffect::~CCollapseEffect()
{
    setAlive(false);
    releasePieces();
}

void CCollapseEffect::releasePieces()
{
    // The records point to the pieces' meshes, so they go before the pieces do.
    records.clear();
    if (firstPiece != nullptr)
    {
        firstPiece->release();
        firstPiece = nullptr;
    }
}

void CCollapseEffect::setUp(CHierarchyNode* structure, const CVector3& impact)
{
    releasePieces();
    finished = false;
    impactPoint = impact;
    // Only the nodes that carry a mesh become pieces.
    std::vector<CHierarchyNode*> meshNodes = structure->collectSubtree(nullptr);
    std::erase_if(meshNodes, [](CHierarchyNode* n) { return n->getCurrentMesh() == nullptr; });
    pieceCount = static_cast<int32_t>(meshNodes.size());
    CHierarchyNode* last = nullptr;
    for (CHierarchyNode* source : meshNodes)
    {
        auto* piece = new CHierarchyNode(nullptr, "Collapse");
        // The piece takes its geometry from the source node, so load can release the structure
        // once setUp returns.
        piece->copyGeometryFrom(*source);
        (last != nullptr ? last->nextSibling : firstPiece) = piece;
        last = piece;
    }
    // Must precede startCollapse, which inverts this transform to bring the impact into local
    // coordinates.
    transform = structure->transform;
    startCollapse(impact);
    if (gTerrain != nullptr)
    {
        gTerrain->insertObject(this, true);
    }
    joinWorldLists(this, false);
    // The collapse starts at time zero here, on loading too; load then replays up to the saved
    // time.
    elapsed = 0.0f;
}

void CCollapseEffect::startCollapse(const CVector3& impact)
{
    records.clear();
    records.reserve(static_cast<size_t>(pieceCount));
    CMatrix43 toLocal;
    transform.inverse(toLocal);
    CVector3 local;
    toLocal.transformPoints(&local, &impact, 1);
    for (CHierarchyNode* piece = firstPiece; piece != nullptr; piece = piece->nextSibling)
    {
        CMesh* mesh = piece->getCurrentMesh();
        if (mesh == nullptr)
        {
            continue;
        }
        CollapsePieceRecord record;
        for (uint32_t i = 0; i < mesh->positions.size(); ++i)
        {
            // Lower vertices get no record and keep their place in the mesh, moving only as the
            // whole piece sinks.
            if (mesh->positions[i].y > SLUMP_LINE)
            {
                record.add(*mesh, i);
            }
        }
        if (record.vertices.empty())
        {
            continue; // nothing above the line: the piece only sinks
        }
        record.classify();
        if (record.shape == 4)
        {
            record.split(local);
        }
        records.push_back(std::move(record));
    }
}

void CCollapseEffect::update(float dt)
{
    if (finished)
    {
        return;
    }
    // Falls from 0.7 to 0 over DARKEN_SECONDS, being 0.35 halfway; the min keeps it from turning
    // negative afterwards.
    const float shade = (1.0f - std::min(elapsed / DARKEN_SECONDS, 1.0f)) * 0.7f;
    // Raised before the loops and lowered again by a piece still above the ground or a group whose
    // start time has come.
    finished = true;
    for (CHierarchyNode* piece = firstPiece; piece != nullptr; piece = piece->nextSibling)
    {
        CMesh* mesh = piece->getCurrentMesh();
        if (mesh == nullptr)
        {
            continue;
        }
        for (MeshFace& face : mesh->faces)
        {
            if (CMaterial* material = face.material.get())
            {
                material->red = material->green = material->blue = shade;
                material->alpha = 0.0f;
            }
        }
        CVector3 origin = piece->transform.row(3);
        if (groundHeightAt(origin.x, origin.y, origin.z, nullptr, nullptr, true) < origin.y)
        {
            // The speed is gravity times 0.8 and does not build up, unlike the groups' fall below:
            // with a gravity of 10, a step of 0.1 seconds lowers the piece by 0.8.
            origin.y -= gGravity * SINK_SHARE * dt;
            piece->transform.setRow(3, origin);
            finished = false;
        }
    }
    for (CollapsePieceRecord& record : records)
    {
        // Moves with the speed left by the previous step; gravity is added afterwards and takes
        // effect in the next one.
        record.moveVertices(dt, elapsed);
        for (int j = 0; j < COLLAPSE_GROUPS; ++j)
        {
            if (record.groupStart[j] <= elapsed)
            {
                record.groupVelocity[j].y -= gGravity * FALL_SHARE * dt;
                finished = false;
            }
        }
    }
    for (CHierarchyNode* piece = firstPiece; piece != nullptr; piece = piece->nextSibling)
    {
        if (CMesh* mesh = piece->getCurrentMesh())
        {
            // Waits until all records have moved their vertices, as the quick meshes are built
            // from the mesh's current state.
            mesh->splitFaces();
            mesh->buildQuickMeshes();
        }
    }
    // Added last, so everything above is judged by the time at the start of the step.
    elapsed += dt;
}

void CCollapseEffect::draw(const CMatrix43&, CView* view)
{
    for (CHierarchyNode* piece = firstPiece; piece != nullptr; piece = piece->nextSibling)
    {
        const CMesh* mesh = piece->getCurrentMesh();
        if (mesh != nullptr && mesh->positions.size() > 3)
        {
            // Drawn with the piece's own transform, the one update lowers; the matrix passed in is
            // not used.
            piece->drawAt(piece->transform, view);
        }
    }
}

bool CCollapseEffect::save(FILE* stream)
{
    // Checked before the first write, so a refused save leaves nothing in the stream.
    if (structureFile.size() > NAME_LENGTH)
    {
        showMessageBox("The collapse of " + structureFile +
                           " cannot be saved: its file name is longer than 16 characters, so the "
                           "structure could not be built again from it.",
                       "Save problem");
        return false;
    }
    return writeInt(stream, RECORD_TAG) && writeFloat(stream, elapsed) &&
           CHierarchyNode::save(stream);
}

bool CCollapseEffect::load(FILE* stream)
{
    int32_t tag = 0;
    float savedTime = 0.0f;
    // Reads in the order save writes: tag, time, then the base class data. A wrong tag stops the
    // reading before the rest is touched.
    if (!readInt(stream, tag) || tag != RECORD_TAG || !readFloat(stream, savedTime) ||
        !CHierarchyNode::load(stream))
    {
        return false;
    }
    structureFile = name();
    CObjectHeader* built = loadObject(name());
    auto* structure = dynamic_cast<CHierarchyNode*>(built);
    if (structure == nullptr)
    {
        // An object was built but is no hierarchy node; it still has to be released.
        if (built != nullptr)
        {
            built->release();
        }
        return false; // the structure's file cannot be built again
    }
    setUp(structure, impactPoint);
    structure->release();
    // Replays in fixed steps, so the time may pass the saved one by up to a step. The random
    // floors and slides are drawn anew, which means the rubble resembles the saved state without
    // matching it vertex for vertex.
    while (elapsed < savedTime && !finished)
    {
        update(REPLAY_STEP);
    }
    return true;
}
