/*
 * Checks page by page that memory can be written where it is committed and that a write elsewhere
 * kills the process. EXPECT_DEATH makes the bad write in a child process, so the test itself lives
 * on to release the block.
 */
#include "platform/VirtualMemory.h"

#include <gtest/gtest.h>

TEST(VirtualMemory, PlacesTheBlockBetweenGuards)
{
    const size_t page = virtualPageSize();
    GuardedBlock block;
    ASSERT_TRUE(reserveGuarded(1, 1, block));
    // One requested byte takes a whole page, plus a guard page on each side.
    EXPECT_EQ(block.reservedBytes, 3 * page);
    EXPECT_EQ(block.start, block.base + page);
    EXPECT_EQ(block.blockBytes, page);
    block.start[0] = 1;
    block.start[page - 1] = 2;
    EXPECT_DEATH(block.start[-1] = 3, "");
    EXPECT_DEATH(block.start[page] = 4, "");
    EXPECT_TRUE(releaseVirtual(block.base, block.reservedBytes));
}

TEST(VirtualMemory, CommitsReservedPagesOnDemand)
{
    const size_t page = virtualPageSize();
    uint8_t* const base = static_cast<uint8_t*>(reserveVirtual(4 * page));
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(commitVirtual(base + page, page));
    base[page] = 9;
    EXPECT_DEATH(base[2 * page] = 9, "");
    ASSERT_TRUE(commitVirtual(base + 2 * page, 1));
    base[2 * page] = 9;
    EXPECT_TRUE(releaseVirtual(base, 4 * page));
}
