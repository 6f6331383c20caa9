// The AVX-512 (F, BW, DQ and VL) helpers of the sixteen-pixel fill, each built for them by its
// own target attribute.
#pragma once

#include "platform/raster/RasterAvx2.h"

#if defined(__x86_64__)
namespace raster
{

#define GS_AVX512 [[gnu::target("avx512f,avx512bw,avx512dq,avx512vl"), gnu::always_inline]] inline

// The first `count` of sixteen lanes.
inline __mmask16 firstLanes16(int count)
{
    return static_cast<__mmask16>(count >= 16 ? 0xFFFF : (1u << count) - 1u);
}

GS_AVX512 __m512i toTexelFixed16(__m512 texels)
{
    __m512 x =
        _mm512_add_ps(_mm512_mul_ps(texels, _mm512_set1_ps(256.0f)), _mm512_set1_ps(TEXEL_BIAS));
    x = _mm512_max_ps(x, _mm512_setzero_ps()); // a NaN becomes 0 here
    x = _mm512_min_ps(_mm512_set1_ps(2.0f * TEXEL_BIAS), x);
    return _mm512_sub_epi32(_mm512_cvttps_epi32(x), _mm512_set1_epi32(TEXEL_BIAS_INT));
}

// toTexelFixed16 of coordinates times `scale` (a power of two) without taking
// its bias off: the scalings by `scale` / 256 and by 256 are exact, so one
// multiply by `scale` rounds the same.
GS_AVX512 __m512i biasedTexelFixed16(__m512 coordinates, __m512 scale)
{
    __m512 x = _mm512_add_ps(_mm512_mul_ps(coordinates, scale), _mm512_set1_ps(TEXEL_BIAS));
    x = _mm512_max_ps(x, _mm512_setzero_ps()); // a NaN becomes 0 here
    x = _mm512_min_ps(_mm512_set1_ps(2.0f * TEXEL_BIAS), x);
    return _mm512_cvttps_epi32(x);
}

// (a (256 - w) + b w) >> 8 on 16-bit channels, as lerpArgb does it, with the
// weight given as w << 7: that is a + floor((b - a) w / 256), the high half of
// (2 (b - a)) (w << 7).
GS_AVX512 __m512i lerp32x16(__m512i a, __m512i b, __m512i w7)
{
    const __m512i difference = _mm512_sub_epi16(b, a);
    return _mm512_add_epi16(a, _mm512_mulhi_epi16(_mm512_add_epi16(difference, difference), w7));
}

// mul255 on 16-bit channels: (t + (t >> 8)) >> 8 is the high half of t * 257
// for t below 2^16.
GS_AVX512 __m512i mul255x32(__m512i a, __m512i b)
{
    const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(a, b), _mm512_set1_epi16(128));
    return _mm512_mulhi_epu16(t, _mm512_set1_epi16(257));
}

// A 32-bit lane's low 16 bits in each of its pixel's four channels: pixels 0, 1
// of each 128-bit lane (LOW) or 2, 3, as the unpacked texels lie.
template <bool LOW> GS_AVX512 __m512i spread16(__m512i values)
{
    const __m512i low = _mm512_set4_epi32(0x05040504, 0x05040504, 0x01000100, 0x01000100);
    const __m512i high = _mm512_set4_epi32(0x0D0C0D0C, 0x0D0C0D0C, 0x09080908, 0x09080908);
    return _mm512_shuffle_epi8(values, LOW ? low : high);
}

// The texels at `offset` and `next` (each lane's index into the 32 from `from`)
// of one row: the 32 are read in two loads, only the lanes of `lower` and
// `upper` (the rest lie beyond the row).
GS_AVX512 void rowPair16(const int* from,
                         __mmask16 lower,
                         __mmask16 upper,
                         __m512i offset,
                         __m512i next,
                         __m512i& left,
                         __m512i& right)
{
    const __m512i a = _mm512_maskz_loadu_epi32(lower, from);
    const __m512i b = _mm512_maskz_loadu_epi32(upper, from + 16);
    left = _mm512_permutex2var_epi32(a, offset, b);
    right = _mm512_permutex2var_epi32(a, next, b);
}

