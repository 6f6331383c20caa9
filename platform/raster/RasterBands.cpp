// A triangle list drawn band by band: the set-ups binned by the bands of rows they cover, the
// bands shared among threads, each drawn in list order, depth first where it is overdrawn.
#include "platform/CWorkerThreads.h"
#include "platform/raster/RasterCommon.h"

using namespace raster;

namespace
{

// How long the workers watch for the next run, and the calling thread for the end of one, before
// they sleep: a frame's clear and lists follow each other closely, and a thread put to sleep can
// take longer to wake than a band takes. Between the frames of an idle window they sleep.
constexpr std::chrono::microseconds WORKER_LOOK_OUT{100};

// `count` 16-bit values from `row` on set to `value`; a byte fill where its two bytes are alike
// (black, a cleared z-buffer).
void fillRow(uint8_t* row, int count, uint16_t value)
{
    if ((value & 0xFF) == (value >> 8))
    {
        std::memset(row, value & 0xFF, 2 * static_cast<size_t>(count));
        return;
    }
    auto* values = reinterpret_cast<uint16_t*>(row);
    std::fill(values, values + count, value);
}

} // namespace

void CRasterizer::clear(const SurfaceRect& rect,
                        std::optional<uint16_t> colour,
                        std::optional<uint16_t> depth,
                        int threads)
{
    const int left = std::max(rect.left, 0);
    const int right = std::min(rect.right, m_target.width);
    const int top = std::max(rect.top, 0);
    const int bottom = std::min(rect.bottom, m_target.height);
    if (left >= right || top >= bottom)
    {
        return;
    }
    const auto clearRows = [&](int from, int to)
    {
        const size_t x = 2 * static_cast<size_t>(left);
        for (int y = from; y < to; ++y)
        {
            if (colour)
            {
                fillRow(m_target.bits + static_cast<size_t>(y) * m_target.pitch + x, right - left,
                        *colour);
            }
            if (depth && m_depth.bits != nullptr)
            {
                fillRow(m_depth.bits + static_cast<size_t>(y) * m_depth.pitch + x, right - left,
                        *depth);
            }
        }
    };
    if (threads <= 1 || static_cast<float>((right - left) * (bottom - top)) < THREADED_PIXELS)
    {
        clearRows(top, bottom);
        return;
    }
    const int first = top / BAND_ROWS;
    workers(threads).run((bottom - 1) / BAND_ROWS - first + 1,
                         [&](int i)
                         {
                             const int band = first + i;
                             clearRows(std::max(top, band * BAND_ROWS),
                                       std::min(bottom, (band + 1) * BAND_ROWS));
                         });
}

void CRasterizer::drawTriangleList(const TLVertex* vertices, size_t triangles, int threads)
{
    const bool solid = m_state.fillMode != D3DFILL_WIREFRAME && m_state.fillMode != D3DFILL_POINT;
    const int bands = (m_target.height + BAND_ROWS - 1) / BAND_ROWS;
    if (!solid || bands <= 1)
    {
        m_bandCover.clear();
        for (size_t i = 0; i < triangles; ++i)
        {
            drawTriangle(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]);
        }
        return;
    }
    // Every triangle is set up once and listed in each band of rows it covers;
    // then each band draws its triangles in list order, so a pixel is drawn by
    // the same triangles in the same order whichever thread takes its band. A
    // band's rows stay in the cache while it is drawn, which pays on one thread
    // too. The set-ups are shared among the threads in runs of SETUP_CHUNK
    // triangles, each run listing its own in the bands, so that a band's
    // triangles are its runs' lists one after the other.
    const size_t chunks = (triangles + SETUP_CHUNK - 1) / SETUP_CHUNK;
    m_setups.resize(triangles);
    if (m_chunks.size() < chunks)
    {
        m_chunks.resize(chunks);
    }
    m_bins.resize(static_cast<size_t>(bands));
    m_bandCover.assign(static_cast<size_t>(bands), 0.0f);
    m_bandDepths.resize(static_cast<size_t>(bands));
    m_chunkCount = chunks;
    Setup prepared{};
    prepare(prepared);
    const auto setUpOne = [&](int chunk)
    { setUpChunk(static_cast<size_t>(chunk), prepared, vertices, triangles); };
    if (threads > 1 && chunks > 1)
    {
        workers(threads).run(static_cast<int>(chunks), setUpOne);
    }
    else
    {
        for (size_t chunk = 0; chunk < chunks; ++chunk)
        {
            setUpOne(static_cast<int>(chunk));
        }
    }
    size_t drawn = 0;
    float covered = 0.0f; // the drawn triangles' bounding boxes within the target
    for (size_t chunk = 0; chunk < chunks; ++chunk)
    {
        drawn += m_chunks[chunk].drawn;
        covered += m_chunks[chunk].covered;
    }
    // Only the last triangle at a pixel's final depth writes it, and its colour does not depend
    // on what lies below.
    m_depthFirst = prepared.zWrite && m_state.zFunc == D3DCMP_LESSEQUAL && !m_state.alphaTest &&
                   !m_state.blend;
    if (threads <= 1 || (drawn < THREADED_TRIANGLES && covered < THREADED_PIXELS))
    {
        for (int band = 0; band < bands; ++band)
        {
            drawBand(band);
        }
        return;
    }
    workers(threads).run(bands, [this](int band) { drawBand(band); });
}

