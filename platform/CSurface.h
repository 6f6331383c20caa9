#pragma once

#include "platform/SurfaceFormat.h"

#include <cstdint>
#include <memory>
#include <vector>

// A rectangle of pixels, right and bottom exclusive.
struct SurfaceRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A block of pixels in one format (DirectDraw's surface): locked for access with a pitch, filled,
// copied between, and lost when the screen is taken away: a lost surface refuses every access
// until it is restored, and its pixels are gone. A texture surface owns its smaller mip levels.
class CSurface
{
  public:
    // levelCount 1 for a plain surface; each further level halves both sides.
    CSurface(int width, int height, const SurfacePixelFormat& format, int levelCount = 1);
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    int pitch() const { return m_pitch; }
    int bytesPerPixel() const { return m_bytesPerPixel; }
    const SurfacePixelFormat& format() const { return m_format; }
    const PixelLayout& layout() const { return m_layout; }

    // The next smaller mip level, null at the end of the chain.
    CSurface* nextLevel() const { return m_nextLevel.get(); }

    // Null while the surface is lost; otherwise its first row, rows pitch bytes apart.
    uint8_t* lock(int& pitch);
    void unlock();

    // Sets every pixel of the rectangle (the whole surface for null), clipped to the surface, to
    // a raw pixel value. False while lost.
    bool fill(const SurfaceRect* rect, uint32_t value);
    // Copies a source rectangle to the same size at a destination corner, clipped to both
    // surfaces; the formats must match. False while either is lost or the formats differ.
    bool blit(int destX, int destY, const CSurface& source, const SurfaceRect& sourceRect);

    bool isLost() const { return m_lost; }
    // Loses this surface and its mip levels, as a mode switch would.
    void lose();
    // Gives back a lost surface with undefined (here: zero) pixels; true when it is usable.
    bool restore();

    // Raw value of one pixel, for code that reads a few pixels; 0 outside the surface.
    uint32_t pixel(int x, int y) const;
    const uint8_t* bits() const { return m_bits.data(); }
    uint8_t* bits() { return m_bits.data(); }

    // Counts every change of the pixels, so a reader can keep a converted copy up to date.
    uint32_t changeCount() const { return m_changeCount; }
    // Unique for the run: no two surfaces share it, even one at the address of a freed one.
    uint64_t serial() const { return m_serial; }

  private:
    int m_width;
    int m_height;
    int m_bytesPerPixel;
    int m_pitch;
    SurfacePixelFormat m_format;
    PixelLayout m_layout;
    std::vector<uint8_t> m_bits;
    std::unique_ptr<CSurface> m_nextLevel;
    bool m_lost = false;
    uint32_t m_changeCount = 0;
    uint64_t m_serial;
};