// The four neighbouring texels of sixteen pixels on one level, wrapped or
// clamped. Where the pixels' texels lie within the 32 columns from a little
// left of lane 0's, each texel row they use is read in two loads and its texels
// picked out with permutes (the pixels may come from several rows of the
// target); otherwise they are gathered.
GS_AVX512 void quad16(const int* texels,
                      int widthLog2,
                      __mmask16 active,
                      __m512i u0,
                      __m512i u1,
                      __m512i row0,
                      __m512i row1,
                      __m512i (&t)[4])
{
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i zero = _mm512_setzero_si512();
    // The 32 columns read start a little left of lane 0's, which holds in the
    // common cases (pixels across a row, or a few rows' spans starting near one
    // another).
    const int base = std::max(_mm512_cvtsi512_si32(u0) - 8, 0);
    const __m512i offset = _mm512_sub_epi32(u0, _mm512_set1_epi32(base));
    const __mmask16 near = _mm512_mask_cmple_epu32_mask(active, offset, _mm512_set1_epi32(30)) &
                           _mm512_mask_cmpeq_epi32_mask(active, u1, _mm512_add_epi32(u0, one));
    if (near == active)
    {
        // Only the texels of the row are read: `room` of them from base.
        const int room = (1 << widthLog2) - base;
        const __mmask16 lower = firstLanes16(room);
        const __mmask16 upper = firstLanes16(std::max(room - 16, 0));
        const __m512i next = _mm512_add_epi32(offset, one);
        const int* const rows = texels + base;
        // Most often the pixels' upper rows are lane 0's or the one below it, and
        // each lower row is the one below its upper row: two or three rows, read
        // once each.
        const int firstRow = _mm512_cvtsi512_si32(row0);
        const __mmask16 sameRow =
            _mm512_mask_cmpeq_epi32_mask(active, row0, _mm512_set1_epi32(firstRow));
        const __mmask16 rowBelow =
            _mm512_mask_cmpeq_epi32_mask(active, row0, _mm512_set1_epi32(firstRow + 1));
        const __mmask16 lowerFollows =
            _mm512_mask_cmpeq_epi32_mask(active, row1, _mm512_add_epi32(row0, one));
        if ((sameRow | rowBelow) == active && lowerFollows == active)
        {
            rowPair16(rows + (firstRow << widthLog2), lower, upper, offset, next, t[0], t[1]);
            rowPair16(rows + ((firstRow + 1) << widthLog2), lower, upper, offset, next, t[2], t[3]);
            if (rowBelow != 0)
            {
                __m512i left;
                __m512i right;
                rowPair16(rows + ((firstRow + 2) << widthLog2), lower, upper, offset, next, left,
                          right);
                t[0] = _mm512_mask_mov_epi32(t[0], rowBelow, t[2]);
                t[1] = _mm512_mask_mov_epi32(t[1], rowBelow, t[3]);
                t[2] = _mm512_mask_mov_epi32(t[2], rowBelow, left);
                t[3] = _mm512_mask_mov_epi32(t[3], rowBelow, right);
            }
            return;
        }
        // The lanes still waiting for their upper (row0) and lower (row1) texels;
        // each round reads the row the first waiting lane needs.
        __mmask16 upperWaiting = active;
        __mmask16 lowerWaiting = active;
        t[0] = t[1] = t[2] = t[3] = zero;
        while ((upperWaiting | lowerWaiting) != 0)
        {
            const bool upperFirst = upperWaiting != 0;
            const int lane = __builtin_ctz(upperFirst ? upperWaiting : lowerWaiting);
            const int row = _mm_cvtsi128_si32(_mm512_castsi512_si128(
                _mm512_permutexvar_epi32(_mm512_set1_epi32(lane), upperFirst ? row0 : row1)));
            __m512i left;
            __m512i right;
            rowPair16(rows + (row << widthLog2), lower, upper, offset, next, left, right);
            const __m512i rowValue = _mm512_set1_epi32(row);
            const __mmask16 up = _mm512_mask_cmpeq_epi32_mask(upperWaiting, row0, rowValue);
            const __mmask16 down = _mm512_mask_cmpeq_epi32_mask(lowerWaiting, row1, rowValue);
            t[0] = _mm512_mask_mov_epi32(t[0], up, left);
            t[1] = _mm512_mask_mov_epi32(t[1], up, right);
            t[2] = _mm512_mask_mov_epi32(t[2], down, left);
            t[3] = _mm512_mask_mov_epi32(t[3], down, right);
            upperWaiting = static_cast<__mmask16>(upperWaiting & ~up);
            lowerWaiting = static_cast<__mmask16>(lowerWaiting & ~down);
        }
        return;
    }
    const __m512i rowStart0 = _mm512_slli_epi32(row0, static_cast<unsigned>(widthLog2));
    const __m512i rowStart1 = _mm512_slli_epi32(row1, static_cast<unsigned>(widthLog2));
    if (_mm512_mask_cmpneq_epi32_mask(active, u1, _mm512_add_epi32(u0, one)) == 0)
    {
        // Each right texel follows its left one in the row: the pairs are gathered
        // as 64-bit values, half as many reads, then parted.
        const __m512i lefts =
            _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
        const __m512i rights = _mm512_add_epi32(lefts, one);
        const auto lowMask = static_cast<__mmask8>(active & 0xFF);
        const auto highMask = static_cast<__mmask8>(active >> 8);
        for (int i = 0; i < 2; ++i)
        {
            const __m512i index = _mm512_add_epi32(i == 0 ? rowStart0 : rowStart1, u0);
            const __m512i low = _mm512_mask_i32gather_epi64(
                zero, lowMask, _mm512_castsi512_si256(index), texels, 4);
            const __m512i high = _mm512_mask_i32gather_epi64(
                zero, highMask, _mm512_extracti64x4_epi64(index, 1), texels, 4);
            t[2 * i] = _mm512_permutex2var_epi32(low, lefts, high);
            t[2 * i + 1] = _mm512_permutex2var_epi32(low, rights, high);
        }
        return;
    }
    t[0] = _mm512_mask_i32gather_epi32(zero, active, _mm512_add_epi32(rowStart0, u0), texels, 4);
    t[1] = _mm512_mask_i32gather_epi32(zero, active, _mm512_add_epi32(rowStart0, u1), texels, 4);
    t[2] = _mm512_mask_i32gather_epi32(zero, active, _mm512_add_epi32(rowStart1, u0), texels, 4);
    t[3] = _mm512_mask_i32gather_epi32(zero, active, _mm512_add_epi32(rowStart1, u1), texels, 4);
}

