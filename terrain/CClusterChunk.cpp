// The cluster chunks of the terrain file: payload, and the height data of height clusters.
#include "terrain/CByteStream.h"
#include "terrain/CHeightCluster.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <iterator>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

constexpr int32_t CLUSTER_CHUNK_SIZE = 108;
constexpr int WALL_ENTRY_VERSION = 3; // first version with firstWallEntry in the payload
constexpr int SPLIT_BITS_VERSION = 1; // first version with the split-bits word
constexpr size_t MAX_GRID_SIZE = 3;   // points a side, at level 1

// The payload's fields in file order, with the sizes and names a short read reports. The
// reader takes the fields it keeps at the offsets this table gives them.
struct PayloadField
{
    size_t size;
    const char* what;
};
constexpr PayloadField PAYLOAD_FIELDS[] = {
    {4, "cluster origin z"}, {4, "cluster origin x"}, {32, "cluster payload"},
    {4, "cluster level"},    {4, "cluster payload"},  {4, "cluster grid size"},
    {4, "cluster payload"},  {4, "quadrant flags"},   {8, "cluster payload"},
    {4, "quadrant flips"},   {4, "quadrant flips"},   {4, "quadrant rotations"},
    {4, "cluster payload"},  {4, "first wall entry"}, {8, "cluster bounds"},
    {8, "cluster bounds"},   {8, "cluster bounds"},   {8, "cluster bounds"}};
// Positions in PAYLOAD_FIELDS of the fields read.
enum PayloadFieldIndex : size_t
{
    ORIGIN_Z = 0,
    ORIGIN_X = 1,
    LEVEL = 3,
    GRID_SIZE = 5,
    FLIP_A = 9,
    FLIP_B = 10,
    ROTATIONS = 11,
    WALL_ENTRY = 13, // absent before WALL_ENTRY_VERSION
    BOUNDS = 14,     // four doubles
    FIELD_COUNT = std::size(PAYLOAD_FIELDS)
};

constexpr size_t offsetOf(size_t field)
{
    size_t offset = 0;
    for (size_t i = 0; i < field; ++i)
    {
        offset += PAYLOAD_FIELDS[i].size;
    }
    return offset;
}

constexpr size_t WALL_ENTRY_BYTES = PAYLOAD_FIELDS[WALL_ENTRY].size;
static_assert(offsetOf(FIELD_COUNT) == 120 && offsetOf(BOUNDS) == 88);

int32_t signExtend4(uint32_t bits)
{
    return (bits & 0x8) != 0 ? int32_t(bits | ~0xFu) : int32_t(bits);
}

#if defined(__SSE2__)
// The grid's points four to a vector: their squared offsets from the middle of the cluster in x
// and z, and which lanes hold a point.
template <int GRID> struct GridLanes
{
    static constexpr int VECTORS = (GRID * GRID + 3) / 4;
    alignas(16) float dxSquared[VECTORS * 4] = {};
    alignas(16) float dzSquared[VECTORS * 4] = {};
    alignas(16) int32_t live[VECTORS * 4] = {}; // all bits set for a point of the grid
};

template <int GRID> constexpr GridLanes<GRID> makeGridLanes()
{
    constexpr int STEP = CLUSTER_SIZE / (GRID - 1);
    GridLanes<GRID> lanes;
    for (int i = 0; i < GRID * GRID; ++i)
    {
        const float dx = float(STEP * (i % GRID) - 16);
        const float dz = float(STEP * (i / GRID) - 16);
        lanes.dxSquared[i] = dx * dx;
        lanes.dzSquared[i] = dz * dz;
        lanes.live[i] = -1;
    }
    return lanes;
}

