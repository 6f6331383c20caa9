// Vertex normals from the heights around each vertex (across cluster seams), and the normal
// palette that every vertex indexes.
#include "terrain/CColourQuantiser.h"
#include "terrain/CHeightCluster.h"
#include "terrain/CNormalCounts.h"
#include "terrain/CPaletteSearch.h"
#include "terrain/CTerrain.h"
#include "terrain/NormalPalette.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

constexpr float HEIGHT_SLOPE = 0.03125f; // raw height differences are taken over 32
constexpr float UNIT_LENGTH = 0.9999999f;

int stepOf(const CCluster& cluster) { return 32 >> cluster.level; }

// The normal of the vectors a = (0, dz, spanZ) along +z and b = (spanX, dx, 0) along +x.
CVector3 normalOf(float dz, float spanZ, float spanX, float dx)
{
    return vectorCross(CVector3{0.0f, dz, spanZ}, CVector3{spanX, dx, 0.0f});
}

CVector3 unitOf(CVector3 v)
{
    const float length = v.length();
    if (length > 0.0f)
    {
        v.scale(UNIT_LENGTH / length);
    }
    return v;
}

// A vertex on a seam: the finer cluster's point, and the coarser cluster's point when it is the
// same place.
struct SeamVertex
{
    CCluster* fine;
    int fineColumn;
    int fineRow;
    CCluster* coarse;
    int coarseColumn;
    int coarseRow;
    bool shared;
};

// Every inner vertex of this cluster's +x seam (alongZ) or +z seam, at the finer side's
// resolution, handed over with a function that works out its normal.
template <typename F>
void forEachSeamVertex(CHeightCluster& self, CCluster& other, bool alongZ, F visit)
{
    const int n = self.gridSize;
    const bool selfFiner = other.gridSize <= n;
    CCluster& fine = selfFiner ? static_cast<CCluster&>(self) : other;
    CCluster& coarse = selfFiner ? other : static_cast<CCluster&>(self);
    const int nF = fine.gridSize;
    const int nC = coarse.gridSize;
    const int fineLine = selfFiner ? n - 1 : 0;
    const int coarseLine = selfFiner ? 0 : n - 1;
    const float stepF = float(stepOf(fine));
    const float across = float(stepOf(self) + stepOf(other));
    for (int t = 1; t <= nF - 2; ++t)
    {
        const int k = t * (nC - 1) / (nF - 1);
        const int selfAt = selfFiner ? t : k;
        const int otherAt = selfFiner ? k : t;
        const auto normal = [&]
        {
            if (alongZ)
            {
                const float dz = float(fine.getGridHeight(fineLine, t + 1) -
                                       fine.getGridHeight(fineLine, t - 1)) *
                                 HEIGHT_SLOPE;
                const float dx =
                    float(other.getGridHeight(1, otherAt) - self.getGridHeight(n - 2, selfAt)) *
                    HEIGHT_SLOPE;
                return normalOf(dz, 2 * stepF, across, dx);
            }
            const float dx =
                float(fine.getGridHeight(t + 1, fineLine) - fine.getGridHeight(t - 1, fineLine)) *
                HEIGHT_SLOPE;
            const float dz =
                float(other.getGridHeight(otherAt, 1) - self.getGridHeight(selfAt, n - 2)) *
                HEIGHT_SLOPE;
            return normalOf(dz, across, 2 * stepF, dx);
        };
        const bool shared = k * (nF - 1) == t * (nC - 1);
        const SeamVertex v = alongZ
                                 ? SeamVertex{&fine, fineLine, t, &coarse, coarseLine, k, shared}
                                 : SeamVertex{&fine, t, fineLine, &coarse, k, coarseLine, shared};
        visit(v, normal);
    }
}

// The normal of an inner grid point from the points on either side of it.
CVector3 interiorNormal(const CHeightCluster& cluster, int c, int r)
{
    const float span = float(2 * gCellSize[cluster.level]);
    const float dx =
        float(cluster.getGridHeight(c + 1, r) - cluster.getGridHeight(c - 1, r)) * HEIGHT_SLOPE;
    const float dz =
        float(cluster.getGridHeight(c, r + 1) - cluster.getGridHeight(c, r - 1)) * HEIGHT_SLOPE;
    return normalOf(dz, span, span, dx);
}

} // namespace