// The bilinear blend of sixteen pixels' quads (texels t, weights as w << 7) as
// 16-bit channels: pixels 0, 1 of each 128-bit lane in `lo`, 2, 3 in `hi`.
GS_AVX512 void bilinear16(const __m512i (&t)[4], __m512i wu, __m512i wv, __m512i& lo, __m512i& hi)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i wuLow = spread16<true>(wu);
    const __m512i wuHigh = spread16<false>(wu);
    lo = lerp32x16(
        lerp32x16(_mm512_unpacklo_epi8(t[0], zero), _mm512_unpacklo_epi8(t[1], zero), wuLow),
        lerp32x16(_mm512_unpacklo_epi8(t[2], zero), _mm512_unpacklo_epi8(t[3], zero), wuLow),
        spread16<true>(wv));
    hi = lerp32x16(
        lerp32x16(_mm512_unpackhi_epi8(t[0], zero), _mm512_unpackhi_epi8(t[1], zero), wuHigh),
        lerp32x16(_mm512_unpackhi_epi8(t[2], zero), _mm512_unpackhi_epi8(t[3], zero), wuHigh),
        spread16<false>(wv));
}

// The fractions of coordinates in 1/256 texel as the weights w << 7 that
// lerp32x16 takes, in both 16-bit halves of each lane.
GS_AVX512 __m512i weightPairs16(__m512i coordinates)
{
    const __m512i w = _mm512_slli_epi32(_mm512_and_si512(coordinates, _mm512_set1_epi32(0xFF)), 7);
    return _mm512_or_si512(w, _mm512_slli_epi32(w, 16));
}

// bilinear16 with each pixel's channels kept in its own lane as two pairs of
// 16-bit halves, red over blue and alpha over green: masks and shifts part
// them, where bilinear16 unpacks.
GS_AVX512 void bilinearPairs16(
    const __m512i (&t)[4], __m512i wu, __m512i wv, __m512i& redBlue, __m512i& alphaGreen)
{
    const __m512i low = _mm512_set1_epi32(0x00FF00FF);
    redBlue =
        lerp32x16(lerp32x16(_mm512_and_si512(t[0], low), _mm512_and_si512(t[1], low), wu),
                  lerp32x16(_mm512_and_si512(t[2], low), _mm512_and_si512(t[3], low), wu), wv);
    alphaGreen =
        lerp32x16(lerp32x16(_mm512_srli_epi16(t[0], 8), _mm512_srli_epi16(t[1], 8), wu),
                  lerp32x16(_mm512_srli_epi16(t[2], 8), _mm512_srli_epi16(t[3], 8), wu), wv);
}

