#pragma once

#include "terrain/CTerrain.h"

#include <cmath>

// A gently rolling terrain with a closed 2048-unit square of steep walls in its middle: the
// AI-mesh build from (2040, 2040) gives the square's ground, some 30,000 triangles.
inline CTerrain& hillyTerrain()
{
    static CTerrain terrain;
    static bool made = false;
    if (!made)
    {
        terrain.createFlat();
        for (int z = 0; z <= 4096; z += 16)
        {
            for (int x = 0; x <= 4096; x += 16)
            {
                const float h = 10.0f + 4.0f * std::sin(x * 0.01f) * std::cos(z * 0.013f);
                const bool wall = (x == 1024 || x == 3072 || z == 1024 || z == 3072) && x >= 1024 &&
                                  x <= 3072 && z >= 1024 && z <= 3072;
                terrain.setHeightAt(float(x), float(z), wall ? 200.0f : h);
            }
        }
        made = true;
    }
    return terrain;
}