// A height grid's lowest point, its mean height, and the radius of its points about the middle of
// the cluster at the mean height, all in world units; GRID points a side (2 or 3). Four points at
// a time: the heights scaled as the plain path scales them are multiples of 2^-30 below 2^10, so
// their sums in double are exact in any order; the rest is the plain path's operations on each
// point, then a min and a max, which any order gives alike.
template <int GRID>
void summariseGrid(const uint16_t (&heights)[MAX_GRID_POINTS],
                   float& lowest,
                   float& mean,
                   float& radius)
{
    static constexpr GridLanes<GRID> LANES = makeGridLanes<GRID>();
    constexpr int VECTORS = GridLanes<GRID>::VECTORS;
    static_assert(VECTORS * 4 <= MAX_GRID_POINTS);
    const __m128i zero = _mm_setzero_si128();
    // Loads of the sizes the grid was just stored in (8 bytes, or 16 and the ninth point): a
    // wider load across a fresh store waits for it.
    const __m128i first = GRID == 2 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(heights))
                                    : _mm_loadu_si128(reinterpret_cast<const __m128i*>(heights));
    const __m128i wide[3] = {_mm_unpacklo_epi16(first, zero), _mm_unpackhi_epi16(first, zero),
                             _mm_cvtsi32_si128(heights[8])};
    __m128 scaled[VECTORS];
    __m128 low = _mm_set1_ps(INFINITY);
    __m128d sum = _mm_setzero_pd();
    for (int k = 0; k < VECTORS; ++k)
    {
        const __m128 live =
            _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(&LANES.live[4 * k])));
        scaled[k] = _mm_and_ps(_mm_mul_ps(_mm_cvtepi32_ps(wide[k]), _mm_set1_ps(0.01f)), live);
        low = _mm_min_ps(low, _mm_or_ps(scaled[k], _mm_andnot_ps(live, _mm_set1_ps(INFINITY))));
        sum = _mm_add_pd(sum, _mm_add_pd(_mm_cvtps_pd(scaled[k]),
                                         _mm_cvtps_pd(_mm_movehl_ps(scaled[k], scaled[k]))));
    }
    mean = float((_mm_cvtsd_f64(sum) + _mm_cvtsd_f64(_mm_unpackhi_pd(sum, sum))) / (GRID * GRID));
    const __m128 middle = _mm_set1_ps(mean);
    __m128 largest = _mm_setzero_ps();
    for (int k = 0; k < VECTORS; ++k)
    {
        const __m128 live =
            _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(&LANES.live[4 * k])));
        const __m128 dy = _mm_sub_ps(scaled[k], middle);
        const __m128 squared =
            _mm_add_ps(_mm_add_ps(_mm_load_ps(&LANES.dxSquared[4 * k]), _mm_mul_ps(dy, dy)),
                       _mm_load_ps(&LANES.dzSquared[4 * k]));
        largest = _mm_max_ps(largest, _mm_and_ps(squared, live));
    }
    low = _mm_min_ps(low, _mm_movehl_ps(low, low));
    lowest = _mm_cvtss_f32(_mm_min_ss(low, _mm_shuffle_ps(low, low, 1)));
    largest = _mm_max_ps(largest, _mm_movehl_ps(largest, largest));
    radius = std::sqrt(_mm_cvtss_f32(_mm_max_ss(largest, _mm_shuffle_ps(largest, largest, 1))));
}

