/*
 * Loads a navigation mesh and finds the node under a point in the x-z plane. The constructor reads
 * the tables and then indexes them by terrain cell, an order that matters because the index stores
 * node numbers. Queries spread from a hint node through neighbour links and fall back on the cell
 * index; both ways decide with pointInNode. The hint search writes the queue, the counter and the
 * node stamps, so two searches must not overlap on one mesh.
 */
#include "ai/CAIMesh.h"

#include "core/CRecord.h"
#include "platform/CPlatform.h"
#include "platform/Files.h"

#include <cmath>
#include <cstdio>
#include <cstring>

CAIMesh* gAIMesh = nullptr;
bool gShowAIMesh = false;
int32_t gAIMeshDebugNode = -1;

namespace
{

// Which side of the point a triangle edge crosses the point's line of constant z.
enum class Crossing
{
    NONE,
    LEFT,
    RIGHT,
    ON_EDGE,
    // Beside an edge that lies on the line. Like ON_EDGE, this settles the whole test at once.
    OUTSIDE,
};

Crossing edgeCrossing(const CVector3& a, const CVector3& b, float x, float z)
{
    // An edge that starts on the line is skipped unless it lies along it, so a corner on the line
    // is counted once, by the edge that ends there.
    if (z < std::min(a.z, b.z) || z > std::max(a.z, b.z) || (a.z == z && b.z != z))
    {
        return Crossing::NONE;
    }
    const bool beyondLeft = x > a.x && x > b.x;
    const bool beyondRight = x < a.x && x < b.x;
    if (a.z == z) // the edge lies on the line
    {
        return beyondLeft || beyondRight ? Crossing::OUTSIDE : Crossing::ON_EDGE;
    }
    if (beyondLeft)
    {
        return Crossing::LEFT;
    }
    if (beyondRight)
    {
        return Crossing::RIGHT;
    }
    // The division is defined: a.z differs from z and z lies between the ends, so the ends differ
    // in z. From (0, 0) to (4, 8) with z = 2, crossX is 1; a point at x = 3 has the edge on its
    // LEFT.
    const float crossX = a.x + (z - a.z) * (b.x - a.x) / (b.z - a.z);
    if (crossX == x)
    {
        return Crossing::ON_EDGE;
    }
    return crossX > x ? Crossing::RIGHT : Crossing::LEFT;
}

} // namespace

CAIMesh::CAIMesh(const char* fileName) : CObjectHeader(fileName)
{
    // The old node number means nothing in the new mesh.
    gAIMeshDebugNode = -1;
    isRead = readFile(fileName);
    buildCellIndex();
}

bool CAIMesh::isHeaderType(const char*) const { return false; }

bool CAIMesh::readFile(const char* name)
{
    // A bare name is a data record; a name with a folder is a file the user picked, read by that
    // path (records refuse paths).
    const bool byPath = std::strchr(name, '/') != nullptr;
    CRecord record;
    std::string bytes;
    std::string error;
    if (byPath ? !readFileContents(name, bytes, error) : !(record = CRecord(name)))
    {
        char text[320];
        std::snprintf(text, sizeof text, "Can't find the Linked Mesh %s", name);
        showMessageBox(text, "");
        return false;
    }
    // For a path the cursor points into bytes, which must live until the parse ends; the record is
    // likewise released just after it.
    const CRecordCursor cursor = byPath
                                     ? CRecordCursor(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                     static_cast<uint32_t>(bytes.size()))
                                     : record.cursor();
    AIMeshTables tables;
    std::string message;
    const bool read = parseAIMeshFile(name, cursor, tables, message);
    record.release();
    if (!read)
    {
        showMessageBox(message, "");
        return false;
    }
    // Replaced after a successful parse, so a failed one leaves the members as they were. Another
    // call after construction needs buildCellIndex again.
    points = std::move(tables.points);
    nodes = std::move(tables.nodes);
    return true;
}

// The lookup the AI-mesh writer orders its nodes by: the current terrain's own, wherever the
// terrain is based; without a terrain, the grid of one based at (0, 0).
int CAIMesh::cellIndexAt(float x, float z)
{
    return gTerrain != nullptr ? gTerrain->clusterIndexAt(x, z)
                               : CTerrain::cellIndex(CTerrain::cellOf(x), CTerrain::cellOf(z));
}

