#include "platform/raster/CRasterizer.h"

#include "platform/CWorkerThreads.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <sched.h>
#include <thread>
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

namespace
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

int blendFactor(uint32_t factor, int source, int sourceAlpha, int dest, int destAlpha, bool alpha)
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

StageKind colourKind(const RasterState& s)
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

StageKind alphaKind(const RasterState& s)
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

bool usesTexture(uint32_t op, uint32_t arg1, uint32_t arg2)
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

} // namespace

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
    bool quadSpans;    // quadSpan draws this triangle's spans
    bool mipSpans;     // octSpan draws them trilinear
    bool colourSpans;  // colourSpan draws them, untextured
    bool eightSpans;   // eightFill draws the triangle
    bool sixteenSpans; // sixteenFill draws the triangle
    StageKind colourStage;
    StageKind alphaStage;
    float texWidth;
    float texHeight;

    float originX;
    float originY;
    float base[ATTR_COUNT];
    float ddx[ATTR_COUNT];
    float ddy[ATTR_COUNT];
    float x[3];
    float y[3];
    RowWalk walk;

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
        const Lanes w = 1.0f / lanesAt(ATTR_Q);
        const Lanes u = lanesAt(ATTR_S) * w;
        const Lanes v = lanesAt(ATTR_T) * w;
        const Lanes ux = (ddx[ATTR_S] - u * ddx[ATTR_Q]) * w * texWidth;
        const Lanes vx = (ddx[ATTR_T] - v * ddx[ATTR_Q]) * w * texHeight;
        const Lanes uy = (ddy[ATTR_S] - u * ddy[ATTR_Q]) * w * texWidth;
        const Lanes vy = (ddy[ATTR_T] - v * ddy[ATTR_Q]) * w * texHeight;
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

CRasterizer::CRasterizer() = default;
CRasterizer::~CRasterizer() = default;

RasterPath CRasterizer::bestPath()
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
    {
        return RasterPath::AVX512;
    }
    return __builtin_cpu_supports("avx2") ? RasterPath::AVX2 : RasterPath::SSE2;
#elif defined(__SSE2__)
    return RasterPath::SSE2;
#else
    return RasterPath::PLAIN;
#endif
}

