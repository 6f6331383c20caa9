#include "terrain/CHeightCluster.h"

#include "core/CHierarchyNode.h"
#include "display/CMaterial.h"
#include "objects/CStructure.h"
#include "physics/CCollisionVolume.h"
#include "terrain/CRoadSpan.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

const int gCellSize[2] = {32, 16};
const float gCellScale[2] = {1.0f / 32.0f, 1.0f / 16.0f};

namespace
{

constexpr float HEIGHT_UNIT = 0.01f; // world units per stored height step
constexpr float UNIT_LENGTH = 0.9999999f;
constexpr float STEEP_NORMAL_Y = 0.74f;

int floorInt(float v) { return static_cast<int>(std::floor(v)); }

// A height is stored in hundredths, rounded down. A height read back (hundredths x 0.01 as a
// float) lies a few float steps off its hundredth, for most values below it, so a margin of a
// few float steps lets it store the same hundredths again; anything further from a hundredth
// still rounds down.
int64_t storedHeightOf(float h)
{
    constexpr double MARGIN = 0x1p-22; // about four float steps, relative
    const double hundredths = double(h) * 100.0;
    return static_cast<int64_t>(std::floor(hundredths + std::fabs(hundredths) * MARGIN));
}

// The plane through three points with its normal scaled to the system's unit length.
void planeOf(const CVector3& p0, const CVector3& p1, const CVector3& p2, CVector3& normal, float& d)
{
    normal = vectorCross(vectorSubtract(p1, p0), vectorSubtract(p2, p0));
    d = -normal.dot(p0);
    const float length = normal.length();
    if (length >= 0.00001f)
    {
        const float scale = UNIT_LENGTH / length;
        normal.scale(scale);
        d *= scale;
    }
}

// The eight triangles whose steepness a cluster keeps, two per quadrant: the ground triangles
// (as triangleAt picks them) under two sample points of the quadrant, which lie on the diagonal
// the quadrant's split bit names. Triangle t is quadrant t & 3's first (t < 4) or second. Corners
// are grid indices; a and b are the x and z offsets of the second and third corners from the
// first.
struct SteepTriangles
{
    int corner[3][8];
    float ax[8], az[8], bx[8], bz[8];
};

SteepTriangles makeSteepTriangles(int level, int splitBits)
{
    enum Corner
    {
        LOW_LOW,
        HIGH_LOW,
        HIGH_HIGH,
        LOW_HIGH
    };
    const int size = gCellSize[level];
    const int gridSize = (1 << level) + 1;
    const int cornerX[4] = {0, size, size, 0};
    const int cornerZ[4] = {0, 0, size, size};
    const int cornerIndex[4] = {0, 1, gridSize + 1, gridSize};
    SteepTriangles triangles{};
    for (int t = 0; t < 8; ++t)
    {
        const int k = t & 3;
        const int second = t >> 2;
        const bool split = ((splitBits >> k) & 1) != 0;
        const int sampleX = 16 * (k & 1) + (second == int(split) ? 4 : 12);
        const int sampleZ = 16 * (k >> 1) + (second == 0 ? 4 : 12);
        // A quadrant is one cell at level 1 and a quarter of the only cell at level 0.
        const int column = level == 1 ? (k & 1) : 0;
        const int row = level == 1 ? (k >> 1) : 0;
        const int x = sampleX - size * column;
        const int z = sampleZ - size * row;
        const int cell = row * (gridSize - 1) + column;
        Corner picked[3];
        if (((splitBits >> (cell & 3)) & 1) == 0)
        {
            const bool high = size <= x + z;
            picked[0] = LOW_HIGH;
            picked[1] = high ? HIGH_HIGH : HIGH_LOW;
            picked[2] = high ? HIGH_LOW : LOW_LOW;
        }
        else
        {
            picked[0] = z <= x ? HIGH_HIGH : LOW_HIGH;
            picked[1] = z <= x ? HIGH_LOW : HIGH_HIGH;
            picked[2] = LOW_LOW;
        }
        for (int c = 0; c < 3; ++c)
        {
            triangles.corner[c][t] = row * gridSize + column + cornerIndex[picked[c]];
        }
        triangles.ax[t] = float(cornerX[picked[1]] - cornerX[picked[0]]);
        triangles.az[t] = float(cornerZ[picked[1]] - cornerZ[picked[0]]);
        triangles.bx[t] = float(cornerX[picked[2]] - cornerX[picked[0]]);
        triangles.bz[t] = float(cornerZ[picked[2]] - cornerZ[picked[0]]);
    }
    return triangles;
}

const SteepTriangles& steepTriangles(int level, int splitBits)
{
    static const auto table = []
    {
        std::array<SteepTriangles, 32> made;
        for (int i = 0; i < 32; ++i)
        {
            made[size_t(i)] = makeSteepTriangles(i >> 4, i & 15);
        }
        return made;
    }();
    return table[size_t((level & 1) * 16 + (splitBits & 15))];
}

// One bit per triangle, set when it is steep (its normal's y at most STEEP_NORMAL_Y of the length,
// as planeOf scales it), from the raw heights of its corners. Four triangles at a time, with the
// plain path's operations in the plain path's order, so that the bits are the same. Most normals
// are clearly level (y above 0.75 of the length) or clearly steep (y at most 0), or below 0.73 of
// the length: a few roundings of 2^-24 cannot carry those across 0.74, so the square root and the
// division are needed only for four with one in between.
#if defined(__SSE2__)
int steepMask(const SteepTriangles& triangles, const int32_t (&corner)[3][8])
{
    const __m128 unit = _mm_set1_ps(HEIGHT_UNIT);
    int mask = 0;
    for (int half = 0; half < 8; half += 4)
    {
        const auto heightOf = [&](int c)
        {
            const __m128i raw = _mm_load_si128(reinterpret_cast<const __m128i*>(&corner[c][half]));
            return _mm_mul_ps(_mm_cvtepi32_ps(raw), unit);
        };
        const __m128 h0 = heightOf(0);
        const __m128 ay = _mm_sub_ps(heightOf(1), h0);
        const __m128 by = _mm_sub_ps(heightOf(2), h0);
        const __m128 ax = _mm_loadu_ps(&triangles.ax[half]);
        const __m128 az = _mm_loadu_ps(&triangles.az[half]);
        const __m128 bx = _mm_loadu_ps(&triangles.bx[half]);
        const __m128 bz = _mm_loadu_ps(&triangles.bz[half]);
        const __m128 nx = _mm_sub_ps(_mm_mul_ps(ay, bz), _mm_mul_ps(az, by));
        const __m128 ny = _mm_sub_ps(_mm_mul_ps(az, bx), _mm_mul_ps(ax, bz));
        const __m128 nz = _mm_sub_ps(_mm_mul_ps(ax, by), _mm_mul_ps(ay, bx));
        const __m128 squared =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(ny, ny)), _mm_mul_ps(nz, nz));
        const __m128 nySquared = _mm_mul_ps(ny, ny);
        const __m128 rising = _mm_cmpgt_ps(ny, _mm_setzero_ps());
        const __m128 clearlyLevel =
            _mm_and_ps(rising, _mm_cmpgt_ps(nySquared, _mm_mul_ps(_mm_set1_ps(0.5625f), squared)));
        const __m128 clearlySteep =
            _mm_or_ps(_mm_andnot_ps(rising, _mm_castsi128_ps(_mm_set1_epi32(-1))),
                      _mm_cmplt_ps(nySquared, _mm_mul_ps(_mm_set1_ps(0.5329f), squared)));
        if (_mm_movemask_ps(_mm_or_ps(clearlyLevel, clearlySteep)) == 0xF)
        {
            mask |= _mm_movemask_ps(clearlySteep) << half;
            continue;
        }
        const __m128 length = _mm_sqrt_ps(squared);
        const __m128 scaled = _mm_mul_ps(ny, _mm_div_ps(_mm_set1_ps(UNIT_LENGTH), length));
        const __m128 longEnough = _mm_cmpge_ps(length, _mm_set1_ps(0.00001f));
        const __m128 y = _mm_or_ps(_mm_and_ps(longEnough, scaled), _mm_andnot_ps(longEnough, ny));
        const __m128 steep =
            _mm_andnot_ps(clearlyLevel, _mm_cmple_ps(y, _mm_set1_ps(STEEP_NORMAL_Y)));
        mask |= _mm_movemask_ps(steep) << half;
    }
    return mask;
}

