// The AVX2 helpers the eight-pixel spans, the eight- and sixteen-pixel fills and the depth pass
// share. Each is built for AVX2 by its own target attribute and called only on the AVX2 and
// AVX-512 paths.
#pragma once

#include "platform/raster/RasterCommon.h"

#if defined(__x86_64__)
namespace raster
{

#define GS_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline

// Constants of the wide loops, eight equal 32-bit lanes each, defined apart (in
// RasterAvx2Constants.cpp) so that the compiler cannot see their values: it then reads them as
// operands from memory, where it would rebuild a known constant from an immediate (three
// instructions) at each use in a loop short of registers.
enum WideConstant
{
    ROUND_255,    // 128 in each 16-bit half: mul255x16's rounding
    SCALE_255,    // 257 in each 16-bit half
    CHANNEL_MASK, // 0x00FF00FF
    RED_565,      // 0xF800
    GREEN_565,    // 0x07E0
    BLUE_565,     // 0x001F
    TEXEL_OFFSET, // TEXEL_BIAS_INT + 128: the bias and half a texel
    LOW_HALF,     // 0xFFFF
    LAST_LANE,    // 7
    LARGEST_CELL, // 0x7FFF7FFF
    ONE,          // 1
    WIDE_CONSTANT_COUNT,
};
// Hidden: read straight from the library rather than through its table of exported symbols.
[[gnu::visibility("hidden")]] alignas(32) extern const uint32_t
    WIDE_CONSTANTS[WIDE_CONSTANT_COUNT][8];

GS_AVX2 __m256i lanes32(WideConstant constant)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(WIDE_CONSTANTS[constant]));
}

GS_AVX2 __m256i spreadLow8(__m256i weights)
{
    const __m256i w16 = _mm256_packs_epi32(weights, weights);
    const __m256i pairs = _mm256_unpacklo_epi16(w16, w16);
    return _mm256_unpacklo_epi32(pairs, pairs);
}

GS_AVX2 __m256i spreadHigh8(__m256i weights)
{
    const __m256i w16 = _mm256_packs_epi32(weights, weights);
    const __m256i pairs = _mm256_unpacklo_epi16(w16, w16);
    return _mm256_unpackhi_epi32(pairs, pairs);
}

GS_AVX2 __m256i lerp16x16(__m256i a, __m256i b, __m256i w)
{
    const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(a, inverse), _mm256_mullo_epi16(b, w)), 8);
}

// lerp16x16 for weights of 0..255 given as w << 7, as lerpWeighted4 does it.
GS_AVX2 __m256i lerpWeighted16x16(__m256i a, __m256i b, __m256i w7)
{
    const __m256i difference = _mm256_sub_epi16(b, a);
    return _mm256_add_epi16(a, _mm256_mulhi_epi16(_mm256_add_epi16(difference, difference), w7));
}

// mul255x4 on sixteen channels.
GS_AVX2 __m256i mul255x16(__m256i a, __m256i b)
{
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), lanes32(ROUND_255));
    return _mm256_mulhi_epu16(t, lanes32(SCALE_255));
}

// Eight 32-bit values (each below 2^16) to eight 16-bit ones, in order.
GS_AVX2 __m128i narrow8(__m256i v)
{
    const __m256i packed = _mm256_packus_epi32(v, v);
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08));
}

GS_AVX2 __m256i toTexelFixed8(__m256 texels)
{
    __m256 x =
        _mm256_add_ps(_mm256_mul_ps(texels, _mm256_set1_ps(256.0f)), _mm256_set1_ps(TEXEL_BIAS));
    x = _mm256_max_ps(x, _mm256_setzero_ps()); // a NaN becomes 0 here
    x = _mm256_min_ps(_mm256_set1_ps(2.0f * TEXEL_BIAS), x);
    return _mm256_sub_epi32(_mm256_cvttps_epi32(x), _mm256_set1_epi32(TEXEL_BIAS_INT));
}

// The texel coordinates of eight pixels in 1/256 texel, less half a texel (texel centres sit half
// a texel in), from u/w (or v/w) times w and the texture's side times 256: toTexelFixed8 of
// u/w w times the side, since scaling by the side and by 256 (powers of two) is exact either way.
GS_AVX2 __m256i centredTexelFixed8(__m256 coordinate, __m256 w, __m256 side256)
{
    __m256 x = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(coordinate, w), side256),
                             _mm256_set1_ps(TEXEL_BIAS));
    x = _mm256_max_ps(x, _mm256_setzero_ps()); // a NaN becomes 0 here
    x = _mm256_min_ps(_mm256_set1_ps(2.0f * TEXEL_BIAS), x);
    return _mm256_sub_epi32(_mm256_cvttps_epi32(x), lanes32(TEXEL_OFFSET));
}

