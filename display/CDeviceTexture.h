#pragma once

#include "core/CNamedHeap.h"
#include "core/CRefCounted.h"
#include "display/DisplayEnumeration.h"
#include "platform/CSurface.h"

#include <cstdint>
#include <memory>

extern CNamedHeap gVramHeap; // "Vram": device textures

// One texture of the display manager's table on one display: a texture surface with its mip
// levels (down to 8 x 8) in the display's format for the texture's kind of alpha.
class CDeviceTexture : public CRefCounted
{
  public:
    NAMED_HEAP_ALLOCATION(gVramHeap)

    // Square power-of-two sizes from 8 to 256; format is the display's and must outlive this.
    CDeviceTexture(int size, const PixelFormatInfo& format, bool mipMapped, int textureStage);

    // Copies a rectangle of the texture's RGBA pixels (rows of width pixels, 4 bytes each: red,
    // green, blue, alpha) into the top level, then rebuilds every smaller level from it.
    void upload(const uint8_t* pixels, int x, int y, int w, int h);
    // The top level's pixel as 5-6-5, read in the surface's own format.
    uint16_t readPixel565(int x, int y);

    int levelCount = 1;
    int width = 0;
    int height = 0;
    const PixelFormatInfo* pixelFormat = nullptr;
    int textureStage = 0;
    std::unique_ptr<CSurface> surface;

  private:
    void rebuildLevel(CSurface& parent, CSurface& child);
};
