#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

class CColourQuantiser;

// A box of histogram cells (inclusive bounds) with the sums its squared error needs.
struct CQuantBox
{
    // Shrinks the given block to its occupied cells and sums them; all zero when it is empty.
    CQuantBox(const CColourQuantiser& quantiser, int x0, int y0, int z0, int x1, int y1, int z1);

    void computeStats(const CColourQuantiser& quantiser);
    // The cut along one axis with the least summed squared error of its two halves.
    void split(const CColourQuantiser& quantiser, CQuantBox*& low, CQuantBox*& high) const;
    // Summed squared error around the mean; 0 for a box whose counts lie in one cell.
    int64_t sse() const;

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

// Memory the system hands out zeroed (calloc), left as it is: a histogram of millions of cells
// costs no pass of writing zeros, and pages never counted into are never written.
template <typename T> struct ZeroedAllocator
{
    using value_type = T;
    ZeroedAllocator() = default;
    template <typename U> ZeroedAllocator(const ZeroedAllocator<U>&) {}
    T* allocate(size_t n)
    {
        void* p = std::calloc(n, sizeof(T));
        if (p == nullptr)
        {
            throw std::bad_alloc();
        }
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { std::free(p); }
    template <typename U> void construct(U*) {} // already zero
    template <typename U> bool operator==(const ZeroedAllocator<U>&) const { return true; }
};

// Reduces the three-byte values counted into its histogram to at most a given number of
// representatives by splitting boxes of cells where the squared error falls most.
class CColourQuantiser
{
  public:
    // bits: cells per axis are 2^bits, clamped to 5..7.
    explicit CColourQuantiser(int cellBits);

    // The number of entries written to paletteBytes (three bytes each).
    int build(int maxEntries);
    int32_t& cell(int x, int y, int z) { return histogram[index(x, y, z)]; }
    int32_t cellCount(int x, int y, int z) const { return histogram[index(x, y, z)]; }

    int bits;
    int shift;
    int xShift;
    std::vector<int32_t, ZeroedAllocator<int32_t>> histogram;
    std::vector<uint8_t> paletteBytes;

  private:
    size_t index(int x, int y, int z) const
    {
        return (size_t(x) << xShift) + (size_t(y) << bits) + size_t(z);
    }
};