// Four 3 x 3 grids summarised as summariseGrid<3> summarises each, a lane per grid: the chains
// of the four overlap.
void summariseFourGrids(const CHeightCluster* const* clusters,
                        __m128& lowest,
                        __m128& mean,
                        __m128& radius)
{
    static constexpr GridLanes<3> LANES = makeGridLanes<3>();
    const auto firstEight = [clusters](int k)
    { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(clusters[k]->heights)); };
    const __m128i a = firstEight(0), b = firstEight(1), c = firstEight(2), d = firstEight(3);
    // Points 2p and 2p + 1 of the four grids, in the low and the high half.
    const __m128i pairs[4] = {
        _mm_unpacklo_epi32(_mm_unpacklo_epi16(a, b), _mm_unpacklo_epi16(c, d)),
        _mm_unpackhi_epi32(_mm_unpacklo_epi16(a, b), _mm_unpacklo_epi16(c, d)),
        _mm_unpacklo_epi32(_mm_unpackhi_epi16(a, b), _mm_unpackhi_epi16(c, d)),
        _mm_unpackhi_epi32(_mm_unpackhi_epi16(a, b), _mm_unpackhi_epi16(c, d))};
    const __m128i zero = _mm_setzero_si128();
    __m128 scaled[9];
    for (int p = 0; p < 8; ++p)
    {
        const __m128i wide = (p & 1) == 0 ? _mm_unpacklo_epi16(pairs[p / 2], zero)
                                          : _mm_unpackhi_epi16(pairs[p / 2], zero);
        scaled[p] = _mm_mul_ps(_mm_cvtepi32_ps(wide), _mm_set1_ps(0.01f));
    }
    scaled[8] = _mm_mul_ps(
        _mm_cvtepi32_ps(_mm_setr_epi32(clusters[0]->heights[8], clusters[1]->heights[8],
                                       clusters[2]->heights[8], clusters[3]->heights[8])),
        _mm_set1_ps(0.01f));
    __m128 low = scaled[0];
    __m128d sumLow = _mm_setzero_pd();
    __m128d sumHigh = _mm_setzero_pd();
    for (const __m128 point : scaled)
    {
        low = _mm_min_ps(low, point);
        sumLow = _mm_add_pd(sumLow, _mm_cvtps_pd(point));
        sumHigh = _mm_add_pd(sumHigh, _mm_cvtps_pd(_mm_movehl_ps(point, point)));
    }
    const __m128d points = _mm_set1_pd(9.0);
    mean = _mm_movelh_ps(_mm_cvtpd_ps(_mm_div_pd(sumLow, points)),
                         _mm_cvtpd_ps(_mm_div_pd(sumHigh, points)));
    __m128 largest = _mm_setzero_ps();
    for (int p = 0; p < 9; ++p)
    {
        const __m128 dy = _mm_sub_ps(scaled[p], mean);
        const __m128 squared =
            _mm_add_ps(_mm_add_ps(_mm_set1_ps(LANES.dxSquared[p]), _mm_mul_ps(dy, dy)),
                       _mm_set1_ps(LANES.dzSquared[p]));
        largest = _mm_max_ps(largest, squared);
    }
    lowest = low;
    radius = _mm_sqrt_ps(largest);
}
#else
// The same one point at a time.
template <int GRID>
void summariseGrid(const uint16_t (&heights)[MAX_GRID_POINTS],
                   float& lowest,
                   float& mean,
                   float& radius)
{
    constexpr int POINTS = GRID * GRID;
    constexpr int STEP = CLUSTER_SIZE / (GRID - 1);
    lowest = INFINITY;
    double sum = 0.0;
    for (int i = 0; i < POINTS; ++i)
    {
        lowest = std::min(lowest, heights[i] * 0.01f);
        sum += heights[i] * 0.01f;
    }
    mean = float(sum / POINTS);
    float largest = 0.0f;
    for (int row = 0, i = 0; row < GRID; ++row)
    {
        const float dz = float(STEP * row - 16);
        for (int column = 0; column < GRID; ++column, ++i)
        {
            const float dx = float(STEP * column - 16);
            const float dy = heights[i] * 0.01f - mean;
            largest = std::max(largest, dx * dx + dy * dy + dz * dz);
        }
    }
    radius = std::sqrt(largest);
}
#endif

// The report of a payload cut short: each field in turn, so that it names the first one cut
// short. Kept out of line, away from the reads of whole payloads.
[[gnu::cold, gnu::noinline]] bool failShortPayload(CByteReader& file, int version)
{
    for (size_t field = 0; field < FIELD_COUNT; ++field)
    {
        if ((field != WALL_ENTRY || version >= WALL_ENTRY_VERSION) &&
            !file.skip(PAYLOAD_FIELDS[field].size, PAYLOAD_FIELDS[field].what))
        {
            break;
        }
    }
    return false;
}

