// The four-pixel spans (SSE2).
#include "platform/raster/RasterCommon.h"

using namespace raster;

#if defined(__SSE2__)
namespace
{

// The 4 x 16-bit channels of two pixels, each pixel's 32-bit lane weight spread
// over its four channels: lanes 0 and 1 (low) or 2 and 3 (high) of weights.
inline __m128i spreadLow(__m128i weights)
{
    // Weights must fit a signed 16-bit value, as the pack saturates: lerp weights reach at most
    // 255 << 7 = 32640. With lanes w0 to w3 the two unpacks give w0 w0 w0 w0 w1 w1 w1 w1.
    const __m128i w16 = _mm_packs_epi32(weights, weights);
    const __m128i pairs = _mm_unpacklo_epi16(w16, w16);
    return _mm_unpacklo_epi32(pairs, pairs);
}

inline __m128i spreadHigh(__m128i weights)
{
    // The same steps as spreadLow, but the last unpack takes the upper half: w2 four times, then
    // w3 four times.
    const __m128i w16 = _mm_packs_epi32(weights, weights);
    const __m128i pairs = _mm_unpacklo_epi16(w16, w16);
    return _mm_unpackhi_epi32(pairs, pairs);
}

// Four 32-bit values (each below 2^16) to four 16-bit ones in the low half.
inline __m128i narrow16(__m128i v)
{
    // SSE2 only packs 32-bit lanes with signed saturation, which would turn 0xF800 into 0x7FFF.
    // Sign-extending the low 16 bits first makes it -2048, which packs to the bit pattern 0xF800
    // again. Negative values that fit 16 bits and all-ones masks pass through unchanged too.
    const __m128i signedValues = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
    return _mm_packs_epi32(signedValues, signedValues);
}

// SSE2 has no gather instruction, so the indices go through memory and four plain loads. Nothing
// is range-checked here: callers mask the row and column to the texture's size first.
inline __m128i gather4(const uint32_t* base, __m128i index)
{
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    return _mm_setr_epi32(static_cast<int>(base[i[0]]), static_cast<int>(base[i[1]]),
                          static_cast<int>(base[i[2]]), static_cast<int>(base[i[3]]));
}

// texels * 256 + bias, held in range and truncated, less the bias: toTexelFixed
// on four lanes.
inline __m128i toTexelFixed4(__m128 texels)
{
    // The bias lifts negative coordinates above zero before the truncating conversion, so that
    // rounding goes down on both sides of zero and not towards it. Without it the texels next to
    // coordinate 0 would be doubled up.
    __m128 x = _mm_add_ps(_mm_mul_ps(texels, _mm_set1_ps(256.0f)), _mm_set1_ps(TEXEL_BIAS));
    x = _mm_max_ps(x, _mm_setzero_ps()); // a NaN becomes 0 here
    // The operand order of both calls matters: SSE's min and max return the second operand when
    // either is a NaN, so the max above has to come first and have zero second.
    x = _mm_min_ps(_mm_set1_ps(2.0f * TEXEL_BIAS), x);
    return _mm_sub_epi32(_mm_cvttps_epi32(x), _mm_set1_epi32(TEXEL_BIAS_INT));
}

} // namespace