void addNormalToHistogram(CVector3 normal, CColourQuantiser& quantiser)
{
    const CVector3 v = unitOf(normal);
    const int qx = int(127.0f * v.x + 128.0f);
    const int qy = int(127.0f * v.y);
    const int qz = int(127.0f * v.z + 128.0f);
    const int s = quantiser.shift;
    quantiser.add(std::clamp(qx, 0, 255) >> s, std::clamp(qy, 0, 255) >> s,
                  std::clamp(qz, 0, 255) >> s);
}

namespace
{

// Folds the lanes' own first bests into the answer so far: the largest, the first of equals.
void foldLanes(const float* bests, const int32_t* places, int lanes, float& best, int& index)
{
    for (int lane = 0; lane < lanes; ++lane)
    {
        if (bests[lane] > best || (bests[lane] == best && best > 0.0f && places[lane] < index))
        {
            best = bests[lane];
            index = places[lane];
        }
    }
}

#if defined(__x86_64__)
// The SSE2 search below on eight entries at a time: each 128-bit half takes four entries with the
// same shuffles, so every product is the scalar loop's. Returns the entries searched.
[[gnu::target("avx2")]] int
searchEights(const CVector3& normal, int count, const CVector3* palette, float& best, int& index)
{
    const __m256 nx = _mm256_set1_ps(normal.x);
    const __m256 ny = _mm256_set1_ps(normal.y);
    const __m256 nz = _mm256_set1_ps(normal.z);
    __m256 laneBest = _mm256_setzero_ps();
    __m256i laneIndex = _mm256_setzero_si256();
    __m256i indices = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i eight = _mm256_set1_epi32(8);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const float* p = &palette[i].x;
        const __m256 a = _mm256_loadu2_m128(p + 12, p);     // x0 y0 z0 x1 | x4 y4 z4 x5
        const __m256 b = _mm256_loadu2_m128(p + 16, p + 4); // y1 z1 x2 y2 | y5 z5 x6 y6
        const __m256 c = _mm256_loadu2_m128(p + 20, p + 8); // z2 x3 y3 z3 | z6 x7 y7 z7
        const __m256 x = _mm256_shuffle_ps(a, _mm256_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)),
                                           _MM_SHUFFLE(2, 0, 3, 0));
        const __m256 y = _mm256_shuffle_ps(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                                           _mm256_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)),
                                           _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 z = _mm256_shuffle_ps(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)), c,
                                           _MM_SHUFFLE(3, 0, 2, 0));
        const __m256 dot = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(nx, x), _mm256_mul_ps(ny, y)),
                                         _mm256_mul_ps(nz, z));
        const __m256 better = _mm256_cmp_ps(dot, laneBest, _CMP_GT_OQ);
        laneBest = _mm256_blendv_ps(laneBest, dot, better);
        laneIndex = _mm256_blendv_epi8(laneIndex, indices, _mm256_castps_si256(better));
        indices = _mm256_add_epi32(indices, eight);
    }
    alignas(32) float bests[8];
    alignas(32) int32_t places[8];
    _mm256_store_ps(bests, laneBest);
    _mm256_store_si256(reinterpret_cast<__m256i*>(places), laneIndex);
    foldLanes(bests, places, 8, best, index);
    return i;
}
#endif

} // namespace

