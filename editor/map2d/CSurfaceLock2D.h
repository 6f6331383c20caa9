#pragma once

#include "core/CRefCounted.h"

#include <cstdint>
#include <memory>

class CSurface;

// What a successful lock returns: the locked surface's first pixel.
struct PixelBuffer2D
{
    uint16_t* pixels = nullptr;
};

// The 2D map's lock on the back surface of the first display. All 2D drawing assumes 640 16-bit
// pixels a row. Without a display the map draws into a 640 x 480 RGB565 surface of its own,
// which present shows in the window.
class CSurfaceLock2D : public CRefCounted
{
  public:
    CSurfaceLock2D();
    ~CSurfaceLock2D() override;

    // Null when the surface cannot be locked (lost, or not 640 x 480 at 16 bits).
    PixelBuffer2D* lock();
    void unlock();
    // Shows the drawn map: the displays present, or the map's own surface goes to the window.
    void present();

    // The surface the map draws into.
    CSurface* surface() const;

  private:
    CSurface* m_locked = nullptr;
    std::unique_ptr<CSurface> m_ownSurface;
};