int CRasterizer::usableThreads()
{
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (sched_getaffinity(0, sizeof usable, &usable) == 0)
    {
        return std::max(1, CPU_COUNT(&usable));
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void CRasterizer::setTarget(const RasterTarget& target, const RasterDepth& depth)
{
    m_target = target;
    m_depth = depth;
}

void CRasterizer::drawTriangle(const TLVertex& a, const TLVertex& b, const TLVertex& c)
{
    Setup prepared{};
    prepare(prepared);
    Setup setup;
    if (!setUp(setup, prepared, a, b, c))
    {
        return;
    }
    if (m_state.fillMode == D3DFILL_WIREFRAME || m_state.fillMode == D3DFILL_POINT)
    {
        for (int i = 0; i < 3; ++i)
        {
            drawEdge(setup, setup.x[i], setup.y[i], setup.x[(i + 1) % 3], setup.y[(i + 1) % 3]);
        }
        return;
    }
    fill(setup, 0, m_target.height);
}

bool CRasterizer::setUp(Setup& setup,
                        const Setup& prepared,
                        const TLVertex& a,
                        const TLVertex& b,
                        const TLVertex& c) const
{
    const TLVertex* v[3] = {&a, &b, &c};
    // Only the coordinate pair the state reads counts: the other may hold anything.
    const bool second = m_state.texCoordIndex == 1;
    for (const TLVertex* vertex : v)
    {
        if (!(std::fabs(vertex->sx) < COORDINATE_LIMIT &&
              std::fabs(vertex->sy) < COORDINATE_LIMIT && std::isfinite(vertex->sz) &&
              std::isfinite(vertex->rhw) && std::isfinite(second ? vertex->tu1 : vertex->tu0) &&
              std::isfinite(second ? vertex->tv1 : vertex->tv0)))
        {
            return false;
        }
    }
    const float area = (b.sx - a.sx) * (c.sy - a.sy) - (c.sx - a.sx) * (b.sy - a.sy);
    if (area == 0.0f || (m_state.cullMode == D3DCULL_CCW && area < 0.0f) ||
        (m_state.cullMode == D3DCULL_CW && area > 0.0f))
    {
        return false;
    }

    setup = prepared;
    setup.originX = a.sx;
    setup.originY = a.sy;
    float values[3][ATTR_COUNT];
    const bool flat = m_state.shadeMode == D3DSHADE_FLAT;
    for (int i = 0; i < 3; ++i)
    {
        const TLVertex& vertex = *v[i];
        const TLVertex& lit = flat ? a : vertex;
        const float q = m_state.perspective ? vertex.rhw : 1.0f;
        float u = second ? vertex.tu1 : vertex.tu0;
        float w = second ? vertex.tv1 : vertex.tv0;
        if (i > 0)
        {
            // Wrapped coordinates take the shorter way round the unit square.
            const float u0 = second ? a.tu1 : a.tu0;
            const float w0 = second ? a.tv1 : a.tv0;
            if ((m_state.wrap & D3DWRAP_U) != 0)
            {
                u -= std::round(u - u0);
            }
            if ((m_state.wrap & D3DWRAP_V) != 0)
            {
                w -= std::round(w - w0);
            }
        }
        values[i][ATTR_Z] = vertex.sz;
        values[i][ATTR_Q] = q;
        values[i][ATTR_S] = u * q;
        values[i][ATTR_T] = w * q;
        values[i][ATTR_R] = static_cast<float>((lit.diffuse >> 16) & 0xFF);
        values[i][ATTR_G] = static_cast<float>((lit.diffuse >> 8) & 0xFF);
        values[i][ATTR_B] = static_cast<float>(lit.diffuse & 0xFF);
        values[i][ATTR_A] = static_cast<float>(lit.diffuse >> 24);
        values[i][ATTR_FOG] = static_cast<float>(vertex.specular >> 24);
        values[i][ATTR_SR] = static_cast<float>((lit.specular >> 16) & 0xFF);
        values[i][ATTR_SG] = static_cast<float>((lit.specular >> 8) & 0xFF);
        values[i][ATTR_SB] = static_cast<float>(lit.specular & 0xFF);
        setup.x[i] = vertex.sx;
        setup.y[i] = vertex.sy;
    }
    setup.walk = RowWalk(setup.x, setup.y);
    const float dx1 = b.sx - a.sx;
    const float dy1 = b.sy - a.sy;
    const float dx2 = c.sx - a.sx;
    const float dy2 = c.sy - a.sy;
    const float inverseArea = 1.0f / area;
    for (int k = 0; k < ATTR_COUNT; ++k)
    {
        const float d1 = values[1][k] - values[0][k];
        const float d2 = values[2][k] - values[0][k];
        setup.base[k] = values[0][k];
        setup.ddx[k] = (d1 * dy2 - d2 * dy1) * inverseArea;
        setup.ddy[k] = (d2 * dx1 - d1 * dx2) * inverseArea;
    }
    return true;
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
    // too.
    m_setups.clear();
    m_setups.reserve(triangles);
    m_bins.resize(static_cast<size_t>(bands));
    for (std::vector<uint32_t>& bin : m_bins)
    {
        bin.clear();
    }
    m_bandCover.assign(static_cast<size_t>(bands), 0.0f);
    m_bandDepths.resize(static_cast<size_t>(bands));
    Setup prepared{};
    prepare(prepared);
    float covered = 0.0f; // the drawn triangles' bounding boxes within the target
    for (size_t i = 0; i < triangles; ++i)
    {
        Setup& setup = m_setups.emplace_back();
        if (!setUp(setup, prepared, vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]))
        {
            m_setups.pop_back();
            continue;
        }
        // The rows fill draws: centres from the top vertex to the bottom one,
        // within the target.
        const int first = std::max(setup.walk.rowStart, 0);
        const int end = std::min(setup.walk.rowEnd, m_target.height);
        if (first >= end)
        {
            m_setups.pop_back();
            continue;
        }
        const float left = std::max(std::min({setup.x[0], setup.x[1], setup.x[2]}), 0.0f);
        const float right = std::min(std::max({setup.x[0], setup.x[1], setup.x[2]}),
                                     static_cast<float>(m_target.width));
        const float across = std::max(right - left, 0.0f);
        covered += across * static_cast<float>(end - first);
        const auto index = static_cast<uint32_t>(m_setups.size() - 1);
        for (int band = first / BAND_ROWS; band <= (end - 1) / BAND_ROWS; ++band)
        {
            m_bins[static_cast<size_t>(band)].push_back(index);
            const int rows =
                std::min(end, (band + 1) * BAND_ROWS) - std::max(first, band * BAND_ROWS);
            m_bandCover[static_cast<size_t>(band)] += across * static_cast<float>(rows);
        }
    }
    // Only the last triangle at a pixel's final depth writes it, and its colour does not depend
    // on what lies below.
    m_depthFirst = prepared.zWrite && m_state.zFunc == D3DCMP_LESSEQUAL && !m_state.alphaTest &&
                   !m_state.blend;
    const auto drawOne = [this](int band) { drawBand(band); };
    if (threads <= 1 || (m_setups.size() < THREADED_TRIANGLES && covered < THREADED_PIXELS))
    {
        for (int band = 0; band < bands; ++band)
        {
            drawBand(band);
        }
        return;
    }
    if (!m_workers || m_workers->threads() != threads)
    {
        m_workers = std::make_unique<CWorkerThreads>(threads);
    }
    m_workers->run(bands, drawOne);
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
    const std::vector<uint32_t>& bin = m_bins[static_cast<size_t>(band)];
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

void CRasterizer::drawEdge(const Setup& setup, float x0, float y0, float x1, float y1)
{
    // Steps the longer axis one pixel centre at a time; the end point is left to
    // the next edge.
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const bool alongX = std::fabs(dx) >= std::fabs(dy);
    const float from = alongX ? x0 : y0;
    const float to = alongX ? x1 : y1;
    const float step = alongX ? (dx != 0.0f ? dy / dx : 0.0f) : dx / dy;
    const int limit = alongX ? m_target.width : m_target.height;
    const int first = std::max(ceilToInt(std::min(from, to) - 0.5f), 0);
    const int last = std::min(ceilToInt(std::max(from, to) - 0.5f), limit);
    for (int i = first; i < last; ++i)
    {
        const float major = static_cast<float>(i) + 0.5f;
        const float minor = (alongX ? y0 : x0) + (major - from) * step;
        const int px = alongX ? i : floorToInt(minor);
        const int py = alongX ? floorToInt(minor) : i;
        if (px >= 0 && py >= 0 && px < m_target.width && py < m_target.height)
        {
            shadeSpan(setup, py, px, px + 1);
        }
    }
}

void CRasterizer::prepare(Setup& setup) const
{
    const RasterState& s = m_state;
    setup.zTest = s.zEnable && m_depth.bits != nullptr;
    setup.zWrite = setup.zTest && s.zWrite;
    setup.textured = m_texture != nullptr && m_texture->levelCount > 0 &&
                     (usesTexture(s.colorOp, s.colorArg1, s.colorArg2) ||
                      usesTexture(s.alphaOp, s.alphaArg1, s.alphaArg2));
    setup.mipped = setup.textured && m_texture->levelCount > 1 && s.mipFilter != D3DTFP_NONE;
    setup.needLod = setup.textured && (setup.mipped || s.magFilter != s.minFilter);
    setup.texWidth = setup.textured ? static_cast<float>(1 << m_texture->widthLog2) : 0.0f;
    setup.texHeight = setup.textured ? static_cast<float>(1 << m_texture->heightLog2) : 0.0f;
    setup.post = s.alphaTest || s.specular || s.blend;
    const PixelLayout& out = m_target.layout;
    setup.target565 = out.red.shift == 11 && out.red.bits == 5 && out.green.shift == 5 &&
                      out.green.bits == 6 && out.blue.shift == 0 && out.blue.bits == 5 &&
                      out.alpha.bits == 0;
    setup.colourStage = colourKind(s);
    setup.alphaStage = alphaKind(s);
    setup.alphaOver = s.blend && !s.alphaTest && !s.specular && s.srcBlend == D3DBLEND_SRCALPHA &&
                      s.destBlend == D3DBLEND_INVSRCALPHA &&
                      setup.colourStage == StageKind::MODULATE_TEXTURE_DIFFUSE &&
                      (setup.alphaStage == StageKind::MODULATE_TEXTURE_DIFFUSE ||
                       setup.alphaStage == StageKind::SELECT_TEXTURE);
    // The four-pixel loops leave fog and blending to spanLoop; the eight-pixel
    // ones fog, and blend the common way.
    const bool avx2 = m_path >= RasterPath::AVX2;
    const bool simpleSpans = setup.textured && (!setup.zTest || s.zFunc == D3DCMP_LESSEQUAL) &&
                             (avx2 ? !setup.post || setup.alphaOver : !s.fog && !setup.post) &&
                             setup.target565 &&
                             (setup.colourStage == StageKind::MODULATE_TEXTURE_DIFFUSE ||
                              setup.colourStage == StageKind::SELECT_TEXTURE);
    setup.quadSpans = m_path != RasterPath::PLAIN && simpleSpans && !setup.needLod &&
                      s.addressU == D3DTADDRESS_WRAP && s.addressV == D3DTADDRESS_WRAP;
    const auto wrapOrClamp = [](uint32_t mode)
    { return mode == D3DTADDRESS_WRAP || mode == D3DTADDRESS_CLAMP; };
    setup.mipSpans = avx2 && simpleSpans && setup.mipped && s.magFilter == D3DTFG_LINEAR &&
                     s.minFilter == D3DTFN_LINEAR && s.mipFilter == D3DTFP_LINEAR &&
                     wrapOrClamp(s.addressU) && wrapOrClamp(s.addressV);
    setup.colourSpans = avx2 && !setup.textured && (!setup.zTest || s.zFunc == D3DCMP_LESSEQUAL) &&
                        !setup.post && setup.target565 &&
                        (setup.colourStage == StageKind::MODULATE_TEXTURE_DIFFUSE ||
                         setup.colourStage == StageKind::SELECT_DIFFUSE);
    setup.sixteenSpans =
        m_path == RasterPath::AVX512 &&
        ((!s.blend && (setup.mipSpans || (setup.quadSpans && s.magFilter == D3DTFG_LINEAR))) ||
         setup.colourSpans);
    setup.eightSpans = avx2 && !setup.sixteenSpans && setup.quadSpans &&
                       s.magFilter == D3DTFG_LINEAR && !s.fog && !s.blend;
}

#if defined(__SSE2__)
namespace
{

// The 4 x 16-bit channels of two pixels, each pixel's 32-bit lane weight spread
// over its four channels: lanes 0 and 1 (low) or 2 and 3 (high) of weights.
inline __m128i spreadLow(__m128i weights)
{
    const __m128i w16 = _mm_packs_epi32(weights, weights);
    const __m128i pairs = _mm_unpacklo_epi16(w16, w16);
    return _mm_unpacklo_epi32(pairs, pairs);
}

inline __m128i spreadHigh(__m128i weights)
{
    const __m128i w16 = _mm_packs_epi32(weights, weights);
    const __m128i pairs = _mm_unpacklo_epi16(w16, w16);
    return _mm_unpackhi_epi32(pairs, pairs);
}

// Four 32-bit values (each below 2^16) to four 16-bit ones in the low half.
inline __m128i narrow16(__m128i v)
{
    const __m128i signedValues = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
    return _mm_packs_epi32(signedValues, signedValues);
}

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
    __m128 x = _mm_add_ps(_mm_mul_ps(texels, _mm_set1_ps(256.0f)), _mm_set1_ps(TEXEL_BIAS));
    x = _mm_max_ps(x, _mm_setzero_ps()); // a NaN becomes 0 here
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
    uint16_t* depths =
        ZTEST ? reinterpret_cast<uint16_t*>(m_depth.bits + static_cast<size_t>(y) * m_depth.pitch)
              : nullptr;
    const bool zWrite = setup.zWrite;
    const int width = m_target.width;

    const int widthLog2 = m_texture->widthLog2;
    const __m128i maskU = _mm_set1_epi32((1 << widthLog2) - 1);
    const __m128i maskV = _mm_set1_epi32((1 << m_texture->heightLog2) - 1);
    const uint32_t* texels = m_texture->levels[0];
    const __m128i zero = _mm_setzero_si128();
    const __m128i one32 = _mm_set1_epi32(1);
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const __m128i half = _mm_set1_epi32(128);
    const __m128i max255 = _mm_set1_epi16(255);

    for (int x = x0; x < x1;
         x += 4, r = _mm_add_epi32(r, dr), g = _mm_add_epi32(g, dg), b = _mm_add_epi32(b, db))
    {
        const int count = std::min(4, x1 - x);
        // Four pixels are read and written back where the row has them, even at a
        // span's end.
        const bool whole = x + 4 <= width;
        const __m128 k = _mm_add_ps(_mm_set1_ps(static_cast<float>(x - x0)), steps);
        __m128i pass = _mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(count));
        __m128i depth = zero;
        if constexpr (ZTEST)
        {
            const __m128 z = _mm_add_ps(z0, _mm_mul_ps(k, dz));
            const __m128 zc = _mm_max_ps(_mm_min_ps(_mm_set1_ps(1.0f), z), _mm_setzero_ps());
            depth = _mm_cvttps_epi32(
                _mm_add_ps(_mm_mul_ps(zc, _mm_set1_ps(65535.0f)), _mm_set1_ps(0.5f)));
            __m128i stored;
            if (whole)
            {
                stored = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(depths + x));
            }
            else
            {
                alignas(16) uint16_t tail[8] = {};
                std::memcpy(tail, depths + x, static_cast<size_t>(count) * sizeof(uint16_t));
                stored = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
            }
            pass = _mm_andnot_si128(_mm_cmpgt_epi32(depth, _mm_unpacklo_epi16(stored, zero)), pass);
            if (_mm_movemask_epi8(pass) == 0)
            {
                continue;
            }
        }

        const __m128 q = _mm_add_ps(q0, _mm_mul_ps(k, dq));
        const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), q);
        const __m128 sq = _mm_add_ps(s0, _mm_mul_ps(k, ds));
        const __m128 tq = _mm_add_ps(t0, _mm_mul_ps(k, dt));
        const __m128i u = toTexelFixed4(_mm_mul_ps(_mm_mul_ps(sq, w), texWidth));
        const __m128i v = toTexelFixed4(_mm_mul_ps(_mm_mul_ps(tq, w), texHeight));

        __m128i lo;
        __m128i hi;
        if constexpr (LINEAR)
        {
            const __m128i lu = _mm_sub_epi32(u, half); // texel centres sit half a texel in
            const __m128i lv = _mm_sub_epi32(v, half);
            const __m128i iu = _mm_srai_epi32(lu, 8);
            const __m128i iv = _mm_srai_epi32(lv, 8);
            // The weights as w << 7 for lerpWeighted4.
            const __m128i wu = _mm_slli_epi32(_mm_and_si128(lu, byteMask), 7);
            const __m128i wv = _mm_slli_epi32(_mm_and_si128(lv, byteMask), 7);
            const __m128i u0 = _mm_and_si128(iu, maskU);
            const __m128i u1 = _mm_and_si128(_mm_add_epi32(iu, one32), maskU);
            const __m128i row0 = _mm_slli_epi32(_mm_and_si128(iv, maskV), widthLog2);
            const __m128i row1 =
                _mm_slli_epi32(_mm_and_si128(_mm_add_epi32(iv, one32), maskV), widthLog2);
            const __m128i t00 = gather4(texels, _mm_add_epi32(row0, u0));
            const __m128i t01 = gather4(texels, _mm_add_epi32(row0, u1));
            const __m128i t10 = gather4(texels, _mm_add_epi32(row1, u0));
            const __m128i t11 = gather4(texels, _mm_add_epi32(row1, u1));
            const __m128i wuLow = spreadLow(wu);
            const __m128i wuHigh = spreadHigh(wu);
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
            const __m128i iu = _mm_and_si128(_mm_srai_epi32(u, 8), maskU);
            const __m128i iv = _mm_and_si128(_mm_srai_epi32(v, 8), maskV);
            const __m128i texel = gather4(texels, _mm_add_epi32(_mm_slli_epi32(iv, widthLog2), iu));
            lo = _mm_unpacklo_epi8(texel, zero);
            hi = _mm_unpackhi_epi8(texel, zero);
        }

        if constexpr (MODULATE)
        {
            const __m128i r16 = narrow16(_mm_srai_epi32(r, 16));
            const __m128i g16 = narrow16(_mm_srai_epi32(g, 16));
            const __m128i b16 = narrow16(_mm_srai_epi32(b, 16));
            const __m128i bg = _mm_unpacklo_epi16(b16, g16);
            const __m128i ra = _mm_unpacklo_epi16(r16, zero);
            const auto clamp = [&](__m128i c)
            { return _mm_min_epi16(_mm_max_epi16(c, zero), max255); };
            lo = mul255x4(lo, clamp(_mm_unpacklo_epi32(bg, ra)));
            hi = mul255x4(hi, clamp(_mm_unpackhi_epi32(bg, ra)));
        }

        const __m128i c = _mm_packus_epi16(lo, hi);
        const __m128i c565 =
            _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(c, 8), _mm_set1_epi32(0xF800)),
                                      _mm_and_si128(_mm_srli_epi32(c, 5), _mm_set1_epi32(0x07E0))),
                         _mm_and_si128(_mm_srli_epi32(c, 3), _mm_set1_epi32(0x001F)));
        const __m128i colour = narrow16(c565);
        const __m128i keep = narrow16(pass);
        const bool writeDepth = ZTEST && zWrite;
        if (whole)
        {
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
#endif

#if defined(__x86_64__)
namespace
{

#define GS_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline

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
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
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
    alignas(32) int32_t i[8];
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
// them, even at a span's end.
GS_AVX2 void store8(uint16_t* pixels,
                    uint16_t* depths,
                    int x,
                    int count,
                    bool whole,
                    __m256i c565,
                    __m256i depth,
                    __m256i pass)
{
    store8x16(pixels, depths, x, count, whole, narrow8(c565), narrow8(depth),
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

// Fills quad's texels (not its weights) with the level 0 quads at eight pixels' coordinates lu,
// lv (in 1/256 texel, less half a texel) on a texture that wraps both ways. Where no pixel wraps
// round the right edge, each right texel follows its left one and the pairs come in 64-bit loads.
[[gnu::target("avx2"), gnu::always_inline]] inline void wrappedTexels8(const int* texels,
                                                                       __m256i lu,
                                                                       __m256i lv,
                                                                       __m256i maskU,
                                                                       __m256i maskV,
                                                                       int widthLog2,
                                                                       QuadLanes8& quad)
{
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i iu = _mm256_srai_epi32(lu, 8);
    const __m256i iv = _mm256_srai_epi32(lv, 8);
    const __m256i u0 = _mm256_and_si256(iu, maskU);
    const __m256i row0 = _mm256_slli_epi32(_mm256_and_si256(iv, maskV), widthLog2);
    const __m256i row1 =
        _mm256_slli_epi32(_mm256_and_si256(_mm256_add_epi32(iv, one), maskV), widthLog2);
    const __m256i atEdge = _mm256_cmpeq_epi32(u0, maskU);
    if (_mm256_testz_si256(atEdge, atEdge))
    {
        pairs8(texels, _mm256_add_epi32(row0, u0), quad.t00, quad.t01);
        pairs8(texels, _mm256_add_epi32(row1, u0), quad.t10, quad.t11);
    }
    else
    {
        const __m256i u1 = _mm256_and_si256(_mm256_add_epi32(iu, one), maskU);
        quad.t00 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, u0), 4);
        quad.t01 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, u1), 4);
        quad.t10 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, u0), 4);
        quad.t11 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, u1), 4);
    }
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

