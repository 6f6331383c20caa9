#pragma once

#include "display/CMaterial.h"
#include "terrain/CHeightCluster.h"

// A level-1 cluster at the origin with every height at h hundredths.
inline CRef<CHeightCluster> flatCluster(int x, int z, uint16_t h)
{
    auto cluster = CRef<CHeightCluster>::adopt(new CHeightCluster(x, z));
    cluster->setFlatHeight(0);
    cluster->refine(1);
    std::fill(cluster->heights, cluster->heights + 9, h);
    return cluster;
}

// A zone whose texture is the given id.
inline CRef<CMaterial> zoneWithTexture(int32_t texture)
{
    auto zone = CRef<CMaterial>::adopt(new CMaterial());
    zone->textures[0] = texture;
    return zone;
}
