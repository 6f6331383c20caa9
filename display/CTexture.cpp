/*
 * Keeps a texture's RGBA pixels in memory, changes them on the CPU and tracks one rectangle of
 * changes waiting for upload. Pixel memory has its own heap: allocTextureRgba hands out a block,
 * the constructor takes it over and the destructor gives it back. fill, fadeAlpha and blit write
 * to the block directly and leave the rectangle alone, so a caller that changes pixels must also
 * call markDirty. A texture may have no pixels, and those three operations then do nothing.
 */
#include "display/CTexture.h"

#include <algorithm>
#include <cstring>

CNamedHeap gTextureHeap("Texture", 0, 0);
CNamedHeap gTextureRgbaHeap("Texture RGBA data", 0, 0);

uint8_t* allocTextureRgba(size_t bytes)
{
    return static_cast<uint8_t*>(gTextureRgbaHeap.alloc(bytes));
}

void freeTextureRgba(uint8_t* pixels) { gTextureRgbaHeap.free(pixels); }

CTexture::CTexture(const char* textureName, int w, int h, uint8_t* rgba, int format)
    : formatIndex(format), width(w), height(h), pixels(rgba)
{
    // At most 15 characters are copied; the sixteenth byte keeps the zero from the member's
    // initialiser, so even a cut name stays terminated.
    std::strncpy(name, textureName, TEXTURE_NAME_CHARS);
}

CTexture::~CTexture() { freeTextureRgba(pixels); }

void CTexture::markDirty(int x, int y, int w, int h)
{
    if (x < 0)
    {
        if (x + w < 0)
        {
            return;
        }
        // The part left of the texture is taken off the width: x = -10 and w = 30 become x = 0 and
        // w = 20.
        w = x + w;
        x = 0;
    }
    if (x + w >= width)
    {
        if (x >= width)
        {
            return;
        }
        w = width - x;
    }
    if (y < 0)
    {
        if (y + h < 0)
        {
            return;
        }
        h = y + h;
        y = 0;
    }
    if (y + h >= height)
    {
        if (y >= height)
        {
            return;
        }
        h = height - y;
    }
    if (!dirty)
    {
        dirtyX = x;
        dirtyY = y;
        dirtyWidth = w;
        dirtyHeight = h;
        dirty = true;
        return;
    }
    // The union is one bounding box, so untouched pixels between two rectangles are included:
    // columns 0-9 joined with 20-24 give x = 0, width 25. The far edges must be worked out before
    // dirtyX and dirtyY move.
    const int right = std::min(std::max(dirtyX + dirtyWidth, x + w), width);
    const int bottom = std::min(std::max(dirtyY + dirtyHeight, y + h), height);
    dirtyX = std::min(dirtyX, x);
    dirtyY = std::min(dirtyY, y);
    dirtyWidth = right - dirtyX;
    dirtyHeight = bottom - dirtyY;
}

void CTexture::fill(const uint8_t colour[4])
{
    if (pixels == nullptr)
    {
        return;
    }
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
    {
        std::memcpy(pixels + i * 4, colour, 4);
    }
}

void CTexture::fadeAlpha(int amount)
{
    if (pixels == nullptr)
    {
        return;
    }
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
    {
        // The subtraction is done in int, so alpha 10 less 30 gives -20 and is held at 0 instead
        // of wrapping.
        pixels[i * 4 + 3] = static_cast<uint8_t>(std::max(0, pixels[i * 4 + 3] - amount));
    }
}

namespace
{

void combine(uint8_t* d, const uint8_t* s, int mode)
{
    switch (mode)
    {
    case BLIT_COPY:
        std::memcpy(d, s, 4);
        break;
    case BLIT_COPY_OPAQUE:
        if (s[3] != 0)
        {
            std::memcpy(d, s, 4);
        }
        break;
    case BLIT_AVERAGE:
        for (int c = 0; c < 4; ++c)
        {
            // Halving before adding keeps the sum within a byte but drops odd halves: 255 with 255
            // gives 254.
            d[c] = static_cast<uint8_t>(s[c] / 2 + d[c] / 2);
        }
        break;
    case BLIT_OVERLAY:
    case BLIT_OVERLAY_TOO:
        if (d[3] <= 128)
        {
            for (int c = 0; c < 3; ++c)
            {
                // A source value of 128 leaves the colour as it is; 200 over 100 gives 172.
                // Destination pixels with alpha above 128 are not touched.
                d[c] = static_cast<uint8_t>(std::min(255, std::max(0, s[c] + d[c] - 128)));
            }
            d[3] = static_cast<uint8_t>(s[3] * d[3] / 256);
        }
        break;
    case BLIT_SUBTRACT:
        if (s[0] != 0 || s[1] != 0 || s[2] != 0 || s[3] != 0)
        {
            for (int c = 0; c < 4; ++c)
            {
                // Results are even because both sides are halved first: 101 less 0 gives 100. The
                // test above spares the destination that loss where the source pixel is entirely
                // zero.
                d[c] = static_cast<uint8_t>(2 * std::max(0, d[c] / 2 - s[c] / 2));
            }
        }
        break;
    case BLIT_ADD_ALPHA:
        if (s[3] != 0 && d[3] < 255)
        {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = static_cast<uint8_t>(std::min(255, s[3] + d[3]));
        }
        break;
    default:
        break;
    }
}

} // namespace

void CTexture::blit(CTexture& destination,
                    int sourceX,
                    int sourceY,
                    int w,
                    int h,
                    int destX,
                    int destY,
                    int mode) const
{
    if (pixels == nullptr || destination.pixels == nullptr)
    {
        return;
    }
    if (destX < 0)
    {
        if (destX + w <= 0)
        {
            return;
        }
        // The source start moves along with the cut edge: destX = -5 with w = 20 reads from
        // sourceX + 5 and copies 15 columns.
        sourceX -= destX;
        w += destX;
        destX = 0;
    }
    if (destY < 0)
    {
        if (destY + h <= 0)
        {
            return;
        }
        sourceY -= destY;
        h += destY;
        destY = 0;
    }
    if (destX >= destination.width || destY >= destination.height)
    {
        return;
    }
    // The size is also cut to what the source has right of and below its start. A result of zero
    // or less makes the loops run no times.
    w = std::min({w, destination.width - destX, width - sourceX});
    h = std::min({h, destination.height - destY, height - sourceY});
    for (int r = 0; r < h; ++r)
    {
        for (int c = 0; c < w; ++c)
        {
            const uint8_t* s =
                pixels + (static_cast<size_t>(sourceY + r) * width + sourceX + c) * 4;
            uint8_t* d = destination.pixels +
                         (static_cast<size_t>(destY + r) * destination.width + destX + c) * 4;
            combine(d, s, mode);
        }
    }
}