// The diffuse colour, each channel's 16.16 fixed point clamped to 0..255, in
// bilinearPairs16's layout (alpha 0: a 565 target keeps none). The whole part of
// a 16.16 value is its lane's upper half.
GS_AVX512 void diffusePairs16(__m512i r, __m512i g, __m512i b, __m512i& redBlue, __m512i& green)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i full = _mm512_set1_epi16(255);
    const __m512i both = _mm512_mask_blend_epi16(0x55555555, r, _mm512_srli_epi32(b, 16));
    redBlue = _mm512_min_epi16(_mm512_max_epi16(both, zero), full);
    green = _mm512_min_epi16(_mm512_max_epi16(_mm512_srli_epi32(g, 16), zero), full);
}

// The 565 pixels of channels of 0..255 in bilinearPairs16's layout: red's top
// five bits, then green's top six, then blue's top five, each put in place by a
// bit select (ternary logic 0xE4: the first operand where the third's bit is
// set, else the second); the upper halves are dropped.
GS_AVX512 __m256i pack565Pairs16(__m512i redBlue, __m512i alphaGreen)
{
    const __m512i redGreen =
        _mm512_ternarylogic_epi32(_mm512_srli_epi32(redBlue, 8), _mm512_slli_epi32(alphaGreen, 3),
                                  _mm512_set1_epi32(0xF800), 0xE4);
    return _mm512_cvtepi32_epi16(_mm512_ternarylogic_epi32(_mm512_srli_epi32(redBlue, 3), redGreen,
                                                           _mm512_set1_epi32(0x001F), 0xE4));
}

// (a (256 - w) + b w) >> 8 on 16-bit channels for weights of 0..256.
GS_AVX512 __m512i lerpFull32x16(__m512i a, __m512i b, __m512i w)
{
    const __m512i inverse = _mm512_sub_epi16(_mm512_set1_epi16(256), w);
    return _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_mullo_epi16(a, inverse), _mm512_mullo_epi16(b, w)), 8);
}

GS_AVX512 __m512i address16(__m512i i, __m512i mask, bool clamp)
{
    return clamp ? _mm512_min_epi32(_mm512_max_epi32(i, _mm512_setzero_si512()), mask)
                 : _mm512_and_si512(i, mask);
}

// Sixteen texels of a texel row from column `first` on, the lanes of `inRow` from there and
// those of `wrapped` from the row's start, as the row wraps round.
struct RowRun
{
    int first;
    __mmask16 inRow;
    __mmask16 wrapped;
};

GS_AVX512 __m512i readRun(const int* row, int width, const RowRun& run)
{
    const __m512i head = _mm512_maskz_loadu_epi32(run.inRow, row + run.first);
    if (run.wrapped == 0)
    {
        return head;
    }
    // Lane i of the wrapped part reads column first + i - width.
    const auto start =
        reinterpret_cast<uintptr_t>(row + run.first) - sizeof(int) * static_cast<size_t>(width);
    return _mm512_mask_loadu_epi32(head, run.wrapped, reinterpret_cast<const int*>(start));
}

// Each lane's distance from `reference`, the short way round a row or column of `size` (a power
// of two) where the texture wraps.
GS_AVX512 __m512i distance16(__m512i i, int reference, int size, bool clamp)
{
    const __m512i d = _mm512_sub_epi32(i, _mm512_set1_epi32(reference));
    if (clamp)
    {
        return d;
    }
    const __m512i half = _mm512_set1_epi32(size / 2);
    return _mm512_sub_epi32(
        _mm512_and_si512(_mm512_add_epi32(d, half), _mm512_set1_epi32(size - 1)), half);
}