// The fractions of coordinates in 1/256 texel as the weights w << 7 that lerpWeighted16x16
// takes, in both 16-bit halves of each lane.
[[gnu::target("avx2")]] inline __m256i weightPairs8(__m256i coordinates)
{
    const __m256i w = _mm256_slli_epi32(_mm256_and_si256(coordinates, _mm256_set1_epi32(0xFF)), 7);
    return _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
}

// bilinear8 with each pixel's channels kept in its own lane as two pairs of 16-bit halves, red
// over blue and alpha over green: masks and shifts part them, where bilinear8 unpacks.
[[gnu::target("avx2")]] inline void
bilinearPairs8(const QuadLanes8& q, __m256i& redBlue, __m256i& alphaGreen)
{
    const __m256i low = _mm256_set1_epi32(0x00FF00FF);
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
    const __m256i full = _mm256_set1_epi16(255);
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
        _mm256_or_si256(
            _mm256_and_si256(_mm256_srli_epi32(redBlue, 8), _mm256_set1_epi32(0xF800)),
            _mm256_and_si256(_mm256_slli_epi32(alphaGreen, 3), _mm256_set1_epi32(0x07E0))),
        _mm256_and_si256(_mm256_srli_epi32(redBlue, 3), _mm256_set1_epi32(0x001F)));
}

} // namespace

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
            wrappedTexels8(texels, lu, lv, maskU, maskV, widthLog2, quad);
            if constexpr (!FOG && !BLEND)
            {
                // Unfogged, unblended: the channels stay in their pixels' lanes throughout.
                __m256i redBlue;
                __m256i alphaGreen;
                bilinearPairs8(quad, redBlue, alphaGreen);
                if constexpr (MODULATE)
                {
                    modulatePairs8(r, g, b, redBlue, alphaGreen);
                }
                store8(pixels, writeDepth ? depths : nullptr, x, count, whole,
                       pack565Pairs8(redBlue, alphaGreen), depth, pass);
                continue;
            }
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

