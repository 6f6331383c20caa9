/*
 * Exercises a pool of fixed-size blocks on top of a named heap, using the heap's counters to see
 * what the pool took and gave back. Requests of the pool's size are cut from chunks, larger ones
 * go to the heap, and a heap without room for a chunk makes the request fail.
 */
#include "core/CBlockPool.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace
{

constexpr size_t BLOCK_BYTES = 40; // rounded up to 48 inside the pool

} // namespace

TEST(CBlockPool, CarvesAlignedBlocksFromChunksAndReusesFreedOnes)
{
    CNamedHeap heap("Pool test", 0, 0);
    {
        // The pool must go before the heap it draws from, and the inner scope ends it while the
        // heap can still be examined. Ten blocks at four to a chunk need three chunks, with two
        // slots left over.
        CBlockPool pool(heap, BLOCK_BYTES, 4);
        std::vector<void*> blocks;
        for (int i = 0; i < 10; ++i)
        {
            blocks.push_back(pool.alloc(BLOCK_BYTES));
            ASSERT_NE(blocks.back(), nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks.back()) % alignof(std::max_align_t), 0u);
            // Every byte of the block is the caller's.
            std::memset(blocks.back(), 0xA5, BLOCK_BYTES);
        }
        EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
        EXPECT_EQ(pool.chunkCount(), 3u);
        EXPECT_EQ(heap.blockCount(), 3u);
        EXPECT_EQ(pool.blocksInUse(), 10u);

        for (void* block : blocks)
        {
            pool.free(block, BLOCK_BYTES);
        }
        EXPECT_EQ(pool.blocksInUse(), 0u);
        const std::set<void*> first(blocks.begin(), blocks.end());
        for (int i = 0; i < 10; ++i)
        {
            // Each block must be one given back before, although two slots of the third chunk have
            // not been handed out yet.
            EXPECT_EQ(first.count(pool.alloc(BLOCK_BYTES)), 1u);
        }
        EXPECT_EQ(pool.chunkCount(), 3u); // no growth for blocks given back
    }
    // The pool gives its chunks back, blocks in use or not.
    EXPECT_EQ(heap.blockCount(), 0u);
    EXPECT_EQ(heap.bytesInUse(), 0u);
}

TEST(CBlockPool, SendsOtherSizesToTheHeap)
{
    CNamedHeap heap("Pool test", 0, 0);
    CBlockPool pool(heap, BLOCK_BYTES, 4);
    EXPECT_EQ(pool.alloc(0), nullptr);
    // The heap is charged the exact size, without the pool's rounding, and free is told the same
    // size again.
    void* const larger = pool.alloc(BLOCK_BYTES + 100);
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(pool.chunkCount(), 0u);
    EXPECT_EQ(heap.blockCount(), 1u);
    EXPECT_EQ(heap.bytesInUse(), BLOCK_BYTES + 100);
    pool.free(larger, BLOCK_BYTES + 100);
    pool.free(nullptr, BLOCK_BYTES);
    EXPECT_EQ(heap.blockCount(), 0u);
    EXPECT_EQ(pool.blocksInUse(), 0u);
}

TEST(CBlockPool, GivesNullWhenTheHeapIsFull)
{
    CNamedHeap heap("Pool test", 100, 100);
    CBlockPool pool(heap, BLOCK_BYTES, 4); // a chunk of 192 bytes does not fit
    EXPECT_EQ(pool.alloc(BLOCK_BYTES), nullptr);
    EXPECT_EQ(pool.blocksInUse(), 0u);
}
