#pragma once

#include "core/CNamedObject.h"
#include "platform/CHeap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

constexpr size_t HEAP_NAME_CHARS = 30;
constexpr uint32_t HEAP_DISPLAY_THRESHOLD =
    250000; // bytes in use above which the display refreshes

// The heap listing shown to developers. Its listing is switched off: a refresh only counts itself.
class CHeapDisplay : public CNotifyObject
{
  public:
    CHeapDisplay() : CNotifyObject("") {}
    void notify() override;
    uint32_t refreshCount() const { return m_refreshCount; }

  private:
    void listHeaps() {}
    uint32_t m_refreshCount = 0;
};

// A category of memory ("Object_Class", "Meshes" ...) with its own heap and a count of its live
// blocks and bytes. Named heaps are static objects; all of them register in gHeapList, made with
// gHeapDisplay by the first heap and freed with it by the last.
class CNamedHeap
{
  public:
    CNamedHeap(const char* name, size_t initialBytes, size_t maximumBytes);
    CNamedHeap(const CNamedHeap&) = delete;
    CNamedHeap& operator=(const CNamedHeap&) = delete;
    ~CNamedHeap();

    // Null for 0 bytes or when memory runs out; counters change only on success.
    void* alloc(size_t bytes);
    // Null does nothing; the block must come from this heap, once.
    void free(void* block);

    const char* name() const { return m_name; }
    uint32_t blockCount() const { return m_blockCount; }
    uint32_t bytesInUse() const { return m_bytesInUse; }
    uintptr_t lowestAddress() const { return m_lowestAddress; }
    uintptr_t highestAddress() const { return m_highestAddress; }
    bool isHidden() const { return m_hidden; }

  private:
    size_t blockSize(void* block) const;
    void refreshDisplay() const;

    char m_name[HEAP_NAME_CHARS + 1] = {};
    std::unique_ptr<CHeap> m_heap; // null when creation failed: the C run-time heap serves
    uint32_t m_blockCount = 0;
    uint32_t m_bytesInUse = 0;
    uintptr_t m_lowestAddress = UINTPTR_MAX; // widens only
    uintptr_t m_highestAddress = 0;          // block end; widens only
    bool m_hidden = false;                   // named "nodisplay": never refreshes the display
};

extern std::vector<CNamedHeap*>* gHeapList; // in registration order
extern CHeapDisplay* gHeapDisplay;

// Routes a class's own new and delete through a named heap; a failed new gives null and runs no
// constructor.
#define NAMED_HEAP_ALLOCATION(heap)                                                                \
    static void* operator new(size_t bytes) noexcept { return (heap).alloc(bytes); }               \
    static void operator delete(void* block) noexcept { (heap).free(block); }

// Storage of a standard container on a named heap, for records that the containers hold (BSP
// nodes, static-light colours). A heap out of memory throws std::bad_alloc, as a container
// expects of its allocator.
template <typename T, CNamedHeap& Heap> struct CNamedHeapAllocator
{
    using value_type = T;
    template <typename U> struct rebind
    {
        using other = CNamedHeapAllocator<U, Heap>;
    };

    CNamedHeapAllocator() = default;
    template <typename U> CNamedHeapAllocator(const CNamedHeapAllocator<U, Heap>&) {}

    T* allocate(size_t count)
    {
        void* block = count > SIZE_MAX / sizeof(T) ? nullptr : Heap.alloc(count * sizeof(T));
        if (block == nullptr)
        {
            throw std::bad_alloc();
        }
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { Heap.free(block); }

    template <typename U> bool operator==(const CNamedHeapAllocator<U, Heap>&) const
    {
        return true;
    }
};

// A vector whose elements live on a named heap.
template <typename T, CNamedHeap& Heap>
using CNamedHeapVector = std::vector<T, CNamedHeapAllocator<T, Heap>>;
