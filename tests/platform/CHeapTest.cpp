/*
 * Checks that a heap's block count and byte total follow its allocations and frees exactly, and
 * that a refused request changes neither.
 */
#include "platform/CHeap.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

TEST(CHeap, CountsLiveBlocksAndBytes)
{
    std::unique_ptr<CHeap> heap = CHeap::create(0, 0);
    ASSERT_TRUE(heap);
    std::vector<void*> blocks;
    for (size_t bytes : {1u, 7u, 100u, 4096u})
    {
        void* const block = heap->alloc(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(heap->usableSize(block), bytes);
        std::memset(block, 0xAB, bytes);
        blocks.push_back(block);
    }
    EXPECT_EQ(heap->blockCount(), 4u);
    EXPECT_EQ(heap->bytesInUse(), 1u + 7u + 100u + 4096u);

    heap->free(blocks[1]);
    // Freeing null must change nothing, so only the 7-byte block leaves the totals: 4204 bytes
    // become 4197.
    heap->free(nullptr);
    EXPECT_EQ(heap->blockCount(), 3u);
    EXPECT_EQ(heap->bytesInUse(), 1u + 100u + 4096u);
    // The rest go with the heap; ASan reports a leak if they did not.
}

TEST(CHeap, RefusesWhatItCannotServe)
{
    std::unique_ptr<CHeap> heap = CHeap::create(0, 64);
    ASSERT_TRUE(heap);
    EXPECT_EQ(heap->alloc(0), nullptr);
    EXPECT_EQ(heap->alloc(65), nullptr);
    void* const block = heap->alloc(40);
    ASSERT_NE(block, nullptr);
    // 40 + 25 is 65, one over the limit of 64, so this refusal depends on the bytes already in
    // use.
    EXPECT_EQ(heap->alloc(25), nullptr);
    EXPECT_EQ(heap->blockCount(), 1u);
    EXPECT_EQ(heap->bytesInUse(), 40u);
    heap->free(block);
    // Fits only if the free gave back all 40 bytes, as 64 is the whole limit.
    EXPECT_NE(heap->alloc(64), nullptr);

    EXPECT_FALSE(CHeap::create(128, 64));
}

TEST(CHeap, FreesInAnyOrder)
{
    std::unique_ptr<CHeap> heap = CHeap::create(0, 0);
    void* const a = heap->alloc(8);
    void* const b = heap->alloc(8);
    void* const c = heap->alloc(8);
    // The middle block goes first, then the newest, then the oldest.
    heap->free(b);
    heap->free(c);
    heap->free(a);
    EXPECT_EQ(heap->blockCount(), 0u);
    EXPECT_EQ(heap->bytesInUse(), 0u);
}