// Four pixels at a time: the textured, wrapped, single-level spans into a 565
// target with no fog, alpha test, specular or blending, z tested LESSEQUAL or
// not at all. Every value is worked out exactly as spanLoop does it, pixel for
// pixel.
template <bool ZTEST, bool LINEAR, bool MODULATE>
void CRasterizer::quadSpan(const Setup& setup, int y, int x0, int x1)
{
    // Attributes are evaluated at pixel centres, hence the half. The values at x0 are worked out
    // once; the pixels after it add a multiple of the x gradient.
    const float px = static_cast<float>(x0) + 0.5f;
    const float py = static_cast<float>(y) + 0.5f;
    const __m128 steps = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
    const __m128 z0 = _mm_set1_ps(setup.at(ATTR_Z, px, py));
    const __m128 q0 = _mm_set1_ps(setup.at(ATTR_Q, px, py));
    const __m128 s0 = _mm_set1_ps(setup.at(ATTR_S, px, py));
    const __m128 t0 = _mm_set1_ps(setup.at(ATTR_T, px, py));
    const __m128 dz = _mm_set1_ps(setup.ddx[ATTR_Z]);
    const __m128 dq = _mm_set1_ps(setup.ddx[ATTR_Q]);
    const __m128 ds = _mm_set1_ps(setup.ddx[ATTR_S]);
    const __m128 dt = _mm_set1_ps(setup.ddx[ATTR_T]);
    const __m128 texWidth = _mm_set1_ps(setup.texWidth);
    const __m128 texHeight = _mm_set1_ps(setup.texHeight);

    // Colours step in 16.16 fixed point, four pixels apart (wrapping as the plain
    // loop's steps would).
    const auto start = [&](int attribute, __m128i& value, __m128i& step)
    {
        // The arithmetic is unsigned because signed overflow is undefined, while unsigned wraps
        // just as the SSE2 adds do. With v = 10 and d = 3 the lanes start at 10, 13, 16, 19 and
        // each step adds 12.
        const uint32_t v = static_cast<uint32_t>(colourFixed(setup.at(attribute, px, py)));
        const uint32_t d = static_cast<uint32_t>(colourFixed(setup.ddx[attribute]));
        value = _mm_setr_epi32(static_cast<int>(v), static_cast<int>(v + d),
                               static_cast<int>(v + 2 * d), static_cast<int>(v + 3 * d));
        step = _mm_set1_epi32(static_cast<int>(4 * d));
    };
    __m128i r, g, b, dr, dg, db;
    start(ATTR_R, r, dr);
    start(ATTR_G, g, dg);
    start(ATTR_B, b, db);

    uint16_t* pixels =
        reinterpret_cast<uint16_t*>(m_target.bits + static_cast<size_t>(y) * m_target.pitch);
    // Null without the depth test, so each use of depths below has to stay behind ZTEST.
    uint16_t* depths =
        ZTEST ? reinterpret_cast<uint16_t*>(m_depth.bits + static_cast<size_t>(y) * m_depth.pitch)
              : nullptr;
    const bool zWrite = setup.zWrite;
    const int width = m_target.width;

    const int widthLog2 = m_texture->widthLog2;
    // Wrapping by mask needs power-of-two sizes. At a width of 64 the mask is 63: column 64
    // becomes 0 and column -1 becomes 63.
    const __m128i maskU = _mm_set1_epi32((1 << widthLog2) - 1);
    const __m128i maskV = _mm_set1_epi32((1 << m_texture->heightLog2) - 1);
    const uint32_t* texels = m_texture->levels[0];
    const __m128i zero = _mm_setzero_si128();
    const __m128i one32 = _mm_set1_epi32(1);
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const __m128i half = _mm_set1_epi32(128);
    const __m128i max255 = _mm_set1_epi16(255);

    // The colours advance in the loop header, so a group skipped by continue still steps them.
    // Depth and texture coordinates are instead computed from x - x0 for each group, so no
    // rounding error builds up along the span.
    for (int x = x0; x < x1;
         x += 4, r = _mm_add_epi32(r, dr), g = _mm_add_epi32(g, dg), b = _mm_add_epi32(b, db))
    {
        // For x0 = 10 and x1 = 16 the second group starts at 14 with a count of 2, and only lanes
        // 0 and 1 may be written.
        const int count = std::min(4, x1 - x);
        // Four pixels are read and written back where the row has them, even at a
        // span's end.
        const bool whole = x + 4 <= width;
        // k is each lane's distance in pixels from x0, the multiplier for the gradients.
        const __m128 k = _mm_add_ps(_mm_set1_ps(static_cast<float>(x - x0)), steps);
        // pass holds all ones in the lanes that may be written. It starts with the lanes inside
        // the span, and the depth test can only clear more of them.
        __m128i pass = _mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(count));
        __m128i depth = zero;
        if constexpr (ZTEST)
        {
            const __m128 z = _mm_add_ps(z0, _mm_mul_ps(k, dz));
            // The limits are applied in this order so that a NaN survives the min and then becomes
            // 0 in the max. The range 0 to 1 maps to 0 to 65535, rounded to nearest: 0.5 gives
            // 32767.5 + 0.5 = 32768.
            const __m128 zc = _mm_max_ps(_mm_min_ps(_mm_set1_ps(1.0f), z), _mm_setzero_ps());
            depth = _mm_cvttps_epi32(
                _mm_add_ps(_mm_mul_ps(zc, _mm_set1_ps(65535.0f)), _mm_set1_ps(0.5f)));
            __m128i stored;
            if (whole)
            {
                // whole was judged by the target's width alone, so the depth row must hold at
                // least as many values as the target row.
                stored = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(depths + x));
            }
            else
            {
                // Near the row's end only count values are read. The zeros in the remaining lanes
                // do no harm, as pass is already clear there.
                alignas(16) uint16_t tail[8] = {};
                std::memcpy(tail, depths + x, static_cast<size_t>(count) * sizeof(uint16_t));
                stored = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
            }
            // Unpacking with zero widens the stored depths as unsigned, which lets the signed
            // 32-bit compare order all of 0 to 65535 correctly. Lanes whose depth is greater are
            // cleared, so equal depths pass, as LESSEQUAL asks.
            pass = _mm_andnot_si128(_mm_cmpgt_epi32(depth, _mm_unpacklo_epi16(stored, zero)), pass);
            // A group with no lane left skips the texture and colour work altogether.
            if (_mm_movemask_epi8(pass) == 0)
            {
                continue;
            }
        }

        const __m128 q = _mm_add_ps(q0, _mm_mul_ps(k, dq));
        // S, T and Q step linearly across the screen, and dividing by Q at each pixel gives
        // perspective-correct coordinates. A full division is used, as SSE's reciprocal estimate
        // has only about 12 good bits and would not match spanLoop. A Q of zero gives an infinity
        // or a NaN, which toTexelFixed4 brings into range.
        const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), q);
        const __m128 sq = _mm_add_ps(s0, _mm_mul_ps(k, ds));
        const __m128 tq = _mm_add_ps(t0, _mm_mul_ps(k, dt));
        // The results are texel positions with 8 fraction bits, so 2.75 texels is 704.
        const __m128i u = toTexelFixed4(_mm_mul_ps(_mm_mul_ps(sq, w), texWidth));
        const __m128i v = toTexelFixed4(_mm_mul_ps(_mm_mul_ps(tq, w), texHeight));

        __m128i lo;
        __m128i hi;
        if constexpr (LINEAR)
        {
            const __m128i lu = _mm_sub_epi32(u, half); // texel centres sit half a texel in
            const __m128i lv = _mm_sub_epi32(v, half);
            // The arithmetic shift rounds down for negative positions as well. At 2.75 texels, 704
            // - 128 = 576 gives column 2 and fraction 64, a quarter of the way to column 3. At
            // 0.25 texels, 64 - 128 = -64 gives column -1 and fraction 192, so the wrapped last
            // column counts for a quarter.
            const __m128i iu = _mm_srai_epi32(lu, 8);
            const __m128i iv = _mm_srai_epi32(lv, 8);
            // The weights as w << 7 for lerpWeighted4.
            const __m128i wu = _mm_slli_epi32(_mm_and_si128(lu, byteMask), 7);
            const __m128i wv = _mm_slli_epi32(_mm_and_si128(lv, byteMask), 7);
            const __m128i u0 = _mm_and_si128(iu, maskU);
            // The neighbour is masked after the addition, so the last column blends with column 0.
            const __m128i u1 = _mm_and_si128(_mm_add_epi32(iu, one32), maskU);
            // A row is exactly 1 << widthLog2 texels long, so a shift finds its start; SSE2 has no
            // multiply that keeps the low 32 bits of four lanes.
            const __m128i row0 = _mm_slli_epi32(_mm_and_si128(iv, maskV), widthLog2);
            const __m128i row1 =
                _mm_slli_epi32(_mm_and_si128(_mm_add_epi32(iv, one32), maskV), widthLog2);
            const __m128i t00 = gather4(texels, _mm_add_epi32(row0, u0));
            const __m128i t01 = gather4(texels, _mm_add_epi32(row0, u1));
            const __m128i t10 = gather4(texels, _mm_add_epi32(row1, u0));
            const __m128i t11 = gather4(texels, _mm_add_epi32(row1, u1));
            const __m128i wuLow = spreadLow(wu);
            const __m128i wuHigh = spreadHigh(wu);
            // Pixels 0 and 1 first: both rows are blended across by the u weight, then the two
            // results are blended down by the v weight. hi does the same for pixels 2 and 3.
            lo = lerpWeighted4(
                lerpWeighted4(_mm_unpacklo_epi8(t00, zero), _mm_unpacklo_epi8(t01, zero), wuLow),
                lerpWeighted4(_mm_unpacklo_epi8(t10, zero), _mm_unpacklo_epi8(t11, zero), wuLow),
                spreadLow(wv));
            hi = lerpWeighted4(
                lerpWeighted4(_mm_unpackhi_epi8(t00, zero), _mm_unpackhi_epi8(t01, zero), wuHigh),
                lerpWeighted4(_mm_unpackhi_epi8(t10, zero), _mm_unpackhi_epi8(t11, zero), wuHigh),
                spreadHigh(wv));
        }
        else
        {
            // The nearest texel needs no half-texel shift: 704 >> 8 is column 2, the texel that
            // covers 2.75.
            const __m128i iu = _mm_and_si128(_mm_srai_epi32(u, 8), maskU);
            const __m128i iv = _mm_and_si128(_mm_srai_epi32(v, 8), maskV);
            const __m128i texel = gather4(texels, _mm_add_epi32(_mm_slli_epi32(iv, widthLog2), iu));
            lo = _mm_unpacklo_epi8(texel, zero);
            hi = _mm_unpackhi_epi8(texel, zero);
        }

        if constexpr (MODULATE)
        {
            // The arithmetic shift keeps a negative colour negative, so that the clamp below turns
            // it into 0 and not into 255. Interpolated colours can leave 0 to 255 at pixel centres
            // near a triangle's edge.
            const __m128i r16 = narrow16(_mm_srai_epi32(r, 16));
            const __m128i g16 = narrow16(_mm_srai_epi32(g, 16));
            const __m128i b16 = narrow16(_mm_srai_epi32(b, 16));
            // The interleaving yields b, g, r, 0 for each pixel, the channel order of the unpacked
            // texels. Alpha is multiplied by zero, which is harmless because the 565 target has
            // none.
            const __m128i bg = _mm_unpacklo_epi16(b16, g16);
            const __m128i ra = _mm_unpacklo_epi16(r16, zero);
            const auto clamp = [&](__m128i c)
            { return _mm_min_epi16(_mm_max_epi16(c, zero), max255); };
            lo = mul255x4(lo, clamp(_mm_unpacklo_epi32(bg, ra)));
            hi = mul255x4(hi, clamp(_mm_unpackhi_epi32(bg, ra)));
        }

        const __m128i c = _mm_packus_epi16(lo, hi);
        // Each shift moves a channel's top bits onto its 565 field and the mask drops the rest.
        // 0x00FF8040 gives 0xF800, 0x0400 and 0x0008, together 0xFC08.
        const __m128i c565 =
            _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(c, 8), _mm_set1_epi32(0xF800)),
                                      _mm_and_si128(_mm_srli_epi32(c, 5), _mm_set1_epi32(0x07E0))),
                         _mm_and_si128(_mm_srli_epi32(c, 3), _mm_set1_epi32(0x001F)));
        const __m128i colour = narrow16(c565);
        const __m128i keep = narrow16(pass);
        const bool writeDepth = ZTEST && zWrite;
        if (whole)
        {
            // Lanes that failed are written back with the value just read. This also covers pixels
            // past x1, so no other thread may write to them at the same time.
            auto* p = reinterpret_cast<__m128i*>(pixels + x);
            const __m128i old = _mm_loadl_epi64(p);
            _mm_storel_epi64(
                p, _mm_or_si128(_mm_and_si128(keep, colour), _mm_andnot_si128(keep, old)));
            if (writeDepth)
            {
                auto* d = reinterpret_cast<__m128i*>(depths + x);
                const __m128i oldDepth = _mm_loadl_epi64(d);
                _mm_storel_epi64(d, _mm_or_si128(_mm_and_si128(keep, narrow16(depth)),
                                                 _mm_andnot_si128(keep, oldDepth)));
            }
        }
        else
        {
            // Fewer than four pixels are left in the row, so a 64-bit store would run past its
            // end. The lanes go to local arrays and the kept ones are copied one by one.
            alignas(16) uint16_t colours[8];
            alignas(16) uint16_t newDepths[8];
            alignas(16) uint16_t kept[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(colours), colour);
            _mm_store_si128(reinterpret_cast<__m128i*>(newDepths), narrow16(depth));
            _mm_store_si128(reinterpret_cast<__m128i*>(kept), keep);
            for (int i = 0; i < count; ++i)
            {
                if (kept[i] != 0)
                {
                    pixels[x + i] = colours[i];
                    if (writeDepth)
                    {
                        depths[x + i] = newDepths[i];
                    }
                }
            }
        }
    }
}

// Bit 0 of the index is the depth test, bit 1 linear filtering and bit 2 modulation, and the table
// must keep that order. Depth test with modulation is 1 | 4 = 5, the entry <true, false, true>.
CRasterizer::SpanFunction CRasterizer::quadSpanOf(bool zTest, bool linear, bool modulate)
{
    static constexpr SpanFunction SPANS[] = {
        &CRasterizer::quadSpan<false, false, false>, &CRasterizer::quadSpan<true, false, false>,
        &CRasterizer::quadSpan<false, true, false>,  &CRasterizer::quadSpan<true, true, false>,
        &CRasterizer::quadSpan<false, false, true>,  &CRasterizer::quadSpan<true, false, true>,
        &CRasterizer::quadSpan<false, true, true>,   &CRasterizer::quadSpan<true, true, true>};
    return SPANS[(zTest ? 1 : 0) | (linear ? 2 : 0) | (modulate ? 4 : 0)];
}
#endif