#if defined(__x86_64__)
// steepMask on all eight triangles at once: the same operations in the same order on 256-bit
// lanes (without fused multiply-adds), so the bits are the same.
[[gnu::target("avx2"), gnu::always_inline]] inline int
steepMaskEight(const SteepTriangles& triangles, __m256i c0, __m256i c1, __m256i c2)
{
    const __m256 unit = _mm256_set1_ps(HEIGHT_UNIT);
    const __m256 h0 = _mm256_mul_ps(_mm256_cvtepi32_ps(c0), unit);
    const __m256 h1 = _mm256_mul_ps(_mm256_cvtepi32_ps(c1), unit);
    const __m256 h2 = _mm256_mul_ps(_mm256_cvtepi32_ps(c2), unit);
    const __m256 ay = _mm256_sub_ps(h1, h0);
    const __m256 by = _mm256_sub_ps(h2, h0);
    const __m256 ax = _mm256_loadu_ps(triangles.ax);
    const __m256 az = _mm256_loadu_ps(triangles.az);
    const __m256 bx = _mm256_loadu_ps(triangles.bx);
    const __m256 bz = _mm256_loadu_ps(triangles.bz);
    const __m256 nx = _mm256_sub_ps(_mm256_mul_ps(ay, bz), _mm256_mul_ps(az, by));
    const __m256 ny = _mm256_sub_ps(_mm256_mul_ps(az, bx), _mm256_mul_ps(ax, bz));
    const __m256 nz = _mm256_sub_ps(_mm256_mul_ps(ax, by), _mm256_mul_ps(ay, bx));
    const __m256 squared = _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(nx, nx), _mm256_mul_ps(ny, ny)), _mm256_mul_ps(nz, nz));
    const __m256 nySquared = _mm256_mul_ps(ny, ny);
    const __m256 rising = _mm256_cmp_ps(ny, _mm256_setzero_ps(), _CMP_GT_OS);
    const __m256 clearlyLevel = _mm256_and_ps(
        rising,
        _mm256_cmp_ps(nySquared, _mm256_mul_ps(_mm256_set1_ps(0.5625f), squared), _CMP_GT_OS));
    const __m256 clearlySteep = _mm256_or_ps(
        _mm256_andnot_ps(rising, _mm256_castsi256_ps(_mm256_set1_epi32(-1))),
        _mm256_cmp_ps(nySquared, _mm256_mul_ps(_mm256_set1_ps(0.5329f), squared), _CMP_LT_OS));
    if (_mm256_movemask_ps(_mm256_or_ps(clearlyLevel, clearlySteep)) == 0xFF)
    {
        return _mm256_movemask_ps(clearlySteep);
    }
    const __m256 length = _mm256_sqrt_ps(squared);
    const __m256 scaled = _mm256_mul_ps(ny, _mm256_div_ps(_mm256_set1_ps(UNIT_LENGTH), length));
    const __m256 longEnough = _mm256_cmp_ps(length, _mm256_set1_ps(0.00001f), _CMP_GE_OS);
    const __m256 y =
        _mm256_or_ps(_mm256_and_ps(longEnough, scaled), _mm256_andnot_ps(longEnough, ny));
    const __m256 steep = _mm256_andnot_ps(
        clearlyLevel, _mm256_cmp_ps(y, _mm256_set1_ps(STEEP_NORMAL_Y), _CMP_LE_OS));
    return _mm256_movemask_ps(steep);
}
#endif

