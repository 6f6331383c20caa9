/*
 * Covers a heap with a name that counts its blocks and bytes, remembers the address range it has
 * served and appears in a global list while it exists. Creating the first heap makes the list and
 * the display, and destroying the last one removes both, so the tests depend on local heaps being
 * gone at the end of their scope. The last tests cover allocation when the heap's own storage
 * cannot be made or is full.
 */
#include "core/CNamedHeap.h"

#include <gtest/gtest.h>
#include <vector>

TEST(CNamedHeap, CountsBlocksAndKeepsTheWidestRangeSeen)
{
    CNamedHeap heap("Meshes", 0, 0);
    // A request for zero bytes yields null and, like freeing null, leaves the counts alone. The
    // lowest address starts at the maximum, so the first real block always lowers it.
    EXPECT_EQ(heap.alloc(0), nullptr);
    heap.free(nullptr);
    EXPECT_EQ(heap.blockCount(), 0u);
    EXPECT_EQ(heap.lowestAddress(), UINTPTR_MAX);

    std::vector<void*> blocks;
    for (size_t bytes : {16u, 1000u, 3u})
    {
        blocks.push_back(heap.alloc(bytes));
    }
    EXPECT_EQ(heap.blockCount(), 3u);
    // 16 + 1000 + 3: the sizes as requested, without rounding.
    EXPECT_EQ(heap.bytesInUse(), 1019u);
    uintptr_t lowest = UINTPTR_MAX;
    uintptr_t highest = 0;
    const size_t sizes[] = {16, 1000, 3};
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        lowest = std::min(lowest, reinterpret_cast<uintptr_t>(blocks[i]));
        // The upper bound is one past the block's last byte, hence start plus size.
        highest = std::max(highest, reinterpret_cast<uintptr_t>(blocks[i]) + sizes[i]);
        heap.free(blocks[i]);
    }
    EXPECT_EQ(heap.blockCount(), 0u);
    EXPECT_EQ(heap.bytesInUse(), 0u);
    // Freeing the blocks brings the counts back to zero but does not narrow the range.
    EXPECT_EQ(heap.lowestAddress(), lowest);
    EXPECT_EQ(heap.highestAddress(), highest);
}

TEST(CNamedHeap, CutsItsNameAndHidesNoDisplayInAnyCase)
{
    CNamedHeap longName("A name much longer than thirty characters", 0, 0);
    // The name is kept to 30 characters.
    EXPECT_STREQ(longName.name(), "A name much longer than thirty");

    CNamedHeap hidden("NoDisplay", 0, 0);
    CNamedHeap shown("Texture", 0, 0);
    const uint32_t before = gHeapDisplay->refreshCount();
    void* const a = hidden.alloc(300000);
    hidden.free(a);
    EXPECT_EQ(gHeapDisplay->refreshCount(), before);
    void* const b = shown.alloc(300000);
    // Allocating this block refreshes the display once and freeing it does not; the hidden heap
    // causes no refresh either way.
    EXPECT_EQ(gHeapDisplay->refreshCount(), before + 1);
    shown.free(b);
    EXPECT_EQ(gHeapDisplay->refreshCount(), before + 1);
}

TEST(CNamedHeap, TheLastHeapFreesTheRegistryAndTheNextOneMakesItAgain)
{
    // This program holds no static heap, so the registry starts empty.
    ASSERT_EQ(gHeapList, nullptr);
    {
        CNamedHeap first("Controls", 0, 0);
        CNamedHeap second("Animations", 0, 0);
        ASSERT_NE(gHeapList, nullptr);
        EXPECT_EQ(*gHeapList, (std::vector<CNamedHeap*>{&first, &second}));
    }
    EXPECT_EQ(gHeapList, nullptr);
    EXPECT_EQ(gHeapDisplay, nullptr);
    CNamedHeap again("Vram", 0, 0);
    ASSERT_NE(gHeapList, nullptr);
    EXPECT_NE(gHeapDisplay, nullptr);
    EXPECT_EQ(*gHeapList, std::vector<CNamedHeap*>{&again});
}

TEST(CNamedHeap, ServesFromTheRuntimeHeapWhenItsOwnCannotBeMade)
{
    CNamedHeap heap("Clusters", 4096, 16);
    void* const block = heap.alloc(100);
    ASSERT_NE(block, nullptr);
    // At least, not exactly, 100: the test leaves room for a block counted at more than its
    // requested size.
    EXPECT_GE(heap.bytesInUse(), 100u);
    heap.free(block);
    EXPECT_EQ(heap.bytesInUse(), 0u);
}

namespace
{

// The class allocates from whatever heap this points to, so it must be set before the first new.
CNamedHeap* gSmallHeap = nullptr;
int gConstructed = 0;

struct COnSmallHeap
{
    COnSmallHeap() { ++gConstructed; }
    NAMED_HEAP_ALLOCATION(*gSmallHeap)
    char payload[64];
};

} // namespace

TEST(CNamedHeap, ClassAllocationGivesNullAndRunsNoConstructorWhenTheHeapIsFull)
{
    CNamedHeap heap("Quick mesh", 0, 100);
    gSmallHeap = &heap;
    gConstructed = 0;
    std::unique_ptr<COnSmallHeap> first(new COnSmallHeap);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(heap.blockCount(), 1u);
    // Two payloads of 64 bytes make 128, more than the 100 allowed. A new-expression skips the
    // constructor on null only if its operator new is declared non-throwing; otherwise the
    // constructor would run on a null pointer.
    COnSmallHeap* const second = new COnSmallHeap;
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(gConstructed, 1);
    // The object must go back while the local heap still exists.
    first.reset();
    EXPECT_EQ(heap.blockCount(), 0u);
}
