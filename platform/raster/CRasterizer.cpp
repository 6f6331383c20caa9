#include "platform/raster/CRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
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
// mul255 on four 16-bit channels.
inline __m128i mul255x4(__m128i a, __m128i b)
{
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}
#endif

inline int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// The smallest integer not below f, for pixel positions: held within +-2^30, a NaN gives the
// lower end.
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

inline float fastLog2(float x)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return static_cast<float>(static_cast<int>(bits >> 23) - 127) +
           static_cast<float>(bits & 0x7FFFFF) * (1.0f / 8388608.0f);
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

inline uint32_t lerpArgb(uint32_t a, uint32_t b, uint32_t weight) // weight 0..256 toward b
{
    const uint32_t inverse = 256 - weight;
    const uint32_t rb = ((a & 0x00FF00FF) * inverse + (b & 0x00FF00FF) * weight) >> 8;
    const uint32_t ag = ((a >> 8) & 0x00FF00FF) * inverse + ((b >> 8) & 0x00FF00FF) * weight;
    return (rb & 0x00FF00FF) | (ag & 0xFF00FF00);
}

// Four neighbouring texels and the weights (0..255) toward the right and the lower ones.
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
// The bilinear blend on four 16-bit channels: the upper and lower pairs first, then between them,
// each channel rounded down at each step, exactly as lerpArgb does it.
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
    const __m128i rows = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(static_cast<short>(256 - q.wu))),
                      _mm_mullo_epi16(right, _mm_set1_epi16(static_cast<short>(q.wu)))),
        8);
    const __m128i lower = _mm_unpackhi_epi64(rows, rows);
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(rows, _mm_set1_epi16(static_cast<short>(256 - q.wv))),
                      _mm_mullo_epi16(lower, _mm_set1_epi16(static_cast<short>(q.wv)))),
        8);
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

// Two bilinear blends, then between them with a weight of 0..256 toward the second.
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

// Texel coordinates in 1/256 texel, offset so that truncation floors: coordinates beyond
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

// Samples a texture at coordinates in 1/256 texel of its top level; level n halves them.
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
    bool target565;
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

    float at(int attribute, float px, float py) const
    {
        return base[attribute] + ddx[attribute] * (px - originX) + ddy[attribute] * (py - originY);
    }
};

void CRasterizer::setTarget(const RasterTarget& target, const RasterDepth& depth)
{
    m_target = target;
    m_depth = depth;
}

void CRasterizer::drawTriangle(const TLVertex& a, const TLVertex& b, const TLVertex& c)
{
    const TLVertex* v[3] = {&a, &b, &c};
    for (const TLVertex* vertex : v)
    {
        if (!(std::fabs(vertex->sx) < COORDINATE_LIMIT &&
              std::fabs(vertex->sy) < COORDINATE_LIMIT && std::isfinite(vertex->sz) &&
              std::isfinite(vertex->rhw) && std::isfinite(vertex->tu0) &&
              std::isfinite(vertex->tv0) && std::isfinite(vertex->tu1) &&
              std::isfinite(vertex->tv1)))
        {
            return;
        }
    }
    const float area = (b.sx - a.sx) * (c.sy - a.sy) - (c.sx - a.sx) * (b.sy - a.sy);
    if (area == 0.0f || (m_state.cullMode == D3DCULL_CCW && area < 0.0f) ||
        (m_state.cullMode == D3DCULL_CW && area > 0.0f))
    {
        return;
    }

    Setup setup{};
    prepare(setup);
    setup.originX = a.sx;
    setup.originY = a.sy;
    float values[3][ATTR_COUNT];
    const bool flat = m_state.shadeMode == D3DSHADE_FLAT;
    for (int i = 0; i < 3; ++i)
    {
        const TLVertex& vertex = *v[i];
        const TLVertex& lit = flat ? a : vertex;
        const float q = m_state.perspective ? vertex.rhw : 1.0f;
        const bool second = m_state.texCoordIndex == 1;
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

    if (m_state.fillMode == D3DFILL_WIREFRAME || m_state.fillMode == D3DFILL_POINT)
    {
        for (int i = 0; i < 3; ++i)
        {
            drawEdge(setup, setup.x[i], setup.y[i], setup.x[(i + 1) % 3], setup.y[(i + 1) % 3]);
        }
        return;
    }
    fill(setup);
}

void CRasterizer::drawTriangleList(const TLVertex* vertices, size_t triangles, int)
{
    for (size_t i = 0; i < triangles; ++i)
    {
        drawTriangle(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]);
    }
}

