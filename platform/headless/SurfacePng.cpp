/*
 * Turns a surface of any layout into packed red, green, blue bytes and hands them to
 * stb_image_write.
 */
#include "platform/headless/SurfacePng.h"

#include <stb/stb_image_write.h>
#include <vector>

bool writeSurfacePng(const CSurface& surface, const std::string& path)
{
    if (surface.isLost())
    {
        return false;
    }
    // The cast comes first so that the product is worked out in size_t rather than int.
    std::vector<uint8_t> rgb(static_cast<size_t>(surface.width()) * surface.height() * 3);
    size_t at = 0;
    for (int y = 0; y < surface.height(); ++y)
    {
        for (int x = 0; x < surface.width(); ++x)
        {
            const uint32_t argb = decodeArgb(surface.layout(), surface.pixel(x, y));
            // Each cast keeps the low byte: 0xFF102030 gives 0x10, 0x20, 0x30, and alpha is
            // dropped.
            rgb[at++] = static_cast<uint8_t>(argb >> 16);
            rgb[at++] = static_cast<uint8_t>(argb >> 8);
            rgb[at++] = static_cast<uint8_t>(argb);
        }
    }
    return stbi_write_png(path.c_str(), surface.width(), surface.height(), 3, rgb.data(),
                          surface.width() * 3) != 0;
}