// The corner heights of the steep triangles of a 3 x 3 grid as makeSteepTriangles picks them,
// without a look-up per corner: at level 1 quadrant k is the cell whose low-low corner is grid
// point (k >> 1) * 3 + (k & 1), and the cell's corners are the same four points shifted. Its
// first triangle starts at the high-high corner when it is split, else the low-high one; its
// second ends at the low-low corner when split, else the high-low one.
[[gnu::always_inline]] inline void levelOnePicks(const uint16_t (&heights)[MAX_GRID_POINTS],
                                                 uint8_t splitBits,
                                                 __m128i (&picked)[3][2])
{
    const __m128i zero = _mm_setzero_si128();
    // The points a, a + 1, b and b + 1: a cell corner of the quadrants 0, 1, 2 and 3.
    const auto pairs = [&](int a, int b)
    {
        uint32_t low = 0, high = 0;
        std::memcpy(&low, heights + a, 4);
        std::memcpy(&high, heights + b, 4);
        return _mm_unpacklo_epi16(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(low)), _mm_cvtsi32_si128(int(high))), zero);
    };
    const __m128i lowLow = pairs(0, 3);
    const __m128i highLow = pairs(1, 4);
    const __m128i highHigh = pairs(4, 7);
    const __m128i lowHigh = pairs(3, 6);
    const __m128i bits = _mm_setr_epi32(1, 2, 4, 8);
    const __m128i split = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(splitBits), bits), bits);
    const auto pick = [&split](__m128i ifSplit, __m128i otherwise)
    { return _mm_or_si128(_mm_and_si128(split, ifSplit), _mm_andnot_si128(split, otherwise)); };
    picked[0][0] = pick(highHigh, lowHigh);
    picked[0][1] = lowHigh;
    picked[1][0] = highLow;
    picked[1][1] = highHigh;
    picked[2][0] = lowLow;
    picked[2][1] = pick(lowLow, highLow);
}