// A colour's 16.16 values at eight pixels from its value and step, and its step
// over eight (wrapping as the plain loop's steps would).
GS_AVX2 void colourLanes8(float value, float step, __m256i& lanes8, __m256i& step8)
{
    const uint32_t v = static_cast<uint32_t>(colourFixed(value));
    const uint32_t d = static_cast<uint32_t>(colourFixed(step));
    lanes8 = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v)),
                              _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                 _mm256_set1_epi32(static_cast<int>(d))));
    step8 = _mm256_set1_epi32(static_cast<int>(8 * d));
}

// The texel pairs (left, right) at eight indices, each pair read as one 64-bit
// load: the left texels in `left`, the right ones in `right`, lane for lane.
// Faster here than two gathers.
GS_AVX2 void pairs8(const int* texels, __m256i index, __m256i& left, __m256i& right)
{
    alignas(32) uint32_t i[8]; // indices are never negative: unsigned, they need no widening
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), index);
    const auto pair = [&](int lane)
    {
        long long value = 0;
        std::memcpy(&value, texels + i[lane], sizeof value);
        return value;
    };
    const __m256 low = _mm256_castsi256_ps(_mm256_setr_epi64x(pair(0), pair(1), pair(4), pair(5)));
    const __m256 high = _mm256_castsi256_ps(_mm256_setr_epi64x(pair(2), pair(3), pair(6), pair(7)));
    // Lanes 0-3 of each 128-bit half hold pixels 0, 1, 2, 3 and 4, 5, 6, 7 after
    // the shuffles.
    left = _mm256_castps_si256(_mm256_shuffle_ps(low, high, 0x88));
    right = _mm256_castps_si256(_mm256_shuffle_ps(low, high, 0xDD));
}

// Eight 16-bit values of a row from x, one a 32-bit lane; only `count` are read
// where the row ends within the eight (`whole` false), the rest 0.
GS_AVX2 __m256i row8(const uint16_t* row, int x, int count, bool whole)
{
    if (whole)
    {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)));
    }
    alignas(16) uint16_t tail[8] = {};
    std::memcpy(tail, row + x, static_cast<size_t>(count) * sizeof(uint16_t));
    return _mm256_cvtepu16_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(tail)));
}

// The depths eight pixels of z would write: z held to 0..1, scaled to 16 bits and rounded.
GS_AVX2 __m256i depth8(__m256 z)
{
    const __m256 zc = _mm256_max_ps(_mm256_min_ps(_mm256_set1_ps(1.0f), z), _mm256_setzero_ps());
    return _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(zc, _mm256_set1_ps(65535.0f)), _mm256_set1_ps(0.5f)));
}

// The z test of eight pixels from x, LESSEQUAL against the stored depths: the
// depths the pixels would write, and `pass` narrowed to the lanes that pass.
// Only `count` values are read where the row ends within the eight (`whole`
// false).
GS_AVX2 void depthTest8(
    const uint16_t* depths, int x, int count, bool whole, __m256 z, __m256i& depth, __m256i& pass)
{
    depth = depth8(z);
    pass = _mm256_andnot_si256(_mm256_cmpgt_epi32(depth, row8(depths, x, count, whole)), pass);
}

// Eight 565 colours and their depths (16-bit lanes) written from x where `keep` holds; the eight
// pixels are read and written back where the row has them (`whole`), else only `count` are.
GS_AVX2 void store8x16(uint16_t* pixels,
                       uint16_t* depths,
                       int x,
                       int count,
                       bool whole,
                       __m128i colour,
                       __m128i newDepth,
                       __m128i keep)
{
    if (whole)
    {
        auto* p = reinterpret_cast<__m128i*>(pixels + x);
        _mm_storeu_si128(p, _mm_blendv_epi8(_mm_loadu_si128(p), colour, keep));
        if (depths != nullptr)
        {
            auto* d = reinterpret_cast<__m128i*>(depths + x);
            _mm_storeu_si128(d, _mm_blendv_epi8(_mm_loadu_si128(d), newDepth, keep));
        }
        return;
    }
    alignas(16) uint16_t colours[8];
    alignas(16) uint16_t depthValues[8];
    alignas(16) uint16_t kept[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(colours), colour);
    _mm_store_si128(reinterpret_cast<__m128i*>(depthValues), newDepth);
    _mm_store_si128(reinterpret_cast<__m128i*>(kept), keep);
    for (int i = 0; i < count; ++i)
    {
        if (kept[i] != 0)
        {
            pixels[x + i] = colours[i];
            if (depths != nullptr)
            {
                depths[x + i] = depthValues[i];
            }
        }
    }
}

// Eight 565 colours (one a 32-bit lane) and their depths written from x where
// `pass` holds; the eight pixels are read and written back where the row has
// them, even at a span's end, or simply written where all eight pass.
GS_AVX2 void store8(uint16_t* pixels,
                    uint16_t* depths,
                    int x,
                    int count,
                    bool whole,
                    __m256i c565,
                    __m256i depth,
                    __m256i pass)
{
    // One pack narrows both: the colours to the low half, the depths to the high one.
    const __m256i both = _mm256_permute4x64_epi64(_mm256_packus_epi32(c565, depth), 0xD8);
    const __m128i colour = _mm256_castsi256_si128(both);
    const __m128i newDepth = _mm256_extracti128_si256(both, 1);
    if (whole && _mm256_movemask_epi8(pass) == -1)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + x), colour);
        if (depths != nullptr)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(depths + x), newDepth);
        }
        return;
    }
    store8x16(pixels, depths, x, count, whole, colour, newDepth,
              narrow8(_mm256_srli_epi32(pass, 16)));
}

