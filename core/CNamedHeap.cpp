/*
 * Serves allocations from a private heap, or from the C run-time heap when that could not be
 * created, and keeps block and byte counts beside them. Construction and destruction maintain a
 * shared list of heaps, and changes in a heap that is large and not hidden notify one shared
 * display.
 */
#include "core/CNamedHeap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

std::vector<CNamedHeap*>* gHeapList = nullptr;
CHeapDisplay* gHeapDisplay = nullptr;

namespace
{

// Plain pointers made on first use: the heaps are static objects of many source files, built and
// destroyed in an order no global owner could follow.
void createHeapRegistry()
{
    gHeapList = new std::vector<CNamedHeap*>();
    gHeapDisplay = new CHeapDisplay();
}

void destroyHeapRegistry()
{
    delete gHeapList;
    gHeapDisplay->release();
    gHeapList = nullptr;
    gHeapDisplay = nullptr;
}

} // namespace

void CHeapDisplay::notify()
{
    m_refreshCount += 1;
    listHeaps();
}

CNamedHeap::CNamedHeap(const char* name, size_t initialBytes, size_t maximumBytes)
    : m_heap(CHeap::create(initialBytes, maximumBytes))
{
    if (gHeapList == nullptr)
    {
        createHeapRegistry();
    }
    // The array is zeroed and one longer than the copy limit, so a name cut at 30 characters is
    // still terminated.
    std::strncpy(m_name, name, HEAP_NAME_CHARS);
    m_hidden = strcasecmp(m_name, "nodisplay") == 0;
    gHeapList->push_back(this);
    gHeapDisplay->notify();
}

CNamedHeap::~CNamedHeap()
{
    m_heap.reset();
    gHeapList->erase(std::find(gHeapList->begin(), gHeapList->end(), this));
    // The refresh has to come before the registry is torn down, which nulls gHeapDisplay.
    refreshDisplay();
    if (gHeapList->empty())
    {
        destroyHeapRegistry();
    }
}

size_t CNamedHeap::blockSize(void* block) const
{
    return m_heap ? m_heap->usableSize(block) : runtimeBlockSize(block);
}

void CNamedHeap::refreshDisplay() const
{
    if (!m_hidden && m_bytesInUse > HEAP_DISPLAY_THRESHOLD)
    {
        gHeapDisplay->notify();
    }
}

void* CNamedHeap::alloc(size_t bytes)
{
    if (bytes == 0)
    {
        return nullptr;
    }
    void* const block = m_heap ? m_heap->alloc(bytes) : std::malloc(bytes);
    if (block == nullptr)
    {
        return nullptr;
    }
    // Counts use the block's real size, which may exceed the request, so that free subtracts the
    // same figure.
    const size_t size = blockSize(block);
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    m_blockCount += 1;
    m_bytesInUse += static_cast<uint32_t>(size);
    m_lowestAddress = std::min(m_lowestAddress, address);
    m_highestAddress = std::max(m_highestAddress, address + size);
    refreshDisplay();
    return block;
}

void CNamedHeap::free(void* block)
{
    if (block == nullptr)
    {
        return;
    }
    m_blockCount -= 1;
    // The size must be read while the block is still allocated.
    m_bytesInUse -= static_cast<uint32_t>(blockSize(block));
    if (m_heap)
    {
        m_heap->free(block);
    }
    else
    {
        std::free(block);
    }
    refreshDisplay();
}
