/*
 * Tests a memory block fenced by guard pages and the access violation filter that commits reserved
 * memory on demand. The filter works on the region that gOnDemandRegions points to, a global
 * shared by the tests, so a test that sets it has to clear it again.
 */
#include "core/Virtual_Mem_Buffer.h"

#include "platform/VirtualMemory.h"
#include "platform/headless/CHeadlessPlatform.h"

#include <gtest/gtest.h>

TEST(Virtual_Mem_Buffer, BlockLiesBetweenGuardPages)
{
    const size_t page = virtualPageSize();
    const CRef<Virtual_Mem_Buffer> buffer =
        CRef<Virtual_Mem_Buffer>::adopt(new Virtual_Mem_Buffer(1, 1));
    // One byte of block and one byte of guard each round up to a page: guard, block, guard. The
    // whole middle page can be written, and the bytes just outside it fault.
    EXPECT_EQ(buffer->reservedBytes(), 3 * page);
    EXPECT_EQ(buffer->start(), buffer->base() + page);
    uint8_t* const start = buffer->start();
    start[0] = 1;
    start[page - 1] = 2;
    EXPECT_EQ(start[0] + start[page - 1], 3);
    EXPECT_DEATH(start[-1] = 1, "");
    EXPECT_DEATH(start[page] = 1, "");

    const CRef<Virtual_Mem_Buffer> terrain =
        CRef<Virtual_Mem_Buffer>::adopt(new Virtual_Mem_Buffer(8000, 10000));
    // With pages of 4096 bytes this is 8192 + 2 * 12288 = 32768.
    EXPECT_EQ(terrain->reservedBytes(), roundToPages(8000) + 2 * roundToPages(10000));
}

TEST(Virtual_Mem_Buffer, FilterPassesOnWithoutRegions)
{
    ASSERT_EQ(gOnDemandRegions, nullptr);
    EXPECT_EQ(accessViolationFilter({ACCESS_VIOLATION, 0x1000}), FILTER_CONTINUE_SEARCH);
    EXPECT_EQ(accessViolationFilter({0xC0000094u, 0x1000}), FILTER_CONTINUE_SEARCH);
}

TEST(Virtual_Mem_Buffer, FilterCommitsRegionStepsUntilTheEnd)
{
    // The filter reports through the current platform, so the headless one must be in scope to
    // collect its message boxes.
    CHeadlessPlatform platform;
    const CPlatformScope scope(platform);
    const size_t regionBytes = 65536;
    const size_t step = 4096;
    OnDemandRegion region;
    region.regionSize = regionBytes;
    region.commitStep = step;
    region.regionBase = static_cast<uint8_t*>(reserveVirtual(regionBytes));
    ASSERT_NE(region.regionBase, nullptr);
    ASSERT_TRUE(commitVirtual(region.regionBase, 2 * step));
    region.committedBytes = 2 * step;
    gOnDemandRegions = &region;

    // The first byte not yet committed, at offset 8192. The filter commits one step more, up to
    // 12288, and lets the faulting access run again.
    const uintptr_t inside = reinterpret_cast<uintptr_t>(region.regionBase) + 2 * step;
    EXPECT_EQ(accessViolationFilter({ACCESS_VIOLATION, inside}), FILTER_CONTINUE_EXECUTION);
    EXPECT_EQ(region.committedBytes, 3 * step);
    region.regionBase[2 * step] = 7; // now committed
    // An address below the region is passed on without a message.
    EXPECT_EQ(accessViolationFilter({ACCESS_VIOLATION, inside - regionBytes}),
              FILTER_CONTINUE_SEARCH);
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());

    // A step from 61440 would end exactly at 65536, and the filter already refuses it. The message
    // names the end of the committed part, not the address that faulted.
    region.committedBytes = regionBytes - step; // no whole step fits before the end
    EXPECT_EQ(accessViolationFilter({ACCESS_VIOLATION, inside}), FILTER_CONTINUE_SEARCH);
    const auto& boxes = platform.userInterface().messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "Virtual Access Violation Error cr2=%p",
                  static_cast<void*>(region.regionBase + regionBytes - step));
    EXPECT_EQ(boxes[0].text, expected);
    EXPECT_EQ(boxes[0].caption, "Varnu Error");
    EXPECT_EQ(boxes[0].buttons, MessageButtons::OK_CANCEL);

    // The global points to a local variable and must not outlive it.
    gOnDemandRegions = nullptr;
    releaseVirtual(region.regionBase, regionBytes);
}
