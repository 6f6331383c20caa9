/*
 * Keeps a surface's pixels in one zero-initialised byte vector and does locking, filling and
 * copying on it in plain memory. Drawing works on one level at a time, whereas lose and restore
 * walk down the mip chain. The lost flag gates lock, fill and blit, and the change count moves on
 * unlock, successful fills and blits, and the restoring of a lost surface, so a reader can compare
 * it with the count it last saw.
 */
#include "platform/CSurface.h"

#include <algorithm>
#include <cstring>

namespace
{

// Rows start on 16-byte boundaries, so code that ignores the pitch shows its fault at once.
constexpr int ROW_ALIGNMENT = 16;

uint64_t gNextSurfaceSerial = 1;

// Stores the low byte first, as pixel() reads it back: 0x123456 in three bytes becomes 56 34 12.
void storePixel(uint8_t* at, int bytes, uint32_t value)
{
    for (int i = 0; i < bytes; ++i)
    {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

} // namespace

// The initialisers depend on the members' declaration order: the pitch needs the clamped width and
// pixel size, and the buffer needs the pitch. At 16 bits, 10 pixels take 20 bytes and get a pitch
// of 32.
CSurface::CSurface(int width, int height, const SurfacePixelFormat& format, int levelCount)
    : m_width(std::max(width, 1)), m_height(std::max(height, 1)),
      m_bytesPerPixel(std::max<int>(1, (format.bitCount + 7) / 8)),
      m_pitch((m_width * m_bytesPerPixel + ROW_ALIGNMENT - 1) / ROW_ALIGNMENT * ROW_ALIGNMENT),
      m_format(format), m_layout(layoutOf(format)),
      m_bits(static_cast<size_t>(m_pitch) * static_cast<size_t>(m_height)),
      m_serial(gNextSurfaceSerial++)
{
    // The chain ends early once either side is 1: 8 x 4 with four levels asked for gives 8 x 4, 4
    // x 2 and 2 x 1.
    if (levelCount > 1 && m_width > 1 && m_height > 1)
    {
        m_nextLevel = std::make_unique<CSurface>(m_width / 2, m_height / 2, format, levelCount - 1);
    }
}

uint8_t* CSurface::lock(int& pitch)
{
    if (m_lost)
    {
        return nullptr;
    }
    pitch = m_pitch;
    return m_bits.data();
}

// Counts a change whether or not the caller wrote anything, so a lock taken just to read also
// makes converted copies look stale.
void CSurface::unlock() { ++m_changeCount; }

bool CSurface::fill(const SurfaceRect* rect, uint32_t value)
{
    if (m_lost)
    {
        return false;
    }
    const SurfaceRect whole{0, 0, m_width, m_height};
    const SurfaceRect& r = rect != nullptr ? *rect : whole;
    const int left = std::max(r.left, 0);
    const int right = std::min(r.right, m_width);
    const int top = std::max(r.top, 0);
    // For example, 0xFFFF can go through memset, but 0x7FFF needs the 16-bit fill below.
    const int bottom = std::min(r.bottom, m_height);
    // A 16-bit value of two equal bytes (black, a cleared z-buffer) is a byte fill.
    const bool bytewise = m_bytesPerPixel == 2 && (value & 0xFF) == ((value >> 8) & 0xFF);
    for (int y = top; y < bottom; ++y)
    {
        uint8_t* row = m_bits.data() + static_cast<size_t>(y) * m_pitch;
        if (bytewise && right > left)
        {
            std::memset(row + 2 * left, static_cast<int>(value & 0xFF), 2 * size_t(right - left));
            continue;
        }
        if (m_bytesPerPixel == 2 && right > left)
        {
            uint16_t* pixels = reinterpret_cast<uint16_t*>(row) + left;
            std::fill(pixels, pixels + (right - left), static_cast<uint16_t>(value));
            continue;
        }
        for (int x = left; x < right; ++x)
        {
            storePixel(row + x * m_bytesPerPixel, m_bytesPerPixel, value);
        }
    }
    ++m_changeCount;
    return true;
}

bool CSurface::blit(int destX, int destY, const CSurface& source, const SurfaceRect& sourceRect)
{
    if (m_lost || source.m_lost || source.m_bytesPerPixel != m_bytesPerPixel ||
        !(source.m_format == m_format))
    {
        return false;
    }
    int left = std::max(sourceRect.left, 0);
    int top = std::max(sourceRect.top, 0);
    const int right = std::min(sourceRect.right, source.m_width);
    const int bottom = std::min(sourceRect.bottom, source.m_height);
    // Clipping the source moves the destination equally: left -3 with destX 10 copies from column
    // 0 to column 13.
    destX += left - sourceRect.left;
    destY += top - sourceRect.top;
    if (destX < 0)
    {
        // A negative destination skips source columns instead: destX -4 adds 4 to left and copies
        // to column 0.
        left -= destX;
        destX = 0;
    }
    if (destY < 0)
    {
        top -= destY;
        destY = 0;
    }
    const int columns = std::min(right - left, m_width - destX);
    const int rows = std::min(bottom - top, m_height - destY);
    // Rectangles entirely outside give zero or negative counts; the columns test stops a negative
    // one from becoming a huge size_t.
    for (int r = 0; r < rows && columns > 0; ++r)
    {
        std::memmove(m_bits.data() + static_cast<size_t>(destY + r) * m_pitch +
                         destX * m_bytesPerPixel,
                     source.m_bits.data() + static_cast<size_t>(top + r) * source.m_pitch +
                         left * m_bytesPerPixel,
                     static_cast<size_t>(columns) * m_bytesPerPixel);
    }
    ++m_changeCount;
    return true;
}

void CSurface::lose()
{
    m_lost = true;
    if (m_nextLevel)
    {
        m_nextLevel->lose();
    }
}

bool CSurface::restore()
{
    if (m_lost)
    {
        // The old bytes stay in the buffer while the surface is lost and are zeroed only here; a
        // surface that is not lost keeps its pixels.
        std::fill(m_bits.begin(), m_bits.end(), 0);
        m_lost = false;
        ++m_changeCount;
    }
    if (m_nextLevel)
    {
        m_nextLevel->restore();
    }
    return true;
}

uint32_t CSurface::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
    {
        return 0;
    }
    const uint8_t* at = m_bits.data() + static_cast<size_t>(y) * m_pitch + x * m_bytesPerPixel;
    uint32_t value = 0;
    for (int i = 0; i < m_bytesPerPixel; ++i)
    {
        value |= static_cast<uint32_t>(at[i]) << (8 * i);
    }
    return value;
}