// depthFill sixteen pixels at a time, the spans and their first depths worked out as rowChunk
// works them out, eight rows at once. A span's last one to sixteen pixels go in one set whatever
// their number, which spares short spans a branch on their length. The distances from a span's
// first pixel are stepped in floats, exactly while below 2^24, so they equal the spans'
// converted ones.
[[gnu::target("avx2")]] CRasterizer::DepthReach
CRasterizer::depthFill8(const Setup& setup, int top, int bottom)
{
    const RowWalk& walk = setup.walk;
    const int rowStart = std::max(walk.rowStart, top);
    const int rowEnd = std::min(walk.rowEnd, bottom);
    const int width = m_target.width;
    const __m256 steps = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    const __m256 eight = _mm256_set1_ps(8.0f);
    const __m256 dz = _mm256_set1_ps(setup.ddx[ATTR_Z]);
    const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i none = _mm256_set1_epi16(-1);
    __m256i nearest = none;
    int left = width;
    int right = 0;
    RowChunk chunk;
    for (int chunkRow = rowStart; chunkRow < rowEnd; chunkRow += 8)
    {
        __m256 across;
        __m256 down;
        rowSpans(walk, chunkRow, width, setup.originX, setup.originY, chunk, across, down);
        _mm256_store_ps(chunk.values[0], attributeAt8(setup.base[ATTR_Z], setup.ddx[ATTR_Z],
                                                      setup.ddy[ATTR_Z], across, down));
        for (int slot = 0; slot < std::min(8, rowEnd - chunkRow); ++slot)
        {
            const int last = chunk.last[slot];
            int x = chunk.first[slot];
            if (x >= last)
            {
                continue;
            }
            left = std::min(left, x);
            right = std::max(right, last);
            auto* depths = reinterpret_cast<uint16_t*>(
                m_depth.bits + static_cast<size_t>(chunkRow + slot) * m_depth.pitch);
            const __m256 z0 = _mm256_set1_ps(chunk.values[0][slot]);
            __m256 k = steps;
            // The depths of the next sixteen pixels, in order.
            const auto sixteenDepths = [&]() __attribute__((target("avx2"), always_inline))
            {
                const __m256i low = depth8(_mm256_add_ps(z0, _mm256_mul_ps(k, dz)));
                k = _mm256_add_ps(k, eight);
                const __m256i high = depth8(_mm256_add_ps(z0, _mm256_mul_ps(k, dz)));
                k = _mm256_add_ps(k, eight);
                return _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xD8);
            };
            for (; last - x > 16; x += 16)
            {
                const __m256i depth = sixteenDepths();
                nearest = _mm256_min_epu16(nearest, depth);
                auto* p = reinterpret_cast<__m256i*>(depths + x);
                _mm256_storeu_si256(p, _mm256_min_epu16(_mm256_loadu_si256(p), depth));
            }
            // Lanes past the span's end hold 0xFFFF, which changes no stored depth.
            const __m256i depth = _mm256_or_si256(
                sixteenDepths(),
                _mm256_andnot_si256(
                    _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<short>(last - x)), lanes),
                    none));
            nearest = _mm256_min_epu16(nearest, depth);
            if (x + 16 <= width)
            {
                auto* p = reinterpret_cast<__m256i*>(depths + x);
                _mm256_storeu_si256(p, _mm256_min_epu16(_mm256_loadu_si256(p), depth));
                continue;
            }
            const auto count = static_cast<size_t>(width - x);
            alignas(32) uint16_t stored[16] = {};
            std::memcpy(stored, depths + x, count * sizeof(uint16_t));
            _mm256_store_si256(
                reinterpret_cast<__m256i*>(stored),
                _mm256_min_epu16(_mm256_load_si256(reinterpret_cast<__m256i*>(stored)), depth));
            std::memcpy(depths + x, stored, count * sizeof(uint16_t));
        }
    }
    const __m128i halves =
        _mm_min_epu16(_mm256_castsi256_si128(nearest), _mm256_extracti128_si256(nearest, 1));
    if (right == 0)
    {
        return {};
    }
    return {static_cast<uint32_t>(_mm_extract_epi16(_mm_minpos_epu16(halves), 0)), left, right};
}