[[gnu::cold, gnu::noinline]] bool
failGridSize(CByteReader& file, size_t at, int gridSize, int level)
{
    char message[96];
    std::snprintf(message, sizeof message, "cluster grid size %d does not fit level %d", gridSize,
                  level);
    return file.failAt(at, message);
}

// The payload fields a cluster checks, as read: the level and grid size cut to a byte, the four
// quadrant rotations as one word.
struct PayloadFields
{
    uint8_t level;
    uint8_t gridSize;
    uint32_t rotations;
};

inline PayloadFields payloadFields(const uint8_t* payload)
{
    int32_t level = 0, gridSize = 0;
    uint32_t rotations = 0;
    std::memcpy(&level, payload + offsetOf(LEVEL), 4);
    std::memcpy(&gridSize, payload + offsetOf(GRID_SIZE), 4);
    std::memcpy(&rotations, payload + offsetOf(ROTATIONS), 4);
    return {uint8_t(level), uint8_t(gridSize), rotations};
}

// Level 0 or 1, with a grid of 2^level + 1 points a side.
inline bool gridFieldsSound(const PayloadFields& fields)
{
    return fields.level <= 1 && fields.gridSize == (1 << fields.level) + 1;
}

// Each rotation byte within 0..3.
inline bool rotationsSound(const PayloadFields& fields)
{
    return (fields.rotations & 0xFCFCFCFCu) == 0;
}

// Moves past the payload, checking what a cluster takes of it: false, with the reader's error
// naming the first field cut short or out of range, for one it cannot take. Gives the payload's
// first byte and its grid size.
[[gnu::always_inline]] inline bool
checkPayload(CByteReader& file, int version, const uint8_t*& payload, uint8_t& gridSize)
{
    const size_t start = file.offset();
    const size_t bytes = CCluster::payloadBytes(version);
    if (file.remaining() < bytes || file.failed()) [[unlikely]]
    {
        return failShortPayload(file, version);
    }
    // The whole payload is there: its fields at their offsets.
    payload = file.position();
    const PayloadFields fields = payloadFields(payload);
    file.skip(bytes, "cluster payload");
    gridSize = fields.gridSize;
    if (!gridFieldsSound(fields)) [[unlikely]]
    {
        return failGridSize(file, start + offsetOf(LEVEL), gridSize, fields.level);
    }
    if (!rotationsSound(fields))
    {
        return file.failAt(start + offsetOf(ROTATIONS), "quadrant rotation outside 0..3");
    }
    return true;
}

// A height cluster's grids and split bits of GRID x GRID points, each read of a fixed size so
// that it becomes a move; false, with the reader's error, when they are cut short.
template <int GRID>
bool readGrids(CByteReader& file,
               int version,
               uint16_t (&heights)[MAX_GRID_POINTS],
               uint16_t (&indices)[MAX_GRID_POINTS],
               uint8_t& splitBits)
{
    constexpr size_t POINTS = GRID * GRID;
    uint16_t split = 0;
    if (!file.readU16s(heights, POINTS, "cluster heights") ||
        !file.readU16s(indices, POINTS, "cluster normal indices") ||
        (version >= SPLIT_BITS_VERSION && !file.readU16(split, "cluster split bits")))
    {
        return false;
    }
    splitBits = uint8_t(split & 0xF);
    return true;
}

// Moves past a height cluster's grids of the given points; false, with the reader's error, when
// they are cut short.
[[gnu::always_inline]] inline bool skipGrids(CByteReader& file, int version, size_t points)
{
    return file.skip(2 * points, "cluster heights") &&
           file.skip(2 * points, "cluster normal indices") &&
           (version < SPLIT_BITS_VERSION || file.skip(2, "cluster split bits"));
}

} // namespace

