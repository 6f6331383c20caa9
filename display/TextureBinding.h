#pragma once

#include "display/CDisplay.h"

// The surface a texture index binds on a display: null for no texture, an index beyond the
// table, or a texture the display holds no surface for.
inline const CSurface* deviceSurfaceOf(const CDisplay& display, int32_t texture)
{
    if (texture < 0 || texture >= static_cast<int32_t>(MAX_DEVICE_TEXTURES))
    {
        return nullptr;
    }
    const CDeviceTexture* deviceTexture = display.deviceTextures[texture].get();
    return deviceTexture != nullptr ? deviceTexture->surface.get() : nullptr;
}
