/*
 * Ties a counted light to a node's lifetime, withdrawing it from the terrain before releasing it.
 */
#include "vehicles/CLightNode.h"

#include "meshes/CLight.h"
#include "terrain/CTerrain.h"

CLightNode::CLightNode(CLight* carried) : CHierarchyNode(nullptr, nullptr), light(carried)
{
    light->addRef();
}

CLightNode::~CLightNode()
{
    if (gTerrain != nullptr)
    {
        gTerrain->removeLight(light);
    }
    light->release();
}