// A 16.16 colour or fog value clamped to 0..255.
GS_AVX2 __m256i channel255(__m256i fixed)
{
    return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(fixed, 16), _mm256_setzero_si256()),
                            _mm256_set1_epi32(255));
}

// A channel's top BITS bits moved to SHIFT, the channel held at 255.
template <int BITS, int SHIFT> GS_AVX2 __m256i place565(__m256i c)
{
    const __m256i held = _mm256_min_epi32(c, _mm256_set1_epi32(255));
    return _mm256_slli_epi32(_mm256_srli_epi32(held, 8 - BITS), SHIFT);
}

// mul255 on 32-bit lanes: the products stay below 2^16, so the sums are the
// 16-bit loops'.
GS_AVX2 __m256i mul255x32(__m256i a, __m256i b)
{
    const __m256i t = _mm256_add_epi32(_mm256_mullo_epi32(a, b), _mm256_set1_epi32(128));
    return _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 8)), 8);
}

// One channel fogged: the channel weighted by the fog, the fog colour's channel
// by the rest.
GS_AVX2 __m256i fogChannel8(__m256i channel, __m256i fog, uint32_t fogChannel)
{
    return _mm256_add_epi32(mul255x32(channel, fog),
                            mul255x32(_mm256_set1_epi32(static_cast<int>(fogChannel)),
                                      _mm256_sub_epi32(_mm256_set1_epi32(255), fog)));
}

// Fog over eight pixels' 16-bit channels (pixels 0, 1, 4, 5 in `lo`, 2, 3, 6, 7
// in `hi`): each channel weighted by the pixel's fog (its 16.16 value clamped
// to 0..255), the fog colour by the rest, as the four-channel loop does.
GS_AVX2 void fog8(__m256i fixed, __m256i fogColour, __m256i& lo, __m256i& hi)
{
    const __m256i fog =
        _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(fixed, 16), _mm256_setzero_si256()),
                         _mm256_set1_epi32(255));
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i fogLow = spreadLow8(fog);
    const __m256i fogHigh = spreadHigh8(fog);
    lo = _mm256_add_epi16(mul255x16(lo, fogLow),
                          mul255x16(fogColour, _mm256_sub_epi16(full, fogLow)));
    hi = _mm256_add_epi16(mul255x16(hi, fogHigh),
                          mul255x16(fogColour, _mm256_sub_epi16(full, fogHigh)));
}

// The source over the target's eight pixels from x by its alpha (in every
// channel of alphaLo and alphaHi), channel by channel, the 565 pixels widened
// as decodeArgb widens them. The sums stay below 2^16; the packing that follows
// holds them at 255 as the plain loop does.
GS_AVX2 void blendOver8(const uint16_t* pixels,
                        int x,
                        int count,
                        bool whole,
                        __m256i alphaLo,
                        __m256i alphaHi,
                        __m256i& lo,
                        __m256i& hi)
{
    const __m256i p = row8(pixels, x, count, whole);
    const __m256i r5 = _mm256_and_si256(_mm256_srli_epi32(p, 11), _mm256_set1_epi32(0x1F));
    const __m256i g6 = _mm256_and_si256(_mm256_srli_epi32(p, 5), _mm256_set1_epi32(0x3F));
    const __m256i b5 = _mm256_and_si256(p, _mm256_set1_epi32(0x1F));
    const __m256i r8 = _mm256_or_si256(_mm256_slli_epi32(r5, 3), _mm256_srli_epi32(r5, 2));
    const __m256i g8 = _mm256_or_si256(_mm256_slli_epi32(g6, 2), _mm256_srli_epi32(g6, 4));
    const __m256i b8 = _mm256_or_si256(_mm256_slli_epi32(b5, 3), _mm256_srli_epi32(b5, 2));
    const __m256i dest =
        _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r8, 16), _mm256_slli_epi32(g8, 8)),
                        _mm256_or_si256(b8, _mm256_set1_epi32(static_cast<int>(0xFF000000u))));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16(255);
    lo = _mm256_add_epi16(mul255x16(lo, alphaLo), mul255x16(_mm256_unpacklo_epi8(dest, zero),
                                                            _mm256_sub_epi16(full, alphaLo)));
    hi = _mm256_add_epi16(mul255x16(hi, alphaHi), mul255x16(_mm256_unpackhi_epi8(dest, zero),
                                                            _mm256_sub_epi16(full, alphaHi)));
}

