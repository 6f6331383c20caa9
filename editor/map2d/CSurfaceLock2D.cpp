/*
 * Picks the surface the 2D map is drawn into and lends out its pixels: lock must succeed before
 * drawing, unlock ends it, and present shows the picture. The target is chosen afresh on each
 * call, so a display that appears later takes over from the map's own surface. All locks share one
 * pixel record, so a new lock overwrites what an earlier one returned.
 */
#include "editor/map2d/CSurfaceLock2D.h"

#include "display/CDisplayManager.h"
#include "editor/map2d/Raster2D.h"
#include "platform/CPlatform.h"
#include "platform/CSurface.h"

namespace
{

PixelBuffer2D gPixelBuffer2D;

} // namespace

CSurfaceLock2D::CSurfaceLock2D()
    : m_ownSurface(std::make_unique<CSurface>(MAP_SCREEN_WIDTH, MAP_SCREEN_HEIGHT, formatRgb565()))
{
}

CSurfaceLock2D::~CSurfaceLock2D() { unlock(); }

CSurface* CSurfaceLock2D::surface() const
{
    if (gDisplayManager != nullptr && gDisplayManager->displayCount > 0 &&
        gDisplayManager->displays[0] != nullptr && gDisplayManager->displays[0]->backSurface)
    {
        return gDisplayManager->displays[0]->backSurface.get();
    }
    return m_ownSurface.get();
}

PixelBuffer2D* CSurfaceLock2D::lock()
{
    CSurface* target = surface();
    // The map's drawing has no pitch: only a surface of exactly its size and depth will do.
    if (target->width() != MAP_SCREEN_WIDTH || target->height() != MAP_SCREEN_HEIGHT ||
        target->bytesPerPixel() != 2)
    {
        return nullptr;
    }
    int pitch = 0;
    uint8_t* bits = target->lock(pitch);
    if (bits == nullptr || pitch != MAP_SCREEN_WIDTH * 2)
    {
        // A lock with the wrong row length still succeeded, so it is released here; m_locked is
        // not set yet and unlock would miss it.
        if (bits != nullptr)
        {
            target->unlock();
        }
        return nullptr;
    }
    m_locked = target;
    gPixelBuffer2D.pixels = reinterpret_cast<uint16_t*>(bits);
    return &gPixelBuffer2D;
}

void CSurfaceLock2D::unlock()
{
    // Releases the surface that was locked, even if surface would now pick another one; a second
    // call does nothing.
    if (m_locked != nullptr)
    {
        m_locked->unlock();
        m_locked = nullptr;
    }
}

void CSurfaceLock2D::present()
{
    if (surface() != m_ownSurface.get())
    {
        gDisplayManager->presentAll();
        return;
    }
    if (gPlatform != nullptr)
    {
        gPlatform->graphics().showPrimary(*m_ownSurface);
    }
}