namespace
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

} // namespace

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
#endif

// The width below which a triangle's rows share eight lanes (eightFill).
constexpr float EIGHT_FILL_WIDTH = 32.0f;

void CRasterizer::fill(const Setup& setup, int top, int bottom)
{
#if defined(__x86_64__)
    if (setup.sixteenSpans)
    {
        // Choices: z test 1, modulated 2, trilinear 4, fogged 8.
        static constexpr auto SIXTEEN_FILLS = []<size_t... CHOICES>(std::index_sequence<CHOICES...>)
        {
            return std::array{
                &CRasterizer::sixteenFill<(CHOICES & 1) != 0, (CHOICES & 2) != 0,
                                          (CHOICES & 4) != 0, (CHOICES & 8) != 0, true>...};
        }
        (std::make_index_sequence<16>());
        static constexpr auto COLOUR_FILLS = []<size_t... CHOICES>(std::index_sequence<CHOICES...>)
        {
            return std::array{&CRasterizer::sixteenFill<(CHOICES & 1) != 0, false, false,
                                                        (CHOICES & 8) != 0, false>...};
        }
        (std::make_index_sequence<16>());
        const size_t choices = (setup.zTest ? 1 : 0) |
                               (setup.colourStage == StageKind::MODULATE_TEXTURE_DIFFUSE ? 2 : 0) |
                               (setup.mipSpans ? 4 : 0) | (m_state.fog ? 8 : 0);
        return (this->*(setup.textured ? SIXTEEN_FILLS : COLOUR_FILLS)[choices])(setup, top,
                                                                                 bottom);
    }
    // Rows of a wide triangle go to octSpan one at a time: the lanes its spans leave empty are
    // few, and one store a set is cheaper than one a row's share of it.
    if (setup.eightSpans && std::max({setup.x[0], setup.x[1], setup.x[2]}) -
                                    std::min({setup.x[0], setup.x[1], setup.x[2]}) <
                                EIGHT_FILL_WIDTH)
    {
        const bool modulate = setup.colourStage == StageKind::MODULATE_TEXTURE_DIFFUSE;
        if (setup.zTest)
        {
            return modulate ? eightFill<true, true>(setup, top, bottom)
                            : eightFill<true, false>(setup, top, bottom);
        }
        return modulate ? eightFill<false, true>(setup, top, bottom)
                        : eightFill<false, false>(setup, top, bottom);
    }
#endif
    const RowWalk& walk = setup.walk;
    for (int row = std::max(walk.rowStart, top); row < std::min(walk.rowEnd, bottom); ++row)
    {
        int first = 0;
        int last = 0;
        if (walk.span(row, m_target.width, first, last))
        {
            shadeSpan(setup, row, first, last);
        }
    }
}

