/*
 * Looks up the snap frames by name in an object's mesh and passes those found to a callback, which
 * can stop the search.
 */
#include "editor/tools/SnapNodes.h"

#include "core/CEntity.h"
#include "meshes/CMeshFile.h"

void forEachSnapNode(CEntity& object,
                     const std::function<bool(const MeshFrame&, const CMatrix43&)>& visit)
{
    if (!object.geometry)
    {
        return;
    }
    for (const char* name : SNAP_NODE_NAMES)
    {
        const MeshFrame* frame = object.geometry->findFrame(name, 0, false);
        if (frame == nullptr)
        {
            continue;
        }
        CMatrix43 world;
        // Built in a local, so visitors must copy the matrix to keep it.
        matrixMultiply(world, frame->transform, object.transform);
        if (!visit(*frame, world))
        {
            return;
        }
    }
}
