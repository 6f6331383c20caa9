#include "terrain/CPaletteSearch.h"

#include "terrain/CTerrain.h"
#include "terrain/NormalPalette.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{

// Far more than a float product of vectors of about unit length is off from the exact one (a few
// times 1e-7), and than the rounding of the distances kept as floats.
constexpr double PRODUCT_SLACK = 1.0e-5;
constexpr double DISTANCE_SLACK = 1.0e-5;

bool isFinite(const CVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

double squaredDistance(const CVector3& a, const CVector3& b)
{
    const double x = double(a.x) - b.x, y = double(a.y) - b.y, z = double(a.z) - b.z;
    return x * x + y * y + z * z;
}

} // namespace

static_assert(PALETTE_ENTRIES <= 256, "neighbour indices are bytes");

CPaletteSearch::CPaletteSearch(int count, const CVector3* palette)
    : m_count(std::clamp(count, 0, PALETTE_ENTRIES)), m_firstSort(m_count), m_palette(palette),
      m_sorted(size_t(m_count), 0), m_distance(size_t(m_count) * size_t(m_count)),
      m_neighbour(size_t(m_count) * size_t(m_count))
{
    m_finite = std::all_of(palette, palette + m_count, isFinite);
    for (int i = 0; i < m_count; ++i)
    {
        m_longest = std::max(m_longest, squaredDistance(palette[i], CVector3{0.0f, 0.0f, 0.0f}));
    }
}

void CPaletteSearch::sortNeighbours(int entry, int sorted)
{
    // Each distance's float bits (ordered as integers, since distances are not negative) above
    // its index, the smallest sorted as integers. The keys differ, so the first ones sorted are
    // the first ones of any longer sort.
    uint64_t keys[PALETTE_ENTRIES];
    for (int i = 0; i < m_count; ++i)
    {
        const float distance = float(std::sqrt(squaredDistance(m_palette[entry], m_palette[i])));
        keys[i] = uint64_t(std::bit_cast<uint32_t>(distance)) << 8 | uint64_t(i);
    }
    if (sorted == m_count)
    {
        std::sort(keys, keys + m_count);
    }
    else
    {
        std::partial_sort(keys, keys + sorted, keys + m_count);
    }
    const size_t row = size_t(entry) * size_t(m_count);
    for (int i = 0; i < sorted; ++i)
    {
        m_distance[row + size_t(i)] = std::bit_cast<float>(uint32_t(keys[i] >> 8));
        m_neighbour[row + size_t(i)] = uint8_t(keys[i]);
    }
    m_sorted[size_t(entry)] = uint8_t(sorted);
}

void CPaletteSearch::hintFrom(int count, const CVector3* previous)
{
    // Searches from a normal's previous entry stay close to it.
    m_firstSort = std::min(m_count, NEIGHBOURS_FIRST);
    m_hint.assign(size_t(std::clamp(count, 0, PALETTE_ENTRIES)), -1);
    for (size_t i = 0; i < m_hint.size(); ++i)
    {
        for (int j = 0; j < m_count && m_hint[i] < 0; ++j)
        {
            if (std::memcmp(&previous[i], &m_palette[j], sizeof(CVector3)) == 0)
            {
                m_hint[i] = int16_t(j);
            }
        }
    }
}

bool CPaletteSearch::keepUntied(const TiedEntries& previousTied)
{
    // The same entries: as many, each previous one found here, no two found at the same place.
    if (int(m_hint.size()) != m_count)
    {
        return false;
    }
    TiedEntries found;
    for (const int16_t at : m_hint)
    {
        if (at < 0 || found.test(size_t(at)))
        {
            return false;
        }
        found.set(size_t(at));
    }
    m_kept = m_hint;
    for (size_t i = 0; i < m_kept.size(); ++i)
    {
        m_kept[i] = previousTied.test(i) ? int16_t(-1) : m_kept[i];
    }
    return true;
}

int CPaletteSearch::nearest(const CVector3& normal, int previous)
{
    if (previous >= 0 && size_t(previous) < m_hint.size() && m_hint[size_t(previous)] >= 0)
    {
        m_guess = m_hint[size_t(previous)];
    }
    return nearest(normal);
}

int CPaletteSearch::nearest(const CVector3& normal)
{
    if (!m_finite || !isFinite(normal) || m_count == 0)
    {
        // Marked as tied, so that a reordered palette searches for it again.
        const int index = nearestPaletteEntry(normal, m_count, m_palette);
        m_tied.set(size_t(index));
        return index;
    }
    const int guess = m_guess;
    if (m_sorted[size_t(guess)] == 0)
    {
        sortNeighbours(guess, m_firstSort);
    }
    // An entry e whose product reaches the guess g's: |n - e|^2 = |n|^2 + |e|^2 - 2 n.e is at
    // most |n - g|^2 + |e|^2 - |g|^2, so e lies within that distance of n, and within it plus
    // |n - g| of g.
    const CVector3& g = m_palette[guess];
    const double toGuess = squaredDistance(normal, g);
    const double reach =
        toGuess + m_longest - squaredDistance(g, CVector3{0.0f, 0.0f, 0.0f}) + PRODUCT_SLACK;
    const double limit = std::sqrt(reach) + std::sqrt(toGuess) + DISTANCE_SLACK;
    // The full search's rule over the entries within the limit: the largest product, the first
    // of equals, 0 unless it is positive.
    const size_t row = size_t(guess) * size_t(m_count);
    const float* const distance = &m_distance[row];
    const uint8_t* const neighbour = &m_neighbour[row];
    float best = 0.0f;
    int index = 0;
    bool tied = false;
    int k = 0;
    const auto scan = [&](int end)
    {
        for (; k < end && double(distance[k]) <= limit; ++k)
        {
            const int e = neighbour[k];
            const float d = normal.dot(m_palette[e]);
            if (d > best)
            {
                best = d;
                index = e;
                tied = false;
            }
            else if (d == best && d > 0.0f)
            {
                index = std::min(index, e);
                tied = true;
            }
        }
    };
    scan(m_sorted[size_t(guess)]);
    // Entries past the ones sorted may lie within the limit too.
    if (k == m_sorted[size_t(guess)] && k < m_count)
    {
        sortNeighbours(guess, m_count);
        scan(m_count);
    }
    if (tied || best <= 0.0f)
    {
        m_tied.set(size_t(index));
    }
    m_guess = index;
    return index;
}