// Each pixel's alpha (the fourth of its 16-bit channels) in all four of its
// channels.
GS_AVX2 __m256i spreadAlpha8(__m256i channels)
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(channels, 0xFF), 0xFF);
}

// The fog colour's channels as 16-bit words, four to a pixel.
GS_AVX2 __m256i fogColour16(uint32_t argb)
{
    return _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(argb)), _mm256_setzero_si256());
}

// The spans of eight rows of a triangle and the values at each span's first
// pixel, worked out for the eight at once exactly as RowWalk::span and
// Setup::at do it one at a time.
struct RowChunk
{
    alignas(32) int first[8];
    alignas(32) int last[8];
    alignas(32) float values[4][8]; // z, 1/w, u/w and v/w
    alignas(32) int colours[4][8];  // red, green, blue and fog in 16.16 fixed point
};

// ceilToInt on eight lanes.
GS_AVX2 __m256i ceilToInt8(__m256 f)
{
    f = _mm256_max_ps(f, _mm256_set1_ps(-1073741824.0f)); // a NaN gives the lower end
    f = _mm256_min_ps(f, _mm256_set1_ps(1073741824.0f));
    const __m256i i = _mm256_cvttps_epi32(f);
    // The comparison's lanes are -1 where i is below f.
    return _mm256_sub_epi32(
        i, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(i), f, _CMP_LT_OQ)));
}

// colourFixed on eight lanes.
GS_AVX2 __m256i colourFixed8(__m256 f)
{
    const __m256 held =
        _mm256_min_ps(_mm256_max_ps(f, _mm256_set1_ps(-32768.0f)), _mm256_set1_ps(32767.0f));
    return _mm256_cvttps_epi32(_mm256_mul_ps(held, _mm256_set1_ps(65536.0f)));
}

// Setup::at of one attribute on eight lanes, from the offsets of their pixels
// from the origin.
GS_AVX2 __m256 attributeAt8(float base, float ddx, float ddy, __m256 across, __m256 down)
{
    return _mm256_add_ps(
        _mm256_add_ps(_mm256_set1_ps(base), _mm256_mul_ps(_mm256_set1_ps(ddx), across)),
        _mm256_mul_ps(_mm256_set1_ps(ddy), down));
}

// The spans of rows `row` to row + 7 of the walk within a target `width` wide, and the offsets of
// their first pixels' centres from the origin (originX, originY).
GS_AVX2 void rowSpans(const RowWalk& walk,
                      int row,
                      int width,
                      float originX,
                      float originY,
                      RowChunk& chunk,
                      __m256& across,
                      __m256& down)
{
    const __m256i rows =
        _mm256_add_epi32(_mm256_set1_epi32(row), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256 yc = _mm256_add_ps(_mm256_cvtepi32_ps(rows), _mm256_set1_ps(0.5f));
    const __m256 fromTop = _mm256_sub_ps(yc, _mm256_set1_ps(walk.y0));
    const __m256 xLong = _mm256_add_ps(_mm256_set1_ps(walk.x0),
                                       _mm256_mul_ps(fromTop, _mm256_set1_ps(walk.slopeLong)));
    const __m256 xTop = _mm256_add_ps(_mm256_set1_ps(walk.x0),
                                      _mm256_mul_ps(fromTop, _mm256_set1_ps(walk.slopeTop)));
    const __m256 xBottom = _mm256_add_ps(_mm256_set1_ps(walk.x1),
                                         _mm256_mul_ps(_mm256_sub_ps(yc, _mm256_set1_ps(walk.y1)),
                                                       _mm256_set1_ps(walk.slopeBottom)));
    const __m256 upper =
        _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(walk.rowMiddle), rows));
    const __m256 xShort = _mm256_blendv_ps(xBottom, xTop, upper);
    const __m256 left = walk.longEdgeLeft ? xLong : xShort;
    const __m256 right = walk.longEdgeLeft ? xShort : xLong;
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256i first =
        _mm256_max_epi32(ceilToInt8(_mm256_sub_ps(left, half)), _mm256_setzero_si256());
    const __m256i last =
        _mm256_min_epi32(ceilToInt8(_mm256_sub_ps(right, half)), _mm256_set1_epi32(width));
    _mm256_store_si256(reinterpret_cast<__m256i*>(chunk.first), first);
    _mm256_store_si256(reinterpret_cast<__m256i*>(chunk.last), last);
    across = _mm256_sub_ps(_mm256_add_ps(_mm256_cvtepi32_ps(first), half), _mm256_set1_ps(originX));
    down = _mm256_sub_ps(yc, _mm256_set1_ps(originY));
}