void levelOneCorners(const uint16_t (&heights)[MAX_GRID_POINTS],
                     uint8_t splitBits,
                     int32_t (&corner)[3][8])
{
    __m128i picked[3][2];
    levelOnePicks(heights, splitBits, picked);
    for (int c = 0; c < 3; ++c)
    {
        _mm_store_si128(reinterpret_cast<__m128i*>(&corner[c][0]), picked[c][0]);
        _mm_store_si128(reinterpret_cast<__m128i*>(&corner[c][4]), picked[c][1]);
    }
}

#if defined(__x86_64__)
// The steep mask of a 3 x 3 grid eight triangles at a time, the corners kept in registers: read
// back from the corner array, each 256-bit lane would wait on the two 128-bit stores of it.
[[gnu::target("avx2")]] int levelOneSteepMask(const SteepTriangles& triangles,
                                              const uint16_t (&heights)[MAX_GRID_POINTS],
                                              uint8_t splitBits)
{
    __m128i picked[3][2];
    levelOnePicks(heights, splitBits, picked);
    return steepMaskEight(triangles, _mm256_set_m128i(picked[0][1], picked[0][0]),
                          _mm256_set_m128i(picked[1][1], picked[1][0]),
                          _mm256_set_m128i(picked[2][1], picked[2][0]));
}
#endif
#else
// Whether the triangle's unit normal (as planeOf gives it) has y at most STEEP_NORMAL_Y. A normal
// whose y is clearly above 0.75 of its length is not steep, and needs no square root.
bool isSteep(const CVector3& p0, const CVector3& p1, const CVector3& p2)
{
    const CVector3 normal = vectorCross(vectorSubtract(p1, p0), vectorSubtract(p2, p0));
    const float squared = normal.dot(normal);
    if (normal.y > 0.0f && normal.y * normal.y > 0.5625f * squared)
    {
        return false;
    }
    const float length = std::sqrt(squared);
    const float y = length >= 0.00001f ? normal.y * (UNIT_LENGTH / length) : normal.y;
    return y <= STEEP_NORMAL_Y;
}

int steepMask(const SteepTriangles& triangles, const int32_t (&corner)[3][8])
{
    int mask = 0;
    for (int t = 0; t < 8; ++t)
    {
        const float h0 = float(corner[0][t]) * HEIGHT_UNIT;
        const CVector3 a{triangles.ax[t], float(corner[1][t]) * HEIGHT_UNIT - h0, triangles.az[t]};
        const CVector3 b{triangles.bx[t], float(corner[2][t]) * HEIGHT_UNIT - h0, triangles.bz[t]};
        mask |= int(isSteep(CVector3{}, a, b)) << t;
    }
    return mask;
}
#endif