CWorkerThreads& CRasterizer::workers(int threads)
{
    if (!m_workers || m_workers->threads() != threads)
    {
        m_workers = std::make_unique<CWorkerThreads>(threads, WORKER_LOOK_OUT);
    }
    return *m_workers;
}

void CRasterizer::setUpChunk(size_t chunk,
                             const Setup& prepared,
                             const TLVertex* vertices,
                             size_t triangles)
{
    SetupChunk& found = m_chunks[chunk];
    found.bins.resize(m_bins.size());
    for (std::vector<uint32_t>& bin : found.bins)
    {
        bin.clear();
    }
    found.drawn = 0;
    found.covered = 0.0f;
    const size_t end = std::min(triangles, (chunk + 1) * SETUP_CHUNK);
    for (size_t i = chunk * SETUP_CHUNK; i < end; ++i)
    {
        Setup& setup = m_setups[i];
        if (!setUp(setup, prepared, vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]))
        {
            continue;
        }
        // The rows fill draws: centres from the top vertex to the bottom one, within the target.
        const int first = std::max(setup.walk.rowStart, 0);
        const int last = std::min(setup.walk.rowEnd, m_target.height);
        if (first >= last)
        {
            continue;
        }
        ++found.drawn;
        found.covered += acrossOf(setup) * static_cast<float>(last - first);
        for (int band = first / BAND_ROWS; band <= (last - 1) / BAND_ROWS; ++band)
        {
            found.bins[static_cast<size_t>(band)].push_back(static_cast<uint32_t>(i));
        }
    }
}

float CRasterizer::acrossOf(const Setup& setup) const
{
    const float left = std::max(std::min({setup.x[0], setup.x[1], setup.x[2]}), 0.0f);
    const float right = std::min(std::max({setup.x[0], setup.x[1], setup.x[2]}),
                                 static_cast<float>(m_target.width));
    return std::max(right - left, 0.0f);
}

#if defined(__x86_64__)
namespace
{

// The farthest of the sixteen 16-bit depths from `depths` on each row from top to bottom
// (exclusive), `pitch` bytes apart.
[[gnu::target("avx2")]] uint32_t
farthestOfSixteen(const uint8_t* depths, int pitch, int top, int bottom)
{
    __m256i farthest = _mm256_setzero_si256();
    for (int y = top; y < bottom; ++y)
    {
        farthest = _mm256_max_epu16(
            farthest, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
                          depths + static_cast<size_t>(y) * static_cast<size_t>(pitch))));
    }
    // The largest is the complement of the smallest complement.
    const __m128i complement = _mm_xor_si128(
        _mm_max_epu16(_mm256_castsi256_si128(farthest), _mm256_extracti128_si256(farthest, 1)),
        _mm_set1_epi16(-1));
    return 0xFFFFu - static_cast<uint32_t>(_mm_extract_epi16(_mm_minpos_epu16(complement), 0));
}

} // namespace
#endif

bool CRasterizer::drawsDepthFirst(int band) const
{
    const int top = band * BAND_ROWS;
    const int bottom = std::min(top + BAND_ROWS, m_target.height);
    const float pixels = static_cast<float>((bottom - top) * m_target.width);
    return m_depthFirst && m_bandCover[static_cast<size_t>(band)] >= DEPTH_FIRST_COVER * pixels;
}

int CRasterizer::depthFirstBands() const
{
    int count = 0;
    for (int band = 0; band < static_cast<int>(m_bandCover.size()); ++band)
    {
        count += drawsDepthFirst(band) ? 1 : 0;
    }
    return count;
}

