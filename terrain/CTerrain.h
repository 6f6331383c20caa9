#pragma once

#include "core/CNamedObject.h"

#include <vector>

class CLight;

// The current map's terrain; it holds a reference to every light registered with it.
class CTerrain : public CNamedObject
{
  public:
    CTerrain();
    ~CTerrain() override;

    void addLight(CLight* light);
    // Releases the terrain's reference; a light it does not hold is left alone.
    void removeLight(CLight* light);

    std::vector<CLight*> lights;
};

extern CTerrain* gTerrain; // null before the terrain view has made it