// The steep marks of the mask (bit t for triangle t) in the quadrant flag bytes.
void markSteep(uint8_t (&quadrantFlags)[4], int steep)
{
    for (int k = 0; k < 4; ++k)
    {
        // The quadrant's flag byte counts x in the high bit.
        uint8_t& quadrant = quadrantFlags[((k & 1) << 1) | (k >> 1)];
        quadrant = uint8_t((quadrant & ~(QUADRANT_STEEP_FIRST | QUADRANT_STEEP_SECOND)) |
                           (((steep >> k) & 1) != 0 ? QUADRANT_STEEP_FIRST : 0) |
                           (((steep >> (k + 4)) & 1) != 0 ? QUADRANT_STEEP_SECOND : 0));
    }
}
} // namespace

CHeightCluster::CHeightCluster(int x, int z) : CCluster(x, z)
{
    boundCentre.set(float(x + 16), 0.0f, float(z + 16));
    boundRadius = std::sqrt(512.0f);
}

// A field added to the height cluster must be reset here too.
static_assert(sizeof(CHeightCluster) == 320, "a new field: reset it in resetBare");

void CHeightCluster::resetBare()
{
    CCluster::resetBare();
    boundCentre.set(16.0f, 0.0f, 16.0f);
    boundRadius = std::sqrt(512.0f);
    std::fill(heights, heights + MAX_GRID_POINTS, uint16_t(0));
    std::fill(normalIndices, normalIndices + MAX_GRID_POINTS, uint16_t(0));
    splitBits = 0;
}

uint32_t CHeightCluster::memoryUsed() const { return 232 + 52 * gridSize * gridSize; }

int CHeightCluster::gridIndexOf(float x, float z) const
{
    const float scale = gCellScale[level];
    const int column = floorInt((x - originX) * scale);
    const int row = floorInt((z - originZ) * scale);
    const int last = gridSize - 1;
    return std::clamp(row, 0, last) * gridSize + std::clamp(column, 0, last);
}

// A point on a seam with a coarser neighbour that does not lie on one of the neighbour's grid
// points would open a crack; such a set is refused.
bool CHeightCluster::guardsSeam(int xi, int zi) const
{
    const int half = gCellSize[level] / 2;
    const int xEnd = originX + CLUSTER_SIZE;
    const int zEnd = originZ + CLUSTER_SIZE;
    const auto refuses = [this](const CCluster* n, int offset)
    {
        if (n == nullptr || n->gridSize >= gridSize)
        {
            return false;
        }
        const int mask = (1 << (level - n->level + 1)) - 1;
        return (offset & mask) != 0;
    };
    const bool zInner = originZ + half < zi && zi < zEnd - half;
    const bool xInner = originX + half < xi && xi < xEnd - half;
    return (xi <= originX + half && zInner && refuses(neighbourMinusX, zi - originZ)) ||
           (xi >= xEnd - half && zInner && refuses(neighbourPlusX, zi - originZ)) ||
           (zi <= originZ + half && xInner && refuses(neighbourMinusZ, xi - originX)) ||
           (zi >= zEnd - half && xInner && refuses(neighbourPlusZ, xi - originX));
}

void CHeightCluster::refreshUnderWater()
{
    const int waterLine = floorInt(gWaterActivationLevel * 100.0f);
    flags &= ~CLUSTER_UNDER_WATER;
    for (int i = 0; i < gridSize * gridSize; ++i)
    {
        if (heights[i] <= waterLine)
        {
            flags |= CLUSTER_UNDER_WATER;
        }
    }
}

void CHeightCluster::setHeightAt(float x, float z, float h, int edgeMask)
{
    const int xi = floorInt(x);
    const int zi = floorInt(z);
    if (guardsSeam(xi, zi))
    {
        return;
    }
    const int half = gCellSize[level] / 2;
    const int xEnd = originX + CLUSTER_SIZE;
    const int zEnd = originZ + CLUSTER_SIZE;
    const int gridIndex = gridIndexOf(x, z);
    heights[gridIndex] = static_cast<uint16_t>(storedHeightOf(h));
    refreshUnderWater();
    // The probes see steep ground as walls: its marks follow the heights.
    classifySteepness();
    if (xi <= originX + half && neighbourMinusX != nullptr && (edgeMask & 0x2) == 0)
    {
        edgeMask |= 0x1;
        neighbourMinusX->setHeightAt(float(neighbourMinusX->originX + CLUSTER_SIZE), z, h,
                                     edgeMask);
    }
    if (zi <= originZ + half && neighbourMinusZ != nullptr && (edgeMask & 0x8) == 0)
    {
        edgeMask |= 0x4;
        neighbourMinusZ->setHeightAt(x, float(neighbourMinusZ->originZ + CLUSTER_SIZE), h,
                                     edgeMask);
    }
    if (xi >= xEnd - half && neighbourPlusX != nullptr && (edgeMask & 0x1) == 0)
    {
        edgeMask |= 0x2;
        neighbourPlusX->setHeightAt(float(neighbourPlusX->originX), z, h, edgeMask);
    }
    if (zi >= zEnd - half && neighbourPlusZ != nullptr && (edgeMask & 0x4) == 0)
    {
        neighbourPlusZ->setHeightAt(x, float(neighbourPlusZ->originZ), h, edgeMask | 0x8);
    }
    updateBounds();
}