void CRasterizer::drawBand(int band)
{
    const int top = band * BAND_ROWS;
    const int bottom = std::min(top + BAND_ROWS, m_target.height);
    // The band's triangles in list order, and the pixels of their bounding boxes in it, summed
    // in that order.
    std::vector<uint32_t>& bin = m_bins[static_cast<size_t>(band)];
    bin.clear();
    float cover = 0.0f;
    for (size_t chunk = 0; chunk < m_chunkCount; ++chunk)
    {
        for (const uint32_t index : m_chunks[chunk].bins[static_cast<size_t>(band)])
        {
            const Setup& setup = m_setups[index];
            const int rows = std::min({setup.walk.rowEnd, m_target.height, bottom}) -
                             std::max({setup.walk.rowStart, 0, top});
            cover += acrossOf(setup) * static_cast<float>(rows);
            bin.push_back(index);
        }
    }
    m_bandCover[static_cast<size_t>(band)] = cover;
    if (!drawsDepthFirst(band))
    {
        for (const uint32_t index : bin)
        {
            fill(m_setups[index], top, bottom);
        }
        return;
    }
    // With LESSEQUAL a triangle passes the z test exactly where its depth is the pixel's final
    // one, and the last such triangle in list order is the one the one-pass draw leaves there.
    BandDepths& found = m_bandDepths[static_cast<size_t>(band)];
    found.reach.resize(bin.size());
    for (size_t i = 0; i < bin.size(); ++i)
    {
#if defined(__x86_64__)
        if (m_path >= RasterPath::AVX2)
        {
            found.reach[i] = depthFill8(m_setups[bin[i]], top, bottom);
            continue;
        }
#endif
        found.reach[i] = depthFill(m_setups[bin[i]], top, bottom);
    }
    found.farthest.resize(static_cast<size_t>((m_target.width + DEPTH_TILE - 1) / DEPTH_TILE));
    for (int tile = 0; tile < static_cast<int>(found.farthest.size()); ++tile)
    {
        const int x0 = tile * DEPTH_TILE;
        const int x1 = std::min(x0 + DEPTH_TILE, m_target.width);
#if defined(__x86_64__)
        if (m_path >= RasterPath::AVX2 && x1 - x0 == DEPTH_TILE)
        {
            found.farthest[static_cast<size_t>(tile)] =
                farthestOfSixteen(m_depth.bits + static_cast<size_t>(x0) * sizeof(uint16_t),
                                  m_depth.pitch, top, bottom);
            continue;
        }
#endif
        uint32_t farthest = 0;
        for (int y = top; y < bottom; ++y)
        {
            const auto* depths = reinterpret_cast<const uint16_t*>(
                m_depth.bits + static_cast<size_t>(y) * m_depth.pitch);
            for (int x = x0; x < x1; ++x)
            {
                farthest = std::max(farthest, static_cast<uint32_t>(depths[x]));
            }
        }
        found.farthest[static_cast<size_t>(tile)] = farthest;
    }
    // A triangle whose nearest depth lies beyond every depth stored where it reaches passes the
    // z test nowhere.
    for (size_t i = 0; i < bin.size(); ++i)
    {
        const DepthReach& reach = found.reach[i];
        uint32_t farthest = 0;
        for (int tile = reach.left / DEPTH_TILE; tile * DEPTH_TILE < reach.right; ++tile)
        {
            farthest = std::max(farthest, found.farthest[static_cast<size_t>(tile)]);
        }
        if (reach.nearest <= farthest)
        {
            fill(m_setups[bin[i]], top, bottom);
        }
    }
}

CRasterizer::DepthReach CRasterizer::depthFill(const Setup& setup, int top, int bottom)
{
    const RowWalk& walk = setup.walk;
    const float dz = setup.ddx[ATTR_Z];
    DepthReach reach{0x10000, m_target.width, 0};
    for (int row = std::max(walk.rowStart, top); row < std::min(walk.rowEnd, bottom); ++row)
    {
        int first = 0;
        int last = 0;
        if (!walk.span(row, m_target.width, first, last))
        {
            continue;
        }
        reach.left = std::min(reach.left, first);
        reach.right = std::max(reach.right, last);
        auto* depths =
            reinterpret_cast<uint16_t*>(m_depth.bits + static_cast<size_t>(row) * m_depth.pitch);
        // As the spans work the depths out: from the span's first pixel, not stepped.
        const float z0 =
            setup.at(ATTR_Z, static_cast<float>(first) + 0.5f, static_cast<float>(row) + 0.5f);
        for (int x = first; x < last; ++x)
        {
            const uint32_t depth = depthOf(z0 + static_cast<float>(x - first) * dz);
            reach.nearest = std::min(reach.nearest, depth);
            depths[x] = static_cast<uint16_t>(std::min(depth, static_cast<uint32_t>(depths[x])));
        }
    }
    return reach;
}
