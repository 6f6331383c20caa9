#include "terrain/CColourQuantiser.h"

#include <algorithm>
#include <array>
#include <limits>

namespace
{

constexpr int64_t LARGEST_KEY = std::numeric_limits<int64_t>::max();

struct Bounds
{
    std::array<int, 3> low;
    std::array<int, 3> high;
};

bool slabOccupied(const CColourQuantiser& q, const Bounds& b, int axis, int at)
{
    Bounds slab = b;
    slab.low[size_t(axis)] = slab.high[size_t(axis)] = at;
    for (int x = slab.low[0]; x <= slab.high[0]; ++x)
    {
        for (int y = slab.low[1]; y <= slab.high[1]; ++y)
        {
            for (int z = slab.low[2]; z <= slab.high[2]; ++z)
            {
                if (q.cellCount(x, y, z) != 0)
                {
                    return true;
                }
            }
        }
    }
    return false;
}

int64_t sseOf(int64_t sx, int64_t sy, int64_t sz, int64_t count, int64_t squares)
{
    return count == 0 ? 0 : squares - (sx * sx + sy * sy + sz * sz) / count;
}

} // namespace

CQuantBox::CQuantBox(const CColourQuantiser& q, int x0, int y0, int z0, int x1, int y1, int z1)
{
    Bounds b{{x0, y0, z0}, {x1, y1, z1}};
    for (int axis = 0; axis < 3; ++axis)
    {
        const size_t a = size_t(axis);
        int low = b.low[a];
        while (low <= b.high[a] && !slabOccupied(q, b, axis, low))
        {
            ++low;
        }
        if (low > b.high[a])
        {
            return; // empty: every field stays zero
        }
        int high = b.high[a];
        while (!slabOccupied(q, b, axis, high))
        {
            --high;
        }
        b.low[a] = low;
        b.high[a] = high;
    }
    minX = b.low[0];
    minY = b.low[1];
    minZ = b.low[2];
    maxX = b.high[0];
    maxY = b.high[1];
    maxZ = b.high[2];
    computeStats(q);
}

void CQuantBox::computeStats(const CColourQuantiser& q)
{
    sumX = sumY = sumZ = count = sumSquares = 0;
    for (int x = minX; x <= maxX; ++x)
    {
        for (int y = minY; y <= maxY; ++y)
        {
            for (int z = minZ; z <= maxZ; ++z)
            {
                const int64_t n = q.cellCount(x, y, z);
                sumX += x * n;
                sumY += y * n;
                sumZ += z * n;
                count += n;
                sumSquares += (int64_t(x) * x + int64_t(y) * y + int64_t(z) * z) * n;
            }
        }
    }
}

int64_t CQuantBox::sse() const { return sseOf(sumX, sumY, sumZ, count, sumSquares); }

void CQuantBox::split(const CColourQuantiser& q, CQuantBox*& low, CQuantBox*& high) const
{
    const std::array<int, 3> mins{minX, minY, minZ};
    const std::array<int, 3> maxs{maxX, maxY, maxZ};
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
        for (int s = mins[a]; s < maxs[a]; ++s)
        {
            std::array<int, 3> lo = mins;
            std::array<int, 3> hi = maxs;
            lo[a] = hi[a] = s;
            const CQuantBox slab(q, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
            lx += slab.sumX, ly += slab.sumY, lz += slab.sumZ, ln += slab.count;
            ls += slab.sumSquares;
            hx -= slab.sumX, hy -= slab.sumY, hz -= slab.sumZ, hn -= slab.count;
            hs -= slab.sumSquares;
            const int64_t error = sseOf(lx, ly, lz, ln, ls) + sseOf(hx, hy, hz, hn, hs);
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
    std::array<int, 3> lowMax = maxs;
    std::array<int, 3> highMin = mins;
    lowMax[size_t(bestAxis)] = bestCut;
    highMin[size_t(bestAxis)] = bestCut + 1;
    low = new CQuantBox(q, mins[0], mins[1], mins[2], lowMax[0], lowMax[1], lowMax[2]);
    high = new CQuantBox(q, highMin[0], highMin[1], highMin[2], maxs[0], maxs[1], maxs[2]);
}

CBoxHeap::CBoxHeap(int capacity) : entries(size_t(capacity) + 2, Entry{0, nullptr})
{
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
    while (entries[size_t(k / 2)].key <= key && k > 1)
    {
        entries[size_t(k)] = entries[size_t(k / 2)];
        k /= 2;
    }
    entries[size_t(k)] = Entry{key, box};
}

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

int CColourQuantiser::build(int maxEntries)
{
    paletteBytes.assign(size_t(maxEntries) * 3, 0);
    CBoxHeap heap(maxEntries + 1);
    const int last = 255 >> shift;
    auto* whole = new CQuantBox(*this, 0, 0, 0, last, last, last);
    heap.push(whole, whole->sse());
    int i = 1;
    for (; i < maxEntries; ++i)
    {
        CQuantBox* topBox = heap.top();
        if (topBox->sse() <= 0)
        {
            break;
        }
        CQuantBox* low = nullptr;
        CQuantBox* high = nullptr;
        topBox->split(*this, low, high);
        delete topBox;
        heap.popTop();
        heap.push(low, low->sse());
        heap.push(high, high->sse());
    }
    for (int j = 0; heap.count > 0; ++j)
    {
        CQuantBox* box = heap.top();
        if (box->count > 0)
        {
            paletteBytes[size_t(j) * 3] = uint8_t((box->sumX << shift) / box->count);
            paletteBytes[size_t(j) * 3 + 1] = uint8_t((box->sumY << shift) / box->count);
            paletteBytes[size_t(j) * 3 + 2] = uint8_t((box->sumZ << shift) / box->count);
        }
        delete box;
        heap.popTop();
    }
    return i;
}