void CHeightCluster::heightsChanged()
{
    refreshUnderWater();
    classifySteepness();
    updateBounds();
}

void CHeightCluster::setAllHeights(float, float, float h)
{
    const int step = gCellSize[level];
    for (int z = originZ; z <= originZ + CLUSTER_SIZE; z += step)
    {
        for (int x = originX; x <= originX + CLUSTER_SIZE; x += step)
        {
            setHeightAt(float(x), float(z), h, 0);
        }
    }
}

float CHeightCluster::heightAt(float x, float z) const
{
    return heights[gridIndexOf(x, z)] * HEIGHT_UNIT;
}

bool CHeightCluster::getQuadrantBit(float x, float z) const
{
    const int column = floorInt((x - originX) * gCellScale[level]);
    const int row = floorInt((z - originZ) * gCellScale[level]);
    return ((splitBits >> ((column + 2 * row) & 3)) & 1) != 0;
}

void CHeightCluster::setQuadrantBit(float x, float z, bool on)
{
    const int column = floorInt((x - originX) * gCellScale[level]);
    const int row = floorInt((z - originZ) * gCellScale[level]);
    const uint8_t bit = static_cast<uint8_t>(1u << ((column + 2 * row) & 3));
    splitBits = static_cast<uint8_t>((on ? splitBits | bit : splitBits & ~bit) & 0xF);
}

// The grid cell holding the point; a point on the far edge takes the last cell.
void CHeightCluster::cellAt(float x, float z, int& column, int& row) const
{
    const float c = float(gCellSize[level]);
    const int last = gridSize - 2;
    column = std::clamp(floorInt((x - originX) / c), 0, last);
    row = std::clamp(floorInt((z - originZ) / c), 0, last);
}

void CHeightCluster::getCellCorners(
    float x, float z, CVector3& p0, CVector3& p1, CVector3& p2, CVector3& p3) const
{
    const int c = gCellSize[level];
    int column = 0;
    int row = 0;
    cellAt(x, z, column, row);
    const float xa = float(originX + c * column);
    const float za = float(originZ + c * row);
    const int i = row * gridSize + column;
    p0.set(xa, heights[i] * HEIGHT_UNIT, za);
    p1.set(xa + c, heights[i + 1] * HEIGHT_UNIT, za);
    p2.set(xa + c, heights[i + gridSize + 1] * HEIGHT_UNIT, za + c);
    p3.set(xa, heights[i + gridSize] * HEIGHT_UNIT, za + c);
}

void CHeightCluster::triangleAt(
    float x, float z, int column, int row, CVector3& p0, CVector3& p1, CVector3& p2) const
{
    const int size = gCellSize[level];
    const float xa = float(originX + size * column);
    const float za = float(originZ + size * row);
    const int i = row * gridSize + column;
    const CVector3 lowLow{xa, heights[i] * HEIGHT_UNIT, za};
    const CVector3 highLow{xa + size, heights[i + 1] * HEIGHT_UNIT, za};
    const CVector3 highHigh{xa + size, heights[i + gridSize + 1] * HEIGHT_UNIT, za + size};
    const CVector3 lowHigh{xa, heights[i + gridSize] * HEIGHT_UNIT, za + size};
    const int cell = row * (gridSize - 1) + column;
    if (((splitBits >> (cell & 3)) & 1) == 0)
    {
        p0 = lowHigh;
        p1 = highLow.x + lowLow.z <= x + z ? highHigh : highLow;
        p2 = highLow.x + lowLow.z <= x + z ? highLow : lowLow;
    }
    else if (lowLow.x - lowLow.z <= x - z)
    {
        p0 = highHigh;
        p1 = highLow;
        p2 = lowLow;
    }
    else
    {
        p0 = lowHigh;
        p1 = highHigh;
        p2 = lowLow;
    }
}

