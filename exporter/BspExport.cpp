#include "exporter/BspExport.h"

#include "exporter/ExportGlobals.h"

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

uint8_t
classify(const SingleMeshGeometry& geometry, const Plane& plane, const GeometryPolygon& polygon)
{
    uint8_t side = SIDE_NONE;
    for (const GeometryCorner& corner : polygon.corners)
    {
        const float d = plane.distance(geometry.positions[corner.position]);
        if (d > BSP_SIDE_TOLERANCE)
        {
            side |= SIDE_FRONT;
        }
        else if (d < -BSP_SIDE_TOLERANCE)
        {
            side |= SIDE_BACK;
        }
    }
    return side;
}

// The splitter that best balances front and back while spanning least; the first of equals.
size_t chooseSplitter(const SingleMeshGeometry& geometry, const std::vector<GeometryPolygon*>& list)
{
    const size_t count = list.size();
    const size_t step =
        count > BSP_MAX_CANDIDATES ? (count + BSP_MAX_CANDIDATES - 1) / BSP_MAX_CANDIDATES : 1;
    double best = 10000.0;
    size_t chosen = 0;
    for (size_t j = 0; j < count; j += step)
    {
        int front = 0;
        int back = 0;
        int spanning = 0;
        for (size_t k = 0; k < count; ++k)
        {
            if (k == j)
            {
                continue;
            }
            const uint8_t side = classify(geometry, list[j]->plane, *list[k]);
            front += (side & SIDE_FRONT) != 0 ? 1 : 0;
            back += (side & SIDE_BACK) != 0 ? 1 : 0;
            spanning += side == SIDE_BOTH ? 1 : 0;
        }
        const double score =
            front + back > 0
                ? std::fabs(0.5 - static_cast<double>(front) / (front + back)) + spanning
                : 9999.0;
        if (score < best)
        {
            best = score;
            chosen = j;
        }
    }
    return chosen;
}

struct PendingNode
{
    BspTreeNode* node;
    std::vector<GeometryPolygon*> list;
};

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
    PendingNode all{tree.nodes.back().get(), {}};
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
        const size_t chosen = chooseSplitter(geometry, work.list);
        GeometryPolygon* splitter = work.list[chosen];
        work.node->polygons.append(splitter);
        std::vector<GeometryPolygon*> front;
        std::vector<GeometryPolygon*> back;
        for (size_t k = 0; k < work.list.size(); ++k)
        {
            if (k == chosen)
            {
                continue;
            }
            const uint8_t side = classify(geometry, splitter->plane, *work.list[k]);
            if (side == SIDE_NONE)
            {
                work.node->polygons.append(work.list[k]);
            }
            if ((side & SIDE_FRONT) != 0)
            {
                front.push_back(work.list[k]);
            }
            if ((side & SIDE_BACK) != 0)
            {
                back.push_back(work.list[k]);
            }
        }
        for (auto* side : {&front, &back})
        {
            if (side->empty())
            {
                continue;
            }
            if (tree.nodes.size() >= maxNodes)
            {
                return false;
            }
            tree.nodes.push_back(std::make_unique<BspTreeNode>());
            (side == &front ? work.node->front : work.node->back) = tree.nodes.back().get();
            pending.push_back({tree.nodes.back().get(), std::move(*side)});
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