int32_t CCluster::writeChunkHeader(CByteWriter& file) const
{
    file.writeTag("CLST");
    file.writeI32(CLUSTER_CHUNK_SIZE);
    return CLUSTER_CHUNK_SIZE;
}

bool CCluster::writeChunk(CByteWriter& file) const
{
    writeChunkHeader(file);
    writePayload(file);
    return true;
}

bool CCluster::readChunk(CByteReader& file, int version) { return readPayload(file, version); }

// The fields of PAYLOAD_FIELDS in turn; the reserved words hold the copies the format has always
// carried.
void CCluster::writePayload(CByteWriter& file) const
{
    uint8_t payload[offsetOf(FIELD_COUNT)];
    uint8_t* at = payload;
    const auto put = [&at](const void* data, size_t size)
    {
        std::memcpy(at, data, size);
        at += size;
    };
    const auto putI32 = [&put](int32_t value) { put(&value, 4); };
    const auto putF64 = [&put](double value) { put(&value, 8); };
    putI32(originZ);
    putI32(originX);
    for (int i = 0; i < 8; ++i)
    {
        putI32(originX);
    }
    putI32(level);
    putI32(level);
    putI32(gridSize);
    putI32(gridSize);
    put(quadrantFlags, 4);
    putI32(gridSize);
    putI32(0);
    putI32(signExtend4(flags & CLUSTER_FLIP_A));
    putI32(signExtend4((flags & CLUSTER_FLIP_B) >> 4));
    put(quadrantRotation, 4);
    putI32(0);
    putI32(firstWallEntry);
    putF64(boundCentre.x);
    putF64(boundCentre.y);
    putF64(boundCentre.z);
    putF64(boundRadius);
    assert(at == payload + sizeof payload);
    file.writeBytes(payload, sizeof payload);
}

size_t CCluster::payloadBytes(int version)
{
    return offsetOf(FIELD_COUNT) - (version >= WALL_ENTRY_VERSION ? 0 : WALL_ENTRY_BYTES);
}

bool CCluster::readPayload(CByteReader& file, int version)
{
    const uint8_t* p = nullptr;
    uint8_t newSize = 0;
    if (!checkPayload(file, version, p, newSize))
    {
        return false;
    }
    const bool hasWallEntry = version >= WALL_ENTRY_VERSION;
    int32_t z = 0, x = 0, flipA = 0, flipB = 0;
    double bound[4];
    std::memcpy(&z, p + offsetOf(ORIGIN_Z), 4);
    std::memcpy(&x, p + offsetOf(ORIGIN_X), 4);
    std::memcpy(&flipA, p + offsetOf(FLIP_A), 4);
    std::memcpy(&flipB, p + offsetOf(FLIP_B), 4);
    std::memcpy(quadrantRotation, p + offsetOf(ROTATIONS), 4);
    if (hasWallEntry)
    {
        std::memcpy(&firstWallEntry, p + offsetOf(WALL_ENTRY), 4);
    }
    std::memcpy(bound, p + (hasWallEntry ? offsetOf(BOUNDS) : offsetOf(WALL_ENTRY)), sizeof bound);
    originZ = int16_t(z);
    originX = int16_t(x);
    gridSize = newSize;
    level = newSize == 3 ? 1 : 0; // the check has tied the level to the grid size
    // The steep flags are marked again after reading, the road flags when roads are linked.
    std::memset(quadrantFlags, 0, sizeof quadrantFlags);
    flags = (flags & ~(CLUSTER_FLIP_A | CLUSTER_FLIP_B)) | (uint32_t(flipA) & 0xF) |
            ((uint32_t(flipB) & 0xF) << 4);
    boundCentre.set(float(bound[0]), float(bound[1]), float(bound[2]));
    boundRadius = float(bound[3]);
    return true;
}

int32_t CHeightCluster::writeChunkHeader(CByteWriter& file) const
{
    const int32_t size = 97 + 34 * gridSize * gridSize;
    file.writeTag("CLHM");
    file.writeI32(size);
    return size;
}

