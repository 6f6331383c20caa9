#pragma once

#include "exporter/host/SaaTypes.h"

struct UvPair
{
    float u = 0.0f;
    float v = 0.0f;
};

// Turns a polygon's material and texture into an entry of the material table (matching an equal
// entry when there is one) and answers its index with the crop that maps the polygon's texture
// coordinates into the part of the picture in use.
void exportMaterial(const SAA_Elem& scene,
                    const SAA_Elem& material,
                    const SAA_Elem* texture,
                    int textureCount,
                    int& materialIndex,
                    UvPair& cropScale,
                    UvPair& cropOffset);
// Renumbers the table to the materials the object table's triangles use, in order of first use.
void compactMaterials();
