/*
 * Holds the callbacks that choose a 3D device, screen modes, a z-buffer format and texture formats
 * while the driver lists what it offers. Each looks at one entry, records it in its context or in
 * the global lists if it fits, and answers whether to go on. The device chosen first serves as the
 * context that filters the modes. Texture formats are judged against slot 0 of the display's
 * formats, which therefore has to be filled beforehand.
 */
#include "display/DisplayEnumeration.h"

#include "display/CDisplay.h"
#include "platform/D3DTypes.h"

#include <cstdio>

// The callbacks only add to these lists and counts, so a new probe has to start with them empty.
std::vector<DisplayMode> gModeList;
uint32_t gModeCount = 0;
std::vector<DisplayMode> gDeviceModeList;
uint32_t gDeviceModeCount = 0;
uint32_t gWantedZDepth = 0;

namespace
{

bool isUsableSize(uint32_t width, uint32_t height)
{
    return (width == 640 && height == 480) || (width == 800 && height == 600) ||
           (width == 1024 && height == 768) || (width == 1280 && height == 1024);
}

// Other depths give 0, which the caller takes as a mode the device can't render at.
uint32_t renderDepthBit(uint32_t bitCount)
{
    switch (bitCount)
    {
    case 16:
        return DDBD_16;
    case 24:
        return DDBD_24;
    case 32:
        return DDBD_32;
    default:
        return 0;
    }
}

DisplayMode makeMode(uint32_t width, uint32_t height, uint32_t bits)
{
    DisplayMode mode;
    std::snprintf(mode.text, sizeof mode.text, "%d x %d x %d", static_cast<int>(width),
                  static_cast<int>(height), static_cast<int>(bits));
    mode.width = width;
    mode.height = height;
    mode.bitDepth = bits;
    return mode;
}

} // namespace

int pickHardwareDevice(const DriverDevice& device, DeviceDescription* context)
{
    // No flags means no hardware part; if no device has one, the context stays as it was.
    if (device.hardware.flags == 0)
    {
        return ENUM_CONTINUE;
    }
    *context = device.hardware;
    return ENUM_STOP;
}

int collectDisplayMode(const DriverDisplayMode& driverMode, const DeviceDescription* context)
{
    const uint32_t bits = driverMode.format.bitCount;
    if (bits < 16 || !isUsableSize(driverMode.width, driverMode.height))
    {
        return ENUM_CONTINUE;
    }
    const DisplayMode mode = makeMode(driverMode.width, driverMode.height, bits);
    // The list and its count are changed together and must stay in step.
    gModeList.insert(gModeList.begin(), mode);
    ++gModeCount;
    if (context == nullptr)
    {
        return ENUM_CONTINUE;
    }
    const uint32_t depthBit = renderDepthBit(bits);
    // The mode stays in the general list even when the device can't render at its depth.
    if (depthBit == 0 || (context->deviceRenderBitDepth & depthBit) == 0)
    {
        return ENUM_CONTINUE;
    }
    gDeviceModeList.insert(gDeviceModeList.begin(), mode);
    ++gDeviceModeCount;
    return ENUM_CONTINUE;
}

int pickZBufferFormat(const SurfacePixelFormat& format, SurfacePixelFormat* context)
{
    if ((format.flags & DDPF_ZBUFFER) == 0)
    {
        return ENUM_CONTINUE;
    }
    // An exact match replaces even a deeper format: with 16 wanted, 24 and 32 seen first leave 32
    // in the context until 16 arrives and ends the search. The context's bitCount must start at 0
    // for the first format to be kept.
    if (format.bitCount == gWantedZDepth)
    {
        *context = format;
        return ENUM_STOP;
    }
    if (format.bitCount > context->bitCount)
    {
        *context = format;
    }
    return ENUM_CONTINUE;
}

int pickTextureFormat(const SurfacePixelFormat& format, CDisplay* display)
{
    if ((format.flags & DDPF_RGB) == 0)
    {
        return ENUM_CONTINUE;
    }
    const std::optional<PixelFormatInfo> info = describePixelFormat(format);
    if (!info)
    {
        return ENUM_CONTINUE;
    }
    PixelFormatInfo* slots = display->pixelFormats;
    if (slots[0].bytesPerPixel > 2)
    {
        // A true-colour display takes 32-bit textures for alpha and 24-bit ones without.
        if (info->totalBits == 32)
        {
            slots[3] = *info;
            slots[2] = *info;
            // A 32-bit format only stands in for the one without alpha and doesn't displace a
            // 24-bit one.
            if (slots[1].totalBits != 24)
            {
                slots[1] = *info;
            }
        }
        else if (info->totalBits == 24)
        {
            slots[1] = *info;
        }
        return ENUM_CONTINUE;
    }
    // For example 5-6-5 goes to slot 1, 1-5-5-5 to slot 2 and 4-4-4-4 to slot 3.
    const int kind = info->alphaBits == 0 ? 1 : (info->alphaBits == 1 ? 2 : 3);
    PixelFormatInfo& slot = slots[kind];
    // The first format of a kind stays unless a later one has both smaller pixels and more channel
    // bits.
    if (slot.bytesPerPixel == 0 ||
        (info->bytesPerPixel < slot.bytesPerPixel && info->totalBits > slot.totalBits))
    {
        slot = *info;
    }
    return ENUM_CONTINUE;
}

std::optional<PixelFormatInfo> describePixelFormat(const SurfacePixelFormat& format)
{
    PixelFormatInfo info;
    info.format = format;
    // Rounded up to whole bytes: 15 bits take 2, while 8 bits take 1 and are refused.
    info.bytesPerPixel = (format.bitCount + 7) / 8;
    if (info.bytesPerPixel < 2)
    {
        return std::nullopt;
    }
    const PixelLayout layout = layoutOf(format);
    info.redBits = layout.red.bits;
    info.greenBits = layout.green.bits;
    info.blueBits = layout.blue.bits;
    info.alphaBits = layout.alpha.bits;
    info.redShift = layout.red.shift;
    info.greenShift = layout.green.shift;
    info.blueShift = layout.blue.shift;
    info.alphaShift = layout.alpha.shift;
    info.totalBits = info.redBits + info.greenBits + info.blueBits + info.alphaBits;
    return info;
}
