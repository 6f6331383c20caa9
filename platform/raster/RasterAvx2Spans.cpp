// The eight-pixel spans (AVX2): textured, bilinear or trilinear, fogged and blended the common
// way, and the untextured Gouraud ones.
#include "platform/raster/RasterAvx2.h"

using namespace raster;

#if defined(__x86_64__)
// quadSpan on eight pixels at a time, for processors with AVX2; the same
// values, lane for lane. MIPPED: trilinear spans, every pixel at its own pair
// of levels, as spanLoop samples them. FOG: fogged as spanLoop fogs. BLEND:
// modulated spans laid over the target by their alpha (the texel's, or that
// times the diffuse one; taken before the fog), as spanLoop blends them.
template <bool ZTEST, bool LINEAR, bool MODULATE, bool MIPPED, bool FOG, bool BLEND>
[[gnu::target("avx2")]] void CRasterizer::octSpan(const Setup& setup, int y, int x0, int x1)
{
    const float px = static_cast<float>(x0) + 0.5f;
    const float py = static_cast<float>(y) + 0.5f;

    const __m256 steps = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    const __m256 z0 = _mm256_set1_ps(setup.at(ATTR_Z, px, py));
    const __m256 q0 = _mm256_set1_ps(setup.at(ATTR_Q, px, py));
    const __m256 s0 = _mm256_set1_ps(setup.at(ATTR_S, px, py));
    const __m256 t0 = _mm256_set1_ps(setup.at(ATTR_T, px, py));
    const __m256 dz = _mm256_set1_ps(setup.ddx[ATTR_Z]);
    const __m256 dq = _mm256_set1_ps(setup.ddx[ATTR_Q]);
    const __m256 ds = _mm256_set1_ps(setup.ddx[ATTR_S]);
    const __m256 dt = _mm256_set1_ps(setup.ddx[ATTR_T]);
    const __m256 texWidth = _mm256_set1_ps(setup.texWidth);
    const __m256 texHeight = _mm256_set1_ps(setup.texHeight);
    float lod0 = 0.0f;
    float lodStep = 0.0f;
    if constexpr (MIPPED)
    {
        setup.lodRamp(py, x0, x1, lod0, lodStep);
    }
    const __m256 lodStart = _mm256_set1_ps(lod0);
    const __m256 lodSteps = _mm256_set1_ps(lodStep);
    const __m256i topLevel = _mm256_set1_epi32(m_texture->levelCount - 1);
    const bool clampU = m_state.addressU == D3DTADDRESS_CLAMP;
    const bool clampV = m_state.addressV == D3DTADDRESS_CLAMP;

    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i r, g, b, dr, dg, db;
    colourLanes8(setup.at(ATTR_R, px, py), setup.ddx[ATTR_R], r, dr);
    colourLanes8(setup.at(ATTR_G, px, py), setup.ddx[ATTR_G], g, dg);
    colourLanes8(setup.at(ATTR_B, px, py), setup.ddx[ATTR_B], b, db);
    __m256i f = _mm256_setzero_si256();
    __m256i df = f;
    if constexpr (FOG)
    {
        colourLanes8(setup.at(ATTR_FOG, px, py), setup.ddx[ATTR_FOG], f, df);
    }
    __m256i a = _mm256_setzero_si256();
    __m256i da = a;
    const bool alphaFromTexel = setup.alphaStage == StageKind::SELECT_TEXTURE;
    if constexpr (BLEND)
    {
        colourLanes8(setup.at(ATTR_A, px, py), setup.ddx[ATTR_A], a, da);
    }
    [[maybe_unused]] const __m256i fogColour = fogColour16(m_state.fogColor);

    uint16_t* pixels =
        reinterpret_cast<uint16_t*>(m_target.bits + static_cast<size_t>(y) * m_target.pitch);
    uint16_t* depths =
        ZTEST ? reinterpret_cast<uint16_t*>(m_depth.bits + static_cast<size_t>(y) * m_depth.pitch)
              : nullptr;
    const bool writeDepth = ZTEST && setup.zWrite;
    const int width = m_target.width;

    const int widthLog2 = m_texture->widthLog2;
    const __m256i maskU = _mm256_set1_epi32((1 << widthLog2) - 1);
    const __m256i maskV = _mm256_set1_epi32((1 << m_texture->heightLog2) - 1);
    const int* texels = reinterpret_cast<const int*>(m_texture->levels[0]);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one32 = _mm256_set1_epi32(1);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i half = _mm256_set1_epi32(128);
    const __m256i max255 = _mm256_set1_epi16(255);

    if constexpr (LINEAR && !MIPPED && !FOG && !BLEND)
    {
        // The common case in a loop of its own: the channels stay in their pixels' lanes
        // throughout.
        const __m256 scaleU = _mm256_set1_ps(setup.texWidth * 256.0f);
        const __m256 scaleV = _mm256_set1_ps(setup.texHeight * 256.0f);
        const int heightLog2 = m_texture->heightLog2;
        struct Placed
        {
            __m256i u;
            __m256i v;
            __m256i pass;
            __m256i depth;
            bool live; // some pixel passes the z test
        };
        const auto place = [&](int x, Placed& set) __attribute__((target("avx2"), always_inline))
        {
            set.live = false;
            const int count = std::min(8, x1 - x);
            const __m256 k = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(x - x0)), steps);
            set.pass = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), lanes);
            set.depth = zero;
            if constexpr (ZTEST)
            {
                depthTest8(depths, x, count, x + 8 <= width,
                           _mm256_add_ps(z0, _mm256_mul_ps(k, dz)), set.depth, set.pass);
                if (_mm256_testz_si256(set.pass, set.pass))
                {
                    return;
                }
            }
            set.live = true;
            const __m256 w =
                _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(q0, _mm256_mul_ps(k, dq)));
            set.u = centredTexelFixed8(_mm256_add_ps(s0, _mm256_mul_ps(k, ds)), w, scaleU);
            set.v = centredTexelFixed8(_mm256_add_ps(t0, _mm256_mul_ps(k, dt)), w, scaleV);
        };
        const auto shade = [&](int x, const Placed& set)
            __attribute__((target("avx2"), always_inline))
        {
            if (!set.live)
            {
                return;
            }
            QuadLanes8 quad;
            quad.wu = set.u;
            quad.wv = set.v;
            wrappedTexels8(texels, set.u, set.v, widthLog2, heightLog2, set.pass, quad);
            __m256i redBlue;
            __m256i alphaGreen;
            bilinearPairs8(quad, redBlue, alphaGreen);
            if constexpr (MODULATE)
            {
                modulatePairs8(r, g, b, redBlue, alphaGreen);
            }
            store8(pixels, writeDepth ? depths : nullptr, x, std::min(8, x1 - x), x + 8 <= width,
                   pack565Pairs8(redBlue, alphaGreen), set.depth, set.pass);
        };
        // A span is drawn in runs of up to RUN_SETS sets: first every set's z test and texel
        // coordinates, then every set's texels, blend and writing. Within a pass the sets do not
        // depend on each other, so the processor overlaps their long chains (the division, the
        // texel loads); the passes meet in memory rather than in registers.
        constexpr int RUN_SETS = 8;
        Placed run[RUN_SETS];
        for (int start = x0; start < x1; start += 8 * RUN_SETS)
        {
            const int sets = std::min(RUN_SETS, (x1 - start + 7) / 8);
            for (int i = 0; i < sets; ++i)
            {
                place(start + 8 * i, run[i]);
            }
            for (int i = 0; i < sets; ++i)
            {
                shade(start + 8 * i, run[i]);
                r = _mm256_add_epi32(r, dr);
                g = _mm256_add_epi32(g, dg);
                b = _mm256_add_epi32(b, db);
            }
        }
        return;
    }

    // The texel coordinates (in 1/256 texel) of the eight pixels from x0 + at.
    const auto texelCoordinates = [&](int at, __m256i& u, __m256i& v)
        __attribute__((target("avx2"), always_inline))
    {
        const __m256 k = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(at)), steps);
        const __m256 q = _mm256_add_ps(q0, _mm256_mul_ps(k, dq));
        const __m256 w = _mm256_div_ps(_mm256_set1_ps(1.0f), q);
        const __m256 sq = _mm256_add_ps(s0, _mm256_mul_ps(k, ds));
        const __m256 tq = _mm256_add_ps(t0, _mm256_mul_ps(k, dt));
        u = toTexelFixed8(_mm256_mul_ps(_mm256_mul_ps(sq, w), texWidth));
        v = toTexelFixed8(_mm256_mul_ps(_mm256_mul_ps(tq, w), texHeight));
    };
    // A set of eight that passes the z test works out the next set's coordinates before its own
    // texel reads and blends, so that their chain (a division) overlaps those; a set that fails
    // works out none.
    __m256i u = zero;
    __m256i v = zero;
    __m256i uNext = zero;
    __m256i vNext = zero;
    bool ahead = false; // u and v hold this set's coordinates
    for (int x = x0; x < x1; x += 8, r = _mm256_add_epi32(r, dr), g = _mm256_add_epi32(g, dg),
             b = _mm256_add_epi32(b, db), f = _mm256_add_epi32(f, df), a = _mm256_add_epi32(a, da),
             u = uNext, v = vNext)
    {
        const int count = std::min(8, x1 - x);
        // Eight pixels are read and written back where the row has them, even at a
        // span's end.
        const bool whole = x + 8 <= width;
        const __m256 k = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(x - x0)), steps);
        __m256i pass = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), lanes);
        __m256i depth = zero;
        if constexpr (ZTEST)
        {
            depthTest8(depths, x, count, whole, _mm256_add_ps(z0, _mm256_mul_ps(k, dz)), depth,
                       pass);
            if (_mm256_testz_si256(pass, pass))
            {
                ahead = false;
                continue;
            }
        }
        if (!ahead)
        {
            texelCoordinates(x - x0, u, v);
        }
        ahead = x + 8 < x1;
        if (ahead)
        {
            texelCoordinates(x + 8 - x0, uNext, vNext);
        }

        __m256i lo;
        __m256i hi;
        if constexpr (MIPPED)
        {
            // spanLoop's choice of levels and weight: below level 0 or at the top
            // level, one bilinear sample (a weight of 0 gives the first sample
            // exactly).
            const __m256 lod = _mm256_add_ps(lodStart, _mm256_mul_ps(k, lodSteps));
            const __m256 detail =
                _mm256_min_ps(_mm256_set1_ps(static_cast<float>(MAX_RASTER_LEVELS)), lod);
            const __m256i positive =
                _mm256_castps_si256(_mm256_cmp_ps(detail, _mm256_setzero_ps(), _CMP_GT_OQ));
            const __m256i level =
                _mm256_and_si256(positive, _mm256_min_epi32(_mm256_cvttps_epi32(detail), topLevel));
            const __m256i between = _mm256_and_si256(positive, _mm256_cmpgt_epi32(topLevel, level));
            const __m256i weight = _mm256_and_si256(
                between, _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(
                                              _mm256_sub_ps(detail, _mm256_cvtepi32_ps(level)),
                                              _mm256_set1_ps(256.0f))),
                                          _mm256_set1_epi32(256)));
            const __m256i next = _mm256_min_epi32(_mm256_add_epi32(level, one32), topLevel);
            bilinear8(quadLanes8(*m_texture, level, u, v, clampU, clampV), lo, hi);
            // With every weight 0 the blend gives the first sample exactly: the
            // second is not needed.
            if (!_mm256_testz_si256(weight, weight))
            {
                __m256i lo2;
                __m256i hi2;
                bilinear8(quadLanes8(*m_texture, next, u, v, clampU, clampV), lo2, hi2);
                lo = lerp16x16(lo, lo2, spreadLow8(weight));
                hi = lerp16x16(hi, hi2, spreadHigh8(weight));
            }
        }
        else if constexpr (LINEAR)
        {
            const __m256i lu = _mm256_sub_epi32(u, half); // texel centres sit half a texel in
            const __m256i lv = _mm256_sub_epi32(v, half);
            QuadLanes8 quad;
            quad.wu = _mm256_and_si256(lu, byteMask);
            quad.wv = _mm256_and_si256(lv, byteMask);
            wrappedTexels8(texels, lu, lv, widthLog2, m_texture->heightLog2, pass, quad);
            bilinear8(quad, lo, hi);
        }
        else
        {
            const __m256i iu = _mm256_and_si256(_mm256_srai_epi32(u, 8), maskU);
            const __m256i iv = _mm256_and_si256(_mm256_srai_epi32(v, 8), maskV);
            const __m256i texel = _mm256_i32gather_epi32(
                texels, _mm256_add_epi32(_mm256_slli_epi32(iv, widthLog2), iu), 4);
            lo = _mm256_unpacklo_epi8(texel, zero);
            hi = _mm256_unpackhi_epi8(texel, zero);
        }

        // The source alpha of each pixel in all four of its channels, before the
        // fog.
        [[maybe_unused]] __m256i alphaLo = zero;
        [[maybe_unused]] __m256i alphaHi = zero;
        if (BLEND && alphaFromTexel)
        {
            alphaLo = spreadAlpha8(lo);
            alphaHi = spreadAlpha8(hi);
        }
        if constexpr (MODULATE)
        {
            const __m256i r16 = _mm256_packs_epi32(_mm256_srai_epi32(r, 16), zero);
            const __m256i g16 = _mm256_packs_epi32(_mm256_srai_epi32(g, 16), zero);
            const __m256i b16 = _mm256_packs_epi32(_mm256_srai_epi32(b, 16), zero);
            const __m256i bg = _mm256_unpacklo_epi16(b16, g16);
            const __m256i a16 = BLEND && !alphaFromTexel
                                    ? _mm256_packs_epi32(_mm256_srai_epi32(a, 16), zero)
                                    : zero;
            const __m256i ra = _mm256_unpacklo_epi16(r16, a16);
            lo = mul255x16(lo, _mm256_min_epi16(
                                   _mm256_max_epi16(_mm256_unpacklo_epi32(bg, ra), zero), max255));
            hi = mul255x16(hi, _mm256_min_epi16(
                                   _mm256_max_epi16(_mm256_unpackhi_epi32(bg, ra), zero), max255));
        }

        if (BLEND && !alphaFromTexel)
        {
            alphaLo = spreadAlpha8(lo);
            alphaHi = spreadAlpha8(hi);
        }
        if constexpr (FOG)
        {
            fog8(f, fogColour, lo, hi);
        }
        if constexpr (BLEND)
        {
            blendOver8(pixels, x, count, whole, alphaLo, alphaHi, lo, hi);
        }

        const __m256i c = _mm256_packus_epi16(lo, hi);
        const __m256i c565 = _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(c, 8), _mm256_set1_epi32(0xF800)),
                            _mm256_and_si256(_mm256_srli_epi32(c, 5), _mm256_set1_epi32(0x07E0))),
            _mm256_and_si256(_mm256_srli_epi32(c, 3), _mm256_set1_epi32(0x001F)));
        store8(pixels, writeDepth ? depths : nullptr, x, count, whole, c565, depth, pass);
    }
}

