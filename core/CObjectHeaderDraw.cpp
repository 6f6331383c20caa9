#include "core/CObjectHeader.h"
#include "display/CCameraView.h"
#include "meshes/CMesh.h"
#include "meshes/CQuickMesh.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"
#include "terrain/WaterLevel.h"

namespace
{

constexpr int32_t WATER_KEEP_ABOVE = 0x80; // the part above the water plane
constexpr int32_t WATER_KEEP_BELOW = 0x40; // the mirrored part, below it

// The camera's position in the frame that objectToWorld places.
CVector3 eyeInObjectSpace(const CMatrix43& objectToWorld, const CCameraView& view)
{
    CMatrix43 toView;
    matrixMultiply(toView, objectToWorld, view.worldToView);
    const CVector3 t = toView.row(3);
    return {-t.dot(toView.row(0)), -t.dot(toView.row(1)), -t.dot(toView.row(2))};
}

bool overWater(const CVector3& point)
{
    if (gTerrain == nullptr)
    {
        return false;
    }
    int32_t index = gTerrain->clusterIndexAt(point.x, point.z);
    if (index < 0 || index > OUTSIDE_INDEX)
    {
        index = gTerrain->outsideIndex;
    }
    const CCluster* cluster = gTerrain->getCluster(index);
    return cluster != nullptr && (cluster->flags & CLUSTER_REFLECTIVE) != 0;
}

} // namespace

void CObjectHeader::draw(const CMatrix43& objectToWorld, CView* view)
{
    if (currentMesh == nullptr || currentMesh->faces.empty() || isHidden() || view == nullptr ||
        !view->isKindOf(CAMERA_VIEW_TAG))
    {
        return;
    }
    CCameraView& camera = static_cast<CCameraView&>(*view);
    const CVector3 centre = currentMesh->sphereCentre.transformPoint(objectToWorld);
    const float sphere[4] = {centre.x, centre.y, centre.z, localRadius};
    const int cull = camera.cullSphere(sphere);
    if (cull == -1)
    {
        return;
    }
    const bool clip = cull > 0;
    const auto& parts = dentCopies.empty() ? currentMesh->quickMeshes : dentCopies;
    auto drawParts = [&](const CMatrix43& matrix, bool partClip, int32_t waterMask, bool reflected)
    {
        const CVector3 eye = eyeInObjectSpace(matrix, camera);
        for (size_t i = 0; i < parts.size(); ++i)
        {
            // Meshes are shared: the record is this object's, lent for this draw only.
            CQuickMesh& part = *parts[i];
            part.staticLight = i < staticLights.size() ? &staticLights[i] : nullptr;
            part.draw(&matrix, camera, eye, partClip, waterMask, reflected);
            part.staticLight = nullptr;
        }
    };
    if (!overWater(centre))
    {
        drawParts(objectToWorld, clip, 0, false);
        return;
    }
    // Over water the object is drawn a second time mirrored in the water plane; an object that
    // reaches below the water is cut at it in both passes.
    const bool aboveWater = centre.y - localRadius > gWaterLevel;
    drawParts(objectToWorld, clip, aboveWater ? 0 : WATER_KEEP_ABOVE, false);
    CMatrix43 mirrored;
    matrixMultiply(mirrored, objectToWorld, camera.reflection);
    drawParts(mirrored, true, aboveWater ? 0 : WATER_KEEP_BELOW, true);
}
