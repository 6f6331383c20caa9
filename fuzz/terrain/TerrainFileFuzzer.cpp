// Terrain-file input: the reader on any bytes, into one terrain that lives for the whole run.
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CTerrain.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CHeadlessPlatform platform;
    static CTerrain terrain;
    static const bool made = (gPlatform = &platform, terrain.reset(), true);
    (void)made;
    terrain.readTerrainFile("fuzz.mrm", data, size);
    platform.userInterface().clearMessageBoxes();
    return 0;
}
