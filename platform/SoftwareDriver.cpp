/*
 * Builds, from values fixed in the code, the description of one graphics driver: its identity,
 * display modes, two devices, and depth and texture formats. A local helper pairs each mode's size
 * with a pixel format chosen by bit depth, and the finished description is returned by value, so
 * each caller gets its own.
 */
#include "platform/SoftwareDriver.h"

#include "platform/D3DTypes.h"

namespace
{

DriverDisplayMode mode(uint32_t width, uint32_t height, uint32_t bits)
{
    // A depth other than 8, 16 or 32 gets a default-made format: 24 would carry a bit count of 24
    // but no layout chosen here.
    SurfacePixelFormat format = bits == 16   ? formatRgb565()
                                : bits == 32 ? formatXrgb8888()
                                : bits == 8  ? formatPalette8()
                                             : SurfacePixelFormat{};
    format.bitCount = bits;
    return {width, height, format};
}

} // namespace

GraphicsDriver softwareDriver()
{
    GraphicsDriver driver;
    driver.driverName = "3dfxvs.dll";
    driver.description = "3Dfx Voodoo3";
    driver.vendorId = 0x121A;
    driver.deviceId = 0x0005;
    driver.caps = DDCAPS_3D;
    driver.caps2 = DDCAPS2_CANRENDERWINDOWED;
    driver.surfaceCaps = DDSCAPS_ZBUFFER;
    driver.displayModes = {mode(320, 240, 16),  mode(512, 384, 16),  mode(640, 400, 16),
                           mode(640, 480, 8),   mode(640, 480, 16),  mode(640, 480, 32),
                           mode(800, 600, 16),  mode(800, 600, 32),  mode(1024, 768, 16),
                           mode(1024, 768, 32), mode(1152, 864, 16), mode(1280, 1024, 16),
                           mode(1280, 1024, 32)};

    DriverDevice emulation;
    emulation.description = "Microsoft Direct3D RGB Software Emulation";
    emulation.name = "RGB Emulation";
    DriverDevice hal;
    hal.description = "Microsoft Direct3D Hardware acceleration through Direct3D HAL";
    hal.name = "Direct3D HAL";
    // A reference, so the lines below write straight into hal; emulation's own description keeps
    // its defaults.
    DeviceDescription& desc = hal.hardware;
    desc.flags = 0x7FF;
    desc.devCaps = D3DDEVCAPS_DRAWPRIMTLVERTEX;
    desc.deviceRenderBitDepth = DDBD_16;
    desc.triCaps.shadeCaps = D3DPSHADECAPS_ALPHAGOURAUDBLEND;
    desc.triCaps.textureFilterCaps = D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR;
    desc.triCaps.textureBlendCaps = D3DPTBLENDCAPS_MODULATEALPHA;
    desc.triCaps.alphaCmpCaps = 0xFF;
    desc.triCaps.srcBlendCaps = 0x1FFF;
    desc.triCaps.destBlendCaps = 0x1FFF;
    desc.maxTextureBlendStages = 2;
    desc.maxSimultaneousTextures = 2;
    // The list takes copies, so both devices must be complete by now: a later change to hal or
    // desc would not reach the driver.
    driver.devices = {emulation, hal};

    driver.zBufferFormats = {formatZ16()};
    driver.textureFormats = {formatPalette8(), formatRgb332(), formatRgb565(), formatArgb1555(),
                             formatArgb4444()};
    return driver;
}
