// The AI mesh on screen: the node under the viewed object and its neighbours, as filled polygons
// a little above the ground.
#include "ai/CAIMesh.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "display/CCameraView.h"
#include "display/DebugDrawing.h"

#include <algorithm>

namespace
{

constexpr float NODE_LIFT = 0.3f; // above the ground, so the polygons do not fight with it

} // namespace

CRef<DebugOverlayItem> CAIMesh::makeOverlayItem()
{
    CRef<DebugOverlayItem> item = CRef<DebugOverlayItem>::adopt(new DebugOverlayItem());
    item->visible = 1;
    if (gDebugOverlays != nullptr)
    {
        gDebugOverlays->push(item.get());
    }
    return item;
}

CAIMesh::~CAIMesh()
{
    if (gDebugOverlays != nullptr)
    {
        gDebugOverlays->remove(overlay.get());
    }
}

void CAIMesh::drawNode(
    int32_t node, CCameraView& view, int alpha, int red, int green, int blue) const
{
    if (node < 0 || size_t(node) >= nodes.size())
    {
        return;
    }
    const AIMeshNode& n = nodes[size_t(node)];
    CVector3 corners[AIM_MAX_CORNERS];
    const int count = std::clamp<int>(n.cornerCount, 0, AIM_MAX_CORNERS);
    for (int k = 0; k < count; ++k)
    {
        const CVector3& p = points[n.corners[k]]; // checked against the table when read
        corners[k] = {p.x, p.y + NODE_LIFT, p.z};
    }
    drawDebugPolygon(view, corners, count,
                     uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 |
                         uint32_t(blue));
}

void CAIMesh::draw(const CMatrix43&, CView* view)
{
    if (!gShowAIMesh || gViewedObject == nullptr || view == nullptr)
    {
        return;
    }
    const CVector3 at = gViewedObject->transform.row(3);
    gAIMeshDebugNode = findNodeFromHint(gAIMeshDebugNode, at.x, at.z);
    if (gAIMeshDebugNode < 0)
    {
        return;
    }
    CCameraView& camera = *static_cast<CCameraView*>(view);
    const AIMeshNode& node = nodes[size_t(gAIMeshDebugNode)];
    drawNode(gAIMeshDebugNode, camera, 100, 55, 200, 55);
    for (int k = 0; k < std::clamp<int>(node.cornerCount, 0, AIM_MAX_CORNERS); ++k)
    {
        const AIMeshNodeEdge& edge = node.edges[k];
        if (edge.neighbour >= 0)
        {
            // Blue across to a node of no surface, red across to one with a surface.
            if (edge.neighbourSurface == 0)
            {
                drawNode(edge.neighbour, camera, 100, 55, 55, 200);
            }
            else
            {
                drawNode(edge.neighbour, camera, 100, 200, 55, 55);
            }
        }
    }
}

bool loadAIMesh(const char* fileName)
{
    unloadAIMesh();
    gAIMesh = new CAIMesh(fileName);
    if (gDrawList != nullptr)
    {
        gAIMesh->addRef();
        gDrawList->append(gAIMesh);
    }
    return gAIMesh->isRead;
}

// The draw list that holds the mesh drops it, and its reference, at its next walk (or with its
// world), so no list has to be remembered that may be gone by now.
void unloadAIMesh()
{
    if (gAIMesh == nullptr)
    {
        return;
    }
    gAIMesh->retire();
    gAIMesh->release();
    gAIMesh = nullptr;
}
