#pragma once

#include "platform/CSurface.h"
#include "platform/SurfaceFormat.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A driver's identity (a GUID).
using DriverGuid = std::array<uint8_t, 16>;

// One screen mode a driver lists, as it lists it.
struct DriverDisplayMode
{
    uint32_t width = 0;
    uint32_t height = 0;
    SurfacePixelFormat format; // bitCount is the mode's depth
};

// The primitive capabilities of a 3D device (the triangle caps of D3DDEVICEDESC).
struct PrimitiveCaps
{
    uint32_t shadeCaps = 0;
    uint32_t textureFilterCaps = 0;
    uint32_t textureBlendCaps = 0;
    uint32_t alphaCmpCaps = 0;
    uint32_t srcBlendCaps = 0;
    uint32_t destBlendCaps = 0;
};

// A 3D device description (D3DDEVICEDESC): flags 0 means no such device.
struct DeviceDescription
{
    uint32_t flags = 0;
    uint32_t devCaps = 0;
    uint32_t deviceRenderBitDepth = 0; // DDBD_ bits
    PrimitiveCaps triCaps;
    uint32_t maxTextureBlendStages = 0;
    uint32_t maxSimultaneousTextures = 0;
};

// A 3D device a driver offers: a hardware and a software description.
struct DriverDevice
{
    std::string description;
    std::string name;
    DeviceDescription hardware;
    DeviceDescription software;
};

// Everything one display driver tells about itself and its adapter.
struct GraphicsDriver
{
    bool primary = true; // the primary display driver has no GUID
    DriverGuid guid{};
    std::string driverName;
    std::string description;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t caps = 0;        // DDCAPS_ bits
    uint32_t caps2 = 0;       // DDCAPS2_ bits
    uint32_t surfaceCaps = 0; // DDSCAPS_ bits the driver can make (DDSCAPS_ZBUFFER)
    std::vector<DriverDisplayMode> displayModes; // in the order the driver lists them
    std::vector<DriverDevice> devices;
    std::vector<SurfacePixelFormat> zBufferFormats;
    std::vector<SurfacePixelFormat> textureFormats;
};

struct ScreenSize
{
    int width = 0;
    int height = 0;
};

// The window and the screen of one backend. The window's client area is the primary surface:
// whatever is copied or flipped onto the primary surface is shown by showPrimary.
class CGraphics
{
  public:
    virtual ~CGraphics() = default;

    // Every display driver, the primary one first.
    virtual const std::vector<GraphicsDriver>& drivers() const = 0;
    // The desktop size a window must fit in.
    virtual ScreenSize screenSize() const = 0;
    // Normal (windowed) or exclusive full-screen use of the screen; false when refused.
    virtual bool setCooperativeLevel(bool exclusive) = 0;
    // Full screen only: switches the screen to a mode; false when refused.
    virtual bool setDisplayMode(int width, int height, int bitsPerPixel) = 0;
    // Windowed only: places and sizes the window, frame included, in desktop pixels.
    virtual void moveWindow(int x, int y, int width, int height) = 0;
    // The pixel format of the screen as it is now (the desktop's, or the mode's once set).
    virtual SurfacePixelFormat screenFormat() const = 0;
    // Shows the primary surface's pixels in the window.
    virtual void showPrimary(const CSurface& primary) = 0;
};
