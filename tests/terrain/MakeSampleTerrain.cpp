// Writes the sample terrain file with our own writer: make_sample_terrain NAME (in the working
// directory). Two hills, a valley, a lake below the sample mission's water level (2.0), a steep
// berm around them, two zones painted over the playing area and the whole ground around it, and a
// map wall around the playing area.
#include "display/CMaterial.h"
#include "terrain/CCluster.h"
#include "terrain/CMapWallSet.h"
#include "terrain/CTerrain.h"

#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_sample_terrain NAME\n");
        return 2;
    }
    CTerrain terrain;
    terrain.setName(argv[1]);
    terrain.reset();
    for (const char* texture : {"gdirt1.bmp", "tgrass2.bmp"})
    {
        auto* zone = new CMaterial();
        zone->textures[ZONE_TEXTURE_SLOT] = 0; // painted by name; the editor loads the texture
        terrain.zones->addZone(zone, texture);
    }
    for (int z = 1536; z <= 2560; z += 16)
    {
        for (int x = 1536; x <= 2560; x += 16)
        {
            const float a = std::hypot(x - 1800.0f, z - 1900.0f) / 200.0f;
            const float b = std::hypot(x - 2300.0f, z - 2250.0f) / 150.0f;
            const float c = std::hypot(x - 2250.0f, z - 1750.0f) / 110.0f;
            const float ground = 10.0f + 40.0f * std::exp(-a * a) + 25.0f * std::exp(-b * b) -
                                 8.0f * std::exp(-std::pow((x - 2048.0f) / 120.0f, 2.0f)) -
                                 14.0f * std::exp(-c * c);
            // A steep berm along the edge of the playing area closes it off, as the cliffs of a
            // real level do, so that nothing inside reaches the flat ground out to the map's edges.
            const bool berm = x == 1536 || x == 2560 || z == 1536 || z == 2560;
            const float h = berm ? 60.0f : ground;
            terrain.setHeightAt(float(x), float(z), std::max(h, 0.0f));
            terrain.getCluster(terrain.clusterIndexAt(float(x), float(z)))
                ->setQuadrantZone(float(x), float(z), terrain.zones->zoneAt(h > 20.0f ? 1 : 0));
        }
    }
    // The flat ground beyond, out to the map's edges, is dirt: a quadrant without a zone would
    // draw as the untextured wireframe.
    for (int z = 0; z < TERRAIN_SIZE; z += QUADRANT_SIZE)
    {
        for (int x = 0; x < TERRAIN_SIZE; x += QUADRANT_SIZE)
        {
            if (x < 1536 || x > 2560 || z < 1536 || z > 2560)
            {
                terrain.getCluster(terrain.clusterIndexAt(float(x), float(z)))
                    ->setQuadrantZone(float(x), float(z), terrain.zones->zoneAt(0));
            }
        }
    }
    const CVector3 wall[4] = {{1500, 0, 1500}, {2600, 0, 1500}, {2600, 0, 2600}, {1500, 0, 2600}};
    terrain.mapWalls->addWall(wall, 4);
    terrain.mapWalls->buildCellIndex(&terrain);
    if (!terrain.saveFile())
    {
        std::fprintf(stderr, "make_sample_terrain: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
