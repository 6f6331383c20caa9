/*
 * Feeds hand-made driver records to the enumeration callbacks one at a time and checks what they
 * leave behind. The return value steers the walk: ENUM_CONTINUE asks for the next record and
 * ENUM_STOP ends it. Results gather in global mode lists or in the context object passed by
 * pointer, so the order of the offers matters and the globals need clearing around a test.
 */
#include "display/DisplayEnumeration.h"

#include "display/CDisplay.h"
#include "platform/D3DTypes.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

// Only the bit count varies; the masks stay 5-6-5 even for a 32-bit mode, so these records suit
// checks on size and depth alone.
DriverDisplayMode mode(uint32_t width, uint32_t height, uint32_t bits)
{
    DriverDisplayMode result{width, height, formatRgb565()};
    result.format.bitCount = bits;
    return result;
}

SurfacePixelFormat zFormat(uint32_t depth)
{
    SurfacePixelFormat format = formatZ16();
    format.bitCount = depth;
    return format;
}

// Each list has a separate counter, and the two must be reset together.
void clearModeLists()
{
    gModeList.clear();
    gModeCount = 0;
    gDeviceModeList.clear();
    gDeviceModeCount = 0;
}

// Clears on entry and again on scope exit, so a test starts from empty lists and leaves none
// behind even if it returns early.
struct ModeLists
{
    ModeLists() { clearModeLists(); }
    ~ModeLists() { clearModeLists(); }
};

std::string texts(const std::vector<DisplayMode>& modes)
{
    std::string out;
    for (const DisplayMode& m : modes)
    {
        out += std::string(m.text) + ";";
    }
    return out;
}

} // namespace

TEST(DisplayEnumeration, KeepsOnlyUsableModesNewestFirst)
{
    ModeLists lists;
    DeviceDescription device;
    // A device that renders at 16 bits only: the 24-bit and 32-bit modes reach the general list
    // but not the device list.
    device.deviceRenderBitDepth = DDBD_16;
    for (const DriverDisplayMode& m :
         {mode(640, 480, 16), mode(640, 480, 8), mode(1152, 864, 16), mode(800, 600, 15),
          mode(800, 600, 16), mode(1024, 768, 24), mode(1280, 1024, 32)})
    {
        EXPECT_EQ(collectDisplayMode(m, &device), ENUM_CONTINUE);
    }
    // The 8-bit, 15-bit and 1152 x 864 modes are gone, and the rest stand in reverse order of
    // offering.
    EXPECT_EQ(texts(gModeList), "1280 x 1024 x 32;1024 x 768 x 24;800 x 600 x 16;640 x 480 x 16;");
    EXPECT_EQ(gModeCount, 4u);
    EXPECT_EQ(texts(gDeviceModeList), "800 x 600 x 16;640 x 480 x 16;");
    EXPECT_EQ(gDeviceModeCount, 2u);

    // Without a device the mode still joins the general list, while the device list stays at 2.
    collectDisplayMode(mode(1024, 768, 16), nullptr);
    EXPECT_EQ(gModeCount, 5u);
    EXPECT_EQ(gDeviceModeCount, 2u);
}

TEST(DisplayEnumeration, PicksTheFirstHardwareDevice)
{
    DriverDevice software;
    DriverDevice first;
    first.hardware.flags = 1;
    first.hardware.devCaps = 11;
    DriverDevice second = first;
    second.hardware.devCaps = 22;
    DeviceDescription context;
    // The software device leaves its hardware flags at their default, so it is passed over and the
    // context stays untouched.
    EXPECT_EQ(pickHardwareDevice(software, &context), ENUM_CONTINUE);
    EXPECT_EQ(context.devCaps, 0u);
    EXPECT_EQ(pickHardwareDevice(first, &context), ENUM_STOP);
    EXPECT_EQ(context.devCaps, 11u);
}

// An exact match with gWantedZDepth ends the walk; otherwise the greatest depth offered so far is
// kept. With 16 wanted, the offers 24, 16, 32 stop after two, while 32, 24 runs to the end and
// keeps 32.
TEST(DisplayEnumeration, PicksTheWantedOrElseTheDeepestZBuffer)
{
    const struct
    {
        std::vector<uint32_t> offered;
        uint32_t chosen;
        size_t examined;
    } cases[] = {
        {{24, 16, 32}, 16, 2},
        {{24, 32}, 32, 2},
        {{32, 24}, 32, 2},
    };
    for (const auto& c : cases)
    {
        gWantedZDepth = 16;
        SurfacePixelFormat context;
        context.size = 0;
        size_t examined = 0;
        for (uint32_t depth : c.offered)
        {
            ++examined;
            if (pickZBufferFormat(zFormat(depth), &context) == ENUM_STOP)
            {
                break;
            }
        }
        EXPECT_EQ(context.bitCount, c.chosen);
        EXPECT_EQ(examined, c.examined);
    }
    SurfacePixelFormat context;
    // A colour format is skipped without changing the context.
    EXPECT_EQ(pickZBufferFormat(formatRgb565(), &context), ENUM_CONTINUE);
    EXPECT_EQ(context.bitCount, 0u);
}

