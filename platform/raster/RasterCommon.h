// What the rasterizer's files share: the pixel arithmetic every path does alike, the state's
// stage kinds, a triangle's row walk and its set-up. Only platform/raster/ includes it.
#pragma once

#include "platform/raster/CRasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
// GCC 12's AVX-512 intrinsics leave their undefined operands uninitialized on
// purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

namespace raster
{

enum Attribute
{
    ATTR_Z,
    ATTR_Q, // 1/w
    ATTR_S, // u/w
    ATTR_T, // v/w
    ATTR_R,
    ATTR_G,
    ATTR_B,
    ATTR_A,
    ATTR_FOG,
    ATTR_SR,
    ATTR_SG,
    ATTR_SB,
    ATTR_COUNT,
};

// Vertices further out than this are refused rather than walked.
constexpr float COORDINATE_LIMIT = 1.0e6f;

struct Rgba
{
    int r;
    int g;
    int b;
    int a;
};

inline int mul255(int a, int b)
{
    const int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

#if defined(__SSE2__)
// mul255 on 16-bit channels: (t + (t >> 8)) >> 8 is the high half of t * 257
// for t below 2^16.
inline __m128i mul255x4(__m128i a, __m128i b)
{
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}

// (a (256 - w) + b w) >> 8 on 16-bit channels, as lerpArgb does it, for weights
// of 0..255 given as w << 7: that is a + floor((b - a) w / 256), the high half
// of (2 (b - a)) (w << 7).
inline __m128i lerpWeighted4(__m128i a, __m128i b, __m128i w7)
{
    const __m128i difference = _mm_sub_epi16(b, a);
    return _mm_add_epi16(a, _mm_mulhi_epi16(_mm_add_epi16(difference, difference), w7));
}
#endif

inline int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// A colour or fog value or step in 16.16 fixed point; values from degenerate
// triangles are held in range (a NaN becomes the lower end).
inline int colourFixed(float f)
{
    return static_cast<int>(std::min(std::max(-32768.0f, f), 32767.0f) * 65536.0f);
}

// The smallest integer not below f, for pixel positions: held within +-2^30, a
// NaN gives the lower end.
inline int ceilToInt(float f)
{
    f = std::max(-1073741824.0f, f);
    f = std::min(f, 1073741824.0f);
    const int i = static_cast<int>(f);
    return i + (static_cast<float>(i) < f ? 1 : 0);
}

inline int floorToInt(float f)
{
    f = std::max(-1073741824.0f, f);
    f = std::min(f, 1073741824.0f);
    const int i = static_cast<int>(f);
    return i - (f < static_cast<float>(i) ? 1 : 0);
}

// The depth a pixel at z writes: z held to 0..1 (a NaN becomes 0), scaled to 16 bits and rounded.
inline uint32_t depthOf(float z)
{
    const float zc = std::max(0.0f, std::min(z, 1.0f));
    return static_cast<uint32_t>(zc * 65535.0f + 0.5f);
}

inline bool compare(uint32_t func, uint32_t value, uint32_t reference)
{
    switch (func)
    {
    case D3DCMP_NEVER:
        return false;
    case D3DCMP_LESS:
        return value < reference;
    case D3DCMP_EQUAL:
        return value == reference;
    case D3DCMP_LESSEQUAL:
        return value <= reference;
    case D3DCMP_GREATER:
        return value > reference;
    case D3DCMP_NOTEQUAL:
        return value != reference;
    case D3DCMP_GREATEREQUAL:
        return value >= reference;
    default:
        return true;
    }
}

inline Rgba unpack(uint32_t argb)
{
    return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
            static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24)};
}

inline uint32_t lerpArgb(uint32_t a, uint32_t b,
                         uint32_t weight) // weight 0..256 toward b
{
    const uint32_t inverse = 256 - weight;
    const uint32_t rb = ((a & 0x00FF00FF) * inverse + (b & 0x00FF00FF) * weight) >> 8;
    const uint32_t ag = ((a >> 8) & 0x00FF00FF) * inverse + ((b >> 8) & 0x00FF00FF) * weight;
    return (rb & 0x00FF00FF) | (ag & 0xFF00FF00);
}