// spanLoop's untextured Gouraud spans into a 565 target, eight pixels at a
// time: with no texture the texel is opaque white, so modulating it or
// selecting the diffuse colour both give the diffuse colour, clamped to 0..255
// a channel; FOG: then fogged as spanLoop fogs.
template <bool ZTEST, bool FOG>
[[gnu::target("avx2")]] void CRasterizer::colourSpan(const Setup& setup, int y, int x0, int x1)
{
    const float px = static_cast<float>(x0) + 0.5f;
    const float py = static_cast<float>(y) + 0.5f;
    const __m256 steps = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    const __m256 z0 = _mm256_set1_ps(setup.at(ATTR_Z, px, py));
    const __m256 dz = _mm256_set1_ps(setup.ddx[ATTR_Z]);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i r, g, b, dr, dg, db;
    colourLanes8(setup.at(ATTR_R, px, py), setup.ddx[ATTR_R], r, dr);
    colourLanes8(setup.at(ATTR_G, px, py), setup.ddx[ATTR_G], g, dg);
    colourLanes8(setup.at(ATTR_B, px, py), setup.ddx[ATTR_B], b, db);
    __m256i f = _mm256_setzero_si256();
    __m256i df = f;
    if constexpr (FOG)
    {
        colourLanes8(setup.at(ATTR_FOG, px, py), setup.ddx[ATTR_FOG], f, df);
    }
    const uint32_t fogColour = m_state.fogColor;

    uint16_t* pixels =
        reinterpret_cast<uint16_t*>(m_target.bits + static_cast<size_t>(y) * m_target.pitch);
    uint16_t* depths =
        ZTEST ? reinterpret_cast<uint16_t*>(m_depth.bits + static_cast<size_t>(y) * m_depth.pitch)
              : nullptr;
    uint16_t* depthsWritten = ZTEST && setup.zWrite ? depths : nullptr;
    const int width = m_target.width;
    const __m256i zero = _mm256_setzero_si256();

    for (int x = x0; x < x1; x += 8, r = _mm256_add_epi32(r, dr), g = _mm256_add_epi32(g, dg),
             b = _mm256_add_epi32(b, db), f = _mm256_add_epi32(f, df))
    {
        const int count = std::min(8, x1 - x);
        const bool whole = x + 8 <= width;
        __m256i pass = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), lanes);
        __m256i depth = zero;
        if constexpr (ZTEST)
        {
            const __m256 k = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(x - x0)), steps);
            depthTest8(depths, x, count, whole, _mm256_add_ps(z0, _mm256_mul_ps(k, dz)), depth,
                       pass);
            if (_mm256_testz_si256(pass, pass))
            {
                continue;
            }
        }
        __m256i red = channel255(r);
        __m256i green = channel255(g);
        __m256i blue = channel255(b);
        if constexpr (FOG)
        {
            const __m256i fog = channel255(f);
            red = fogChannel8(red, fog, (fogColour >> 16) & 0xFF);
            green = fogChannel8(green, fog, (fogColour >> 8) & 0xFF);
            blue = fogChannel8(blue, fog, fogColour & 0xFF);
        }
        const __m256i c565 = _mm256_or_si256(
            _mm256_or_si256(place565<5, 11>(red), place565<6, 5>(green)), place565<5, 0>(blue));
        store8(pixels, depthsWritten, x, count, whole, c565, depth, pass);
    }
}