// The four neighbouring texels of sixteen pixels on one level (`widthLog2` by `heightLog2`) of a
// trilinear span, wrapped or clamped, from runs of the texel rows they use: a level up to 32
// texels wide is read whole, a wider one in the 32 (or 64) columns from the pixels' leftmost,
// round the row's end where it wraps. Where the pixels' texels lie further apart, or on more than a
// few rows, quad16 reads them.
GS_AVX512 void levelQuad16(const int* texels,
                           int widthLog2,
                           int heightLog2,
                           bool clampU,
                           bool clampV,
                           __mmask16 active,
                           __m512i u0,
                           __m512i u1,
                           __m512i row0,
                           __m512i row1,
                           __m512i (&t)[4])
{
    constexpr int MOST_ROWS = 6;
    const int width = 1 << widthLog2;
    const int height = 1 << heightLog2;
    __m512i left = u0;
    __m512i right = u1;
    // Up to four runs of sixteen columns; a level of sixteen texels or fewer lies in the first
    // alone, the second reading nothing.
    RowRun runs[4] = {{0, firstLanes16(width), 0},
                      {width > 16 ? 16 : 0, static_cast<__mmask16>(width > 16 ? 0xFFFF : 0), 0}};
    int runCount = 2;
    if (width > 32)
    {
        const int reference = _mm512_cvtsi512_si32(u0);
        const __m512i d0 = distance16(u0, reference, width, clampU);
        const __m512i d1 = clampU ? _mm512_sub_epi32(u1, _mm512_set1_epi32(reference))
                                  : _mm512_add_epi32(d0, _mm512_set1_epi32(1));
        const int leftmost = _mm512_mask_reduce_min_epi32(active, d0);
        left = _mm512_sub_epi32(d0, _mm512_set1_epi32(leftmost));
        right = _mm512_sub_epi32(d1, _mm512_set1_epi32(leftmost));
        if (_mm512_mask_cmpgt_epi32_mask(active, right, _mm512_set1_epi32(31)) != 0)
        {
            if (_mm512_mask_cmpgt_epi32_mask(active, right, _mm512_set1_epi32(63)) != 0)
            {
                quad16(texels, widthLog2, active, u0, u1, row0, row1, t);
                return;
            }
            runCount = 4;
        }
        for (int i = 0; i < runCount; ++i)
        {
            const int first = (reference + leftmost + 16 * i) & (width - 1);
            runs[i] = {first, firstLanes16(width - first),
                       static_cast<__mmask16>(~firstLanes16(width - first))};
        }
    }
    // Past 32 columns, texels come from the third and fourth runs.
    const __m512i beyond32 = _mm512_set1_epi32(32);
    const __mmask16 leftBeyond = _mm512_test_epi32_mask(left, beyond32);
    const __mmask16 rightBeyond = _mm512_test_epi32_mask(right, beyond32);
    const auto rowTexels = [&](int row, __m512i& l, __m512i& r)
        __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"), always_inline))
    {
        const int* from = texels + (row << widthLog2);
        const __m512i a = readRun(from, width, runs[0]);
        const __m512i b = readRun(from, width, runs[1]);
        l = _mm512_permutex2var_epi32(a, left, b);
        r = _mm512_permutex2var_epi32(a, right, b);
        if (runCount == 4)
        {
            const __m512i c = readRun(from, width, runs[2]);
            const __m512i d = readRun(from, width, runs[3]);
            l = _mm512_mask_blend_epi32(leftBeyond, l, _mm512_permutex2var_epi32(c, left, d));
            r = _mm512_mask_blend_epi32(rightBeyond, r, _mm512_permutex2var_epi32(c, right, d));
        }
    };
    const int upper = _mm512_cvtsi512_si32(row0);
    const int lower = _mm512_cvtsi512_si32(row1);
    if (_mm512_mask_cmpneq_epi32_mask(active, row0, _mm512_set1_epi32(upper)) == 0 &&
        _mm512_mask_cmpneq_epi32_mask(active, row1, _mm512_set1_epi32(lower)) == 0)
    {
        rowTexels(upper, t[0], t[1]);
        rowTexels(lower, t[2], t[3]);
        return;
    }
    const __m512i e0 = distance16(row0, upper, height, clampV);
    const __m512i e1 = distance16(row1, upper, height, clampV);
    const int top = _mm512_mask_reduce_min_epi32(active, _mm512_min_epi32(e0, e1));
    const int bottom = _mm512_mask_reduce_max_epi32(active, _mm512_max_epi32(e0, e1));
    if (bottom - top >= MOST_ROWS)
    {
        quad16(texels, widthLog2, active, u0, u1, row0, row1, t);
        return;
    }
    // The first row read fills every lane; each further one the lanes that use it.
    for (int e = top; e <= bottom; ++e)
    {
        const int row = clampV ? upper + e : (upper + e) & (height - 1);
        __m512i l;
        __m512i r;
        rowTexels(row, l, r);
        if (e == top)
        {
            t[0] = t[2] = l;
            t[1] = t[3] = r;
            continue;
        }
        const __m512i rowValue = _mm512_set1_epi32(row);
        const __mmask16 up = _mm512_cmpeq_epi32_mask(row0, rowValue);
        const __mmask16 down = _mm512_cmpeq_epi32_mask(row1, rowValue);
        t[0] = _mm512_mask_mov_epi32(t[0], up, l);
        t[1] = _mm512_mask_mov_epi32(t[1], up, r);
        t[2] = _mm512_mask_mov_epi32(t[2], down, l);
        t[3] = _mm512_mask_mov_epi32(t[3], down, r);
    }
}