// Four neighbouring texels and the weights (0..255) toward the right and the
// lower ones.
struct TexelQuad
{
    uint32_t t00;
    uint32_t t01;
    uint32_t t10;
    uint32_t t11;
    uint32_t wu;
    uint32_t wv;
};

#if defined(__SSE2__)
// The bilinear blend on four 16-bit channels: the upper and lower pairs first,
// then between them, each channel rounded down at each step, exactly as
// lerpArgb does it.
inline __m128i bilinear4(const TexelQuad& q)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i left =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(q.t00)),
                                             _mm_cvtsi32_si128(static_cast<int>(q.t10))),
                          zero);
    const __m128i right =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(q.t01)),
                                             _mm_cvtsi32_si128(static_cast<int>(q.t11))),
                          zero);
    const __m128i rows = lerpWeighted4(left, right, _mm_set1_epi16(static_cast<short>(q.wu << 7)));
    return lerpWeighted4(rows, _mm_unpackhi_epi64(rows, rows),
                         _mm_set1_epi16(static_cast<short>(q.wv << 7)));
}

inline uint32_t packArgb(__m128i channels)
{
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(channels, channels)));
}
#endif

inline uint32_t bilinear(const TexelQuad& q)
{
#if defined(__SSE2__)
    return packArgb(bilinear4(q));
#else
    return lerpArgb(lerpArgb(q.t00, q.t01, q.wu), lerpArgb(q.t10, q.t11, q.wu), q.wv);
#endif
}

// Two bilinear blends, then between them with a weight of 0..256 toward the
// second.
inline uint32_t trilinear(const TexelQuad& a, const TexelQuad& b, uint32_t weight)
{
#if defined(__SSE2__)
    const __m128i first = bilinear4(a);
    const __m128i second = bilinear4(b);
    return packArgb(_mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(first, _mm_set1_epi16(static_cast<short>(256 - weight))),
                      _mm_mullo_epi16(second, _mm_set1_epi16(static_cast<short>(weight)))),
        8));
#else
    return lerpArgb(bilinear(a), bilinear(b), weight);
#endif
}

// Texel coordinates in 1/256 texel, offset so that truncation floors:
// coordinates beyond
// +-16384 texels are held there.
constexpr float TEXEL_BIAS = 4194304.0f; // 2^22, in 1/256 texel
constexpr int TEXEL_BIAS_INT = 4194304;

inline int toTexelFixed(float texels)
{
    float x = texels * 256.0f + TEXEL_BIAS;
    x = std::max(0.0f, x); // a NaN becomes 0 here
    x = std::min(x, 2.0f * TEXEL_BIAS);
    return static_cast<int>(x) - TEXEL_BIAS_INT;
}

inline int address(int i, int mask, uint32_t mode)
{
    if (mode == D3DTADDRESS_CLAMP)
    {
        return i < 0 ? 0 : (i > mask ? mask : i);
    }
    if (mode == D3DTADDRESS_MIRROR)
    {
        const int m = i & (2 * mask + 1);
        return m > mask ? 2 * mask + 1 - m : m;
    }
    return i & mask;
}

// Samples a texture at coordinates in 1/256 texel of its top level; level n
// halves them.
struct Sampler
{
    const RasterTexture* texture;
    uint32_t addressU;
    uint32_t addressV;

    [[gnu::always_inline]] uint32_t point(int level, int fu, int fv) const
    {
        const int wl = std::max(texture->widthLog2 - level, 0);
        const int hl = std::max(texture->heightLog2 - level, 0);
        const int iu = address((fu >> level) >> 8, (1 << wl) - 1, addressU);
        const int iv = address((fv >> level) >> 8, (1 << hl) - 1, addressV);
        return texture->levels[level][(iv << wl) + iu];
    }