#if defined(__x86_64__)
// Choices: z test 1, bilinear 2, modulated 4, trilinear 8 (always bilinear),
// fogged 16, blended 32 (always modulated).
template <size_t CHOICES> constexpr CRasterizer::SpanFunction CRasterizer::octSpanOf()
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
#endif

void CRasterizer::shadeSpan(const Setup& setup, int y, int x0, int x1)
{
#if defined(__x86_64__)
    if (setup.mipSpans || (setup.quadSpans && m_path >= RasterPath::AVX2))
    {
        static constexpr auto OCT_SPANS = []<size_t... CHOICES>(std::index_sequence<CHOICES...>)
        {
            return std::array{octSpanOf<CHOICES>()...};
        }
        (std::make_index_sequence<64>());
        const bool linear = setup.mipSpans || m_state.magFilter == D3DTFG_LINEAR;
        const bool modulate = setup.colourStage == StageKind::MODULATE_TEXTURE_DIFFUSE;
        const size_t choices = (setup.zTest ? 1 : 0) | (linear ? 2 : 0) | (modulate ? 4 : 0) |
                               (setup.mipSpans ? 8 : 0) | (m_state.fog ? 16 : 0) |
                               (m_state.blend ? 32 : 0);
        return (this->*OCT_SPANS[choices])(setup, y, x0, x1);
    }
#endif
#if defined(__SSE2__)
    if (setup.quadSpans)
    {
        const bool linear = m_state.magFilter == D3DTFG_LINEAR;
        const bool modulate = setup.colourStage == StageKind::MODULATE_TEXTURE_DIFFUSE;
        const int variant = (setup.zTest ? 1 : 0) | (linear ? 2 : 0) | (modulate ? 4 : 0);
        switch (variant)
        {
        case 0:
            return quadSpan<false, false, false>(setup, y, x0, x1);
        case 1:
            return quadSpan<true, false, false>(setup, y, x0, x1);
        case 2:
            return quadSpan<false, true, false>(setup, y, x0, x1);
        case 3:
            return quadSpan<true, true, false>(setup, y, x0, x1);
        case 4:
            return quadSpan<false, false, true>(setup, y, x0, x1);
        case 5:
            return quadSpan<true, false, true>(setup, y, x0, x1);
        case 6:
            return quadSpan<false, true, true>(setup, y, x0, x1);
        default:
            return quadSpan<true, true, true>(setup, y, x0, x1);
        }
    }
#if defined(__x86_64__)
    if (setup.colourSpans)
    {
        if (m_state.fog)
        {
            return setup.zTest ? colourSpan<true, true>(setup, y, x0, x1)
                               : colourSpan<false, true>(setup, y, x0, x1);
        }
        return setup.zTest ? colourSpan<true, false>(setup, y, x0, x1)
                           : colourSpan<false, false>(setup, y, x0, x1);
    }
#endif
    // The other common cases get loops of their own, free of the tests they do
    // not need, with the colour arithmetic on four channels at once.
    const bool general = setup.post || !setup.target565 || setup.colourStage == StageKind::GENERAL;
    const int kind = (setup.textured ? 1 : 0) | (setup.zTest ? 2 : 0) | (m_state.fog ? 4 : 0) |
                     (general ? 8 : 0);
    switch (m_path == RasterPath::PLAIN ? 8 : kind)
    {
    case 0:
        return spanLoop<false, false, false, false>(setup, y, x0, x1);
    case 1:
        return spanLoop<true, false, false, false>(setup, y, x0, x1);
    case 2:
        return spanLoop<false, true, false, false>(setup, y, x0, x1);
    case 3:
        return spanLoop<true, true, false, false>(setup, y, x0, x1);
    case 4:
        return spanLoop<false, false, true, false>(setup, y, x0, x1);
    case 5:
        return spanLoop<true, false, true, false>(setup, y, x0, x1);
    case 6:
        return spanLoop<false, true, true, false>(setup, y, x0, x1);
    case 7:
        return spanLoop<true, true, true, false>(setup, y, x0, x1);
    default:
        break;
    }
#endif
    spanLoop<true, true, true, true>(setup, y, x0, x1);
}

