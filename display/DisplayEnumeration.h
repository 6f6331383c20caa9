#pragma once

#include "platform/CGraphics.h"

#include <cstdint>
#include <optional>
#include <vector>

class CDisplay;

// Enumeration callbacks answer whether the enumeration goes on.
constexpr int ENUM_CONTINUE = 1;
constexpr int ENUM_STOP = 0;

// One accepted screen mode.
struct DisplayMode
{
    char text[32] = {}; // "%d x %d x %d" of width, height and bit depth
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitDepth = 0;
};

// An RGB pixel format with its channels worked out, as the display and the texture code use it.
// A slot whose bytesPerPixel is 0 is empty.
struct PixelFormatInfo
{
    uint32_t totalBits = 0;
    uint32_t bytesPerPixel = 0;
    uint32_t redBits = 0;
    uint32_t greenBits = 0;
    uint32_t blueBits = 0;
    uint32_t alphaBits = 0;
    uint32_t redShift = 0;
    uint32_t greenShift = 0;
    uint32_t blueShift = 0;
    uint32_t alphaShift = 0;
    SurfacePixelFormat format;
};

// Scratch lists of a display's probe: each newly accepted mode goes to the front, so the lists
// hold the modes in the reverse of the order the driver listed them.
extern std::vector<DisplayMode> gModeList;
extern uint32_t gModeCount;
extern std::vector<DisplayMode> gDeviceModeList;
extern uint32_t gDeviceModeCount;
// The z-buffer depth in bits the display asks for: the depth of the mode it opens.
extern uint32_t gWantedZDepth;

// Copies the first device that has a hardware part into the context, then stops.
int pickHardwareDevice(const DriverDevice& device, DeviceDescription* context);
// Keeps modes of 16 bits or more in 640 x 480, 800 x 600, 1024 x 768 and 1280 x 1024; those the
// context's device renders at also go to the device list. A null context means no 3D hardware.
int collectDisplayMode(const DriverDisplayMode& mode, const DeviceDescription* context);
// Takes the wanted depth and stops, or keeps the deepest format seen so far.
int pickZBufferFormat(const SurfacePixelFormat& format, SurfacePixelFormat* context);
// Fills the display's texture-format slots 1 to 3 (no alpha, one bit, more bits).
int pickTextureFormat(const SurfacePixelFormat& format, CDisplay* display);
// Nothing for formats under 2 bytes per pixel.
std::optional<PixelFormatInfo> describePixelFormat(const SurfacePixelFormat& format);