    [[gnu::always_inline]] TexelQuad quad(int level, int fu, int fv) const
    {
        const int wl = std::max(texture->widthLog2 - level, 0);
        const int hl = std::max(texture->heightLog2 - level, 0);
        const int lu = (fu >> level) - 128; // texel centres sit half a texel in
        const int lv = (fv >> level) - 128;
        const int iu = lu >> 8;
        const int iv = lv >> 8;
        const uint32_t wu = static_cast<uint32_t>(lu & 0xFF);
        const uint32_t wv = static_cast<uint32_t>(lv & 0xFF);
        const int maskU = (1 << wl) - 1;
        const int maskV = (1 << hl) - 1;
        const int u0 = address(iu, maskU, addressU);
        const int u1 = address(iu + 1, maskU, addressU);
        const uint32_t* row0 = texture->levels[level] + (address(iv, maskV, addressV) << wl);
        const uint32_t* row1 = texture->levels[level] + (address(iv + 1, maskV, addressV) << wl);
        return {row0[u0], row0[u1], row1[u0], row1[u1], wu, wv};
    }

    [[gnu::always_inline]] uint32_t linear(int level, int fu, int fv) const
    {
        return bilinear(quad(level, fu, fv));
    }

    [[gnu::always_inline]] uint32_t level(int level, int fu, int fv, bool filtered) const
    {
        return filtered ? linear(level, fu, fv) : point(level, fu, fv);
    }
};

inline int
blendFactor(uint32_t factor, int source, int sourceAlpha, int dest, int destAlpha, bool alpha)
{
    switch (factor)
    {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_ONE:
        return 255;
    case D3DBLEND_SRCCOLOR:
        return source;
    case D3DBLEND_INVSRCCOLOR:
        return 255 - source;
    case D3DBLEND_SRCALPHA:
        return sourceAlpha;
    case D3DBLEND_INVSRCALPHA:
        return 255 - sourceAlpha;
    case D3DBLEND_DESTALPHA:
        return destAlpha;
    case D3DBLEND_INVDESTALPHA:
        return 255 - destAlpha;
    case D3DBLEND_DESTCOLOR:
        return dest;
    case D3DBLEND_INVDESTCOLOR:
        return 255 - dest;
    case D3DBLEND_SRCALPHASAT:
        return alpha ? 255 : std::min(sourceAlpha, 255 - destAlpha);
    default:
        return 0;
    }
}

inline int combineArgument(uint32_t arg,
                           const Rgba& diffuse,
                           const Rgba& texel,
                           const Rgba& specular,
                           const Rgba& factor,
                           int channel)
{
    const Rgba* from = &diffuse;
    switch (arg & D3DTA_SELECTMASK)
    {
    case D3DTA_TEXTURE:
        from = &texel;
        break;
    case D3DTA_TFACTOR:
        from = &factor;
        break;
    case D3DTA_SPECULAR:
        from = &specular;
        break;
    default:
        break;
    }
    const int values[4] = {from->r, from->g, from->b, from->a};
    const int value = (arg & D3DTA_ALPHAREPLICATE) != 0 ? from->a : values[channel];
    return (arg & D3DTA_COMPLEMENT) != 0 ? 255 - value : value;
}

inline int combine(uint32_t op, int arg1, int arg2, int diffuseAlpha, int textureAlpha, int current)
{
    switch (op)
    {
    case D3DTOP_SELECTARG1:
        return arg1;
    case D3DTOP_SELECTARG2:
        return arg2;
    case D3DTOP_MODULATE:
        return mul255(arg1, arg2);
    case D3DTOP_MODULATE2X:
        return clamp255(2 * mul255(arg1, arg2));
    case D3DTOP_MODULATE4X:
        return clamp255(4 * mul255(arg1, arg2));
    case D3DTOP_ADD:
        return clamp255(arg1 + arg2);
    case D3DTOP_ADDSIGNED:
        return clamp255(arg1 + arg2 - 128);
    case D3DTOP_SUBTRACT:
        return clamp255(arg1 - arg2);
    case D3DTOP_BLENDDIFFUSEALPHA:
        return mul255(arg1, diffuseAlpha) + mul255(arg2, 255 - diffuseAlpha);
    case D3DTOP_BLENDTEXTUREALPHA:
        return mul255(arg1, textureAlpha) + mul255(arg2, 255 - textureAlpha);
    default: // disabled: the stage passes the colour it was given
        return current;
    }
}

// The common stage set-ups, combined without the general argument fetch.
enum class StageKind
{
    GENERAL,
    MODULATE_TEXTURE_DIFFUSE,
    SELECT_TEXTURE,
    SELECT_DIFFUSE,
};