// Relies on nodes of one cell standing next to each other. Cells 3, 3, 7 give cell 3 the range 0
// to 1 and cell 7 the range 2 to 2. The loop runs one step past the last node to close the final
// run, and not at all for an empty mesh.
void CAIMesh::buildCellIndex()
{
    m_cells.fill(CellRange());
    size_t runStart = 0;
    for (size_t i = 1; i <= nodes.size(); ++i)
    {
        const int runCell = cellIndexAt(nodes[runStart].centre.x, nodes[runStart].centre.z);
        if (i < nodes.size() && cellIndexAt(nodes[i].centre.x, nodes[i].centre.z) == runCell)
        {
            continue;
        }
        // A node centred off the terrain is in no cell; a cell split into runs keeps its last.
        if (runCell < CELL_COUNT)
        {
            m_cells[runCell] = {static_cast<uint16_t>(runStart), static_cast<uint16_t>(i - 1),
                                true};
        }
        runStart = i;
    }
}

// A point in a node whose centre lies in a neighbouring cell gives -1 here, though the hint search
// may reach that node.
int32_t CAIMesh::findNodeByCell(float x, float z) const
{
    const int cell = cellIndexAt(x, z);
    if (cell >= CELL_COUNT || !m_cells[cell].used)
    {
        return -1;
    }
    // The counter is wider than the 16-bit range, so the loop also ends when last is 65535.
    for (int32_t node = m_cells[cell].first; node <= m_cells[cell].last; ++node)
    {
        if (pointInNode(node, x, z))
        {
            return node;
        }
    }
    return -1;
}

int32_t CAIMesh::findNodeFromHint(int32_t hint, float x, float z)
{
    if (hint < 0 || static_cast<size_t>(hint) >= nodes.size())
    {
        return findNodeByCell(x, z);
    }
    int head = 0;
    int tail = 0;
    // A new number makes the stamps of earlier searches stale without clearing them.
    ++visitCounter;
    m_queue[tail++] = hint;
    while (head < tail)
    {
        const int32_t current = m_queue[head++];
        if (pointInNode(current, x, z))
        {
            return current;
        }
        AIMeshNode& node = nodes[current];
        // Stamped when taken, not when queued, so a node reached from two sides can fill two queue
        // slots.
        node.visitStamp = visitCounter;
        for (int k = 0; k < node.cornerCount; ++k)
        {
            const int32_t neighbour = node.edges[k].neighbour;
            if (neighbour < 0 || nodes[neighbour].visitStamp == visitCounter)
            {
                continue;
            }
            // Slots are not reused, so tail counts everything queued in this search.
            if (tail == SEARCH_QUEUE_SIZE)
            {
                return findNodeByCell(x, z);
            }
            m_queue[tail++] = neighbour;
        }
    }
    return findNodeByCell(x, z);
}

bool CAIMesh::pointInNode(int32_t index, float x, float z) const
{
    const AIMeshNode& node = nodes[index];
    if (node.cornerCount < 3)
    {
        return false;
    }
    const CVector3* c[3] = {&points[node.corners[0]], &points[node.corners[1]],
                            &points[node.corners[2]]};
    bool xAbove = false, xNotAbove = false, zAbove = false, zNotAbove = false;
    for (const CVector3* corner : c)
    {
        (corner->x > x ? xAbove : xNotAbove) = true;
        (corner->z > z ? zAbove : zNotAbove) = true;
    }
    if (!(xAbove && xNotAbove && zAbove && zNotAbove))
    {
        return false;
    }
    // The point is inside when two edges cross its line on opposite sides. For corners (0, 0), (4,
    // 0), (0, 4) and the point (1, 1), the first edge crosses at x = 0 and the second at x = 3:
    // inside.
    const int order[3][2] = {{2, 0}, {1, 2}, {0, 1}};
    Crossing first = Crossing::NONE;
    for (const auto& edge : order)
    {
        const Crossing crossing = edgeCrossing(*c[edge[0]], *c[edge[1]], x, z);
        if (crossing == Crossing::NONE)
        {
            continue;
        }
        if (crossing == Crossing::ON_EDGE || crossing == Crossing::OUTSIDE)
        {
            return crossing == Crossing::ON_EDGE;
        }
        if (first == Crossing::NONE)
        {
            first = crossing;
            continue;
        }
        return crossing != first;
    }
    return false;
}