// The first entry of the largest positive dot product, 0 when none is positive; a dot product
// that is not a number never wins.
int nearestPaletteEntry(const CVector3& normal, int count, const CVector3* palette)
{
    count = std::clamp(count, 0, PALETTE_ENTRIES);
    float best = 0.0f;
    int index = 0;
    int i = 0;
#if defined(__x86_64__)
    static const bool eightWide = __builtin_cpu_supports("avx2");
    if (eightWide)
    {
        i = searchEights(normal, count, palette, best, index);
    }
#endif
#if defined(__SSE2__)
    // Four entries at a time, each lane keeping its own first best; the products are summed in
    // the scalar order, so the answer is the scalar loop's.
    if (count - i >= 4)
    {
        const __m128 nx = _mm_set1_ps(normal.x);
        const __m128 ny = _mm_set1_ps(normal.y);
        const __m128 nz = _mm_set1_ps(normal.z);
        __m128 laneBest = _mm_setzero_ps();
        __m128i laneIndex = _mm_setzero_si128();
        __m128i indices = _mm_set_epi32(i + 3, i + 2, i + 1, i);
        const __m128i four = _mm_set1_epi32(4);
        for (; i + 4 <= count; i += 4)
        {
            const float* p = &palette[i].x;
            const __m128 a = _mm_loadu_ps(p);     // x0 y0 z0 x1
            const __m128 b = _mm_loadu_ps(p + 4); // y1 z1 x2 y2
            const __m128 c = _mm_loadu_ps(p + 8); // z2 x3 y3 z3
            const __m128 x = _mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)),
                                            _MM_SHUFFLE(2, 0, 3, 0));
            const __m128 y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                                            _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)),
                                            _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 z = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)), c,
                                            _MM_SHUFFLE(3, 0, 2, 0));
            const __m128 dot =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, x), _mm_mul_ps(ny, y)), _mm_mul_ps(nz, z));
            const __m128 better = _mm_cmpgt_ps(dot, laneBest);
            laneBest = _mm_or_ps(_mm_and_ps(better, dot), _mm_andnot_ps(better, laneBest));
            const __m128i take = _mm_castps_si128(better);
            laneIndex =
                _mm_or_si128(_mm_and_si128(take, indices), _mm_andnot_si128(take, laneIndex));
            indices = _mm_add_epi32(indices, four);
        }
        alignas(16) float bests[4];
        alignas(16) int32_t places[4];
        _mm_store_ps(bests, laneBest);
        _mm_store_si128(reinterpret_cast<__m128i*>(places), laneIndex);
        foldLanes(bests, places, 4, best, index);
    }
#endif
    for (; i < count; ++i)
    {
        const float d = normal.dot(palette[i]);
        if (d > best)
        {
            best = d;
            index = i;
        }
    }
    return index;
}

// The far corner's normal from the four points one step away, each taken from the coarser of
// the two clusters on its line. False without both neighbours.
namespace
{

bool cornerNormal(CHeightCluster& self, CVector3& normal)
{
    CCluster* x = self.neighbourPlusX;
    CCluster* z = self.neighbourPlusZ;
    CCluster* d = x != nullptr ? x->neighbourPlusZ : nullptr;
    if (x == nullptr || z == nullptr || d == nullptr)
    {
        return false;
    }
    const int n = self.gridSize;
    const bool zCoarser = z->gridSize < n;
    const bool dCoarserThanX = d->gridSize < x->gridSize;
    const bool xCoarser = x->gridSize < n;
    const bool dCoarserThanZ = d->gridSize < z->gridSize;
    const int hL =
        zCoarser ? z->getGridHeight(z->gridSize - 2, 0) : self.getGridHeight(n - 2, n - 1);
    const int sL = zCoarser ? stepOf(*z) : stepOf(self);
    const int hR = dCoarserThanX ? d->getGridHeight(1, 0) : x->getGridHeight(1, x->gridSize - 1);
    const int sR = dCoarserThanX ? stepOf(*d) : stepOf(*x);
    const int hB =
        xCoarser ? x->getGridHeight(0, x->gridSize - 2) : self.getGridHeight(n - 1, n - 2);
    const int sB = xCoarser ? stepOf(*x) : stepOf(self);
    const int hT = dCoarserThanZ ? d->getGridHeight(0, 1) : z->getGridHeight(z->gridSize - 1, 1);
    const int sT = dCoarserThanZ ? stepOf(*d) : stepOf(*z);
    normal = normalOf(float(hT - hB) * HEIGHT_SLOPE, float(sT + sB), float(sR + sL),
                      float(hR - hL) * HEIGHT_SLOPE);
    return true;
}

} // namespace