inline StageKind colourKind(const RasterState& s)
{
    if (s.colorOp == D3DTOP_MODULATE && s.colorArg1 == D3DTA_TEXTURE &&
        (s.colorArg2 == D3DTA_DIFFUSE || s.colorArg2 == D3DTA_CURRENT))
    {
        return StageKind::MODULATE_TEXTURE_DIFFUSE;
    }
    if (s.colorOp == D3DTOP_SELECTARG1 && s.colorArg1 == D3DTA_TEXTURE)
    {
        return StageKind::SELECT_TEXTURE;
    }
    if (s.colorOp == D3DTOP_DISABLE ||
        (s.colorOp == D3DTOP_SELECTARG2 &&
         (s.colorArg2 == D3DTA_DIFFUSE || s.colorArg2 == D3DTA_CURRENT)))
    {
        return StageKind::SELECT_DIFFUSE;
    }
    return StageKind::GENERAL;
}

inline StageKind alphaKind(const RasterState& s)
{
    if (s.alphaOp == D3DTOP_MODULATE && s.alphaArg1 == D3DTA_TEXTURE &&
        (s.alphaArg2 == D3DTA_DIFFUSE || s.alphaArg2 == D3DTA_CURRENT))
    {
        return StageKind::MODULATE_TEXTURE_DIFFUSE;
    }
    if (s.alphaOp == D3DTOP_SELECTARG1 && s.alphaArg1 == D3DTA_TEXTURE)
    {
        return StageKind::SELECT_TEXTURE;
    }
    if (s.alphaOp == D3DTOP_DISABLE ||
        (s.alphaOp == D3DTOP_SELECTARG2 &&
         (s.alphaArg2 == D3DTA_DIFFUSE || s.alphaArg2 == D3DTA_CURRENT)))
    {
        return StageKind::SELECT_DIFFUSE;
    }
    return StageKind::GENERAL;
}

inline bool usesTexture(uint32_t op, uint32_t arg1, uint32_t arg2)
{
    if (op == D3DTOP_DISABLE)
    {
        return false;
    }
    return (arg1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE ||
           ((arg2 & D3DTA_SELECTMASK) == D3DTA_TEXTURE && op != D3DTOP_SELECTARG1) ||
           op == D3DTOP_BLENDTEXTUREALPHA;
}

// The rows of a triangle, and each row's span of pixels whose centres it
// covers.
struct RowWalk
{
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    bool longEdgeLeft = false;
    float slopeLong = 0.0f;
    float slopeTop = 0.0f;
    float slopeBottom = 0.0f;
    int rowStart = 0; // the first row whose centre the triangle reaches
    int rowMiddle = 0;
    int rowEnd = 0; // the row after its last

    RowWalk() = default;
    RowWalk(const float (&x)[3], const float (&y)[3])
    {
        int order[3] = {0, 1, 2};
        std::sort(order, order + 3, [&](int i, int j) { return y[i] < y[j]; });
        x0 = x[order[0]];
        y0 = y[order[0]];
        x1 = x[order[1]];
        y1 = y[order[1]];
        const float x2 = x[order[2]];
        const float y2 = y[order[2]];
        longEdgeLeft = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0) > 0.0f;
        slopeLong = (x2 - x0) / (y2 - y0);
        slopeTop = y1 > y0 ? (x1 - x0) / (y1 - y0) : 0.0f;
        slopeBottom = y2 > y1 ? (x2 - x1) / (y2 - y1) : 0.0f;
        rowStart = ceilToInt(y0 - 0.5f);
        rowMiddle = ceilToInt(y1 - 0.5f);
        rowEnd = ceilToInt(y2 - 0.5f);
    }

    // The pixels first to last (exclusive) of a row, within a target `width`
    // wide; false for none.
    bool span(int row, int width, int& first, int& last) const
    {
        const float yc = static_cast<float>(row) + 0.5f;
        const float xLong = x0 + (yc - y0) * slopeLong;
        const float xShort =
            row < rowMiddle ? x0 + (yc - y0) * slopeTop : x1 + (yc - y1) * slopeBottom;
        const float left = longEdgeLeft ? xLong : xShort;
        const float right = longEdgeLeft ? xShort : xLong;
        first = std::max(ceilToInt(left - 0.5f), 0);
        last = std::min(ceilToInt(right - 0.5f), width);
        return first < last;
    }
};

} // namespace raster