bool CHeightCluster::writeChunk(CByteWriter& file) const
{
    CCluster::writeChunk(file);
    // Both grids at once: the file's 16-bit values are in the host's order.
    const size_t points = size_t(gridSize) * gridSize;
    file.writeBytes(heights, 2 * points);
    file.writeBytes(normalIndices, 2 * points);
    file.writeU16(uint16_t(signExtend4(splitBits & 0xF)));
    return true;
}

bool CHeightCluster::readChunk(CByteReader& file, int version)
{
    if (!readChunkGrids(file, version))
    {
        return false;
    }
    summariseHeights();
    return true;
}

bool CHeightCluster::readChunkGrids(CByteReader& file, int version)
{
    if (!CCluster::readChunk(file, version))
    {
        return false;
    }
    // The payload has checked the grid size: 2 x 2 or 3 x 3 points.
    return gridSize == 3 ? readGrids<3>(file, version, heights, normalIndices, splitBits)
                         : readGrids<2>(file, version, heights, normalIndices, splitBits);
}

void CHeightCluster::summariseHeights()
{
    float lowest = 0.0f;
    float mean = 0.0f;
    float radius = 0.0f;
    if (gridSize == 3)
    {
        summariseGrid<3>(heights, lowest, mean, radius);
    }
    else
    {
        summariseGrid<2>(heights, lowest, mean, radius);
    }
    takeSummary(lowest, mean, radius);
}

void CHeightCluster::takeSummary(float lowest, float mean, float radius)
{
    // Scaling by a positive constant keeps the order: the lowest point is under the water
    // exactly when any point is.
    if (lowest < gWaterLevel)
    {
        flags |= CLUSTER_UNDER_WATER;
    }
    boundCentre.y = mean;
    boundRadius = radius;
}

void CHeightCluster::summariseHeights(CHeightCluster* const* clusters, int count)
{
    int k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= count; k += 4)
    {
        CHeightCluster* const* const four = clusters + k;
        if (four[0]->gridSize != 3 || four[1]->gridSize != 3 || four[2]->gridSize != 3 ||
            four[3]->gridSize != 3)
        {
            for (int n = 0; n < 4; ++n)
            {
                four[n]->summariseHeights();
            }
            continue;
        }
        alignas(16) float lowest[4], mean[4], radius[4];
        __m128 lanes[3];
        summariseFourGrids(four, lanes[0], lanes[1], lanes[2]);
        _mm_store_ps(lowest, lanes[0]);
        _mm_store_ps(mean, lanes[1]);
        _mm_store_ps(radius, lanes[2]);
        for (int n = 0; n < 4; ++n)
        {
            four[n]->takeSummary(lowest[n], mean[n], radius[n]);
        }
    }
#endif
    for (; k < count; ++k)
    {
        clusters[k]->summariseHeights();
    }
}

bool CHeightCluster::skipChunk(CByteReader& file, int version)
{
    // A body whose largest grids are there and whose fields are in range is passed over in one
    // step: the reader's offset waits on no chain of steps. Anything else takes the steps, which
    // name what they refuse.
    const size_t bytes = payloadBytes(version);
    const size_t splitBytes = version >= SPLIT_BITS_VERSION ? 2 : 0;
    if (file.remaining() >= bytes + 4 * MAX_GRID_SIZE * MAX_GRID_SIZE + splitBytes &&
        !file.failed())
    {
        const PayloadFields fields = payloadFields(file.position());
        if (gridFieldsSound(fields) && rotationsSound(fields))
        {
            return file.skip(bytes + 4 * size_t(fields.gridSize) * fields.gridSize + splitBytes,
                             "");
        }
    }
    const uint8_t* payload = nullptr;
    uint8_t gridSize = 0;
    return checkPayload(file, version, payload, gridSize) &&
           skipGrids(file, version, size_t(gridSize) * gridSize);
}