// Rows `row` to row + 7 of the walk within a target `width` wide; the
// attributes as Setup holds them (base at the origin, steps across and down),
// fog only where asked.
GS_AVX2 void rowChunk(const RowWalk& walk,
                      int row,
                      int width,
                      const float* base,
                      const float* ddx,
                      const float* ddy,
                      float originX,
                      float originY,
                      bool fog,
                      RowChunk& chunk)
{
    __m256 across;
    __m256 down;
    rowSpans(walk, row, width, originX, originY, chunk, across, down);
    for (int i = 0; i < 4; ++i)
    {
        _mm256_store_ps(chunk.values[i], attributeAt8(base[ATTR_Z + i], ddx[ATTR_Z + i],
                                                      ddy[ATTR_Z + i], across, down));
    }
    for (int i = 0; i < (fog ? 4 : 3); ++i)
    {
        const int attribute = i < 3 ? ATTR_R + i : ATTR_FOG;
        _mm256_store_si256(reinterpret_cast<__m256i*>(chunk.colours[i]),
                           colourFixed8(attributeAt8(base[attribute], ddx[attribute],
                                                     ddy[attribute], across, down)));
    }
}

#undef GS_AVX2

// Texel indices wrapped or clamped to a level's edges.
[[gnu::target("avx2")]] inline __m256i address8(__m256i i, __m256i mask, bool clamp)
{
    return clamp ? _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), mask)
                 : _mm256_and_si256(i, mask);
}

// The four neighbouring texels at eight pixels, each pixel at its own mip
// level, and the weights toward the right and lower ones: Sampler::quad lane
// for lane.
struct QuadLanes8
{
    __m256i t00;
    __m256i t01;
    __m256i t10;
    __m256i t11;
    __m256i wu;
    __m256i wv;
};

[[gnu::target("avx2")]] inline QuadLanes8 quadLanes8(
    const RasterTexture& texture, __m256i level, __m256i u, __m256i v, bool clampU, bool clampV)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i wl =
        _mm256_max_epi32(_mm256_sub_epi32(_mm256_set1_epi32(texture.widthLog2), level), zero);
    const __m256i hl =
        _mm256_max_epi32(_mm256_sub_epi32(_mm256_set1_epi32(texture.heightLog2), level), zero);
    const __m256i lu = _mm256_sub_epi32(_mm256_srav_epi32(u, level), _mm256_set1_epi32(128));
    const __m256i lv = _mm256_sub_epi32(_mm256_srav_epi32(v, level), _mm256_set1_epi32(128));
    const __m256i iu = _mm256_srai_epi32(lu, 8);
    const __m256i iv = _mm256_srai_epi32(lv, 8);
    const __m256i maskU = _mm256_sub_epi32(_mm256_sllv_epi32(one, wl), one);
    const __m256i maskV = _mm256_sub_epi32(_mm256_sllv_epi32(one, hl), one);
    const __m256i u0 = address8(iu, maskU, clampU);
    const __m256i u1 = address8(_mm256_add_epi32(iu, one), maskU, clampU);
    const __m256i row0 = _mm256_sllv_epi32(address8(iv, maskV, clampV), wl);
    const __m256i row1 = _mm256_sllv_epi32(address8(_mm256_add_epi32(iv, one), maskV, clampV), wl);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    // Mostly the eight pixels share a level and no right texel wraps or is held
    // at the edge: then each right texel follows its left one, and the pairs come
    // in 64-bit loads.
    const int firstLevel = _mm256_cvtsi256_si32(level);
    const __m256i sameLevel = _mm256_cmpeq_epi32(level, _mm256_set1_epi32(firstLevel));
    const __m256i adjacent = _mm256_cmpeq_epi32(u1, _mm256_add_epi32(u0, one));
    if (_mm256_movemask_epi8(_mm256_and_si256(sameLevel, adjacent)) == -1)
    {
        const int* texels = reinterpret_cast<const int*>(texture.levels[firstLevel]);
        QuadLanes8 quad;
        pairs8(texels, _mm256_add_epi32(row0, u0), quad.t00, quad.t01);
        pairs8(texels, _mm256_add_epi32(row1, u0), quad.t10, quad.t11);
        quad.wu = _mm256_and_si256(lu, byteMask);
        quad.wv = _mm256_and_si256(lv, byteMask);
        return quad;
    }
    alignas(32) int32_t levels[8];
    alignas(32) int32_t i00[8];
    alignas(32) int32_t i01[8];
    alignas(32) int32_t i10[8];
    alignas(32) int32_t i11[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(levels), level);
    _mm256_store_si256(reinterpret_cast<__m256i*>(i00), _mm256_add_epi32(row0, u0));
    _mm256_store_si256(reinterpret_cast<__m256i*>(i01), _mm256_add_epi32(row0, u1));
    _mm256_store_si256(reinterpret_cast<__m256i*>(i10), _mm256_add_epi32(row1, u0));
    _mm256_store_si256(reinterpret_cast<__m256i*>(i11), _mm256_add_epi32(row1, u1));
    alignas(32) uint32_t t[4][8];
    for (int i = 0; i < 8; ++i)
    {
        const uint32_t* texels = texture.levels[levels[i]];
        t[0][i] = texels[i00[i]];
        t[1][i] = texels[i01[i]];
        t[2][i] = texels[i10[i]];
        t[3][i] = texels[i11[i]];
    }
    const auto* lanes = reinterpret_cast<const __m256i*>(t);
    return {_mm256_load_si256(lanes),       _mm256_load_si256(lanes + 1),
            _mm256_load_si256(lanes + 2),   _mm256_load_si256(lanes + 3),
            _mm256_and_si256(lu, byteMask), _mm256_and_si256(lv, byteMask)};
}

