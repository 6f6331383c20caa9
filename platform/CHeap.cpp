/*
 * Hands out malloc blocks with a header in front that links them into a list starting at m_first.
 * That lets free() unlink a block without searching and the destructor release what is left, while
 * alloc() and free() keep the counters in step.
 */
#include "platform/CHeap.h"

#include <cstdlib>
#include <malloc.h>
#include <new>

// Each block is preceded by its header, which links it into the heap's list of live blocks.
struct alignas(std::max_align_t) CHeap::Block
{
    Block* previous;
    Block* next;
    size_t bytes;
};

CHeap::CHeap(size_t maximumBytes) : m_maximumBytes(maximumBytes) {}

std::unique_ptr<CHeap> CHeap::create(size_t initialBytes, size_t maximumBytes)
{
    if (maximumBytes != 0 && initialBytes > maximumBytes)
    {
        return nullptr;
    }
    // The initial size is only checked against the maximum; nothing is reserved.
    return std::unique_ptr<CHeap>(new (std::nothrow) CHeap(maximumBytes));
}

CHeap::~CHeap()
{
    while (m_first != nullptr)
    {
        Block* const next = m_first->next;
        std::free(m_first);
        m_first = next;
    }
}

void* CHeap::alloc(size_t bytes)
{
    if (bytes == 0 || bytes > SIZE_MAX - sizeof(Block))
    {
        return nullptr;
    }
    // Headers are not counted. The subtraction cannot wrap, as use never exceeds the maximum: with
    // 60 of 100 in use, 40 fits and 41 does not.
    if (m_maximumBytes != 0 && bytes > m_maximumBytes - m_bytesInUse)
    {
        return nullptr;
    }
    Block* const block = static_cast<Block*>(std::malloc(sizeof(Block) + bytes));
    if (block == nullptr)
    {
        return nullptr;
    }
    block->previous = nullptr;
    block->next = m_first;
    block->bytes = bytes;
    if (m_first != nullptr)
    {
        m_first->previous = block;
    }
    m_first = block;
    m_blockCount += 1;
    m_bytesInUse += bytes;
    // The header's alignment keeps the caller's bytes aligned for any ordinary type.
    return block + 1;
}

size_t CHeap::usableSize(const void* block) const
{
    return block == nullptr ? 0 : (static_cast<const Block*>(block) - 1)->bytes;
}

void CHeap::free(void* pointer)
{
    if (pointer == nullptr)
    {
        return;
    }
    Block* const block = static_cast<Block*>(pointer) - 1;
    (block->previous != nullptr ? block->previous->next : m_first) = block->next;
    if (block->next != nullptr)
    {
        block->next->previous = block->previous;
    }
    m_blockCount -= 1;
    m_bytesInUse -= block->bytes;
    std::free(block);
}

size_t runtimeBlockSize(void* block) { return block == nullptr ? 0 : malloc_usable_size(block); }