template <bool TEXTURED, bool ZTEST, bool FOG, bool GENERAL>
void CRasterizer::spanLoop(const Setup& setup, int y, int x0, int x1)
{
    const RasterState& s = m_state;
    const float px = static_cast<float>(x0) + 0.5f;
    const float py = static_cast<float>(y) + 0.5f;

    // Z, 1/w, u/w and v/w are worked out at each pixel from the span's start (not
    // stepped), so that four pixels at once give the very same values.
    const float z0 = setup.at(ATTR_Z, px, py);
    const float q0 = setup.at(ATTR_Q, px, py);
    const float sq0 = setup.at(ATTR_S, px, py);
    const float tq0 = setup.at(ATTR_T, px, py);
    const float dz = setup.ddx[ATTR_Z];
    const float dq = setup.ddx[ATTR_Q];
    const float ds = setup.ddx[ATTR_S];
    const float dt = setup.ddx[ATTR_T];

    // Colours and fog step in 16.16 fixed point.
    const auto fixed = colourFixed;
    int r = fixed(setup.at(ATTR_R, px, py));
    int g = fixed(setup.at(ATTR_G, px, py));
    int b = fixed(setup.at(ATTR_B, px, py));
    int a = fixed(setup.at(ATTR_A, px, py));
    int f = fixed(setup.at(ATTR_FOG, px, py));
    int sr = fixed(setup.at(ATTR_SR, px, py));
    int sg = fixed(setup.at(ATTR_SG, px, py));
    int sb = fixed(setup.at(ATTR_SB, px, py));
    const int dr = fixed(setup.ddx[ATTR_R]);
    const int dg = fixed(setup.ddx[ATTR_G]);
    const int db = fixed(setup.ddx[ATTR_B]);
    const int da = fixed(setup.ddx[ATTR_A]);
    const int df = fixed(setup.ddx[ATTR_FOG]);
    const int dsr = fixed(setup.ddx[ATTR_SR]);
    const int dsg = fixed(setup.ddx[ATTR_SG]);
    const int dsb = fixed(setup.ddx[ATTR_SB]);

    uint16_t* pixels =
        reinterpret_cast<uint16_t*>(m_target.bits + static_cast<size_t>(y) * m_target.pitch);
    uint16_t* depths =
        ZTEST ? reinterpret_cast<uint16_t*>(m_depth.bits + static_cast<size_t>(y) * m_depth.pitch)
              : nullptr;
    const bool zWrite = setup.zWrite;
    const uint32_t zFunc = s.zFunc;

    const Sampler sampler{m_texture, s.addressU, s.addressV};
    const bool mipped = setup.mipped;
    const bool needLod = setup.needLod;
    const bool magLinear = s.magFilter == D3DTFG_LINEAR;
    const bool minLinear = s.minFilter == D3DTFN_LINEAR;
    const bool mipPoint = s.mipFilter == D3DTFP_POINT;
    const int topLevel = setup.textured ? m_texture->levelCount - 1 : 0;
    const float texWidth = setup.texWidth;
    const float texHeight = setup.texHeight;

    float lod0 = 0.0f;
    float lodStep = 0.0f;
    if (setup.textured && needLod)
    {
        setup.lodRamp(py, x0, x1, lod0, lodStep);
    }

    const StageKind colourStage = setup.colourStage;
    const StageKind alphaStage = setup.alphaStage;
    const Rgba factor = unpack(s.textureFactor);
    const Rgba fogColour = unpack(s.fogColor);
#if defined(__SSE2__)
    const __m128i fogColour4 =
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(s.fogColor)), _mm_setzero_si128());
#endif
    const PixelLayout& out = m_target.layout;

    for (int x = x0; x < x1;
         ++x, r += dr, g += dg, b += db, a += da, f += df, sr += dsr, sg += dsg, sb += dsb)
    {
        const float k = static_cast<float>(x - x0);
        const float z = z0 + k * dz;
        const float q = q0 + k * dq;
        const float sq = sq0 + k * ds;
        const float tq = tq0 + k * dt;
        const float lod = lod0 + k * lodStep;
        uint32_t depth = 0;
        if (ZTEST && (!GENERAL || setup.zTest))
        {
            depth = depthOf(z);
            if (zFunc == D3DCMP_LESSEQUAL ? depth > depths[x] : !compare(zFunc, depth, depths[x]))
            {
                continue;
            }
        }
        uint32_t argb = 0xFFFFFFFF; // a missing texture samples as opaque white
        if (TEXTURED && (!GENERAL || setup.textured))
        {
            const float detail = std::min(lod, static_cast<float>(MAX_RASTER_LEVELS));
            const float w = 1.0f / q;
            const int u = toTexelFixed(sq * w * texWidth);
            const int v = toTexelFixed(tq * w * texHeight);
            if (!(detail > 0.0f))
            {
                argb = sampler.level(0, u, v, magLinear);
            }
            else if (!mipped)
            {
                argb = sampler.level(0, u, v, minLinear);
            }
            else if (mipPoint)
            {
                argb = sampler.level(std::min(static_cast<int>(detail + 0.5f), topLevel), u, v,
                                     minLinear);
            }
            else
            {
                const int level = std::min(static_cast<int>(detail), topLevel);
                if (level == topLevel)
                {
                    argb = sampler.level(level, u, v, minLinear);
                }
                else
                {
                    const uint32_t weight = std::min(
                        static_cast<uint32_t>((detail - static_cast<float>(level)) * 256.0f), 256u);
                    argb = minLinear ? trilinear(sampler.quad(level, u, v),
                                                 sampler.quad(level + 1, u, v), weight)
                                     : lerpArgb(sampler.point(level, u, v),
                                                sampler.point(level + 1, u, v), weight);
                }
            }
        }
#if defined(__SSE2__)
        if constexpr (!GENERAL)
        {
            const __m128i zero = _mm_setzero_si128();
            const __m128i diffuse32 = _mm_srai_epi32(_mm_setr_epi32(b, g, r, a), 16);
            const __m128i diffuse = _mm_min_epi16(
                _mm_max_epi16(_mm_packs_epi32(diffuse32, diffuse32), zero), _mm_set1_epi16(255));
            const __m128i texel =
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(argb)), zero);
            __m128i colour = colourStage == StageKind::SELECT_DIFFUSE   ? diffuse
                             : colourStage == StageKind::SELECT_TEXTURE ? texel
                                                                        : mul255x4(texel, diffuse);
            if constexpr (FOG)
            {
                const int fog = clamp255(f >> 16);
                colour = _mm_add_epi16(
                    mul255x4(colour, _mm_set1_epi16(static_cast<short>(fog))),
                    mul255x4(fogColour4, _mm_set1_epi16(static_cast<short>(255 - fog))));
            }
            const uint32_t c =
                static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(colour, colour)));
            pixels[x] = static_cast<uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) |
                                              ((c >> 3) & 0x001F));
        }
        else