void CRasterizer::fill(const Setup& setup)
{
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int i, int j) { return setup.y[i] < setup.y[j]; });
    const float x0 = setup.x[order[0]], y0 = setup.y[order[0]];
    const float x1 = setup.x[order[1]], y1 = setup.y[order[1]];
    const float x2 = setup.x[order[2]], y2 = setup.y[order[2]];
    const bool longEdgeLeft = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0) > 0.0f;
    const float slopeLong = (x2 - x0) / (y2 - y0);
    const float slopeTop = y1 > y0 ? (x1 - x0) / (y1 - y0) : 0.0f;
    const float slopeBottom = y2 > y1 ? (x2 - x1) / (y2 - y1) : 0.0f;

    const int rowStart = std::max(ceilToInt(y0 - 0.5f), 0);
    const int rowMiddle = ceilToInt(y1 - 0.5f);
    const int rowEnd = std::min(ceilToInt(y2 - 0.5f), m_target.height);
    for (int row = rowStart; row < rowEnd; ++row)
    {
        const float yc = static_cast<float>(row) + 0.5f;
        const float xLong = x0 + (yc - y0) * slopeLong;
        const float xShort =
            row < rowMiddle ? x0 + (yc - y0) * slopeTop : x1 + (yc - y1) * slopeBottom;
        const float left = longEdgeLeft ? xLong : xShort;
        const float right = longEdgeLeft ? xShort : xLong;
        const int first = std::max(ceilToInt(left - 0.5f), 0);
        const int last = std::min(ceilToInt(right - 0.5f), m_target.width);
        if (first < last)
        {
            shadeSpan(setup, row, first, last);
        }
    }
}

void CRasterizer::drawEdge(const Setup& setup, float x0, float y0, float x1, float y1)
{
    // Steps the longer axis one pixel centre at a time; the end point is left to the next edge.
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
}

void CRasterizer::shadeSpan(const Setup& setup, int y, int x0, int x1)
{
#if defined(__SSE2__)
    // The common cases get loops of their own, free of the tests they do not need, with the
    // colour arithmetic on four channels at once.
    const bool general = setup.post || !setup.target565 || setup.colourStage == StageKind::GENERAL;
    const int kind = (setup.textured ? 1 : 0) | (setup.zTest ? 2 : 0) | (m_state.fog ? 4 : 0) |
                     (general ? 8 : 0);
    switch (kind)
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

    float z = setup.at(ATTR_Z, px, py);
    float q = setup.at(ATTR_Q, px, py);
    float sq = setup.at(ATTR_S, px, py);
    float tq = setup.at(ATTR_T, px, py);
    const float dz = setup.ddx[ATTR_Z];
    const float dq = setup.ddx[ATTR_Q];
    const float ds = setup.ddx[ATTR_S];
    const float dt = setup.ddx[ATTR_T];

    // Colours and fog step in 16.16 fixed point; values from degenerate triangles are held in
    // range (a NaN becomes the lower end).
    auto fixed = [](float f)
    { return static_cast<int>(std::min(std::max(-32768.0f, f), 32767.0f) * 65536.0f); };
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
    const float dsy = setup.ddy[ATTR_S];
    const float dty = setup.ddy[ATTR_T];
    const float dqy = setup.ddy[ATTR_Q];

    // The level of detail is exact at both ends of the span and linear between them.
    float lod = 0.0f;
    float lodStep = 0.0f;
    if (setup.textured && needLod)
    {
        auto lodAt = [&](float cx)
        {
            const float cq = setup.at(ATTR_Q, cx, py);
            const float w = 1.0f / cq;
            const float u = setup.at(ATTR_S, cx, py) * w;
            const float v = setup.at(ATTR_T, cx, py) * w;
            const float ux = (ds - u * dq) * w * texWidth;
            const float vx = (dt - v * dq) * w * texHeight;
            const float uy = (dsy - u * dqy) * w * texWidth;
            const float vy = (dty - v * dqy) * w * texHeight;
            return 0.5f * fastLog2(std::max(ux * ux + vx * vx, uy * uy + vy * vy));
        };
        lod = lodAt(px);
        if (x1 - x0 > 1)
        {
            lodStep =
                (lodAt(static_cast<float>(x1 - 1) + 0.5f) - lod) / static_cast<float>(x1 - x0 - 1);
        }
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

    for (int x = x0; x < x1; ++x, z += dz, q += dq, sq += ds, tq += dt, r += dr, g += dg, b += db,
             a += da, f += df, sr += dsr, sg += dsg, sb += dsb, lod += lodStep)
    {
        uint32_t depth = 0;
        if (ZTEST && (!GENERAL || setup.zTest))
        {
            const float zc = std::max(0.0f, std::min(z, 1.0f));
            depth = static_cast<uint32_t>(zc * 65535.0f + 0.5f);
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
