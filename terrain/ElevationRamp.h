#pragma once

#include <cstdint>

// The 3D terrain view's "Terrain Textures" option: quadrants are textured only while it is 1.
extern int32_t gTerrainTexturesOption; // the editor's menu command 40163 toggles it

// The packed ARGB colour of a height on the six-band elevation ramp (blue, magenta, red, green,
// yellow, white), 256 ramp units a band.
uint32_t elevationRampColour(double height);
