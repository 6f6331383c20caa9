#pragma once

#include "exporter/ExportTypes.h"
#include "exporter/ListClass.h"
#include "exporter/RefObject.h"
#include "exporter/Vec3.h"

#include <cstdint>
#include <memory>
#include <vector>

constexpr float BSP_SIDE_TOLERANCE = 0.005f;

struct GeometryCorner
{
    uint16_t position = 0;
    uint16_t normal = 0;
    uint16_t uv = 0;
};

struct GeometryPolygon
{
    int32_t cornerCount = 3;
    int32_t zero = 0;
    Plane plane;
    GeometryCorner corners[3];
    GeometryPolygon* next = nullptr;
};

// One mesh as the BSP builder sees it: the record's positions and normals, a polygon per triangle.
class SingleMeshGeometry : public RefObject
{
  public:
    explicit SingleMeshGeometry(const ExportedObject& record);

    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<GeometryPolygon> polygons;
};

struct BspTreeNode
{
    ListClass<GeometryPolygon> polygons; // those in the node's plane, the splitter first
    BspTreeNode* front = nullptr;
    BspTreeNode* back = nullptr;
};

// A built tree: the nodes in the order they were made, node 0 the root.
struct BspTree
{
    std::vector<std::unique_ptr<BspTreeNode>> nodes;
    BspTreeNode* root() const { return nodes.empty() ? nullptr : nodes.front().get(); }
};

void computePolygonPlane(const SingleMeshGeometry& geometry, GeometryPolygon& polygon);
// False when the tree would need more nodes than maxNodes.
bool buildBspTree(SingleMeshGeometry& geometry, BspTree& tree, size_t maxNodes);
// Builds and flattens the record's tree into preorder nodes; false when it has too many nodes.
bool exportBsp(ExportedObject& record);