// The level 0 quads at eight pixels' coordinates lu, lv (in 1/256 texel, less half a texel) on a
// texture that wraps both ways, one lane at a time: where no pixel wraps round the right edge,
// each right texel follows its left one and the pairs come in 64-bit loads.
[[gnu::target("avx2"), gnu::always_inline]] inline void laneTexels8(
    const int* texels, __m256i lu, __m256i lv, int widthLog2, int heightLog2, QuadLanes8& quad)
{
    const __m256i one = lanes32(ONE);
    const __m256i columns = _mm256_set1_epi32((1 << widthLog2) - 1);
    const __m256i rows = _mm256_set1_epi32((1 << heightLog2) - 1);
    const __m256i iu = _mm256_srai_epi32(lu, 8);
    const __m256i iv = _mm256_srai_epi32(lv, 8);
    const __m256i u0 = _mm256_and_si256(iu, columns);
    const __m256i row0 = _mm256_slli_epi32(_mm256_and_si256(iv, rows), widthLog2);
    const __m256i row1 =
        _mm256_slli_epi32(_mm256_and_si256(_mm256_add_epi32(iv, one), rows), widthLog2);
    const __m256i atEdge = _mm256_cmpeq_epi32(u0, columns);
    if (_mm256_testz_si256(atEdge, atEdge))
    {
        pairs8(texels, _mm256_add_epi32(row0, u0), quad.t00, quad.t01);
        pairs8(texels, _mm256_add_epi32(row1, u0), quad.t10, quad.t11);
    }
    else
    {
        const __m256i u1 = _mm256_and_si256(_mm256_add_epi32(iu, one), columns);
        quad.t00 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, u0), 4);
        quad.t01 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, u1), 4);
        quad.t10 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, u0), 4);
        quad.t11 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, u1), 4);
    }
}

// The level 0 quads of the lanes in `use` (the rest are left to chance) on a texture that wraps
// both ways, from their texel columns iu and rows iv (unwrapped), where those lanes all lie on
// the first lane's row and their columns from `base`'s to six on, and base's wrapped column lies
// seven or more from the right edge: then no right texel wraps, and two row loads of eight
// texels and four lane permutes fetch them. False where the lanes do not lie so.
[[gnu::target("avx2"), gnu::always_inline]] inline bool windowTexels8(const int* texels,
                                                                      __m256i iu,
                                                                      __m256i iv,
                                                                      __m256i base,
                                                                      __m256i use,
                                                                      int widthLog2,
                                                                      int maskU,
                                                                      int maskV,
                                                                      QuadLanes8& quad)
{
    const __m256i six = _mm256_set1_epi32(6);
    const __m256i offset = _mm256_sub_epi32(iu, base);
    const __m256i sameRow =
        _mm256_cmpeq_epi32(iv, _mm256_broadcastd_epi32(_mm256_castsi256_si128(iv)));
    const __m256i inside =
        _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(offset, six), six), sameRow);
    const int left = _mm256_cvtsi256_si32(base) & maskU;
    if (!_mm256_testc_si256(inside, use) || left + 7 > maskU)
    {
        return false;
    }
    const int row = _mm256_cvtsi256_si32(iv);
    const auto upper = static_cast<unsigned>(((row & maskV) << widthLog2) + left);
    const auto lower = static_cast<unsigned>((((row + 1) & maskV) << widthLog2) + left);
    const __m256i top = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + upper));
    const __m256i bottom = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + lower));
    const __m256i next = _mm256_add_epi32(offset, lanes32(ONE));
    quad.t00 = _mm256_permutevar8x32_epi32(top, offset);
    quad.t01 = _mm256_permutevar8x32_epi32(top, next);
    quad.t10 = _mm256_permutevar8x32_epi32(bottom, offset);
    quad.t11 = _mm256_permutevar8x32_epi32(bottom, next);
    return true;
}

// Fills quad's texels (not its weights) with the level 0 quads at eight pixels' coordinates lu,
// lv (in 1/256 texel, less half a texel) along a span on a texture that wraps both ways, for the
// lanes in `use`. Mostly the lanes lie on one texel row within eight texels, from the first
// lane's on or from the last lane's (texels read left to right or right to left): then
// windowTexels8 fetches them, else laneTexels8.
[[gnu::target("avx2"), gnu::always_inline]] inline void wrappedTexels8(const int* texels,
                                                                       __m256i lu,
                                                                       __m256i lv,
                                                                       int widthLog2,
                                                                       int heightLog2,
                                                                       __m256i use,
                                                                       QuadLanes8& quad)
{
    const int maskU = (1 << widthLog2) - 1;
    const int maskV = (1 << heightLog2) - 1;
    const __m256i iu = _mm256_srai_epi32(lu, 8);
    const __m256i iv = _mm256_srai_epi32(lv, 8);
    if (!windowTexels8(texels, iu, iv, _mm256_broadcastd_epi32(_mm256_castsi256_si128(iu)), use,
                       widthLog2, maskU, maskV, quad) &&
        !windowTexels8(texels, iu, iv, _mm256_permutevar8x32_epi32(iu, lanes32(LAST_LANE)), use,
                       widthLog2, maskU, maskV, quad))
    {
        laneTexels8(texels, lu, lv, widthLog2, heightLog2, quad);
    }
}

