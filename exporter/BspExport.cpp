#include "exporter/BspExport.h"

#include "exporter/ExportGlobals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace
{

enum Side : uint8_t
{
    SIDE_NONE = 0,
    SIDE_FRONT = 1,
    SIDE_BACK = 2,
    SIDE_BOTH = 3
};

// The sides of n polygons, their corners' coordinates in nine arrays, counted several polygons
// at a time: as wide as the processor allows, the same sums on every processor.
__attribute__((target_clones("avx2", "default"))) void
countSides(const Plane& plane,
           size_t begin,
           size_t end,
           const std::array<std::vector<float>, 9>& axes,
           int& front,
           int& back,
           int& spanning)
{
    const float *x0 = axes[0].data(), *y0 = axes[1].data(), *z0 = axes[2].data();
    const float *x1 = axes[3].data(), *y1 = axes[4].data(), *z1 = axes[5].data();
    const float *x2 = axes[6].data(), *y2 = axes[7].data(), *z2 = axes[8].data();
    int inFront = 0;
    int behind = 0;
    int across = 0;
    for (size_t k = begin; k < end; ++k)
    {
        const float d0 = plane.n.x * x0[k] + plane.n.y * y0[k] + plane.n.z * z0[k] + plane.d;
        const float d1 = plane.n.x * x1[k] + plane.n.y * y1[k] + plane.n.z * z1[k] + plane.d;
        const float d2 = plane.n.x * x2[k] + plane.n.y * y2[k] + plane.n.z * z2[k] + plane.d;
        const int f =
            (d0 > BSP_SIDE_TOLERANCE) | (d1 > BSP_SIDE_TOLERANCE) | (d2 > BSP_SIDE_TOLERANCE);
        const int b =
            (d0 < -BSP_SIDE_TOLERANCE) | (d1 < -BSP_SIDE_TOLERANCE) | (d2 < -BSP_SIDE_TOLERANCE);
        inFront += f;
        behind += b;
        across += f & b;
    }
    front = inFront;
    back = behind;
    spanning = across;
}

// The corner positions of some polygons in list order, one array per coordinate, so that
// counting sides runs down them several polygons at a time.
class CNodeCorners
{
  public:
    CNodeCorners(const SingleMeshGeometry& geometry, const std::vector<GeometryPolygon*>& list)
    {
        for (auto& axis : m_axes)
        {
            axis.resize(list.size());
        }
        for (size_t k = 0; k < list.size(); ++k)
        {
            for (size_t c = 0; c < 3; ++c)
            {
                const Vec3& p = geometry.positions[list[k]->corners[c].position];
                m_axes[3 * c][k] = p.x;
                m_axes[3 * c + 1][k] = p.y;
                m_axes[3 * c + 2][k] = p.z;
            }
        }
    }

    uint8_t side(const Plane& plane, size_t k) const
    {
        uint8_t side = SIDE_NONE;
        for (size_t c = 0; c < 3; ++c)
        {
            const float d =
                plane.distance({m_axes[3 * c][k], m_axes[3 * c + 1][k], m_axes[3 * c + 2][k]});
            side |= static_cast<uint8_t>((d > BSP_SIDE_TOLERANCE ? SIDE_FRONT : SIDE_NONE) |
                                         (d < -BSP_SIDE_TOLERANCE ? SIDE_BACK : SIDE_NONE));
        }
        return side;
    }

    size_t size() const { return m_axes[0].size(); }

    // How many of the polygons begin .. end - 1 lie in front of the plane, behind it and both (a
    // polygon with corners on both sides counts in all three).
    void
    count(const Plane& plane, size_t begin, size_t end, int& front, int& back, int& spanning) const
    {
        countSides(plane, begin, end, m_axes, front, back, spanning);
    }

  private:
    std::array<std::vector<float>, 9> m_axes; // x, y, z of corner 0, then of corners 1 and 2
};

// What a candidate splitter's plane makes of the other polygons of its node.
struct SplitCounts
{
    int front = 0;
    int back = 0;
    int spanning = 0;
    bool complete = false; // false: not counted, or given up as unable to win
};

// Polygons counted between two looks at whether a candidate can still win.
constexpr size_t COUNT_BLOCK = 256;

// Counts the candidate at j of the list against every other polygon, block by block, and gives
// up (leaving the counts incomplete) once its spanning count alone reaches best: its score, the
// balance plus the spanning count, can then no longer be strictly less than the best one.
SplitCounts countCandidate(const CNodeCorners& corners, const Plane& plane, size_t j, double best)
{
    const uint8_t own = corners.side(plane, j);
    const int ownSpanning = own == SIDE_BOTH ? 1 : 0;
    SplitCounts c;
    for (size_t begin = 0; begin < corners.size(); begin += COUNT_BLOCK)
    {
        int front = 0;
        int back = 0;
        int spanning = 0;
        corners.count(plane, begin, std::min(corners.size(), begin + COUNT_BLOCK), front, back,
                      spanning);
        c.front += front;
        c.back += back;
        c.spanning += spanning;
        if (c.spanning - ownSpanning >= best)
        {
            return c;
        }
    }
    c.front -= (own & SIDE_FRONT) != 0 ? 1 : 0;
    c.back -= (own & SIDE_BACK) != 0 ? 1 : 0;
    c.spanning -= ownSpanning;
    c.complete = true;
    return c;
}

// The splitter that best balances front and back while spanning least; the first of equals.
// Every polygon of the list is a candidate; counts handed down from the parent node are used as
// they are, the others are counted here (and kept for the children).
size_t chooseSplitter(const std::vector<GeometryPolygon*>& list,
                      const CNodeCorners& corners,
                      std::vector<SplitCounts>& counts)
{
    counts.resize(list.size());
    double best = 10000.0;
    size_t chosen = 0;
    for (size_t j = 0; j < list.size(); ++j)
    {
        SplitCounts& c = counts[j];
        if (!c.complete)
        {
            c = countCandidate(corners, list[j]->plane, j, best);
            if (!c.complete)
            {
                continue;
            }
        }
        const double score =
            c.front + c.back > 0
                ? std::fabs(0.5 - static_cast<double>(c.front) / (c.front + c.back)) + c.spanning
                : 9999.0;
        if (score < best)
        {
            best = score;
            chosen = j;
        }
    }
    return chosen;
}

// A node's polygons and the candidate counts known for them (complete ones are exact).
struct PendingNode
{
    BspTreeNode* node;
    std::vector<GeometryPolygon*> list;
    std::vector<SplitCounts> counts; // empty: none known
};

// A child's candidate counts, from its parent's where that costs less than counting afresh: a
// candidate then loses only what the polygons that stay behind added to its counts. Candidates
// whose parent counts were not complete are left to the child to count.
std::vector<SplitCounts> childCounts(const SingleMeshGeometry& geometry,
                                     const std::vector<GeometryPolygon*>& list,
                                     const std::vector<SplitCounts>& counts,
                                     const std::vector<uint8_t>& inChild,
                                     size_t childSize)
{
    const size_t left = list.size() - childSize;
    if (left >= childSize)
    {
        return {};
    }
    std::vector<GeometryPolygon*> leaving;
    leaving.reserve(left);
    for (size_t k = 0; k < list.size(); ++k)
    {
        if (inChild[k] == 0)
        {
            leaving.push_back(list[k]);
        }
    }
    const CNodeCorners corners(geometry, leaving);
    std::vector<SplitCounts> out;
    out.reserve(childSize);
    for (size_t k = 0; k < list.size(); ++k)
    {
        if (inChild[k] == 0)
        {
            continue;
        }
        SplitCounts c;
        if (counts[k].complete)
        {
            int front = 0;
            int back = 0;
            int spanning = 0;
            corners.count(list[k]->plane, 0, left, front, back, spanning);
            c = {counts[k].front - front, counts[k].back - back, counts[k].spanning - spanning,
                 true};
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

SingleMeshGeometry::SingleMeshGeometry(const ExportedObject& record)
{
    for (const auto& p : record.vertices)
    {
        positions.push_back({p[0], p[1], p[2]});
    }
    for (const auto& n : record.normals)
    {
        normals.push_back({n[0], n[1], n[2]});
    }
    polygons.resize(record.triangles.size());
    for (size_t t = 0; t < record.triangles.size(); ++t)
    {
        GeometryPolygon& polygon = polygons[t];
        for (int c = 0; c < 3; ++c)
        {
            const auto index = static_cast<uint16_t>(record.triangles[t][c + 1]);
            polygon.corners[c] = {index, index, 0};
        }
        computePolygonPlane(*this, polygon);
        polygon.next = t + 1 < record.triangles.size() ? &polygons[t + 1] : nullptr;
    }
}

void computePolygonPlane(const SingleMeshGeometry& geometry, GeometryPolygon& polygon)
{
    const GeometryCorner* c = polygon.corners;
    if (c[0].position == c[1].position && c[1].position == c[2].position)
    {
        polygon.plane = Plane();
        return;
    }
    polygon.plane =
        Plane::fromPoints(geometry.positions[c[0].position], geometry.positions[c[1].position],
                          geometry.positions[c[2].position]);
    if (polygon.plane.n.length() > MIN_PLANE_LENGTH)
    {
        polygon.plane.normalise();
    }
}

bool buildBspTree(SingleMeshGeometry& geometry, BspTree& tree, size_t maxNodes)
{
    tree.nodes.clear();
    if (geometry.polygons.empty())
    {
        return true;
    }
    std::vector<PendingNode> pending;
    tree.nodes.push_back(std::make_unique<BspTreeNode>());
    PendingNode all{tree.nodes.back().get(), {}, {}};
    for (GeometryPolygon* p = &geometry.polygons.front(); p != nullptr; p = p->next)
    {
        all.list.push_back(p);
    }
    pending.push_back(std::move(all));
    // An explicit stack: a tree can be as deep as its mesh has triangles.
    while (!pending.empty())
    {
        PendingNode work = std::move(pending.back());
        pending.pop_back();
        const CNodeCorners corners(geometry, work.list);
        const size_t chosen = chooseSplitter(work.list, corners, work.counts);
        GeometryPolygon* splitter = work.list[chosen];
        work.node->polygons.append(splitter);
        std::vector<uint8_t> sides(work.list.size(), SIDE_NONE);
        size_t frontSize = 0;
        size_t backSize = 0;
        for (size_t k = 0; k < work.list.size(); ++k)
        {
            if (k == chosen)
            {
                continue;
            }
            sides[k] = corners.side(splitter->plane, k);
            if (sides[k] == SIDE_NONE)
            {
                work.node->polygons.append(work.list[k]);
            }
            frontSize += (sides[k] & SIDE_FRONT) != 0 ? 1 : 0;
            backSize += (sides[k] & SIDE_BACK) != 0 ? 1 : 0;
        }
        for (const uint8_t which : {SIDE_FRONT, SIDE_BACK})
        {
            const size_t size = which == SIDE_FRONT ? frontSize : backSize;
            if (size == 0)
            {
                continue;
            }
            if (tree.nodes.size() >= maxNodes)
            {
                return false;
            }
            std::vector<uint8_t> inChild(work.list.size());
            std::vector<GeometryPolygon*> list;
            list.reserve(size);
            for (size_t k = 0; k < work.list.size(); ++k)
            {
                inChild[k] = (sides[k] & which) != 0 ? 1 : 0;
                if (inChild[k] != 0)
                {
                    list.push_back(work.list[k]);
                }
            }
            tree.nodes.push_back(std::make_unique<BspTreeNode>());
            (which == SIDE_FRONT ? work.node->front : work.node->back) = tree.nodes.back().get();
            pending.push_back({tree.nodes.back().get(), std::move(list),
                               childCounts(geometry, work.list, work.counts, inChild, size)});
        }
    }
    return true;
}

bool exportBsp(ExportedObject& record)
{
    showStatus(format("%s: Creating SINGLE_MESH_GEOMETRY", record.name.c_str()), 1);
    const RefHandle<SingleMeshGeometry> geometry(new SingleMeshGeometry(record));
    showStatus(format("%s: Creating BSP", record.name.c_str()), 1);
    BspTree tree;
    const bool built = buildBspTree(*geometry, tree, MAX_WORD_COUNT);
    if (built)
    {
        showStatus(format("%s: Reformatting BSP for export", record.name.c_str()), 1);
        // Preorder: a node, then its front subtree, then its back subtree.
        std::vector<BspTreeNode*> order;
        std::vector<BspTreeNode*> stack;
        if (tree.root() != nullptr)
        {
            stack.push_back(tree.root());
        }
        while (!stack.empty())
        {
            BspTreeNode* node = stack.back();
            stack.pop_back();
            order.push_back(node);
            for (BspTreeNode* child : {node->back, node->front})
            {
                if (child != nullptr)
                {
                    stack.push_back(child);
                }
            }
        }
        std::unordered_map<const BspTreeNode*, int> indexOf;
        for (size_t i = 0; i < order.size(); ++i)
        {
            indexOf[order[i]] = static_cast<int>(i);
        }
        record.bspNodes.clear();
        for (BspTreeNode* node : order)
        {
            ExportedBspNode out;
            out.front = node->front != nullptr ? indexOf[node->front] : -1;
            out.back = node->back != nullptr ? indexOf[node->back] : -1;
            for (GeometryPolygon* p = node->polygons.first(); p != nullptr;
                 p = node->polygons.next())
            {
                out.faces.push_back(static_cast<int>(p - geometry->polygons.data()));
            }
            record.bspNodes.push_back(std::move(out));
        }
    }
    return built;
}