void CHeightCluster::countCornerNormal(CColourQuantiser& quantiser)
{
    std::fill(normalIndices, normalIndices + gridSize * gridSize, uint16_t(0));
    CVector3 normal;
    if (cornerNormal(*this, normal))
    {
        addNormalToHistogram(normal, quantiser);
    }
}

void CHeightCluster::countSeamNormals(CColourQuantiser& quantiser)
{
    const auto count = [&](const SeamVertex&, const auto& normal)
    { addNormalToHistogram(normal(), quantiser); };
    if (neighbourPlusX != nullptr)
    {
        forEachSeamVertex(*this, *neighbourPlusX, true, count);
    }
    if (neighbourPlusZ != nullptr)
    {
        forEachSeamVertex(*this, *neighbourPlusZ, false, count);
    }
}

void CHeightCluster::countInteriorNormals(CColourQuantiser& quantiser)
{
    for (int r = 1; r <= gridSize - 2; ++r)
    {
        for (int c = 1; c <= gridSize - 2; ++c)
        {
            addNormalToHistogram(interiorNormal(*this, c, r), quantiser);
        }
    }
}

void CHeightCluster::assignCornerNormal(CPaletteSearch& palette)
{
    CCluster* x = neighbourPlusX;
    CCluster* z = neighbourPlusZ;
    if (x == nullptr || z == nullptr || x->neighbourPlusZ == nullptr)
    {
        return; // no corner normal, as cornerNormal finds
    }
    const int n = gridSize;
    const uint16_t index = uint16_t(palette.nearest(getNormalIndex(n - 1, n - 1),
                                                    [this]
                                                    {
                                                        CVector3 normal;
                                                        cornerNormal(*this, normal);
                                                        return unitOf(normal);
                                                    }));
    setNormalIndex(n - 1, n - 1, index);
    x->setNormalIndex(0, x->gridSize - 1, index);
    z->setNormalIndex(z->gridSize - 1, 0, index);
    x->neighbourPlusZ->setNormalIndex(0, 0, index);
}

void CHeightCluster::assignSeamNormals(CPaletteSearch& palette)
{
    const auto assign = [&](const SeamVertex& v, const auto& normal)
    {
        const uint16_t index =
            uint16_t(palette.nearest(v.fine->getNormalIndex(v.fineColumn, v.fineRow),
                                     [&normal] { return unitOf(normal()); }));
        v.fine->setNormalIndex(v.fineColumn, v.fineRow, index);
        if (v.shared)
        {
            v.coarse->setNormalIndex(v.coarseColumn, v.coarseRow, index);
        }
    };
    if (neighbourPlusX != nullptr)
    {
        forEachSeamVertex(*this, *neighbourPlusX, true, assign);
    }
    if (neighbourPlusZ != nullptr)
    {
        forEachSeamVertex(*this, *neighbourPlusZ, false, assign);
    }
}

void CHeightCluster::assignInteriorNormals(CPaletteSearch& palette)
{
    for (int r = 1; r <= gridSize - 2; ++r)
    {
        for (int c = 1; c <= gridSize - 2; ++c)
        {
            const int index = palette.nearest(getNormalIndex(c, r), [this, c, r]
                                              { return unitOf(interiorNormal(*this, c, r)); });
            setNormalIndex(c, r, uint16_t(index));
        }
    }
}

namespace
{

// The palette the histogram gives, as unit normals; entries past the count are left as they are.
int paletteOf(CColourQuantiser& quantiser, CVector3* palette)
{
    const int count = quantiser.build(PALETTE_ENTRIES);
    for (int i = 0; i < count; ++i)
    {
        const uint8_t* bytes = &quantiser.paletteBytes[size_t(i) * 3];
        palette[i] =
            unitOf(CVector3{float(bytes[0]) - 128.0f, float(bytes[1]), float(bytes[2]) - 128.0f});
    }
    return count;
}

// The listed grid cells with the cells one column, one row, and one of each before them.
std::vector<int32_t> withCellsBefore(const std::vector<int32_t>& cells)
{
    std::vector<int32_t> reach;
    reach.reserve(cells.size() * 4);
    for (const int32_t i : cells)
    {
        const bool column = i % GRID_CLUSTERS > 0;
        const bool row = i >= GRID_CLUSTERS;
        reach.push_back(i);
        if (column)
        {
            reach.push_back(i - 1);
        }
        if (row)
        {
            reach.push_back(i - GRID_CLUSTERS);
        }
        if (column && row)
        {
            reach.push_back(i - GRID_CLUSTERS - 1);
        }
    }
    std::sort(reach.begin(), reach.end());
    reach.erase(std::unique(reach.begin(), reach.end()), reach.end());
    return reach;
}

} // namespace