float CHeightCluster::groundAt(
    float x, float y, float z, CVector3* normal, const SurfaceQuality** surface, bool probeObjects)
{
    if (surface != nullptr)
    {
        *surface = nullptr;
        if (roadSpans != nullptr)
        {
            for (CRoadSpan* span = roadSpans->first(); span != nullptr && *surface == nullptr;
                 span = roadSpans->next())
            {
                span->surfaceAt(x, z, surface);
            }
        }
        const CMaterial* zone = quadrantZone[quadrantOf(x, z)];
        if (*surface == nullptr && zone != nullptr)
        {
            *surface = zone->surface;
        }
    }
    int column = 0;
    int row = 0;
    cellAt(x, z, column, row);
    CVector3 p0, p1, p2;
    triangleAt(x, z, column, row, p0, p1, p2);
    CVector3 planeNormal;
    float planeD = 0.0f;
    planeOf(p0, p1, p2, planeNormal, planeD);
    float ground = -(planeNormal.x * x + planeNormal.z * z + planeD) / planeNormal.y;
    if (normal != nullptr)
    {
        *normal = planeNormal;
    }
    if (staticVolumes != nullptr && y >= -1.0f && probeObjects)
    {
        ground = mergeStructures(x, y, z, ground, normal);
    }
    return ground;
}

// The highest driveable structure (or capture-the-flag base) that a vertical probe through the
// point crosses replaces the ground.
float CHeightCluster::mergeStructures(float x, float y, float z, float ground, CVector3* normal)
{
    const CVector3 from{x, y + 1.5f, z};
    const CVector3 to{x, ground - 1.5f, z};
    SegmentHit hit;
    hit.t = 1.0f;
    for (CCollisionVolume* volume = staticVolumes->first(); volume != nullptr;
         volume = staticVolumes->next())
    {
        CObjectHeader* owner = volume->owner;
        if (owner == nullptr || !owner->isAlive())
        {
            continue;
        }
        const bool driveable = owner->isKindOf(CStructure::TAG)
                                   ? static_cast<CStructure*>(owner)->driveable != 0
                                   : owner->isKindOf(CTF_BASE_TAG);
        if (!driveable)
        {
            continue;
        }
        const float sphere[4] = {owner->worldCentre.x, owner->worldCentre.y, owner->worldCentre.z,
                                 owner->worldRadius};
        float sphereT = 0.0f;
        if (!owner->isKindOf(CHierarchyNode::TAG) ||
            !segmentHitsSphere(sphere, from, to, sphereT) ||
            !intersectObjectTree(static_cast<CHierarchyNode*>(owner), from, to, hit))
        {
            continue;
        }
        if (hit.point.y > ground)
        {
            ground = hit.point.y;
            if (normal != nullptr)
            {
                *normal = hit.normal;
            }
        }
    }
    return ground;
}

void CHeightCluster::updateBounds()
{
    const int points = gridSize * gridSize;
    const float top = std::max(0.0f, *std::max_element(heights, heights + points) * HEIGHT_UNIT);
    boundCentre.set(float(originX + 16), top / 2.0f, float(originZ + 16));
    const int step = gCellSize[level];
    float largest = 0.0f;
    for (int i = 0; i < points; ++i)
    {
        const CVector3 point{float(originX + step * (i % gridSize)), heights[i] * HEIGHT_UNIT,
                             float(originZ + step * (i / gridSize))};
        const CVector3 offset = vectorSubtract(point, boundCentre);
        largest = std::max(largest, offset.dot(offset));
    }
    boundRadius = std::sqrt(largest);
}

void CHeightCluster::setFlatHeight(int h)
{
    std::fill(heights, heights + gridSize * gridSize, static_cast<uint16_t>(h * 100));
}

