/*
 * Plays the part of a display by keeping the requested pixel format, window rectangle and shown
 * surface in fields. setCooperativeLevel(true) has to come before setDisplayMode, which refuses
 * otherwise.
 */
#include "platform/headless/CHeadlessGraphics.h"

#include "platform/SoftwareDriver.h"

CHeadlessGraphics::CHeadlessGraphics()
    : m_drivers{softwareDriver()}, m_screenFormat(formatRgb565()), m_desktopFormat(formatRgb565())
{
}

bool CHeadlessGraphics::setCooperativeLevel(bool exclusive)
{
    m_exclusive = exclusive;
    if (!exclusive)
    {
        // Undoes the format a display mode set; setDisplayMode leaves m_desktopFormat alone for
        // this.
        m_screenFormat = m_desktopFormat;
    }
    return true;
}

bool CHeadlessGraphics::setDisplayMode(int width, int height, int bitsPerPixel)
{
    if (!m_exclusive || (bitsPerPixel != 16 && bitsPerPixel != 32))
    {
        return false;
    }
    m_screenFormat = bitsPerPixel == 16 ? formatRgb565() : formatXrgb8888();
    m_window = {0, 0, width, height};
    return true;
}

void CHeadlessGraphics::moveWindow(int x, int y, int width, int height)
{
    m_window = {x, y, x + width, y + height};
}

void CHeadlessGraphics::showPrimary(const CSurface& primary)
{
    ++m_framesShown;
    // Keeps the address, not the pixels, so the surface must outlive its use through shownSurface.
    m_shown = &primary;
}

void CHeadlessGraphics::setScreen(ScreenSize size, const SurfacePixelFormat& format)
{
    m_screen = size;
    m_screenFormat = format;
    m_desktopFormat = format;
}
