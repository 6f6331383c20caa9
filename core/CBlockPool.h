#pragma once

#include "core/CNamedHeap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Blocks of one size carved from large chunks of a named heap, kept on a free list when freed:
// for objects made and freed by the thousand, as the terrain's clusters are at every load. A
// request of another size (a class derived from the pooled one) goes to the heap itself. The
// chunks go back to the heap with the pool.
class CBlockPool
{
  public:
    CBlockPool(CNamedHeap& heap, size_t blockBytes, size_t blocksPerChunk);
    CBlockPool(const CBlockPool&) = delete;
    CBlockPool& operator=(const CBlockPool&) = delete;
    ~CBlockPool();

    // Null for 0 bytes or when memory runs out.
    void* alloc(size_t bytes);
    // Null does nothing; bytes is the size the block was asked for.
    void free(void* block, size_t bytes);

    uint32_t blocksInUse() const { return m_blocksInUse; }
    size_t chunkCount() const { return m_chunks.size(); }

  private:
    struct FreeBlock
    {
        FreeBlock* next;
    };

    bool addChunk();

    CNamedHeap& m_heap;
    size_t m_requestBytes; // the size the pool serves
    size_t m_blockBytes;   // the same rounded up to keep every block aligned
    size_t m_blocksPerChunk;
    FreeBlock* m_free = nullptr;
    std::vector<void*> m_chunks;
    uint32_t m_blocksInUse = 0;
};

// Routes a class's own new and delete through a block pool; a failed new gives null and runs no
// constructor.
#define POOLED_ALLOCATION(pool)                                                                    \
    static void* operator new(size_t bytes) noexcept { return (pool).alloc(bytes); }               \
    static void operator delete(void* block, size_t bytes) noexcept { (pool).free(block, bytes); }
