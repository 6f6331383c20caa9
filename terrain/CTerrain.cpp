#include "terrain/CTerrain.h"

#include "meshes/CLight.h"

#include <algorithm>

CTerrain* gTerrain = nullptr;

CTerrain::CTerrain() : CNamedObject(nullptr) {}

CTerrain::~CTerrain()
{
    for (CLight* light : lights)
    {
        light->release();
    }
}

void CTerrain::addLight(CLight* light)
{
    light->addRef();
    lights.push_back(light);
}

void CTerrain::removeLight(CLight* light)
{
    const auto found = std::find(lights.begin(), lights.end(), light);
    if (found != lights.end())
    {
        lights.erase(found);
        light->release();
    }
}