void CHeightCluster::refine(int)
{
    if (level == 1)
    {
        return;
    }
    level = 1;
    gridSize = 3;
    std::fill(heights + 1, heights + 9, heights[0]);
    std::fill(normalIndices, normalIndices + 9, uint16_t(0));
}

bool CHeightCluster::hasEightSteepLanes()
{
#if defined(__x86_64__)
    static const bool eightWide = __builtin_cpu_supports("avx2");
    return eightWide;
#else
    return false;
#endif
}

void CHeightCluster::classifySteepness()
{
    classifySteepness(hasEightSteepLanes() ? SteepLanes::EIGHT : SteepLanes::FOUR);
}

void CHeightCluster::classifySteepness(SteepLanes lanes)
{
    const SteepTriangles& triangles = steepTriangles(level, splitBits);
#if defined(__x86_64__)
    if (lanes == SteepLanes::EIGHT && hasEightSteepLanes() && level == 1)
    {
        markSteep(quadrantFlags, levelOneSteepMask(triangles, heights, splitBits));
        return;
    }
#endif
    alignas(16) int32_t corner[3][8];
#if defined(__SSE2__)
    if (level == 1)
    {
        levelOneCorners(heights, splitBits, corner);
    }
    else
#endif
    {
        for (int c = 0; c < 3; ++c)
        {
            for (int t = 0; t < 8; ++t)
            {
                corner[c][t] = heights[triangles.corner[c][t]];
            }
        }
    }
    markSteep(quadrantFlags, steepMask(triangles, corner));
}

void CHeightCluster::copyFrom(const CHeightCluster& source)
{
    setAlive(source.isAlive());
    setName(source.name());
    selection = source.selection;
    originZ = source.originZ;
    level = source.level;
    gridSize = source.gridSize;
    std::copy(source.quadrantFlags, source.quadrantFlags + 4, quadrantFlags);
    const uint32_t copied =
        CLUSTER_FLIP_A | CLUSTER_FLIP_B | CLUSTER_HEIGHT_TINT | CLUSTER_UNDER_WATER;
    flags = (flags & ~copied) | (source.flags & copied);
    std::copy(source.quadrantRotation, source.quadrantRotation + 4, quadrantRotation);
    boundCentre = source.boundCentre;
    boundRadius = source.boundRadius;
    for (int q = 0; q < 4; ++q)
    {
        if (source.quadrantZone[q] != nullptr)
        {
            source.quadrantZone[q]->addRef();
            if (quadrantZone[q] != nullptr)
            {
                quadrantZone[q]->release();
            }
            quadrantZone[q] = source.quadrantZone[q];
        }
    }
    zoneCount = source.zoneCount;
    const int points = gridSize * gridSize;
    std::copy(source.heights, source.heights + points, heights);
    std::copy(source.normalIndices, source.normalIndices + points, normalIndices);
    splitBits = source.splitBits;
}

void CHeightCluster::pasteFrom(const CHeightCluster& source)
{
    for (int q = 0; q < 4; ++q)
    {
        if (source.quadrantZone[q] != nullptr)
        {
            source.quadrantZone[q]->addRef();
            if (quadrantZone[q] != nullptr)
            {
                quadrantZone[q]->release();
            }
            quadrantZone[q] = source.quadrantZone[q];
        }
    }
    zoneCount = source.zoneCount;
    const uint32_t flips = CLUSTER_FLIP_A | CLUSTER_FLIP_B;
    flags = (flags & ~flips) | (source.flags & flips);
    std::copy(source.quadrantRotation, source.quadrantRotation + 4, quadrantRotation);
    const int offsets[4][2] = {{0, 0}, {16, 0}, {0, 16}, {16, 16}};
    for (const auto& offset : offsets)
    {
        const float h =
            source.heightAt(float(source.originX + offset[0]), float(source.originZ + offset[1]));
        setHeightAt(float(originX + offset[0]), float(originZ + offset[1]), h, 0);
    }
}

void CHeightCluster::resetCluster()
{
    releaseZones();
    const int corners[4][2] = {{0, 0}, {32, 0}, {0, 32}, {32, 32}};
    for (const auto& corner : corners)
    {
        setHeightAt(float(originX + corner[0]), float(originZ + corner[1]), 10.0f, 0);
    }
}