// wrappedTexels8 for lanes that need not lie along a span (a block of rows of a narrow
// triangle). Where the lanes in use lie within seven columns and two rows of the smallest of
// their columns and rows, and no right texel wraps round the edge, two or three row loads of
// eight texels (from the smallest column, or the row's last eight) and lane permutes fetch their
// quads; else laneTexels8.
[[gnu::target("avx2"), gnu::always_inline]] inline void blockTexels8(const int* texels,
                                                                     __m256i lu,
                                                                     __m256i lv,
                                                                     int widthLog2,
                                                                     int heightLog2,
                                                                     __m256i use,
                                                                     QuadLanes8& quad)
{
    const int maskU = (1 << widthLog2) - 1;
    const int maskV = (1 << heightLog2) - 1;
    // Columns and rows lie within +-2^14 (toTexelFixed holds them there): a 16-bit half each, the
    // row above the column, so that one pass of 16-bit minimums finds the smallest of both. The
    // lanes not in use take the largest.
    const __m256i cells = _mm256_blend_epi16(_mm256_srai_epi32(lu, 8),
                                             _mm256_slli_epi32(_mm256_srai_epi32(lv, 8), 16), 0xAA);
    const __m256i inUse = _mm256_blendv_epi8(lanes32(LARGEST_CELL), cells, use);
    __m256i least = _mm256_min_epi16(inUse, _mm256_permute2x128_si256(inUse, inUse, 1));
    least = _mm256_min_epi16(least, _mm256_shuffle_epi32(least, 0x4E));
    least = _mm256_min_epi16(least, _mm256_shuffle_epi32(least, 0xB1));
    const int smallest = _mm256_cvtsi256_si32(least);
    const int column = static_cast<int16_t>(smallest & 0xFFFF) & maskU;
    const int left = std::min(column, maskU - 7);
    const int shift = column - left; // the window starts this far left of the smallest column
    // Each lane's column from the smallest (its low half: the lane permutes read its low three
    // bits, moved on by the shift) and row (the high half), both at most what the loads reach.
    const __m256i offset = _mm256_sub_epi16(cells, least);
    const __m256i reach = _mm256_set1_epi32(0x00010000 | (6 - shift));
    const __m256i inside = _mm256_cmpeq_epi16(_mm256_max_epu16(offset, reach), reach);
    if (left < 0 || shift > 6 || !_mm256_testc_si256(inside, use))
    {
        laneTexels8(texels, lu, lv, widthLog2, heightLog2, quad);
        return;
    }
    const int row = static_cast<int16_t>(smallest >> 16);
    const auto rowAt = [&](int i) __attribute__((target("avx2"), always_inline))
    {
        const auto start = static_cast<unsigned>((((row + i) & maskV) << widthLog2) + left);
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + start));
    };
    const __m256i at = _mm256_add_epi16(offset, _mm256_set1_epi32(shift));
    const __m256i next = _mm256_add_epi16(at, lanes32(ONE));
    const __m256i lower = _mm256_cmpgt_epi32(offset, lanes32(LOW_HALF));
    const __m256i top = rowAt(0);
    const __m256i middle = rowAt(1);
    const __m256i middle0 = _mm256_permutevar8x32_epi32(middle, at);
    const __m256i middle1 = _mm256_permutevar8x32_epi32(middle, next);
    if (_mm256_testz_si256(lower, use))
    {
        quad.t00 = _mm256_permutevar8x32_epi32(top, at);
        quad.t01 = _mm256_permutevar8x32_epi32(top, next);
        quad.t10 = middle0;
        quad.t11 = middle1;
        return;
    }
    const __m256i bottom = rowAt(2);
    quad.t00 = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(top, at), middle0, lower);
    quad.t01 = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(top, next), middle1, lower);
    quad.t10 = _mm256_blendv_epi8(middle0, _mm256_permutevar8x32_epi32(bottom, at), lower);
    quad.t11 = _mm256_blendv_epi8(middle1, _mm256_permutevar8x32_epi32(bottom, next), lower);
}

