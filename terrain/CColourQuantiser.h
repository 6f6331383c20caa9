#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <vector>

// A counted histogram cell: its coordinates and its count.
struct CQuantCell
{
    uint8_t x, y, z;
    int32_t count;
};

// A box of histogram cells (inclusive bounds, shrunk to its occupied cells) with the sums its
// squared error needs. Its occupied cells are a range of the quantiser's cell list.
struct CQuantBox
{
    // Sums the range's cells and takes their bounds; all zero when the range is empty.
    CQuantBox(CQuantCell* first, CQuantCell* last);

    // The cut along one axis with the least summed squared error of its two halves; the range
    // is reordered so that each half holds its own cells.
    void split(CQuantBox*& low, CQuantBox*& high) const;
    // Summed squared error around the mean; 0 for a box whose counts lie in one cell.
    int64_t sse() const;

    CQuantCell* first;
    CQuantCell* last;
    int64_t sumX = 0;
    int64_t sumY = 0;
    int64_t sumZ = 0;
    int64_t count = 0;
    int64_t sumSquares = 0;
    int32_t minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0;
};

// A max-heap of boxes by key in a 1-based array; slot 0 holds a sentinel of the largest key.
struct CBoxHeap
{
    explicit CBoxHeap(int capacity);
    CBoxHeap(const CBoxHeap&) = delete;
    CBoxHeap& operator=(const CBoxHeap&) = delete;
    ~CBoxHeap();

    void push(CQuantBox* box, int64_t key);
    void popTop();
    CQuantBox* top() const { return entries[1].box; }

    struct Entry
    {
        int64_t key;
        CQuantBox* box;
    };
    int count = 0;
    std::vector<Entry> entries;
};

// Memory mapped fresh from the system, which hands it out zeroed, and unmapped when freed: a
// histogram of millions of cells costs no pass of writing zeros, and pages never counted into
// are never touched. (Memory from the allocator's own heap would have to be cleared.)
template <typename T> struct ZeroedAllocator
{
    using value_type = T;
    ZeroedAllocator() = default;
    template <typename U> ZeroedAllocator(const ZeroedAllocator<U>&) {}
    T* allocate(size_t n)
    {
        void* p = mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
        if (p == MAP_FAILED)
        {
            throw std::bad_alloc();
        }
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) { munmap(p, n * sizeof(T)); }
    template <typename U> void construct(U*) {} // already zero
    template <typename U> bool operator==(const ZeroedAllocator<U>&) const { return true; }
};

// Reduces the three-byte values counted into its histogram to at most a given number of
// representatives by splitting boxes of cells where the squared error falls most. The boxes
// work on the list of occupied cells, so their cost follows the cells counted, not the
// histogram's volume.
class CColourQuantiser
{
  public:
    // bits: cells per axis are 2^bits, clamped to 5..7.
    explicit CColourQuantiser(int cellBits);

    // The number of entries written to paletteBytes (three bytes each).
    int build(int maxEntries);
    // Counts n (at least 1) more into the cell (coordinates below 2^bits).
    void add(int x, int y, int z, int32_t n = 1)
    {
        const uint32_t at = uint32_t(index(x, y, z));
        addAt(at, n);
        if (journal != nullptr)
        {
            journal->push_back(at);
        }
    }
    // The same by the cell's histogram index; a negative n takes back counts added before (a
    // cell brought down to 0 counts for nothing).
    void addAt(uint32_t at, int32_t n)
    {
        int32_t& cell = histogram[at];
        if (cell == 0 && n != 0)
        {
            m_cellAt.push_back(at);
        }
        cell += n;
    }
    int32_t cellCount(int x, int y, int z) const { return histogram[index(x, y, z)]; }

    int bits;
    int shift;
    int xShift;
    std::vector<int32_t, ZeroedAllocator<int32_t>> histogram;
    std::vector<uint8_t> paletteBytes;
    // When set, add appends the histogram index of each cell it counts into.
    std::vector<uint32_t>* journal = nullptr;

  private:
    size_t index(int x, int y, int z) const
    {
        return (size_t(x) << xShift) + (size_t(y) << bits) + size_t(z);
    }

    // The histogram index of each cell counted; since the last build, also cells taken back to 0
    // and a second entry of a cell counted into again after that.
    std::vector<uint32_t> m_cellAt;
};