struct CRasterizer::Setup
{
    // What the pixels of this triangle need, worked out once.
    bool textured;
    bool mipped;
    bool needLod;
    bool zTest;
    bool zWrite;
    bool post; // alpha test, specular or blending
    // Blending only, the source over the target by its alpha; colours modulated,
    // alpha modulated or the texel's.
    bool alphaOver;
    bool target565;
    bool quadSpans;        // quadSpan draws this triangle's spans
    bool mipSpans;         // octSpan draws them trilinear
    bool colourSpans;      // colourSpan draws them, untextured
    bool eightSpans;       // eightFill draws the triangle
    bool sixteenSpans;     // sixteenFill draws the triangle
    SpanFunction span;     // draws a span of this state
    FillFunction wideFill; // eightFill or sixteenFill of this state, where one draws it
    raster::StageKind colourStage;
    raster::StageKind alphaStage;
    float texWidth;
    float texHeight;

    float originX;
    float originY;
    float base[raster::ATTR_COUNT];
    float ddx[raster::ATTR_COUNT];
    float ddy[raster::ATTR_COUNT];
    float x[3];
    float y[3];
    raster::RowWalk walk;

    float at(int attribute, float px, float py) const
    {
        return base[attribute] + ddx[attribute] * (px - originX) + ddy[attribute] * (py - originY);
    }

    // The level of detail of a span's pixels: exact at both ends and linear between them. The two
    // ends are worked out side by side, two lanes of one vector, each lane as one scalar would.
    void lodRamp(float py, int x0, int x1, float& lod0, float& lodStep) const
    {
        using Lanes = float __attribute__((vector_size(8)));
        using Bits = uint32_t __attribute__((vector_size(8)));
        const float last = static_cast<float>(x1 - x0 > 1 ? x1 - 1 : x0) + 0.5f;
        const Lanes cx{static_cast<float>(x0) + 0.5f, last};
        const auto lanesAt = [&](int attribute) {
            return (base[attribute] + ddx[attribute] * (cx - originX)) +
                   ddy[attribute] * (py - originY);
        };
        const Lanes w = 1.0f / lanesAt(raster::ATTR_Q);
        const Lanes u = lanesAt(raster::ATTR_S) * w;
        const Lanes v = lanesAt(raster::ATTR_T) * w;
        const Lanes ux = (ddx[raster::ATTR_S] - u * ddx[raster::ATTR_Q]) * w * texWidth;
        const Lanes vx = (ddx[raster::ATTR_T] - v * ddx[raster::ATTR_Q]) * w * texHeight;
        const Lanes uy = (ddy[raster::ATTR_S] - u * ddy[raster::ATTR_Q]) * w * texWidth;
        const Lanes vy = (ddy[raster::ATTR_T] - v * ddy[raster::ATTR_Q]) * w * texHeight;
        const Lanes across = ux * ux + vx * vx;
        const Lanes down = uy * uy + vy * vy;
        // std::max, lane by lane: the first operand unless it is below the second.
        const Bits larger = reinterpret_cast<Bits>(across < down);
        const Bits bits =
            (reinterpret_cast<Bits>(down) & larger) | (reinterpret_cast<Bits>(across) & ~larger);
        // log2 read off the float's bits: the exponent, plus the mantissa as a linear fraction.
        // Both parts are below 2^23, so they convert exactly as signed integers.
        using Ints = int32_t __attribute__((vector_size(8)));
        const Lanes exponent = __builtin_convertvector(reinterpret_cast<Ints>(bits >> 23), Lanes);
        const Lanes mantissa =
            __builtin_convertvector(reinterpret_cast<Ints>(bits & 0x7FFFFFu), Lanes);
        const Lanes log2 = (exponent - 127.0f) + mantissa * (1.0f / 8388608.0f);
        const Lanes lod = 0.5f * log2;
        lod0 = lod[0];
        lodStep = x1 - x0 > 1 ? (lod[1] - lod0) / static_cast<float>(x1 - x0 - 1) : 0.0f;
    }
};

inline void CRasterizer::shadeSpan(const Setup& setup, int y, int x0, int x1)
{
    (this->*setup.span)(setup, y, x0, x1);
}