// The bilinear blend of eight pixels' quads as 16-bit channels: pixels 0, 1, 4,
// 5 in `lo` and 2, 3, 6, 7 in `hi`, as octSpan lays them out.
[[gnu::target("avx2")]] inline void bilinear8(const QuadLanes8& q, __m256i& lo, __m256i& hi)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i wu7 = _mm256_slli_epi32(q.wu, 7);
    const __m256i wv7 = _mm256_slli_epi32(q.wv, 7);
    const __m256i wuLow = spreadLow8(wu7);
    const __m256i wuHigh = spreadHigh8(wu7);
    lo = lerpWeighted16x16(lerpWeighted16x16(_mm256_unpacklo_epi8(q.t00, zero),
                                             _mm256_unpacklo_epi8(q.t01, zero), wuLow),
                           lerpWeighted16x16(_mm256_unpacklo_epi8(q.t10, zero),
                                             _mm256_unpacklo_epi8(q.t11, zero), wuLow),
                           spreadLow8(wv7));
    hi = lerpWeighted16x16(lerpWeighted16x16(_mm256_unpackhi_epi8(q.t00, zero),
                                             _mm256_unpackhi_epi8(q.t01, zero), wuHigh),
                           lerpWeighted16x16(_mm256_unpackhi_epi8(q.t10, zero),
                                             _mm256_unpackhi_epi8(q.t11, zero), wuHigh),
                           spreadHigh8(wv7));
}

// The fractions of coordinates in 1/256 texel (their low bytes) as the weights w << 7 that
// lerpWeighted16x16 takes, in both 16-bit halves of each lane.
[[gnu::target("avx2")]] inline __m256i weightPairs8(__m256i coordinates)
{
    const __m256i lowByteTwice =
        _mm256_setr_epi8(0, -1, 0, -1, 4, -1, 4, -1, 8, -1, 8, -1, 12, -1, 12, -1, 0, -1, 0, -1, 4,
                         -1, 4, -1, 8, -1, 8, -1, 12, -1, 12, -1);
    return _mm256_slli_epi16(_mm256_shuffle_epi8(coordinates, lowByteTwice), 7);
}

// bilinear8 with each pixel's channels kept in its own lane as two pairs of 16-bit halves, red
// over blue and alpha over green: masks and shifts part them, where bilinear8 unpacks.
[[gnu::target("avx2")]] inline void
bilinearPairs8(const QuadLanes8& q, __m256i& redBlue, __m256i& alphaGreen)
{
    const __m256i low = lanes32(CHANNEL_MASK);
    const __m256i wu = weightPairs8(q.wu);
    const __m256i wv = weightPairs8(q.wv);
    redBlue = lerpWeighted16x16(
        lerpWeighted16x16(_mm256_and_si256(q.t00, low), _mm256_and_si256(q.t01, low), wu),
        lerpWeighted16x16(_mm256_and_si256(q.t10, low), _mm256_and_si256(q.t11, low), wu), wv);
    alphaGreen = lerpWeighted16x16(
        lerpWeighted16x16(_mm256_srli_epi16(q.t00, 8), _mm256_srli_epi16(q.t01, 8), wu),
        lerpWeighted16x16(_mm256_srli_epi16(q.t10, 8), _mm256_srli_epi16(q.t11, 8), wu), wv);
}

// The diffuse colour, each channel's 16.16 fixed point clamped to 0..255, in bilinearPairs8's
// layout (alpha 0: a 565 target keeps none). The whole part of a 16.16 value is its lane's upper
// half.
[[gnu::target("avx2")]] inline void
diffusePairs8(__m256i r, __m256i g, __m256i b, __m256i& redBlue, __m256i& green)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = lanes32(CHANNEL_MASK);
    const __m256i both = _mm256_blend_epi16(r, _mm256_srli_epi32(b, 16), 0x55);
    redBlue = _mm256_min_epi16(_mm256_max_epi16(both, zero), full);
    green = _mm256_min_epi16(_mm256_max_epi16(_mm256_srli_epi32(g, 16), zero), full);
}

// Texel channels in bilinearPairs8's layout scaled by the diffuse colour of r, g and b (16.16
// fixed point).
[[gnu::target("avx2"), gnu::always_inline]] inline void
modulatePairs8(__m256i r, __m256i g, __m256i b, __m256i& redBlue, __m256i& alphaGreen)
{
    __m256i diffuseRedBlue;
    __m256i diffuseGreen;
    diffusePairs8(r, g, b, diffuseRedBlue, diffuseGreen);
    redBlue = mul255x16(redBlue, diffuseRedBlue);
    alphaGreen = mul255x16(alphaGreen, diffuseGreen);
}

// The 565 pixels of channels of 0..255 in bilinearPairs8's layout, one a 32-bit lane.
[[gnu::target("avx2")]] inline __m256i pack565Pairs8(__m256i redBlue, __m256i alphaGreen)
{
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(redBlue, 8), lanes32(RED_565)),
                        _mm256_and_si256(_mm256_slli_epi32(alphaGreen, 3), lanes32(GREEN_565))),
        _mm256_and_si256(_mm256_srli_epi32(redBlue, 3), lanes32(BLUE_565)));
}

} // namespace raster
#endif
