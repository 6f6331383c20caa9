#include "core/CBlockPool.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A block on the free list is poisoned, so that a use after its free is still caught.
#define POOL_POISON(block, bytes) ASAN_POISON_MEMORY_REGION(block, bytes)
#define POOL_UNPOISON(block, bytes) ASAN_UNPOISON_MEMORY_REGION(block, bytes)
#else
#define POOL_POISON(block, bytes) ((void)(block), (void)(bytes))
#define POOL_UNPOISON(block, bytes) ((void)(block), (void)(bytes))
#endif

namespace
{

constexpr size_t BLOCK_ALIGNMENT = alignof(std::max_align_t);

size_t roundUp(size_t bytes)
{
    return (bytes + BLOCK_ALIGNMENT - 1) / BLOCK_ALIGNMENT * BLOCK_ALIGNMENT;
}

} // namespace

CBlockPool::CBlockPool(CNamedHeap& heap, size_t blockBytes, size_t blocksPerChunk)
    : m_heap(heap), m_requestBytes(blockBytes),
      m_blockBytes(roundUp(blockBytes < sizeof(FreeBlock) ? sizeof(FreeBlock) : blockBytes)),
      m_blocksPerChunk(blocksPerChunk == 0 ? 1 : blocksPerChunk)
{
}

CBlockPool::~CBlockPool()
{
    for (void* chunk : m_chunks)
    {
        POOL_UNPOISON(chunk, m_blockBytes * m_blocksPerChunk);
        m_heap.free(chunk);
    }
}

bool CBlockPool::addChunk()
{
    auto* const chunk = static_cast<uint8_t*>(m_heap.alloc(m_blockBytes * m_blocksPerChunk));
    if (chunk == nullptr)
    {
        return false;
    }
    m_chunks.push_back(chunk);
    // Threaded from the end, so that blocks are handed out in address order.
    for (size_t i = m_blocksPerChunk; i-- > 0;)
    {
        auto* const block = reinterpret_cast<FreeBlock*>(chunk + i * m_blockBytes);
        block->next = m_free;
        m_free = block;
    }
    POOL_POISON(chunk, m_blockBytes * m_blocksPerChunk);
    return true;
}

void* CBlockPool::alloc(size_t bytes)
{
    if (bytes != m_requestBytes)
    {
        return m_heap.alloc(bytes);
    }
    if (m_free == nullptr && !addChunk())
    {
        return nullptr;
    }
    FreeBlock* const block = m_free;
    POOL_UNPOISON(block, m_blockBytes);
    m_free = block->next;
    m_blocksInUse += 1;
    // Blocks made by the thousand are made one after another: the next one is fetched into the
    // cache while this one is filled (a block freed long ago is out of it).
    if (m_free != nullptr)
    {
        for (size_t line = 0; line < m_blockBytes; line += 64)
        {
            __builtin_prefetch(reinterpret_cast<const char*>(m_free) + line, 1);
        }
    }
    return block;
}

void CBlockPool::free(void* block, size_t bytes)
{
    if (block == nullptr)
    {
        return;
    }
    if (bytes != m_requestBytes)
    {
        m_heap.free(block);
        return;
    }
    auto* const freed = static_cast<FreeBlock*>(block);
    freed->next = m_free;
    m_free = freed;
    m_blocksInUse -= 1;
    POOL_POISON(freed, m_blockBytes);
}
