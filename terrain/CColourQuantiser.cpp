/*
 * Reduces a colour histogram to a small palette by repeatedly splitting the box of cells with the
 * largest squared error. CColourQuantiser::build lists the used cells in one array, and each
 * CQuantBox covers a contiguous range of it, which split reorders in place. CBoxHeap keeps the
 * boxes ordered by error and deletes those still in it when it is destroyed. Once the palette is
 * full or no box has error left, each box's mean colour becomes an entry.
 */
#include "terrain/CColourQuantiser.h"

#include <algorithm>
#include <array>
#include <limits>

namespace
{

constexpr int64_t LARGEST_KEY = std::numeric_limits<int64_t>::max();
// Matches the constructor's upper limit of 7 bits per axis (1 << 7); raising that limit means
// raising this too.
constexpr int MAX_CELLS_PER_AXIS = 128;

// Squared distance of the colours from their mean, from running sums alone: values 1 and 3 on one
// axis give 10 - 16 / 2 = 2. The division rounds down, so the result is never too small, and a
// single cell gives exactly 0.
int64_t sseOf(int64_t sx, int64_t sy, int64_t sz, int64_t count, int64_t squares)
{
    return count == 0 ? 0 : squares - (sx * sx + sy * sy + sz * sz) / count;
}

int coordinate(const CQuantCell& cell, int axis)
{
    return axis == 0 ? cell.x : axis == 1 ? cell.y : cell.z;
}

// The sums of the cells of one slab across an axis.
struct SlabSums
{
    int64_t x, y, z, count, squares;
};

} // namespace

CQuantBox::CQuantBox(CQuantCell* firstCell, CQuantCell* lastCell) : first(firstCell), last(lastCell)
{
    if (first == last)
    {
        return; // empty: every field stays zero
    }
    minX = minY = minZ = MAX_CELLS_PER_AXIS;
    maxX = maxY = maxZ = -1;
    for (const CQuantCell* cell = first; cell != last; ++cell)
    {
        const int64_t n = cell->count;
        const int x = cell->x, y = cell->y, z = cell->z;
        sumX += x * n;
        sumY += y * n;
        sumZ += z * n;
        count += n;
        sumSquares += (int64_t(x) * x + int64_t(y) * y + int64_t(z) * z) * n;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
        minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
    }
}

int64_t CQuantBox::sse() const { return sseOf(sumX, sumY, sumZ, count, sumSquares); }

// Cuts the box across one axis where the two halves' summed error is least. The caller owns both
// new boxes, and the cells themselves stay in the shared array.
void CQuantBox::split(CQuantBox*& low, CQuantBox*& high) const
{
    const std::array<int, 3> mins{minX, minY, minZ};
    const std::array<int, 3> maxs{maxX, maxY, maxZ};
    // Every slab's sums along the three axes in one pass over the cells.
    std::array<std::array<SlabSums, MAX_CELLS_PER_AXIS>, 3> slabs;
    for (size_t a = 0; a < 3; ++a)
    {
        // Only slabs within the bounds are cleared, which is enough because no cell lies outside
        // them and the search below stays inside too.
        std::fill(slabs[a].begin() + mins[a], slabs[a].begin() + maxs[a] + 1, SlabSums{});
    }
    for (const CQuantCell* cell = first; cell != last; ++cell)
    {
        const int64_t n = cell->count;
        const int x = cell->x, y = cell->y, z = cell->z;
        const SlabSums sums{x * n, y * n, z * n, n,
                            (int64_t(x) * x + int64_t(y) * y + int64_t(z) * z) * n};
        for (const auto& [a, at] : {std::pair{0, x}, std::pair{1, y}, std::pair{2, z}})
        {
            SlabSums& slab = slabs[size_t(a)][size_t(at)];
            slab.x += sums.x, slab.y += sums.y, slab.z += sums.z, slab.count += sums.count;
            slab.squares += sums.squares;
        }
    }
    int bestAxis = 0;
    int bestCut = mins[0];
    int64_t bestAxisError = LARGEST_KEY;
    for (int axis = 0; axis < 3; ++axis)
    {
        const size_t a = size_t(axis);
        int64_t lx = 0, ly = 0, lz = 0, ln = 0, ls = 0;
        int64_t hx = sumX, hy = sumY, hz = sumZ, hn = count, hs = sumSquares;
        int64_t best = LARGEST_KEY;
        int cut = mins[a];
        // Stopping before the maximum keeps the high side from being empty. An axis with a single
        // slab never enters the loop, so its error stays at LARGEST_KEY and it cannot win.
        for (int s = mins[a]; s < maxs[a]; ++s)
        {
            const SlabSums& slab = slabs[a][size_t(s)];
            lx += slab.x, ly += slab.y, lz += slab.z, ln += slab.count, ls += slab.squares;
            hx -= slab.x, hy -= slab.y, hz -= slab.z, hn -= slab.count, hs -= slab.squares;
            const int64_t error = sseOf(lx, ly, lz, ln, ls) + sseOf(hx, hy, hz, hn, hs);
            // The strict comparison keeps the lowest of equal cuts: for single counts at x = 1, 2
            // and 9, cuts 2 to 8 all give error 1, and 2 is taken.
            if (error < best)
            {
                best = error;
                cut = s;
            }
        }
        if (best < bestAxisError)
        {
            bestAxisError = best;
            bestAxis = axis;
            bestCut = cut;
        }
    }
    CQuantCell* const middle = std::partition(
        first, last, [&](const CQuantCell& cell) { return coordinate(cell, bestAxis) <= bestCut; });
    low = new CQuantBox(first, middle);
    high = new CQuantBox(middle, last);
}