// Choices: z test 1, bilinear 2, modulated 4, trilinear 8 (always bilinear),
// fogged 16, blended 32 (always modulated).
template <size_t CHOICES> constexpr CRasterizer::SpanFunction CRasterizer::octSpanAt()
{
    constexpr bool LINEAR = (CHOICES & 2) != 0;
    constexpr bool MODULATE = (CHOICES & 4) != 0;
    constexpr bool MIPPED = (CHOICES & 8) != 0;
    constexpr bool BLEND = (CHOICES & 32) != 0;
    if constexpr ((MIPPED && !LINEAR) || (BLEND && !MODULATE))
    {
        return nullptr;
    }
    else
    {
        return &CRasterizer::octSpan<(CHOICES & 1) != 0, LINEAR, MODULATE, MIPPED,
                                     (CHOICES & 16) != 0, BLEND>;
    }
}

CRasterizer::SpanFunction CRasterizer::octSpanOf(size_t choices)
{
    static constexpr auto SPANS = []<size_t... CHOICES>(std::index_sequence<CHOICES...>)
    {
        return std::array{octSpanAt<CHOICES>()...};
    }
    (std::make_index_sequence<64>());
    return SPANS[choices];
}

CRasterizer::SpanFunction CRasterizer::colourSpanOf(bool zTest, bool fog)
{
    static constexpr SpanFunction SPANS[] = {
        &CRasterizer::colourSpan<false, false>, &CRasterizer::colourSpan<true, false>,
        &CRasterizer::colourSpan<false, true>, &CRasterizer::colourSpan<true, true>};
    return SPANS[(zTest ? 1 : 0) | (fog ? 2 : 0)];
}
#endif