// The bilinear samples of sixteen pixels, each at its own level, as
// Sampler::linear takes them (channels laid out as bilinear16 gives them).
GS_AVX512 void linearAt16(const RasterTexture& texture,
                          __m512i level,
                          __m512i u,
                          __m512i v,
                          bool clampU,
                          bool clampV,
                          __mmask16 active,
                          __m512i& lo,
                          __m512i& hi)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i wl =
        _mm512_max_epi32(_mm512_sub_epi32(_mm512_set1_epi32(texture.widthLog2), level), zero);
    const __m512i hl =
        _mm512_max_epi32(_mm512_sub_epi32(_mm512_set1_epi32(texture.heightLog2), level), zero);
    const __m512i lu = _mm512_sub_epi32(_mm512_srav_epi32(u, level), _mm512_set1_epi32(128));
    const __m512i lv = _mm512_sub_epi32(_mm512_srav_epi32(v, level), _mm512_set1_epi32(128));
    const __m512i iu = _mm512_srai_epi32(lu, 8);
    const __m512i iv = _mm512_srai_epi32(lv, 8);
    const __m512i maskU = _mm512_sub_epi32(_mm512_sllv_epi32(one, wl), one);
    const __m512i maskV = _mm512_sub_epi32(_mm512_sllv_epi32(one, hl), one);
    const __m512i u0 = address16(iu, maskU, clampU);
    const __m512i u1 = address16(_mm512_add_epi32(iu, one), maskU, clampU);
    const __m512i row0 = address16(iv, maskV, clampV);
    const __m512i row1 = address16(_mm512_add_epi32(iv, one), maskV, clampV);
    __m512i t[4];
    const int firstLevel = _mm512_cvtsi512_si32(level);
    if (_mm512_mask_cmpneq_epi32_mask(active, level, _mm512_set1_epi32(firstLevel)) == 0)
    {
        levelQuad16(reinterpret_cast<const int*>(texture.levels[firstLevel]),
                    _mm512_cvtsi512_si32(wl), _mm512_cvtsi512_si32(hl), clampU, clampV, active, u0,
                    u1, row0, row1, t);
    }
    else
    {
        // Pixels on different levels: each texel read on its own.
        alignas(64) int32_t levels[16];
        alignas(64) int32_t index[4][16];
        _mm512_store_si512(levels, level);
        _mm512_store_si512(index[0], _mm512_add_epi32(_mm512_sllv_epi32(row0, wl), u0));
        _mm512_store_si512(index[1], _mm512_add_epi32(_mm512_sllv_epi32(row0, wl), u1));
        _mm512_store_si512(index[2], _mm512_add_epi32(_mm512_sllv_epi32(row1, wl), u0));
        _mm512_store_si512(index[3], _mm512_add_epi32(_mm512_sllv_epi32(row1, wl), u1));
        alignas(64) uint32_t texels[4][16] = {};
        for (int i = 0; i < 16; ++i)
        {
            if ((active >> i & 1) == 0)
            {
                continue;
            }
            const uint32_t* level0 = texture.levels[levels[i]];
            for (int j = 0; j < 4; ++j)
            {
                texels[j][i] = level0[index[j][i]];
            }
        }
        for (int j = 0; j < 4; ++j)
        {
            t[j] = _mm512_load_si512(texels[j]);
        }
    }
    const __m512i byteMask = _mm512_set1_epi32(0xFF);
    bilinear16(t, _mm512_slli_epi32(_mm512_and_si512(lu, byteMask), 7),
               _mm512_slli_epi32(_mm512_and_si512(lv, byteMask), 7), lo, hi);
}

#undef GS_AVX512

} // namespace raster
#endif