CBoxHeap::CBoxHeap(int capacity) : entries(size_t(capacity) + 2, Entry{0, nullptr})
{
    // Slot 0 is a sentinel above the root, which lets push read the parent slot even at k = 1. The
    // heap proper starts at 1.
    entries[0].key = LARGEST_KEY;
}

CBoxHeap::~CBoxHeap()
{
    for (int i = 1; i <= count; ++i)
    {
        delete entries[size_t(i)].box;
    }
}

void CBoxHeap::push(CQuantBox* box, int64_t key)
{
    int k = ++count;
    // Equal keys are passed as well, so a new box rises above older ones with the same error.
    while (entries[size_t(k / 2)].key <= key && k > 1)
    {
        entries[size_t(k)] = entries[size_t(k / 2)];
        k /= 2;
    }
    entries[size_t(k)] = Entry{key, box};
}

// Removes the top entry without deleting its box, which is left to the caller. The last entry
// fills the gap, sinking while a child has a larger key.
void CBoxHeap::popTop()
{
    const Entry moving = entries[size_t(count)];
    --count;
    int k = 1;
    while (k <= count / 2)
    {
        int child = 2 * k;
        if (child < count && entries[size_t(child)].key < entries[size_t(child + 1)].key)
        {
            ++child;
        }
        if (!(moving.key < entries[size_t(child)].key))
        {
            break;
        }
        entries[size_t(k)] = entries[size_t(child)];
        k = child;
    }
    if (count > 0)
    {
        entries[size_t(k)] = moving;
    }
}

CColourQuantiser::CColourQuantiser(int cellBits)
    : bits(std::clamp(cellBits, 5, 7)), shift(8 - bits), xShift(2 * bits),
      histogram(size_t(1) << (3 * bits))
{
}

// Returns the number of boxes made, at most maxEntries, which must be at least 1. An empty
// histogram still gives one box, whose entry stays black. The counts are unchanged afterwards.
int CColourQuantiser::build(int maxEntries)
{
    paletteBytes.assign(size_t(maxEntries) * 3, 0);
    const uint32_t mask = (1u << bits) - 1;
    // A cell whose counts were all taken back would widen its box's bounds, and one counted
    // into again since is listed twice: each cell is kept once, while its count is positive,
    // marked negative until the list is through.
    std::erase_if(m_cellAt,
                  [this](uint32_t at)
                  {
                      int32_t& count = histogram[at];
                      if (count <= 0)
                      {
                          return true;
                      }
                      count = -count;
                      return false;
                  });
    for (const uint32_t at : m_cellAt)
    {
        // Each cell is now listed once, so one flip restores each count.
        histogram[at] = -histogram[at];
    }
    std::vector<CQuantCell> cells;
    cells.reserve(m_cellAt.size());
    for (const uint32_t at : m_cellAt)
    {
        // With 5 bits, index 3137 unpacks to x = 3, y = 2, z = 1.
        cells.push_back(CQuantCell{uint8_t(at >> xShift), uint8_t((at >> bits) & mask),
                                   uint8_t(at & mask), histogram[at]});
    }
    CBoxHeap heap(maxEntries + 1);
    auto* whole = new CQuantBox(cells.data(), cells.data() + cells.size());
    heap.push(whole, whole->sse());
    int i = 1;
    for (; i < maxEntries; ++i)
    {
        CQuantBox* topBox = heap.top();
        // A box with two different cells always has a positive error, so zero at the top means no
        // box can be split further.
        if (topBox->sse() <= 0)
        {
            break;
        }
        CQuantBox* low = nullptr;
        CQuantBox* high = nullptr;
        topBox->split(low, high);
        delete topBox;
        // The pop has to come before the pushes, because a child with an equal key would rise to
        // the top and be removed instead.
        heap.popTop();
        heap.push(low, low->sse());
        heap.push(high, high->sse());
    }
    for (int j = 0; heap.count > 0; ++j)
    {
        CQuantBox* box = heap.top();
        if (box->count > 0)
        {
            // Shifting before dividing keeps the fraction of the mean: with a shift of 3, a sum of
            // 21 over 2 colours gives 168 / 2 = 84, not 80.
            paletteBytes[size_t(j) * 3] = uint8_t((box->sumX << shift) / box->count);
            paletteBytes[size_t(j) * 3 + 1] = uint8_t((box->sumY << shift) / box->count);
            paletteBytes[size_t(j) * 3 + 2] = uint8_t((box->sumZ << shift) / box->count);
        }
        delete box;
        heap.popTop();
    }
    return i;
}
