#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// A private growable heap that counts its live blocks and bytes. Destroying it frees every block
// still in it.
class CHeap
{
  public:
    // maximumBytes 0 means no limit; a maximum below the initial size cannot be created.
    static std::unique_ptr<CHeap> create(size_t initialBytes, size_t maximumBytes);

    CHeap(const CHeap&) = delete;
    CHeap& operator=(const CHeap&) = delete;
    ~CHeap();

    // Null for a size of 0, above the maximum, or when memory runs out.
    void* alloc(size_t bytes);
    // The bytes the block can hold; 0 for null.
    size_t usableSize(const void* block) const;
    // Null does nothing; the block must come from this heap.
    void free(void* block);

    uint32_t blockCount() const { return m_blockCount; }
    size_t bytesInUse() const { return m_bytesInUse; }

  private:
    struct Block;
    explicit CHeap(size_t maximumBytes);

    size_t m_maximumBytes;
    Block* m_first = nullptr;
    uint32_t m_blockCount = 0;
    size_t m_bytesInUse = 0;
};

// The size the C run-time heap reports for a block from malloc.
size_t runtimeBlockSize(void* block);
