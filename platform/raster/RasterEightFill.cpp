// The eight-pixel fill (AVX2): a narrow triangle's rows share the eight lanes.
#include "platform/raster/RasterAvx2.h"

using namespace raster;

#if defined(__x86_64__)
// octSpan's single-level, wrapped, bilinear spans with no fog or blending, drawn a triangle at a
// time (rows top to bottom): the eight lanes are filled with the pixels of the triangle's rows in
// turn, a short span sharing them with the next rows'. The spans of eight rows and the values at
// their first pixels are worked out at once, a row a lane; each lane then takes its row's values
// by a lane permute and its distance from the row's first pixel, so that a span joins the lanes
// for a few instructions. Each span's lanes are moved down to its first pixel to be written; as
// in octSpan, eight pixels are read and written back where the row has them.
template <bool ZTEST, bool MODULATE>
[[gnu::target("avx2")]] void CRasterizer::eightFill(const Setup& setup, int top, int bottom)
{
    const RowWalk& walk = setup.walk;
    const int rowEnd = std::min(walk.rowEnd, bottom);
    if (std::max(walk.rowStart, top) >= rowEnd)
    {
        return;
    }
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 dz = _mm256_set1_ps(setup.ddx[ATTR_Z]);
    const __m256 dq = _mm256_set1_ps(setup.ddx[ATTR_Q]);
    const __m256 ds = _mm256_set1_ps(setup.ddx[ATTR_S]);
    const __m256 dt = _mm256_set1_ps(setup.ddx[ATTR_T]);
    const __m256 scaleU = _mm256_set1_ps(setup.texWidth * 256.0f);
    const __m256 scaleV = _mm256_set1_ps(setup.texHeight * 256.0f);
    // Colours step in 16.16 fixed point, wrapping as the plain loop's steps would: a pixel's value
    // is its span's first plus its distance from there times the step.
    const __m256i stepR = _mm256_set1_epi32(colourFixed(setup.ddx[ATTR_R]));
    const __m256i stepG = _mm256_set1_epi32(colourFixed(setup.ddx[ATTR_G]));
    const __m256i stepB = _mm256_set1_epi32(colourFixed(setup.ddx[ATTR_B]));
    const bool writeDepth = ZTEST && setup.zWrite;
    const int width = m_target.width;
    const int widthLog2 = m_texture->widthLog2;
    const int heightLog2 = m_texture->heightLog2;
    const int* texels = reinterpret_cast<const int*>(m_texture->levels[0]);
    const __m256i zero = _mm256_setzero_si256();

    // The rows of the chunk, a row a lane: their spans, and the values at their first pixels.
    RowChunk chunk;
    __m256 zFirst = _mm256_setzero_ps();
    __m256 qFirst = zFirst;
    __m256 sFirst = zFirst;
    __m256 tFirst = zFirst;
    __m256i rFirst = zero;
    __m256i gFirst = zero;
    __m256i bFirst = zero;
    // A span's share of the lanes: `count` lanes from `lane`, for its pixels from `pixels`.
    struct Segment
    {
        uint16_t* pixels;
        uint16_t* depths;
        int lane;
        int count;
        bool whole; // eight pixels from `pixels` lie on the row
    };
    Segment segments[8];
    int segmentCount = 0;
    int filled = 0;
    // Each lane's row within the chunk, its pixel's distance from its row's first pixel less the
    // lane, and the depth stored at its pixel.
    __m256i slots = zero;
    __m256i fromFirst = zero;
    __m256i stored = zero;

    // Shades the filled lanes that pass the z test and writes them to their spans' places.
    const auto shade = [&]() __attribute__((target("avx2"), always_inline))
    {
        const __m256i k = _mm256_add_epi32(fromFirst, lanes);
        const __m256 kf = _mm256_cvtepi32_ps(k);
        __m256i pass = _mm256_cmpgt_epi32(_mm256_set1_epi32(filled), lanes);
        __m256i depth = zero;
        if constexpr (ZTEST)
        {
            depth = depth8(
                _mm256_add_ps(_mm256_permutevar8x32_ps(zFirst, slots), _mm256_mul_ps(kf, dz)));
            pass = _mm256_andnot_si256(_mm256_cmpgt_epi32(depth, stored), pass);
            if (_mm256_testz_si256(pass, pass))
            {
                return;
            }
        }
        const __m256 w = _mm256_div_ps(
            _mm256_set1_ps(1.0f),
            _mm256_add_ps(_mm256_permutevar8x32_ps(qFirst, slots), _mm256_mul_ps(kf, dq)));
        QuadLanes8 quad;
        quad.wu = centredTexelFixed8(
            _mm256_add_ps(_mm256_permutevar8x32_ps(sFirst, slots), _mm256_mul_ps(kf, ds)), w,
            scaleU);
        quad.wv = centredTexelFixed8(
            _mm256_add_ps(_mm256_permutevar8x32_ps(tFirst, slots), _mm256_mul_ps(kf, dt)), w,
            scaleV);
        wrappedTexels8(texels, quad.wu, quad.wv, widthLog2, heightLog2, pass, quad);
        __m256i redBlue;
        __m256i alphaGreen;
        bilinearPairs8(quad, redBlue, alphaGreen);
        if constexpr (MODULATE)
        {
            modulatePairs8(
                _mm256_add_epi32(_mm256_permutevar8x32_epi32(rFirst, slots),
                                 _mm256_mullo_epi32(k, stepR)),
                _mm256_add_epi32(_mm256_permutevar8x32_epi32(gFirst, slots),
                                 _mm256_mullo_epi32(k, stepG)),
                _mm256_add_epi32(_mm256_permutevar8x32_epi32(bFirst, slots),
                                 _mm256_mullo_epi32(k, stepB)),
                redBlue, alphaGreen);
        }
        const __m256i c565 = pack565Pairs8(redBlue, alphaGreen);
        if (segmentCount == 1)
        {
            store8(segments[0].pixels, writeDepth ? segments[0].depths : nullptr, 0,
                   segments[0].count, segments[0].whole, c565, depth, pass);
            return;
        }
        // Each span's lanes are moved down to lane 0 by a byte shuffle: byte j of the control
        // from 2 lane on is j + 2 lane, or none past the last lane; its first `count` 16-bit
        // lanes are kept.
        alignas(16) static constexpr uint8_t DOWN[32] = {
            0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,
            11,   12,   13,   14,   15,   0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
            0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
        static constexpr int16_t FIRST[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
        const __m256i both = _mm256_permute4x64_epi64(_mm256_packus_epi32(c565, depth), 0xD8);
        const __m128i colour = _mm256_castsi256_si128(both);
        const __m128i newDepth = _mm256_extracti128_si256(both, 1);
        const __m128i keep = narrow8(_mm256_srli_epi32(pass, 16));
        for (int i = 0; i < segmentCount; ++i)
        {
            const Segment& segment = segments[i];
            const __m128i down =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(DOWN + 2 * segment.lane));
            const __m128i kept = _mm_and_si128(
                _mm_shuffle_epi8(keep, down),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(FIRST + 8 - segment.count)));
            store8x16(segment.pixels, writeDepth ? segment.depths : nullptr, 0, segment.count,
                      segment.whole, _mm_shuffle_epi8(colour, down),
                      _mm_shuffle_epi8(newDepth, down), kept);
        }
    };
    const auto flush = [&]() __attribute__((target("avx2"), always_inline))
    {
        if (filled > 0)
        {
            shade();
        }
        filled = 0;
        segmentCount = 0;
    };
    // Lanes from `from` on, as a mask: FROM + 8 - from.
    alignas(32) static constexpr int32_t FROM[16] = {0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1};
    const auto lanesFrom = [&](int from) __attribute__((target("avx2"), always_inline))
    { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(FROM + 8 - from)); };

    int chunkRow = 0;
    for (int y = std::max(walk.rowStart, top); y < rowEnd; ++y)
    {
        if (y == std::max(walk.rowStart, top) || y - chunkRow >= 8)
        {
            flush();
            chunkRow = y;
            rowChunk(walk, y, width, setup.base, setup.ddx, setup.ddy, setup.originX,
                     setup.originY, false, chunk);
            zFirst = _mm256_load_ps(chunk.values[0]);
            qFirst = _mm256_load_ps(chunk.values[1]);
            sFirst = _mm256_load_ps(chunk.values[2]);
            tFirst = _mm256_load_ps(chunk.values[3]);
            rFirst = _mm256_load_si256(reinterpret_cast<const __m256i*>(chunk.colours[0]));
            gFirst = _mm256_load_si256(reinterpret_cast<const __m256i*>(chunk.colours[1]));
            bFirst = _mm256_load_si256(reinterpret_cast<const __m256i*>(chunk.colours[2]));
        }
        const int slot = y - chunkRow;
        const int first = chunk.first[slot];
        uint16_t* rowPixels =
            reinterpret_cast<uint16_t*>(m_target.bits + static_cast<size_t>(y) * m_target.pitch);
        uint16_t* rowDepths =
            ZTEST ? reinterpret_cast<uint16_t*>(m_depth.bits + static_cast<size_t>(y) * m_depth.pitch)
                  : nullptr;
        for (int x = first; x < chunk.last[slot];)
        {
            const int n = std::min(chunk.last[slot] - x, 8 - filled);
            const __m256i mask = _mm256_andnot_si256(lanesFrom(filled + n), lanesFrom(filled));
            slots = _mm256_blendv_epi8(slots, _mm256_set1_epi32(slot), mask);
            fromFirst = _mm256_blendv_epi8(fromFirst, _mm256_set1_epi32(x - first - filled), mask);
            Segment& segment = segments[segmentCount++];
            segment.pixels = rowPixels + x;
            segment.depths = ZTEST ? rowDepths + x : nullptr;
            segment.lane = filled;
            segment.count = n;
            segment.whole = x + 8 <= width;
            if constexpr (ZTEST)
            {
                // The span's stored depths moved up to its lanes.
                const __m256i depths = row8(segment.depths, 0, n, segment.whole);
                stored = _mm256_blendv_epi8(
                    stored,
                    _mm256_permutevar8x32_epi32(depths,
                                                _mm256_sub_epi32(lanes, _mm256_set1_epi32(filled))),
                    mask);
            }
            filled += n;
            x += n;
            if (filled == 8)
            {
                flush();
            }
        }
    }
    flush();
}

CRasterizer::FillFunction CRasterizer::eightFillOf(bool zTest, bool modulate)
{
    static constexpr FillFunction FILLS[] = {
        &CRasterizer::eightFill<false, false>, &CRasterizer::eightFill<true, false>,
        &CRasterizer::eightFill<false, true>, &CRasterizer::eightFill<true, true>};
    return FILLS[(zTest ? 1 : 0) | (modulate ? 2 : 0)];
}
#endif
