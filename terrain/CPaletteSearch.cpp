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
    : m_count(std::clamp(count, 0, PALETTE_ENTRIES)), m_kept(std::min(m_count, NEIGHBOURS_KEPT)),
      m_palette(palette), m_sorted(size_t(m_count), false),
      m_distance(size_t(m_count) * size_t(m_kept)), m_neighbour(size_t(m_count) * size_t(m_kept))
{
    m_finite = std::all_of(palette, palette + m_count, isFinite);
    for (int i = 0; i < m_count; ++i)
    {
        m_longest = std::max(m_longest, squaredDistance(palette[i], CVector3{0.0f, 0.0f, 0.0f}));
    }
}

void CPaletteSearch::sortNeighbours(int entry)
{
    // Each distance's float bits (ordered as integers, since distances are not negative) above
    // its index; the smallest sorted as integers.
    uint64_t keys[PALETTE_ENTRIES];
    for (int i = 0; i < m_count; ++i)
    {
        const float distance = float(std::sqrt(squaredDistance(m_palette[entry], m_palette[i])));
        keys[i] = uint64_t(std::bit_cast<uint32_t>(distance)) << 8 | uint64_t(i);
    }
    std::partial_sort(keys, keys + m_kept, keys + m_count);
    const size_t row = size_t(entry) * size_t(m_kept);
    for (int i = 0; i < m_kept; ++i)
    {
        m_distance[row + size_t(i)] = std::bit_cast<float>(uint32_t(keys[i] >> 8));
        m_neighbour[row + size_t(i)] = uint8_t(keys[i]);
    }
    m_sorted[size_t(entry)] = true;
}

void CPaletteSearch::hintFrom(int count, const CVector3* previous)
{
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
        return nearestPaletteEntry(normal, m_count, m_palette);
    }
    const int guess = m_guess;
    if (!m_sorted[size_t(guess)])
    {
        sortNeighbours(guess);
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
    const size_t row = size_t(guess) * size_t(m_kept);
    const float* const distance = &m_distance[row];
    const uint8_t* const neighbour = &m_neighbour[row];
    float best = 0.0f;
    int index = 0;
    int k = 0;
    for (; k < m_kept && double(distance[k]) <= limit; ++k)
    {
        const int i = neighbour[k];
        const float d = normal.dot(m_palette[i]);
        if (d > best || (d == best && d > 0.0f && i < index))
        {
            best = d;
            index = i;
        }
    }
    // Entries past the kept ones may lie within the limit too.
    if (k == m_kept && m_kept < m_count)
    {
        index = nearestPaletteEntry(normal, m_count, m_palette);
    }
    m_guess = index;
    return index;
}