#endif
        {
            const Rgba diffuse{clamp255(r >> 16), clamp255(g >> 16), clamp255(b >> 16),
                               clamp255(a >> 16)};
            const Rgba texel = unpack(argb);

            Rgba result;
            switch (colourStage)
            {
            case StageKind::MODULATE_TEXTURE_DIFFUSE:
                result.r = mul255(texel.r, diffuse.r);
                result.g = mul255(texel.g, diffuse.g);
                result.b = mul255(texel.b, diffuse.b);
                break;
            case StageKind::SELECT_TEXTURE:
                result.r = texel.r;
                result.g = texel.g;
                result.b = texel.b;
                break;
            case StageKind::SELECT_DIFFUSE:
                result.r = diffuse.r;
                result.g = diffuse.g;
                result.b = diffuse.b;
                break;
            default:
            {
                const Rgba specular{clamp255(sr >> 16), clamp255(sg >> 16), clamp255(sb >> 16),
                                    255};
                int* channels[3] = {&result.r, &result.g, &result.b};
                const int current[3] = {diffuse.r, diffuse.g, diffuse.b};
                for (int c = 0; c < 3; ++c)
                {
                    *channels[c] =
                        combine(s.colorOp,
                                combineArgument(s.colorArg1, diffuse, texel, specular, factor, c),
                                combineArgument(s.colorArg2, diffuse, texel, specular, factor, c),
                                diffuse.a, texel.a, current[c]);
                }
                break;
            }
            }

            {
                switch (alphaStage)
                {
                case StageKind::MODULATE_TEXTURE_DIFFUSE:
                    result.a = mul255(texel.a, diffuse.a);
                    break;
                case StageKind::SELECT_TEXTURE:
                    result.a = texel.a;
                    break;
                case StageKind::SELECT_DIFFUSE:
                    result.a = diffuse.a;
                    break;
                default:
                {
                    const Rgba specular{clamp255(sr >> 16), clamp255(sg >> 16), clamp255(sb >> 16),
                                        255};
                    result.a =
                        combine(s.alphaOp,
                                combineArgument(s.alphaArg1, diffuse, texel, specular, factor, 3),
                                combineArgument(s.alphaArg2, diffuse, texel, specular, factor, 3),
                                diffuse.a, texel.a, diffuse.a);
                    break;
                }
                }
                if (s.alphaTest &&
                    !compare(s.alphaFunc, static_cast<uint32_t>(result.a), s.alphaRef))
                {
                    continue;
                }
                if (s.specular)
                {
                    result.r = clamp255(result.r + (sr >> 16));
                    result.g = clamp255(result.g + (sg >> 16));
                    result.b = clamp255(result.b + (sb >> 16));
                }
            }
            if (s.fog)
            {
                const int fog = clamp255(f >> 16);
                result.r = mul255(result.r, fog) + mul255(fogColour.r, 255 - fog);
                result.g = mul255(result.g, fog) + mul255(fogColour.g, 255 - fog);
                result.b = mul255(result.b, fog) + mul255(fogColour.b, 255 - fog);
            }
            {
                if (s.blend)
                {
                    const uint32_t destArgb = decodeArgb(out, pixels[x]);
                    const Rgba d = unpack(out.alpha.bits != 0 ? destArgb : (destArgb | 0xFF000000));
                    const int srcR = result.r, srcG = result.g, srcB = result.b, srcA = result.a;
                    auto mix = [&](int src, int dst, bool alpha)
                    {
                        const int fs = blendFactor(s.srcBlend, src, srcA, dst, d.a, alpha);
                        const int fd = blendFactor(s.destBlend, src, srcA, dst, d.a, alpha);
                        return std::min(255, mul255(src, fs) + mul255(dst, fd));
                    };
                    result.r = mix(srcR, d.r, false);
                    result.g = mix(srcG, d.g, false);
                    result.b = mix(srcB, d.b, false);
                    result.a = mix(srcA, d.a, true);
                }
                pixels[x] = static_cast<uint16_t>(
                    encodeArgb(out, (static_cast<uint32_t>(result.a) << 24) |
                                        (static_cast<uint32_t>(result.r) << 16) |
                                        (static_cast<uint32_t>(result.g) << 8) |
                                        static_cast<uint32_t>(result.b)));
            }
        }
        if (ZTEST && (!GENERAL || setup.zTest))
        {
            if (zWrite)
            {
                depths[x] = static_cast<uint16_t>(depth);
            }
        }
    }
}
