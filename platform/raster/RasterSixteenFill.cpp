// The sixteen-pixel fill (AVX-512): a triangle's rows share the sixteen lanes.
#include "platform/raster/RasterAvx512.h"

using namespace raster;

#if defined(__x86_64__)
// octSpan's bilinear spans, single-level and wrapped or trilinear (no
// blending), and colourSpan's untextured ones (TEXTURED false: the diffuse
// colour clamped a channel), sixteen pixels at a time for processors with
// AVX-512: the same values, lane for lane. The sixteen lanes are filled with
// the pixels of the triangle's rows in turn, a short span sharing them with the
// next rows', each lane starting from its own span's values; the spans of eight
// rows are worked out at once. Each span's pixels are read and written under
// their lanes' mask, so no pixel beyond it is touched.
template <bool ZTEST, bool MODULATE, bool MIPPED, bool FOG, bool TEXTURED>
[[gnu::target("avx512f,avx512bw,avx512dq,avx512vl")]] void
CRasterizer::sixteenFill(const Setup& setup, int top, int bottom)
{
    const RowWalk& walk = setup.walk;
    const int rowEnd = std::min(walk.rowEnd, bottom);
    if (std::max(walk.rowStart, top) >= rowEnd)
    {
        return;
    }
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512 dz = _mm512_set1_ps(setup.ddx[ATTR_Z]);
    const __m512 dq = _mm512_set1_ps(setup.ddx[ATTR_Q]);
    const __m512 ds = _mm512_set1_ps(setup.ddx[ATTR_S]);
    const __m512 dt = _mm512_set1_ps(setup.ddx[ATTR_T]);
    const __m512 texWidth = _mm512_set1_ps(setup.texWidth);
    const __m512 texHeight = _mm512_set1_ps(setup.texHeight);
    const __m512 texWidth256 = _mm512_set1_ps(setup.texWidth * 256.0f);
    const __m512 texHeight256 = _mm512_set1_ps(setup.texHeight * 256.0f);
    // Colours and fog step in 16.16 fixed point, wrapping as the plain loop's
    // steps would: a lane's value is its span's first plus its distance from
    // there times the step, the lane's own share of that (lane times step) added
    // last.
    uint32_t colourSteps[4];
    __m512i laneSteps[4];
    __m512i sixteenSteps[4];
    for (int i = 0; i < 4; ++i)
    {
        colourSteps[i] =
            static_cast<uint32_t>(colourFixed(setup.ddx[i < 3 ? ATTR_R + i : ATTR_FOG]));
        laneSteps[i] =
            _mm512_mullo_epi32(lanes, _mm512_set1_epi32(static_cast<int>(colourSteps[i])));
        sixteenSteps[i] = _mm512_set1_epi32(static_cast<int>(16u * colourSteps[i]));
    }
    const __m512i fogColour = _mm512_unpacklo_epi8(
        _mm512_set1_epi32(static_cast<int>(m_state.fogColor)), _mm512_setzero_si512());

    const bool writeDepth = ZTEST && setup.zWrite;
    const RasterTexture none;
    const RasterTexture& texture = TEXTURED ? *m_texture : none;
    const int widthLog2 = texture.widthLog2;
    const __m512i maskU = _mm512_set1_epi32((1 << widthLog2) - 1);
    const __m512i maskV = _mm512_set1_epi32((1 << texture.heightLog2) - 1);
    const int* texels = reinterpret_cast<const int*>(texture.levels[0]);
    const __m512i topLevel = _mm512_set1_epi32(texture.levelCount - 1);
    const bool clampU = m_state.addressU == D3DTADDRESS_CLAMP;
    const bool clampV = m_state.addressV == D3DTADDRESS_CLAMP;
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i byteMask = _mm512_set1_epi32(0xFF);
    const __m512i half = _mm512_set1_epi32(128);
    const __m512i full = _mm512_set1_epi16(255);
    const __m512i zero = _mm512_setzero_si512();

    // A span's share of the lanes, and where lane 0 would fall on its row (pixels
    // before the span are never touched: their lanes are masked).
    struct Segment
    {
        uint16_t* pixels;
        uint16_t* depths;
        __mmask16 lanes;
    };
    const auto laneZero = [](uint16_t* row, int x, int lane)
    {
        return reinterpret_cast<uint16_t*>(reinterpret_cast<uintptr_t>(row + x) -
                                           sizeof(uint16_t) * static_cast<size_t>(lane));
    };
    RowChunk chunk;
    int y = std::max(walk.rowStart, top) - 1;
    int chunkRow = y - 7;
    int slot = 0;
    int x = 0; // the rest of row y's span, x to xEnd
    int xEnd = 0;
    uint16_t* rowPixels = nullptr;
    uint16_t* rowDepths = nullptr;
    float lodRow = 0.0f;
    float lodRowStep = 0.0f;
    // Each lane's span's values at its first pixel (lanes beyond those filled
    // hold stale ones, never used).
    __m512 z0 = _mm512_setzero_ps();
    __m512 q0 = z0;
    __m512 s0 = z0;
    __m512 t0 = z0;
    __m512 lod0 = z0;
    __m512 lodStep = z0;
    __m512i r0 = zero;
    __m512i g0 = zero;
    __m512i b0 = zero;
    __m512i fog0 = zero;
    __m512i kOffset = zero; // a lane's pixel less its span's first, less the lane
    // The texture coordinates of the lanes' pixels (k from their spans' first).
    const auto coordinates = [&](__m512 k, __m512 & su, __m512 & tv)
        __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"), always_inline))
    {
        const __m512 q = _mm512_add_ps(q0, _mm512_mul_ps(k, dq));
        const __m512 w = _mm512_div_ps(_mm512_set1_ps(1.0f), q);
        su = _mm512_mul_ps(_mm512_add_ps(s0, _mm512_mul_ps(k, ds)), w);
        tv = _mm512_mul_ps(_mm512_add_ps(t0, _mm512_mul_ps(k, dt)), w);
    };
    // The texels t of the top level, wrapped, around coordinates su, tv, and
    // those coordinates in 1/256 texel less half a texel (texel centres sit half
    // a texel in). Wrapped, the coordinates may keep toTexelFixed's bias (a whole
    // number of widths and heights of any texture).
    const auto topLevelQuad = [&](__m512 su, __m512 tv, __mmask16 active, __m512i(&t)[4],
                                  __m512i & lu, __m512i & lv)
        __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"), always_inline))
    {
        lu = _mm512_sub_epi32(biasedTexelFixed16(su, texWidth256), half);
        lv = _mm512_sub_epi32(biasedTexelFixed16(tv, texHeight256), half);
        const __m512i iu = _mm512_srai_epi32(lu, 8);
        const __m512i iv = _mm512_srai_epi32(lv, 8);
        quad16(texels, widthLog2, active, _mm512_and_si512(iu, maskU),
               _mm512_and_si512(_mm512_add_epi32(iu, one), maskU), _mm512_and_si512(iv, maskV),
               _mm512_and_si512(_mm512_add_epi32(iv, one), maskV), t);
    };
    // Writes the lanes' pixels that pass, and their depths where asked, to the
    // spans' places.
    const auto write = [&](__m256i colour, __m256i depth, __mmask16 pass, const Segment* segments,
                           int segmentCount)
        __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"), always_inline))
    {
        for (int i = 0; i < segmentCount; ++i)
        {
            const auto keep = static_cast<__mmask16>(segments[i].lanes & pass);
            _mm256_mask_storeu_epi16(segments[i].pixels, keep, colour);
            if (writeDepth)
            {
                _mm256_mask_storeu_epi16(segments[i].depths, keep, depth);
            }
        }
    };
    // Shades the first `filled` lanes, their depths stored as given, and writes
    // the pixels that pass to the spans' places. Single-level spans may be given
    // their texture coordinates (su, tv), worked out ahead.
    const auto shade = [&](int filled, __m256i stored, const Segment* segments, int segmentCount,
                           const __m512* given = nullptr)
        __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"), always_inline))
    {
        const __mmask16 active = firstLanes16(filled);
        const __m512i kLanes = _mm512_add_epi32(lanes, kOffset);
        const __m512 k = _mm512_cvtepi32_ps(kLanes);
        __mmask16 pass = active;
        __m256i depth = _mm256_setzero_si256();
        if constexpr (ZTEST)
        {
            const __m512 z = _mm512_add_ps(z0, _mm512_mul_ps(k, dz));
            const __m512 zc =
                _mm512_max_ps(_mm512_min_ps(_mm512_set1_ps(1.0f), z), _mm512_setzero_ps());
            depth = _mm512_cvtepi32_epi16(_mm512_cvttps_epi32(
                _mm512_add_ps(_mm512_mul_ps(zc, _mm512_set1_ps(65535.0f)), _mm512_set1_ps(0.5f))));
            pass = _mm256_mask_cmple_epu16_mask(active, depth, stored);
        }
        if (pass == 0)
        {
            return;
        }
        if constexpr (TEXTURED && !MIPPED && !FOG)
        {
            __m512 su;
            __m512 tv;
            if (given != nullptr)
            {
                su = given[0];
                tv = given[1];
            }
            else
            {
                coordinates(k, su, tv);
            }
            __m512i t[4];
            __m512i lu;
            __m512i lv;
            topLevelQuad(su, tv, active, t, lu, lv);
            __m512i redBlue;
            __m512i alphaGreen;
            bilinearPairs16(t, weightPairs16(lu), weightPairs16(lv), redBlue, alphaGreen);
            if constexpr (MODULATE)
            {
                __m512i diffuseRedBlue;
                __m512i diffuseGreen;
                diffusePairs16(_mm512_add_epi32(r0, laneSteps[0]),
                               _mm512_add_epi32(g0, laneSteps[1]),
                               _mm512_add_epi32(b0, laneSteps[2]), diffuseRedBlue, diffuseGreen);
                redBlue = mul255x32(redBlue, diffuseRedBlue);
                alphaGreen = mul255x32(alphaGreen, diffuseGreen);
            }
            write(pack565Pairs16(redBlue, alphaGreen), depth, pass, segments, segmentCount);
            return;
        }

        // The diffuse colour clamped a channel, laid out as bilinear16 gives
        // texels: pixels 0, 1 of each 128-bit lane in diffuseLow, 2, 3 in
        // diffuseHigh, blue, green, red, then 0 for alpha (a 565 target keeps
        // none).
        const __m512i r = _mm512_srai_epi32(_mm512_add_epi32(r0, laneSteps[0]), 16);
        const __m512i g = _mm512_srai_epi32(_mm512_add_epi32(g0, laneSteps[1]), 16);
        const __m512i b = _mm512_srai_epi32(_mm512_add_epi32(b0, laneSteps[2]), 16);
        const __m512i blueRed = _mm512_packus_epi32(b, r);
        const __m512i green = _mm512_packus_epi32(g, zero);
        const __m512i blueGreen = _mm512_unpacklo_epi16(blueRed, green);
        const __m512i redNone = _mm512_unpackhi_epi16(blueRed, green);
        const __m512i diffuseLow =
            _mm512_min_epu16(_mm512_unpacklo_epi32(blueGreen, redNone), full);
        const __m512i diffuseHigh =
            _mm512_min_epu16(_mm512_unpackhi_epi32(blueGreen, redNone), full);
        __m512i lo = diffuseLow;
        __m512i hi = diffuseHigh;
        if constexpr (TEXTURED)
        {
            __m512 su;
            __m512 tv;
            coordinates(k, su, tv);
            if constexpr (MIPPED)
            {
                const __m512i u = toTexelFixed16(_mm512_mul_ps(su, texWidth));
                const __m512i v = toTexelFixed16(_mm512_mul_ps(tv, texHeight));
                // spanLoop's choice of levels and weight: below level 0 or at the top
                // level, one bilinear sample (a weight of 0 gives the first sample
                // exactly).
                const __m512 lod = _mm512_add_ps(lod0, _mm512_mul_ps(k, lodStep));
                const __m512 detail =
                    _mm512_min_ps(_mm512_set1_ps(static_cast<float>(MAX_RASTER_LEVELS)), lod);
                const __mmask16 positive =
                    _mm512_cmp_ps_mask(detail, _mm512_setzero_ps(), _CMP_GT_OQ);
                const __m512i level =
                    _mm512_maskz_min_epi32(positive, _mm512_cvttps_epi32(detail), topLevel);
                const __mmask16 between =
                    _mm512_mask_cmpgt_epi32_mask(positive & active, topLevel, level);
                const __m512i weight = _mm512_maskz_min_epi32(
                    between,
                    _mm512_cvttps_epi32(_mm512_mul_ps(
                        _mm512_sub_ps(detail, _mm512_cvtepi32_ps(level)), _mm512_set1_ps(256.0f))),
                    _mm512_set1_epi32(256));
                linearAt16(*m_texture, level, u, v, clampU, clampV, active, lo, hi);
                if (between != 0 && _mm512_test_epi32_mask(weight, weight) != 0)
                {
                    __m512i lo2;
                    __m512i hi2;
                    linearAt16(*m_texture, _mm512_min_epi32(_mm512_add_epi32(level, one), topLevel),
                               u, v, clampU, clampV, active, lo2, hi2);
                    lo = lerpFull32x16(lo, lo2, spread16<true>(weight));
                    hi = lerpFull32x16(hi, hi2, spread16<false>(weight));
                }
            }
            else
            {
                __m512i t[4];
                __m512i lu;
                __m512i lv;
                topLevelQuad(su, tv, active, t, lu, lv);
                bilinear16(t, _mm512_slli_epi32(_mm512_and_si512(lu, byteMask), 7),
                           _mm512_slli_epi32(_mm512_and_si512(lv, byteMask), 7), lo, hi);
            }
            if constexpr (MODULATE)
            {
                lo = mul255x32(lo, diffuseLow);
                hi = mul255x32(hi, diffuseHigh);
            }
        }
        if constexpr (FOG)
        {
            const __m512i fog = _mm512_add_epi32(fog0, laneSteps[3]);
            const __m512i f = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(fog, 16), zero),
                                               _mm512_set1_epi32(255));
            const __m512i fogLow = spread16<true>(f);
            const __m512i fogHigh = spread16<false>(f);
            lo = _mm512_add_epi16(mul255x32(lo, fogLow),
                                  mul255x32(fogColour, _mm512_sub_epi16(full, fogLow)));
            hi = _mm512_add_epi16(mul255x32(hi, fogHigh),
                                  mul255x32(fogColour, _mm512_sub_epi16(full, fogHigh)));
        }

        const __m512i c = _mm512_packus_epi16(lo, hi);
        const __m512i c565 = _mm512_ternarylogic_epi32(
            _mm512_and_si512(_mm512_srli_epi32(c, 8), _mm512_set1_epi32(0xF800)),
            _mm512_srli_epi32(c, 5), _mm512_set1_epi32(0x07E0),
            0xF8); // a | (b & c)
        const __m256i colour = _mm512_cvtepi32_epi16(_mm512_ternarylogic_epi32(
            c565, _mm512_srli_epi32(c, 3), _mm512_set1_epi32(0x001F), 0xF8));
        write(colour, depth, pass, segments, segmentCount);
    };
    for (;;)
    {
        __m256i stored = _mm256_setzero_si256();
        Segment segments[16];
        int segmentCount = 0;
        int filled = 0;
        while (filled < 16)
        {
            while (x == xEnd && ++y < rowEnd)
            {
                if (y - chunkRow >= 8)
                {
                    chunkRow = y;
                    rowChunk(walk, y, m_target.width, setup.base, setup.ddx, setup.ddy,
                             setup.originX, setup.originY, FOG, chunk);
                }
                slot = y - chunkRow;
                rowPixels = reinterpret_cast<uint16_t*>(m_target.bits +
                                                        static_cast<size_t>(y) * m_target.pitch);
                rowDepths = ZTEST ? reinterpret_cast<uint16_t*>(
                                        m_depth.bits + static_cast<size_t>(y) * m_depth.pitch)
                                  : nullptr;
                x = chunk.first[slot];
                xEnd = std::max(chunk.last[slot], x);
                if (MIPPED && x < xEnd)
                {
                    setup.lodRamp(static_cast<float>(y) + 0.5f, x, xEnd, lodRow, lodRowStep);
                }
            }
            if (y >= rowEnd)
            {
                break;
            }
            const int n = std::min(xEnd - x, 16 - filled);
            const auto mask = static_cast<__mmask16>(((1u << n) - 1u) << filled);
            z0 = _mm512_mask_mov_ps(z0, mask, _mm512_set1_ps(chunk.values[0][slot]));
            q0 = _mm512_mask_mov_ps(q0, mask, _mm512_set1_ps(chunk.values[1][slot]));
            s0 = _mm512_mask_mov_ps(s0, mask, _mm512_set1_ps(chunk.values[2][slot]));
            t0 = _mm512_mask_mov_ps(t0, mask, _mm512_set1_ps(chunk.values[3][slot]));
            const auto fromLaneZero = static_cast<uint32_t>(x - chunk.first[slot] - filled);
            const auto colourAt = [&](int i)
            {
                return static_cast<int>(static_cast<uint32_t>(chunk.colours[i][slot]) +
                                        fromLaneZero * colourSteps[i]);
            };
            r0 = _mm512_mask_mov_epi32(r0, mask, _mm512_set1_epi32(colourAt(0)));
            g0 = _mm512_mask_mov_epi32(g0, mask, _mm512_set1_epi32(colourAt(1)));
            b0 = _mm512_mask_mov_epi32(b0, mask, _mm512_set1_epi32(colourAt(2)));
            if constexpr (FOG)
            {
                fog0 = _mm512_mask_mov_epi32(fog0, mask, _mm512_set1_epi32(colourAt(3)));
            }
            if constexpr (MIPPED)
            {
                lod0 = _mm512_mask_mov_ps(lod0, mask, _mm512_set1_ps(lodRow));
                lodStep = _mm512_mask_mov_ps(lodStep, mask, _mm512_set1_ps(lodRowStep));
            }
            kOffset = _mm512_mask_mov_epi32(kOffset, mask,
                                            _mm512_set1_epi32(static_cast<int>(fromLaneZero)));
            Segment& segment = segments[segmentCount++];
            segment.lanes = mask;
            segment.pixels = laneZero(rowPixels, x, filled);
            segment.depths = nullptr;
            if constexpr (ZTEST)
            {
                segment.depths = laneZero(rowDepths, x, filled);
                stored = _mm256_mask_loadu_epi16(stored, mask, segment.depths);
            }
            filled += n;
            x += n;
            if (n == 16)
            {
                // A row's whole sets of sixteen: the lanes only step on between them.
                // Single-level spans work out each set's texture coordinates before
                // the set ahead of it is shaded, so that their chain (a division)
                // overlaps that set's texel reads and blends.
                constexpr bool AHEAD = TEXTURED && !MIPPED && !FOG;
                const auto kAhead = [&](int steps)
                    __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"), always_inline))
                {
                    return _mm512_cvtepi32_ps(_mm512_add_epi32(_mm512_add_epi32(lanes, kOffset),
                                                               _mm512_set1_epi32(16 * steps)));
                };
                __m512 ahead[2] = {_mm512_setzero_ps(), _mm512_setzero_ps()};
                if constexpr (AHEAD)
                {
                    coordinates(kAhead(0), ahead[0], ahead[1]);
                }
                while (xEnd - x >= 16)
                {
                    const __m512 given[2] = {ahead[0], ahead[1]};
                    if constexpr (AHEAD)
                    {
                        coordinates(kAhead(1), ahead[0], ahead[1]);
                    }
                    shade(16, stored, segments, 1, AHEAD ? given : nullptr);
                    kOffset = _mm512_add_epi32(kOffset, _mm512_set1_epi32(16));
                    r0 = _mm512_add_epi32(r0, sixteenSteps[0]);
                    g0 = _mm512_add_epi32(g0, sixteenSteps[1]);
                    b0 = _mm512_add_epi32(b0, sixteenSteps[2]);
                    if constexpr (FOG)
                    {
                        fog0 = _mm512_add_epi32(fog0, sixteenSteps[3]);
                    }
                    segment.pixels += 16;
                    if constexpr (ZTEST)
                    {
                        segment.depths += 16;
                        stored =
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(segment.depths));
                    }
                    x += 16;
                }
            }
        }
        if (filled == 0)
        {
            return;
        }
        shade(filled, stored, segments, segmentCount);
    }
}

CRasterizer::FillFunction CRasterizer::sixteenFillOf(bool textured, size_t choices)
{
    static constexpr auto TEXTURED_FILLS = []<size_t... CHOICES>(std::index_sequence<CHOICES...>)
    {
        return std::array{
            &CRasterizer::sixteenFill<(CHOICES & 1) != 0, (CHOICES & 2) != 0, (CHOICES & 4) != 0,
                                      (CHOICES & 8) != 0, true>...};
    }
    (std::make_index_sequence<16>());
    // Untextured: the choices' modulation and levels do not apply.
    static constexpr auto COLOUR_FILLS = []<size_t... CHOICES>(std::index_sequence<CHOICES...>)
    {
        return std::array{&CRasterizer::sixteenFill<(CHOICES & 1) != 0, false, false,
                                                    (CHOICES & 8) != 0, false>...};
    }
    (std::make_index_sequence<16>());
    return (textured ? TEXTURED_FILLS : COLOUR_FILLS)[choices];
}
#endif