void CTerrain::assignNormals(const std::vector<int32_t>* only,
                             CPaletteSearch& search,
                             const std::vector<uint8_t>* unchanged)
{
    const auto sweep = [&](auto visit)
    {
        const size_t count = only != nullptr ? only->size() : size_t(OUTSIDE_INDEX);
        for (size_t k = 0; k < count; ++k)
        {
            const size_t i = only != nullptr ? size_t((*only)[k]) : k;
            if (CCluster* cluster = clusters[i])
            {
                search.setUnchanged(unchanged != nullptr && (*unchanged)[i] != 0);
                visit(*cluster);
            }
        }
    };
    sweep([&](CCluster& c) { c.assignCornerNormal(search); });
    sweep([&](CCluster& c) { c.assignSeamNormals(search); });
    sweep([&](CCluster& c) { c.assignInteriorNormals(search); });
}

void CTerrain::buildNormalPalette()
{
    m_normalCounts = std::make_unique<CNormalCounts>();
    m_normalCounts->countAll(*this, true);
    paletteFrom(*m_normalCounts);
}

void CTerrain::buildUnkeptNormalPalette()
{
    CNormalCounts counts;
    counts.countAll(*this, false);
    paletteFrom(counts);
}

void CTerrain::paletteFrom(CNormalCounts& counts)
{
    paletteCount = paletteOf(counts.quantiser, palette);
    CPaletteSearch search(paletteCount, palette);
    assignNormals(nullptr, search, nullptr);
    counts.tied = search.tied();
}

// A cluster's counts read it and the clusters after it (+x, +z, and +x's +z), and its assignments
// write the same ones; its count of the corner clears its normal indices first. So the clusters
// whose counts read a changed one are counted again, and those with their own assignments and
// the ones whose assignments write into them are assigned again; with a new palette, every one.
bool CTerrain::rebuildNormalPalette(const std::vector<int32_t>& changed, bool& paletteKept)
{
    paletteKept = true;
    if (changed.empty())
    {
        return true;
    }
    const std::vector<int32_t> counted = withCellsBefore(changed);
    if (m_normalCounts == nullptr || !m_normalCounts->recount(*this, counted))
    {
        return false;
    }
    CVector3 previous[PALETTE_ENTRIES];
    std::copy(palette, palette + PALETTE_ENTRIES, previous);
    const int previousCount = paletteCount;
    paletteCount = paletteOf(m_normalCounts->quantiser, palette);
    paletteKept =
        paletteCount == previousCount && std::memcmp(previous, palette, sizeof previous) == 0;
    const std::vector<int32_t> assigned = withCellsBefore(counted);
    CPaletteSearch search(paletteCount, palette);
    if (paletteKept)
    {
        assignNormals(&assigned, search, nullptr);
        m_normalCounts->tied |= search.tied();
        return true;
    }
    // Most entries come back, if in other places: a normal not counted again searches from
    // where its previous entry went, and when the palette has only reordered its entries, one
    // whose clusters are not assigned again keeps its untied entry.
    search.hintFrom(previousCount, previous);
    std::vector<uint8_t> unchanged;
    if (search.keepUntied(m_normalCounts->tied))
    {
        unchanged.assign(size_t(OUTSIDE_INDEX), 1);
        for (const int32_t i : assigned)
        {
            unchanged[size_t(i)] = 0;
        }
    }
    assignNormals(nullptr, search, unchanged.empty() ? nullptr : &unchanged);
    m_normalCounts->tied = search.tied();
    return true;
}
