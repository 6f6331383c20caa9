// The eight-pixel fill (AVX2): a narrow triangle's rows share the eight lanes.
#include "platform/raster/RasterAvx2.h"

using namespace raster;

#if defined(__x86_64__)
// octSpan's single-level, wrapped, bilinear spans with no fog or blending, drawn a triangle at a
// time (rows top to bottom): the eight lanes are filled with the pixels of the triangle's rows in
// turn, a short span sharing them with the next rows', each lane starting from its own span's
// values, as sixteenFill does with sixteen. The spans of eight rows are worked out at once. Each
// span's lanes are moved down to its first pixel to be written; as in octSpan, eight pixels are
// read and written back where the row has them.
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
    const __m256 texWidth = _mm256_set1_ps(setup.texWidth);
    const __m256 texHeight = _mm256_set1_ps(setup.texHeight);
    // Colours step in 16.16 fixed point, wrapping as the plain loop's steps would: a lane's value
    // is its span's first plus its distance from there times the step.
    uint32_t colourSteps[3];
    __m256i laneSteps[3];
    __m256i eightSteps[3];
    for (int i = 0; i < 3; ++i)
    {
        colourSteps[i] = static_cast<uint32_t>(colourFixed(setup.ddx[ATTR_R + i]));
        laneSteps[i] =
            _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(colourSteps[i])));
        eightSteps[i] = _mm256_set1_epi32(static_cast<int>(8u * colourSteps[i]));
    }
    const bool writeDepth = ZTEST && setup.zWrite;
    const int width = m_target.width;
    const int widthLog2 = m_texture->widthLog2;
    const __m256i maskU = _mm256_set1_epi32((1 << widthLog2) - 1);
    const __m256i maskV = _mm256_set1_epi32((1 << m_texture->heightLog2) - 1);
    const int* texels = reinterpret_cast<const int*>(m_texture->levels[0]);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi32(128);

    // A span's share of the lanes: `count` lanes from `lane`, for its pixels from `pixels`.
    struct Segment
    {
        uint16_t* pixels;
        uint16_t* depths;
        int lane;
        int count;
        bool whole; // eight pixels from `pixels` lie on the row
    };
    RowChunk chunk;
    int y = std::max(walk.rowStart, top) - 1;
    int chunkRow = y - 7;
    int slot = 0;
    int x = 0; // the rest of row y's span, x to xEnd
    int xEnd = 0;
    uint16_t* rowPixels = nullptr;
    uint16_t* rowDepths = nullptr;
    // Each lane's span's values at its first pixel (lanes beyond those filled hold stale ones,
    // never used), and a lane's pixel less its span's first, less the lane.
    __m256 z0 = _mm256_setzero_ps();
    __m256 q0 = z0;
    __m256 s0 = z0;
    __m256 t0 = z0;
    __m256i r0 = zero;
    __m256i g0 = zero;
    __m256i b0 = zero;
    __m256i kOffset = zero;
    // The texel coordinates (in 1/256 texel) of the lanes' pixels, `ahead` sets of eight on.
    const auto texelCoordinates = [&](int ahead, __m256i& u, __m256i& v)
        __attribute__((target("avx2"), always_inline))
    {
        const __m256 k = _mm256_cvtepi32_ps(
            _mm256_add_epi32(_mm256_add_epi32(lanes, kOffset), _mm256_set1_epi32(8 * ahead)));
        const __m256 q = _mm256_add_ps(q0, _mm256_mul_ps(k, dq));
        const __m256 w = _mm256_div_ps(_mm256_set1_ps(1.0f), q);
        const __m256 sq = _mm256_add_ps(s0, _mm256_mul_ps(k, ds));
        const __m256 tq = _mm256_add_ps(t0, _mm256_mul_ps(k, dt));
        u = toTexelFixed8(_mm256_mul_ps(_mm256_mul_ps(sq, w), texWidth));
        v = toTexelFixed8(_mm256_mul_ps(_mm256_mul_ps(tq, w), texHeight));
    };
    // The z test of the first `filled` lanes against their stored depths: the depths they would
    // write and the lanes that pass; false where none does.
    const auto depthTest = [&](int filled, __m256i stored, __m256i& depth, __m256i& pass)
        __attribute__((target("avx2"), always_inline))
    {
        pass = _mm256_cmpgt_epi32(_mm256_set1_epi32(filled), lanes);
        depth = zero;
        if constexpr (ZTEST)
        {
            const __m256 k = _mm256_cvtepi32_ps(_mm256_add_epi32(lanes, kOffset));
            depth = depth8(_mm256_add_ps(z0, _mm256_mul_ps(k, dz)));
            pass = _mm256_andnot_si256(_mm256_cmpgt_epi32(depth, stored), pass);
            return !_mm256_testz_si256(pass, pass);
        }
        return true;
    };
    // Shades the lanes that pass from their texel coordinates and writes them to the spans'
    // places.
    const auto shade = [&](__m256i depth, __m256i pass, const Segment* segments, int segmentCount,
                           __m256i u, __m256i v) __attribute__((target("avx2"), always_inline))
    {
        __m256i redBlue;
        __m256i alphaGreen;
        // bilinearPairs8 takes the weights from the coordinates' low bytes.
        QuadLanes8 quad;
        quad.wu = _mm256_sub_epi32(u, half); // texel centres sit half a texel in
        quad.wv = _mm256_sub_epi32(v, half);
        wrappedTexels8(texels, quad.wu, quad.wv, maskU, maskV, widthLog2, quad);
        bilinearPairs8(quad, redBlue, alphaGreen);
        if constexpr (MODULATE)
        {
            modulatePairs8(_mm256_add_epi32(r0, laneSteps[0]), _mm256_add_epi32(g0, laneSteps[1]),
                           _mm256_add_epi32(b0, laneSteps[2]), redBlue, alphaGreen);
        }
        const __m256i c565 = pack565Pairs8(redBlue, alphaGreen);
        if (segmentCount == 1 && segments[0].lane == 0)
        {
            store8(segments[0].pixels, writeDepth ? segments[0].depths : nullptr, 0,
                   segments[0].count, segments[0].whole, c565, depth, pass);
            return;
        }
        // Each span's lanes are moved down to lane 0 by a byte shuffle: byte j of the control
        // from 2 lane on is j + 2 lane, or none past the last lane.
        alignas(16) static constexpr uint8_t DOWN[32] = {
            0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,
            11,   12,   13,   14,   15,   0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
            0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
        const __m128i colour = narrow8(c565);
        const __m128i newDepth = narrow8(depth);
        const __m128i keep = narrow8(_mm256_srli_epi32(pass, 16));
        for (int i = 0; i < segmentCount; ++i)
        {
            const Segment& segment = segments[i];
            const __m128i down =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(DOWN + 2 * segment.lane));
            const __m128i kept =
                _mm_and_si128(_mm_shuffle_epi8(keep, down),
                              _mm_cmpgt_epi16(_mm_set1_epi16(static_cast<short>(segment.count)),
                                              _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7)));
            store8x16(segment.pixels, writeDepth ? segment.depths : nullptr, 0, segment.count,
                      segment.whole, _mm_shuffle_epi8(colour, down),
                      _mm_shuffle_epi8(newDepth, down), kept);
        }
    };
    for (;;)
    {
        __m256i stored = zero;
        Segment segments[8];
        int segmentCount = 0;
        int filled = 0;
        while (filled < 8)
        {
            while (x == xEnd && ++y < rowEnd)
            {
                if (y - chunkRow >= 8)
                {
                    chunkRow = y;
                    rowChunk(walk, y, width, setup.base, setup.ddx, setup.ddy, setup.originX,
                             setup.originY, false, chunk);
                }
                slot = y - chunkRow;
                rowPixels = reinterpret_cast<uint16_t*>(m_target.bits +
                                                        static_cast<size_t>(y) * m_target.pitch);
                rowDepths = ZTEST ? reinterpret_cast<uint16_t*>(
                                        m_depth.bits + static_cast<size_t>(y) * m_depth.pitch)
                                  : nullptr;
                x = chunk.first[slot];
                xEnd = std::max(chunk.last[slot], x);
            }
            if (y >= rowEnd)
            {
                break;
            }
            const int n = std::min(xEnd - x, 8 - filled);
            const __m256i mask =
                _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(filled), lanes),
                                    _mm256_cmpgt_epi32(_mm256_set1_epi32(filled + n), lanes));
            const __m256 maskPs = _mm256_castsi256_ps(mask);
            z0 = _mm256_blendv_ps(z0, _mm256_set1_ps(chunk.values[0][slot]), maskPs);
            q0 = _mm256_blendv_ps(q0, _mm256_set1_ps(chunk.values[1][slot]), maskPs);
            s0 = _mm256_blendv_ps(s0, _mm256_set1_ps(chunk.values[2][slot]), maskPs);
            t0 = _mm256_blendv_ps(t0, _mm256_set1_ps(chunk.values[3][slot]), maskPs);
            const auto fromLaneZero = static_cast<uint32_t>(x - chunk.first[slot] - filled);
            const auto colourAt = [&](int i)
            {
                return static_cast<int>(static_cast<uint32_t>(chunk.colours[i][slot]) +
                                        fromLaneZero * colourSteps[i]);
            };
            r0 = _mm256_blendv_epi8(r0, _mm256_set1_epi32(colourAt(0)), mask);
            g0 = _mm256_blendv_epi8(g0, _mm256_set1_epi32(colourAt(1)), mask);
            b0 = _mm256_blendv_epi8(b0, _mm256_set1_epi32(colourAt(2)), mask);
            kOffset = _mm256_blendv_epi8(kOffset, _mm256_set1_epi32(static_cast<int>(fromLaneZero)),
                                         mask);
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
            if (n == 8)
            {
                // A row's whole sets of eight: the lanes only step on between them. A set that
                // passes the z test works out the next set's texel coordinates before it is
                // shaded; one that fails works out none.
                __m256i u = zero;
                __m256i v = zero;
                bool ahead = false; // u and v hold this set's coordinates
                for (;;)
                {
                    const bool more = xEnd - x >= 8;
                    __m256i depth;
                    __m256i pass;
                    if (depthTest(8, stored, depth, pass))
                    {
                        if (!ahead)
                        {
                            texelCoordinates(0, u, v);
                        }
                        __m256i uNext = zero;
                        __m256i vNext = zero;
                        if (more)
                        {
                            texelCoordinates(1, uNext, vNext);
                        }
                        shade(depth, pass, segments, 1, u, v);
                        u = uNext;
                        v = vNext;
                        ahead = more;
                    }
                    else
                    {
                        ahead = false;
                    }
                    if (!more)
                    {
                        break;
                    }
                    kOffset = _mm256_add_epi32(kOffset, _mm256_set1_epi32(8));
                    r0 = _mm256_add_epi32(r0, eightSteps[0]);
                    g0 = _mm256_add_epi32(g0, eightSteps[1]);
                    b0 = _mm256_add_epi32(b0, eightSteps[2]);
                    segment.pixels += 8;
                    segment.whole = x + 8 <= width;
                    if constexpr (ZTEST)
                    {
                        segment.depths += 8;
                        stored = row8(segment.depths, 0, 8, segment.whole);
                    }
                    x += 8;
                }
                filled = 0;
                segmentCount = 0;
                stored = zero;
            }
        }
        if (filled == 0)
        {
            return;
        }
        __m256i depth;
        __m256i pass;
        if (depthTest(filled, stored, depth, pass))
        {
            __m256i u;
            __m256i v;
            texelCoordinates(0, u, v);
            shade(depth, pass, segments, segmentCount, u, v);
        }
    }
}

CRasterizer::FillFunction CRasterizer::eightFillOf(bool zTest, bool modulate)
{
    static constexpr FillFunction FILLS[] = {
        &CRasterizer::eightFill<false, false>, &CRasterizer::eightFill<true, false>,
        &CRasterizer::eightFill<false, true>, &CRasterizer::eightFill<true, true>};
    return FILLS[(zTest ? 1 : 0) | (modulate ? 2 : 0)];
}
#endif