TEST(DisplayEnumeration, DescribesPixelFormats)
{
    const std::optional<PixelFormatInfo> rgb565 = describePixelFormat(formatRgb565());
    ASSERT_TRUE(rgb565);
    // Shifts are the position of each mask's lowest bit: 5-6-5 has red at 11, green at 5 and blue
    // at 0. An absent alpha channel reports 0 bits and shift 0.
    EXPECT_EQ(std::vector<uint32_t>({rgb565->totalBits, rgb565->bytesPerPixel, rgb565->redBits,
                                     rgb565->greenBits, rgb565->blueBits, rgb565->alphaBits,
                                     rgb565->redShift, rgb565->greenShift, rgb565->blueShift,
                                     rgb565->alphaShift}),
              std::vector<uint32_t>({16, 2, 5, 6, 5, 0, 11, 5, 0, 0}));
    const std::optional<PixelFormatInfo> argb = describePixelFormat(formatArgb8888());
    ASSERT_TRUE(argb);
    EXPECT_EQ(
        std::vector<uint32_t>({argb->totalBits, argb->bytesPerPixel, argb->redBits, argb->greenBits,
                               argb->blueBits, argb->alphaBits, argb->redShift, argb->greenShift,
                               argb->blueShift, argb->alphaShift}),
        std::vector<uint32_t>({32, 4, 8, 8, 8, 8, 16, 8, 0, 24}));
    // A palette format has no channel masks to describe, so the result is empty.
    EXPECT_FALSE(describePixelFormat(formatPalette8()));
}

TEST(DisplayEnumeration, FillsTextureSlotsByKindOfAlpha)
{
    const struct
    {
        const char* name;
        SurfacePixelFormat primary;
        std::vector<SurfacePixelFormat> offered;
        // Entry 0 is filler that lets the slot number index the array directly; the loop below
        // compares red masks only.
        uint32_t slotBits[4]; // red mask of slots 1 to 3, alpha mask of slot 2
    } cases[] = {
        {"16-bit display",
         formatRgb565(),
         {formatPalette8(), formatRgb555(), formatRgb565(), formatArgb1555(), formatArgb4444()},
         {0, 0x7C00, 0x7C00, 0x0F00}},
        {"32-bit display",
         formatXrgb8888(),
         {formatRgb565(), formatArgb8888(), formatXrgb8888()},
         {0, 0xFF0000, 0xFF0000, 0xFF0000}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDisplay display(nullptr);
        // Slot 0 holds the display's own format, set by hand because no mode is opened here.
        display.pixelFormats[0] = *describePixelFormat(c.primary);
        for (const SurfacePixelFormat& format : c.offered)
        {
            EXPECT_EQ(pickTextureFormat(format, &display), ENUM_CONTINUE);
        }
        for (int slot = 1; slot <= 3; ++slot)
        {
            // On the 16-bit display the masks tell 5-5-5 and 1-5-5-5 (0x7C00) from 4-4-4-4
            // (0x0F00). On the 32-bit display they are all 0xFF0000, so the bit totals are checked
            // separately below.
            EXPECT_EQ(display.pixelFormats[slot].format.redMask, c.slotBits[slot]) << slot;
        }
    }
    // On a 32-bit display the 24-bit format replaces the 32-bit one in slot 1 only.
    CDisplay display(nullptr);
    display.pixelFormats[0] = *describePixelFormat(formatXrgb8888());
    pickTextureFormat(formatArgb8888(), &display);
    pickTextureFormat(formatXrgb8888(), &display);
    // The total counts channel bits, not storage: the format without alpha has 8 + 8 + 8 = 24
    // though a pixel takes 32.
    EXPECT_EQ(display.pixelFormats[1].totalBits, 24u);
    EXPECT_EQ(display.pixelFormats[2].totalBits, 32u);
    EXPECT_EQ(display.pixelFormats[3].totalBits, 32u);
}
